/*
 * Checks PackedRows and RowIds. PackedRows is a row store filled through append, with a callback
 * that gives each column's cell as an optional byte view; RowIds is a list of 64-bit row ids.
 * Cells are written and read back through isNull, text and forEachCell, with NULL kept apart from
 * empty text and number-like text returned exactly as given. Further cases cover copies that go
 * their own way after a change, rows written after fitLastBlock, and rows taken over from another
 * PackedRows with takeRows. RowIds is checked step by step against a std::vector. The random cases
 * use fixed seeds, so each run sees the same data.
 */
#include "db/packedrows.h"
#include "db/rowids.h"

#include <QRandomGenerator>
#include <QTest>

using namespace selvin;

class PackedRowsTest : public QObject {
    Q_OBJECT
private slots:
    void everyCellReadsBackAsGiven_data();
    void everyCellReadsBackAsGiven();
    void copiesShareRowsButNotLaterChanges();
    void mixedRowsReadBackCellByCell();
    void fittedRowsStayWhenMoreArrive();
    void rowIdsKeepEveryId_data();
    void rowIdsKeepEveryId();
};

void PackedRowsTest::everyCellReadsBackAsGiven_data()
{
    QTest::addColumn<QString>("text");
    // Number-like texts that are not in canonical form, such as -0, 007, +5 and 1e3, must come
    // back as written. The 64-bit limits and the 18- and 19-digit numbers must not lose a digit.
    for (const char *t : {"0", "7", "199", "200", "-1", "123456789012345678", "1234567890123456789",
                          "9223372036854775807", "-9223372036854775808", "-0", "007", "+5", "5.0", " 5", "",
                          "1e3", "-", "abc"})
        QTest::newRow(t[0] ? t : "empty") << QString::fromLatin1(t);
    QTest::newRow("chinese") << QStringLiteral("屠龙 1/100");
    // Neighbouring lengths, so an off-by-one at one of them would show in the other.
    QTest::newRow("52-bytes") << QString(52, u'a');
    QTest::newRow("53-bytes") << QString(53, u'a');
    QTest::newRow("long") << QString(300, u'字');
    QTest::newRow("over-a-block") << QString(400000, u'字'); // 1.2 MB of UTF-8: a block of its own
}

void PackedRowsTest::everyCellReadsBackAsGiven()
{
    QFETCH(QString, text);
    PackedRows rows;
    const QByteArray utf8 = text.toUtf8();
    // The cell between a NULL and a plain text, so a wrong length would shift its neighbours.
    rows.append(3, [&](int c) -> PackedRows::Cell {
        if (c == 0)
            return std::nullopt;
        return c == 1 ? QByteArrayView(utf8) : QByteArrayView("end");
    });
    // Column 1 is not NULL even when the text is empty, so the empty case checks that NULL and
    // empty text stay apart.
    QVERIFY(rows.isNull(0, 0));
    QVERIFY(!rows.isNull(0, 1));
    QCOMPARE(rows.text(0, 1), text);
    QCOMPARE(rows.text(0, 2), QStringLiteral("end"));
}

void PackedRowsTest::copiesShareRowsButNotLaterChanges()
{
    // a holds 0, 1000 and 2000. After b is copied, a replaces row 1 and both append, yet b still
    // reads 1000 in row 1, and each reads only its own row 3.
    PackedRows a;
    for (int i = 0; i < 3; ++i) {
        const QByteArray v = QByteArray::number(i * 1000);
        a.append(1, [&](int) -> PackedRows::Cell { return QByteArrayView(v); });
    }
    PackedRows b = a;
    const QByteArray changed("changed");
    a.replace(1, 1, [&](int) -> PackedRows::Cell { return QByteArrayView(changed); });
    const QByteArray added("added");
    b.append(1, [&](int) -> PackedRows::Cell { return QByteArrayView(added); });
    a.append(1, [&](int) -> PackedRows::Cell { return QByteArrayView(changed); });
    QCOMPARE(a.text(1, 0), QStringLiteral("changed"));
    QCOMPARE(b.text(1, 0), QStringLiteral("1000"));
    QCOMPARE(b.text(3, 0), QStringLiteral("added"));
    QCOMPARE(a.text(3, 0), QStringLiteral("changed"));
}

// Rows of NULLs, zeros (in runs of every length), numbers and texts of the lengths where
// the encoding changes form, read back through every access path.
void PackedRowsTest::mixedRowsReadBackCellByCell()
{
    const QList<std::optional<QString>> pool = {
        std::nullopt, QStringLiteral("0"), QStringLiteral("7"), QStringLiteral("199"), QStringLiteral("200"),
        QStringLiteral("-3"), QStringLiteral("00"), QString(), QString(42, u'x'), QString(43, u'y'),
        QStringLiteral("屠龙")};
    QRandomGenerator random(7);
    QList<QList<std::optional<QString>>> expected;
    PackedRows rows;
    for (int r = 0; r < 300; ++r) {
        const int count = 1 + random.bounded(40);
        QList<std::optional<QString>> row;
        for (int c = 0; c < count; ++c) {
            // Zeros often, so that runs of 1 to more than 11 occur.
            row.append(random.bounded(3) == 0 ? pool.at(random.bounded(int(pool.size()))) : QStringLiteral("0"));
        }
        // keep holds each cell's UTF-8 while the callback runs; NULL cells get an empty array that
        // is never read.
        QList<QByteArray> keep;
        for (const auto &cell : row)
            keep.append(cell ? cell->toUtf8() : QByteArray());
        rows.append(count, [&](int c) -> PackedRows::Cell {
            return row.at(c) ? PackedRows::Cell(QByteArrayView(keep.at(c))) : std::nullopt;
        });
        expected.append(row);
    }
    for (int r = 0; r < expected.size(); ++r) {
        const auto &row = expected.at(r);
        for (int c = 0; c < row.size(); ++c) {
            QCOMPARE(rows.isNull(r, c), !row.at(c).has_value());
            // A NULL cell reads back as empty text, so isNull is the only read that tells it from
            // an empty string.
            QCOMPARE(rows.text(r, c), row.at(c).value_or(QString()));
        }
        int visited = 0;
        rows.forEachCell(r, int(row.size()), [&](int c, PackedRows::Cell cell) {
            ++visited;
            QCOMPARE(cell.has_value(), row.at(c).has_value());
            if (cell)
                QCOMPARE(QString::fromUtf8(*cell), *row.at(c));
        });
        // Checks that the callback ran once per column in total.
        QCOMPARE(visited, row.size());
    }
}

// A view's first rows give back their block's spare room while the rest loads: rows written
// afterwards (new, replaced or delivered) go elsewhere and leave the fitted ones whole.
void PackedRowsTest::fittedRowsStayWhenMoreArrive()
{
    const auto textRow = [](PackedRows &rows, const QByteArray &text) {
        rows.append(1, [&](int) -> PackedRows::Cell { return QByteArrayView(text); });
    };
    PackedRows view;
    const QByteArray longText(100, 'x'); // stored as text, so the fitted block ends mid-bytes
    for (int r = 0; r < 3; ++r)
        textRow(view, longText + QByteArray::number(r));
    // Rows 0 to 2 are fitted here. Row 3 is appended afterwards, row 0 is then replaced, and row 4
    // arrives through takeRows; rows 1 and 2 must still read back unchanged.
    view.fitLastBlock();
    textRow(view, "appended");
    const QByteArray replaced("replaced");
    view.replace(0, 1, [&](int) -> PackedRows::Cell { return QByteArrayView(replaced); });
    PackedRows delivery;
    textRow(delivery, "delivered");
    view.takeRows(std::move(delivery));
    QCOMPARE(view.size(), 5);
    QCOMPARE(view.text(0, 0), QStringLiteral("replaced"));
    QCOMPARE(view.text(1, 0), QString::fromLatin1(longText + '1'));
    QCOMPARE(view.text(2, 0), QString::fromLatin1(longText + '2'));
    QCOMPARE(view.text(3, 0), QStringLiteral("appended"));
    QCOMPARE(view.text(4, 0), QStringLiteral("delivered"));
}


void PackedRowsTest::rowIdsKeepEveryId_data()
{
    QTest::addColumn<qint64>("first");
    QTest::newRow("small") << qint64(1);
    QTest::newRow("negative") << qint64(-5);
    // 2147483600 is 47 below the 32-bit maximum, so a round of 60 steps can cross it.
    QTest::newRow("near-32-bits") << qint64(2147483600);
    // Starts 40 below the 64-bit maximum, so the climb can reach it within a round.
    QTest::newRow("near-64-bits") << std::numeric_limits<qint64>::max() - 40;
}

// Runs of ids, gaps, edits and removals in random order read back as a plain list of them
// does, whichever way the ids are kept.
void PackedRowsTest::rowIdsKeepEveryId()
{
    QFETCH(qint64, first);
    QRandomGenerator random(11);
    for (int round = 0; round < 200; ++round) {
        RowIds ids;
        std::vector<qint64> expected;
        qint64 next = first;
        for (int step = 0; step < 60; ++step) {
            // what runs from 0 to 19: 0 to 14 push an id, 15 to 17 set one, and 18 and 19 erase
            // one. An empty list always pushes, since set and erase need an element.
            const int what = random.bounded(20);
            // what 0 steps back by 3 unless next is near the minimum. what 1 turns a positive id
            // negative, or from zero or below jumps to 2147483649, just past the 32-bit range.
            if (what < 15 || expected.empty()) {
                // Mostly the next id; now and then a jump, back or far.
                if (what == 0 && next > std::numeric_limits<qint64>::min() + 10)
                    next -= 3;
                else if (what == 1)
                    next = next > 0 ? -next : std::numeric_limits<qint32>::max() + qint64(2);
                ids.push_back(next);
                expected.push_back(next);
                // At the 64-bit maximum next stays put, so the maximum is pushed again instead of
                // overflowing.
                if (next < std::numeric_limits<qint64>::max())
                    ++next;
            } else if (what < 18) {
                const size_t at = size_t(random.bounded(int(expected.size())));
                // what 15 writes the same id back; 16 and 17 flip its lowest bit, so 8 becomes 9
                // and 9 becomes 8.
                const qint64 id = what == 15 ? expected[at] : expected[at] ^ 1;
                ids.set(at, id);
                expected[at] = id;
            } else {
                // what 18 removes the last id, and 19 removes one at random.
                const size_t at = what == 18 ? expected.size() - 1 : size_t(random.bounded(int(expected.size())));
                ids.erase(at);
                expected.erase(expected.begin() + qsizetype(at));
            }
            QCOMPARE(ids.size(), expected.size());
            for (size_t i = 0; i < expected.size(); ++i)
                QCOMPARE(ids[i], expected[i]);
        }
        // After clear, the list must start again from empty and take a new first id.
        ids.clear();
        QCOMPARE(ids.size(), size_t(0));
        ids.push_back(first);
        QCOMPARE(ids[0], first);
    }
}

QTEST_GUILESS_MAIN(PackedRowsTest)
#include "tst_packedrows.moc"

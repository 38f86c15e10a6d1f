#include "db/rowset.h"
#include "db/rowsetmodel.h"
#include "db/sqliteconnection.h"
#include "fixtures/gamedatabase.h"

#include <QAbstractItemModelTester>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <limits>

using namespace selvin;
using namespace Qt::StringLiterals;

class RowSetTest : public QObject {
    Q_OBJECT
private slots:
    void everyValueReadsAsSqliteShowsIt();
    void narrowingSearchShowsTheRowsOfAFullSearch();
    void keyedOpenReadsOnlyTheKeyedRows();

private:
    QTemporaryDir mDir;
};

// The view writes numbers itself rather than taking SQLite's text of them: the texts shown
// must stay exactly SQLite's, for every kind of column and value.
void RowSetTest::everyValueReadsAsSqliteShowsIt()
{
    SqliteConnection db;
    QVERIFY(db.open(mDir.filePath(QStringLiteral("values.db")), true));
    QVERIFY(db.exec(QStringLiteral("CREATE TABLE t(i INTEGER, r REAL, s TEXT, a)")));
    QVERIFY(db.exec(QStringLiteral("BEGIN")));
    auto insert = db.prepare(QStringLiteral("INSERT INTO t VALUES(?, ?, ?, ?)"));
    const auto add = [&](const QVariant &value) {
        insert->reset();
        for (int c = 1; c <= 4; ++c)
            insert->bind(c, value);
        insert->step();
    };
    const double inf = std::numeric_limits<double>::infinity();
    const QList<double> reals = {0.0,   -0.0,     0.1,    0.5,      -4.5,     1.0,          100.0,    1e14,
                                 1e15,  1e20,     -1e20,  1e-4,     1e-5,     0.30000000000000004,
                                 1.0 / 3, 3.141592653589793,   1e300,  -1e-300,  5e-324,   2.2250738585072014e-308,
                                 inf,   -inf,     123456789012345.0,  1234567890123456.0,     9.999999999999999e22,
                                 0.000123456789012345, 1e100, 33.3,   -0.25,    1.7976931348623157e308};
    for (double real : reals)
        add(real);
    // Numbers of at most 15 digits across the whole range of exponents.
    QRandomGenerator random(7);
    for (int i = 0; i < 4000; ++i) {
        const qint64 mantissa = qint64(random.bounded(1000000)) * 1000000000 + random.bounded(1000000000);
        const int exponent = random.bounded(-320, 300);
        add((i % 2 ? -1.0 : 1.0) * double(mantissa) * std::pow(10.0, exponent - 15));
    }
    const QList<qint64> integers = {0,   1,    199,        200,          -1,    -199, -200, 1000000,
                                    std::numeric_limits<qint64>::max(), std::numeric_limits<qint64>::min(),
                                    999999999999999999, 1000000000000000000};
    for (qint64 integer : integers)
        add(integer);
    for (const char *text : {"", "007", "-0", "+5", " 5", "0x10", "1e5", "5.", "物品", "a\nb"})
        add(QString::fromUtf8(text));
    add(QString(500, u'长'));
    add(QVariant());
    QVERIFY(db.exec(QStringLiteral("COMMIT")));

    RowSet view;
    QVERIFY(view.openTable(db, QStringLiteral("t")));
    auto sqlite = db.prepare(QStringLiteral("SELECT * FROM t"));
    int row = 0;
    while (sqlite->step()) {
        for (int c = 0; c < 4; ++c) {
            QCOMPARE(view.isNull(row, c), sqlite->isNull(c));
            QCOMPARE(view.text(row, c), sqlite->columnText(c));
        }
        ++row;
    }
    QCOMPARE(view.recordCount(), row);
}

// A search that adds to the text looks only at the rows shown: it must show what a search
// from scratch shows, whatever the filter, the columns, the letter case and the edits since.
void RowSetTest::narrowingSearchShowsTheRowsOfAFullSearch()
{
    const QList<RowSetColumn> columns = {{QStringLiteral("Name"), QStringLiteral("TEXT"), ValueKind::Text},
                                         {QStringLiteral("Note"), QStringLiteral("TEXT"), ValueKind::Text},
                                         {QStringLiteral("Level"), QStringLiteral("INTEGER"), ValueKind::Integer}};
    const QStringList names = {u"Abc剑"_s, u"abd"_s, u"ABCD"_s, u"xabc"_s, u"屠龙剑"_s, u"屠龙"_s, u"Äbc"_s,
                               u"äbcd"_s, u"b"_s,    QString(), u"12"_s,  u"a12c"_s};
    RowSet view;
    view.openMemory(columns);
    for (int i = 0; i < names.size(); ++i)
        view.appendRowTexts({names.at(i), i % 3 ? QStringLiteral("note %1").arg(i) : QString(), QString::number(i * 6)});
    RowSetModel model(&view);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);

    const auto shown = [](const RowSet &rows) {
        QStringList texts;
        for (int r = 0; r < rows.recordCount(); ++r)
            texts << rows.rowTexts(r).join(u'|');
        return texts;
    };
    // Searches for text (narrowing from what is shown) and compares with the rows a search
    // from scratch shows: the rows shown without a search, those holding text kept.
    const auto searchAndCompare = [&](const QString &text, const QList<int> &searched) {
        QVERIFY(view.setSearch(text, searched));
        const QStringList narrowed = shown(view);
        QVERIFY(view.setSearch(QString(), searched));
        QStringList expected;
        for (const QString &line : shown(view)) {
            const QStringList cells = line.split(u'|');
            bool found = false;
            for (int c = 0; c < cells.size(); ++c)
                found = found || ((searched.isEmpty() || searched.contains(c)) && cells.at(c).contains(text, Qt::CaseInsensitive));
            if (found)
                expected << line;
        }
        QVERIFY(view.setSearch(text, searched)); // in force again for the next step
        QCOMPARE(narrowed, expected);
    };

    struct Step {
        QString text;
        QList<int> columns;
    };
    const struct {
        QString filter;
        QList<Step> steps;
    } runs[] = {
        {{}, {{u"a"_s, {}}, {u"ab"_s, {}}, {u"AbC"_s, {}}, {u"abcd"_s, {}}}},
        {{}, {{u"剑"_s, {}}, {u"龙剑"_s, {}}, {u"屠龙剑"_s, {}}}},
        {{}, {{u"äb"_s, {}}, {u"ÄBC"_s, {}}}},
        {{}, {{u"1"_s, {}}, {u"12"_s, {}}}},                // numbers are searched as shown
        {{}, {{u"1"_s, {0}}, {u"12"_s, {0}}, {u"12"_s, {0, 2}}}}, // other columns: searched anew
        {u"Level>20"_s, {{u"note"_s, {}}, {u"note 1"_s, {}}}},
    };
    for (const auto &run : runs) {
        QVERIFY(view.setSearch(QString()));
        QVERIFY(view.setFilter(run.filter));
        QVERIFY(view.setFiltered(!run.filter.isEmpty()));
        for (const Step &step : run.steps) {
            searchAndCompare(step.text, step.columns);
            if (QTest::currentTestFailed())
                return;
        }
    }

    // A shown row edited so that it no longer holds the text stays until the next search,
    // which then leaves it out, as a search from scratch does.
    QVERIFY(view.setFiltered(false));
    QVERIFY(view.setSearch(u"ab"_s));
    const int before = view.recordCount();
    QVERIFY(view.setCurrentRow(0));
    QVERIFY(view.setText(0, u"zzz"_s));
    QVERIFY(view.post());
    QCOMPARE(view.recordCount(), before);
    searchAndCompare(u"abc"_s, {});
    QVERIFY(!shown(view).join(u'\n').contains(u"zzz"_s));
}

// A command that needs one row reads that row only, and writes through it as through a full
// view; a table without the key column opens with no rows.
void RowSetTest::keyedOpenReadsOnlyTheKeyedRows()
{
    SqliteConnection db;
    QVERIFY(db.open(mDir.filePath(QStringLiteral("keyed.db")), true));
    QVERIFY(db.exec(QStringLiteral("CREATE TABLE item(ClassID INTEGER PRIMARY KEY, Name TEXT, AniCount INTEGER);"
                                   "INSERT INTO item VALUES(1,'a',0),(5,'b',0),(9,'c',0)")));
    RowSet view;
    QVERIFY(view.openTableWhere(db, QStringLiteral("item"), QStringLiteral("ClassID"), QStringLiteral("5")));
    QCOMPARE(view.recordCount(), 1);
    QCOMPARE(view.rowTexts(0), (QStringList{u"5"_s, u"b"_s, u"0"_s}));
    QVERIFY(view.setText(2, QStringLiteral("7")));
    QVERIFY(view.post());
    QVERIFY(view.refresh());
    QCOMPARE(view.recordCount(), 1);
    QCOMPARE(view.text(0, 2), u"7"_s);
    auto check = db.prepare(QStringLiteral("SELECT group_concat(AniCount) FROM item"));
    QVERIFY(check->step());
    QCOMPARE(check->columnText(0), u"0,7,0"_s);

    QVERIFY(view.openTableWhere(db, QStringLiteral("item"), QStringLiteral("Missing"), QStringLiteral("5")));
    QCOMPARE(view.recordCount(), 0);
    QCOMPARE(view.columnCount(), 3);
    QVERIFY(view.openTable(db, QStringLiteral("item")));
    QCOMPARE(view.recordCount(), 3);
}

QTEST_GUILESS_MAIN(RowSetTest)
#include "tst_rowset.moc"

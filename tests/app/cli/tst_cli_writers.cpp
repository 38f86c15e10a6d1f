/*
 * Runs two selvin-cli processes at once against one test server and checks that writes to the same
 * files or table never lose a change. runTogether starts both command lines before waiting on
 * either. countDone then sorts each run into done (status 0 with the done text) or refused (status
 * 2 with a refusal text), and returns -1 for anything else. Each test builds a large fixture first
 * so the two runs overlap in time. It then checks that the files or rows hold exactly the changes
 * of the runs that reported success. describe puts both runs' output into any failure message.
 */
#include "fixtures/gamedatabase.h"
#include "support/filebytes.h"

#include "fixtures/cliserver.h"

#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <array>
#include <memory>

using namespace selvin;
using selvin::test::gbk;
using selvin::test::readBytes;
using selvin::test::writeBytes;

namespace {

// Relative to the server root: each monster's drop file is this folder, the monster's name and
// ".txt".
const QString kMonItems = QStringLiteral("/Mir200/Envir/MonItems/");
const QString kSuitsFile = QStringLiteral("/Mir200/Envir/SuiteItemsList.txt");
// Enough files that two runs started together overlap.
constexpr int kMonsters = 1500;

using Finished = test::CliRun;

// Starts both command lines at once, as two operators' scripts would, and waits for both.
std::array<Finished, 2> runTogether(const test::CliServer &server, const std::array<QStringList, 2> &commands)
{
    // Both processes are started before either finish() is called; finishing the first before
    // starting the second would make the runs sequential and the test would prove nothing.
    std::array<test::CliProcess, 2> processes{server.start(commands[0]), server.start(commands[1])};
    // Results keep the order of the commands, so runs[i] always belongs to commands[i].
    return {processes[0].finish(), processes[1].finish()};
}

// A second writer either comes after the first (status 0) or is refused, naming the holder.
int countDone(const std::array<Finished, 2> &runs, const QString &doneText)
{
    // Counts runs that reported success; every other run must be a proper refusal.
    int done = 0;
    for (const Finished &run : runs) {
        // Success needs both status 0 and the done text on standard output; status 0 alone does
        // not count.
        if (run.status == 0 && run.out.contains(doneText)) {
            ++done;
            continue;
        }
        // Anything but status 2 with one of the two refusal texts on standard error, such as a
        // crash or status 1, turns the whole result into -1, which fails the caller's done >= 1
        // check.
        if (run.status != 2 || !(run.err.contains(QStringLiteral("进程")) || run.err.contains(QStringLiteral("已被其他程序修改"))))
            return -1;
    }
    // 0, 1 or 2 here: 0 means both runs were refused.
    return done;
}

// Failure message text: each run's own describe() output, one run after another.
QString describe(const std::array<Finished, 2> &runs)
{
    QString text;
    for (const Finished &run : runs)
        text += run.describe() + u'\n';
    return text;
}

} // namespace

// Two selvin-cli processes writing the same server's files at once: no change is lost while
// both report success.
class CliWritersTest : public QObject {
    Q_OBJECT
private slots:
    void twoRateAdjustmentsAtOnce();
    void twoSuitReplacementsAtOnce();
    void renumberAndReplaceNamesAtOnce();
};

// Every drop file starts at rate 1/100 and both runs add 1 to all rates, so the final rate shows
// how many additions landed.
void CliWritersTest::twoRateAdjustmentsAtOnce()
{
    const test::CliServer server;
    QVERIFY(server.isValid());
    const QString root = server.root();
    const QString database = server.database();
    QList<test::RowValues> monsters;
    for (int i = 0; i < kMonsters; ++i) {
        const QString name = QStringLiteral("怪%1").arg(i);
        // ClassIDs run from 200000 upward, one row per drop file, and each file is written as GBK
        // bytes with CRLF line endings.
        monsters.append({{QStringLiteral("ClassID"), QString::number(200000 + i)}, {QStringLiteral("Name"), name}});
        QVERIFY(writeBytes(root + kMonItems + name + QStringLiteral(".txt"), gbk(QStringLiteral("1/100\t金币\r\n"))));
    }
    QVERIFY(test::insertRows(database, QStringLiteral("monster"), monsters));

    const QStringList adjust{QStringLiteral("adjust-rates"), QStringLiteral("--all"), QStringLiteral("--op"),
                             QStringLiteral("add"), QStringLiteral("--value"), QStringLiteral("1")};
    const std::array<Finished, 2> runs = runTogether(server, {adjust, adjust});
    const int done = countDone(runs, QStringLiteral("调整爆率完成!"));
    QVERIFY2(done >= 1, qPrintable(describe(runs)));
    // Worked example: two successes must give 1/102, one success and one refusal 1/101; a lost
    // update would leave 1/101 while done is 2, and the compare fails.
    const QByteArray expected = gbk(QStringLiteral("1/%1\t金币\r\n").arg(100 + done));
    // Samples every 97th file (0, 97, …, 1455: 16 files) so files from the whole range are
    // checked.
    for (int i = 0; i < kMonsters; i += 97)
        QCOMPARE(readBytes(root + kMonItems + QStringLiteral("怪%1.txt").arg(i)), expected);
}

// Both runs rewrite the same suits file, each with its own keyword and replacement files.
void CliWritersTest::twoSuitReplacementsAtOnce()
{
    const test::CliServer server(std::nullopt);
    QVERIFY(server.isValid());
    const QString root = server.root();
    // A Count header, then kMonsters numbered sections whose items contain both keywords, so both
    // runs have something to change in every section.
    QByteArray suits = "[SuiteItems]\r\nCount=" + QByteArray::number(kMonsters) + "\r\n";
    for (int i = 0; i < kMonsters; ++i)
        suits += "[" + QByteArray::number(i) + "]\r\n"
            + gbk(QStringLiteral("SuiteName=赤月战神套%1\r\nUseItems=赤月头盔,战神铠甲,\r\nAttribute=1,\r\n").arg(i));
    QVERIFY(writeBytes(root + kSuitsFile, suits));
    // Pair 1 replaces the first keyword with the first replacement; pair 2 does the same with the
    // second keyword and replacement.
    QVERIFY(writeBytes(root + QStringLiteral("/k1.txt"), gbk(QStringLiteral("赤月\r\n"))));
    QVERIFY(writeBytes(root + QStringLiteral("/r1.txt"), gbk(QStringLiteral("天魔\r\n"))));
    QVERIFY(writeBytes(root + QStringLiteral("/k2.txt"), gbk(QStringLiteral("战神\r\n"))));
    QVERIFY(writeBytes(root + QStringLiteral("/r2.txt"), gbk(QStringLiteral("雷霆\r\n"))));

    // Builds the replace-suits arguments for pair n, pointing at k{n}.txt and r{n}.txt under the
    // root.
    auto replace = [&root](const QString &n) {
        return QStringList{QStringLiteral("replace-suits"), QStringLiteral("--keywords"),
                           root + QStringLiteral("/k%1.txt").arg(n), QStringLiteral("--replacements"),
                           root + QStringLiteral("/r%1.txt").arg(n)};
    };
    const std::array<Finished, 2> runs = runTogether(server, {replace(QStringLiteral("1")), replace(QStringLiteral("2"))});
    const int done = countDone(runs, QStringLiteral("保存完成！"));
    QVERIFY2(done >= 1, qPrintable(describe(runs)));
    const QByteArray after = readBytes(root + kSuitsFile);
    // What each run that said so changed is in the file; a refused run changed nothing.
    for (size_t i = 0; i < 2; ++i) {
        // Run 0 turns 赤月头盔 into 天魔头盔; run 1 turns 战神铠甲 into 雷霆铠甲. Each mark can only appear
        // through its own run.
        const QByteArray mark = gbk(i == 0 ? QStringLiteral("天魔头盔") : QStringLiteral("雷霆铠甲"));
        // The mark must be present exactly when its run ended with status 0: a success whose
        // change was overwritten fails, and so does a refused run that wrote anyway.
        QCOMPARE(after.contains(mark), runs[i].status == 0);
    }
}

// The second writes by the row ids of its own read: without the database's lock held from that
// read to its commit, the other's renumbering moved its names onto other rows.
void CliWritersTest::renumberAndReplaceNamesAtOnce()
{
    const test::CliServer server;
    QVERIFY(server.isValid());
    const QString root = server.root();
    const QString database = server.database();
    // Enough rows that renumbering takes long enough for the rename to start while it is still
    // running.
    constexpr int kItems = 20000;
    QList<test::RowValues> items;
    for (int i = 0; i < kItems; ++i) {
        // Only even rows carry the keyword 铁, so only they can change; odd rows keep 木盾i whatever
        // happens.
        const QString name = (i % 2 == 0 ? QStringLiteral("铁剑%1") : QStringLiteral("木盾%1")).arg(i);
        // ClassIDs 7, 10, 13, … leave gaps of 3, so before renumbering the span from first to last
        // is 3 × 19999 = 59997.
        items.append({{QStringLiteral("ClassID"), QString::number(7 + 3 * i)}, {QStringLiteral("Name"), name}});
    }
    QVERIFY(test::insertRows(database, QStringLiteral("item"), items));
    QVERIFY(writeBytes(root + QStringLiteral("/k.txt"), gbk(QStringLiteral("铁\r\n"))));
    QVERIFY(writeBytes(root + QStringLiteral("/r.txt"), gbk(QStringLiteral("钢\r\n"))));

    const std::array<Finished, 2> runs = runTogether(
        server, {QStringList{QStringLiteral("renumber"), QStringLiteral("--table"), QStringLiteral("item")},
               QStringList{QStringLiteral("replace-names"), QStringLiteral("--table"), QStringLiteral("item"),
                           QStringLiteral("--keywords"), root + QStringLiteral("/k.txt"),
                           QStringLiteral("--replacements"), root + QStringLiteral("/r.txt")}});
    // Index 0 is the renumber run and index 1 the replace-names run, matching the command order
    // above.
    const std::array<QString, 2> doneTexts{QStringLiteral("排序完成！"), QStringLiteral("替换完成！")};
    for (size_t i = 0; i < 2; ++i) {
        const bool done = runs[i].status == 0 && runs[i].out.contains(doneTexts[i]);
        // Each run either succeeded with its own done text or was refused with status 2; unlike
        // countDone, this check also accepts both runs being refused.
        QVERIFY2(done || runs[i].status == 2, qPrintable(describe(runs)));
    }
    // Status 0 here already implies the done text, because the loop above checked it.
    const bool renumbered = runs[0].status == 0;
    const bool renamed = runs[1].status == 0;

    const QList<QStringList> rows =
        test::selectAll(database, QStringLiteral("SELECT ClassID, Name FROM item ORDER BY ClassID"));
    // Neither command adds or removes rows; a row count that changed would show a write landing
    // wrongly.
    QCOMPARE(rows.size(), kItems);
    // Names are collected as a set because renumbering changes which ClassID holds each name; the
    // index i inside each name still identifies its row.
    QSet<QString> names;
    for (const QStringList &row : rows)
        names.insert(row.at(1));
    for (int i = 0; i < kItems; ++i) {
        // For example, i = 4 expects 钢剑4 if the rename succeeded and 铁剑4 otherwise, while i = 5
        // always expects 木盾5. A name written to a stale row id overwrites another row's name, and
        // that name is then absent from the set.
        const QString expected = (i % 2 == 1 ? QStringLiteral("木盾%1") : renamed ? QStringLiteral("钢剑%1") : QStringLiteral("铁剑%1")).arg(i);
        QVERIFY2(names.contains(expected), qPrintable(expected + QLatin1Char('\n') + describe(runs)));
    }
    // After a renumber the ids are consecutive, so the span is kItems − 1 = 19999; without one it
    // stays 59997.
    const qint64 span = rows.last().at(0).toLongLong() - rows.first().at(0).toLongLong();
    QCOMPARE(span == kItems - 1, renumbered);
}

QTEST_GUILESS_MAIN(CliWritersTest)
#include "tst_cli_writers.moc"

/*
 * Runs selvin-cli as a child process against a server folder that is built again before every data
 * row, and checks each drop-rate command's exit status, a fragment of its output, any report file
 * and the bytes of one file below the root. init puts four monster names in the table and writes
 * GBK drop files for two of them, one orphan file, and the name and content files the bulk command
 * reads. The program copy and the reports written beside it outlive single rows, so each row
 * removes its own report before running.
 */
#include "fixtures/gamedatabase.h"
#include "support/filebytes.h"

#include "fixtures/cliserver.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace selvin;
using selvin::test::gbk;
using selvin::test::readBytes;
using selvin::test::writeBytes;

namespace {

const QString kMonItems = QStringLiteral("Mir200/Envir/MonItems/");

} // namespace

// The drop-rate commands of selvin-cli, run as a user would: exit statuses, printed texts and
// what they leave on disk. The program runs from a copy in a temporary folder, so the reports
// it writes next to itself land there.
class CliTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void dropRateCommands_data();
    void dropRateCommands();
    void unwritableReportGoesToStandardError();

private:
    // Lives for the whole test case, so the program copy and any report beside it persist from row
    // to row.
    QTemporaryDir mBin;
    QString mProgram;
    // Replaced in init, so every row starts from a fresh server and database.
    std::unique_ptr<test::CliServer> mServer;
};

void CliTest::initTestCase()
{
    const QString built = test::builtProgram(QStringLiteral("selvin-cli"));
    QVERIFY2(QFileInfo::exists(built), qPrintable(built));
    // The copy's path is built from the canonical folder path, with links resolved, because report
    // paths derived from it are later searched for in the printed output.
    mProgram = QFileInfo(mBin.path()).canonicalFilePath() + u'/' + QFileInfo(built).fileName();
    QVERIFY(QFile::copy(built, mProgram));
}

void CliTest::init()
{
    mServer = std::make_unique<test::CliServer>();
    QVERIFY(mServer->isValid());
    const QString root = mServer->root();
    const QString database = mServer->database();
    QList<test::RowValues> monsters;
    int key = 200000;
    // A\B holds a backslash, which a file name cannot: the create row expects its empty drop file
    // as A-B.txt.
    for (const QString &name : {QStringLiteral("骷髅"), QStringLiteral("卫士"), QStringLiteral("A\\B"), QStringLiteral("骷髅王")})
        monsters.append({{QStringLiteral("ClassID"), QString::number(key++)}, {QStringLiteral("Name"), name}});
    QVERIFY(test::insertRows(database, QStringLiteral("monster"), monsters));
    // 骷髅 gets a parsable 1/100 line and 骷髅王 a line whose x does not parse; 孤儿.txt matches no
    // monster row, so it is the orphan the delete rows look for.
    QVERIFY(writeBytes(root + u'/' + kMonItems + QStringLiteral("骷髅.txt"), gbk(QStringLiteral("1/100 屠龙\r\n"))));
    QVERIFY(writeBytes(root + u'/' + kMonItems + QStringLiteral("骷髅王.txt"), gbk(QStringLiteral("1/x 坏行\r\n"))));
    QVERIFY(writeBytes(root + u'/' + kMonItems + QStringLiteral("孤儿.txt"), "1/1 x\r\n"));
    // Three CRLF-ended GBK lines: an existing monster, an empty line and a new name; bad-names.txt
    // holds a slash, and names-utf8.txt is UTF-8 with no byte-order mark.
    QVERIFY(writeBytes(root + QStringLiteral("/names.txt"), gbk(QStringLiteral("骷髅\r\n\r\n新怪\r\n"))));
    QVERIFY(writeBytes(root + QStringLiteral("/bad-names.txt"), "a/b\r\n"));
    QVERIFY(writeBytes(root + QStringLiteral("/names-utf8.txt"), QStringLiteral("新怪\n").toUtf8()));
    // The content has no line ending; the bulk rows expect the written drop file to end in CRLF.
    QVERIFY(writeBytes(root + QStringLiteral("/content.txt"), gbk(QStringLiteral("1/10 金币"))));
}

void CliTest::dropRateCommands_data()
{
    QTest::addColumn<QStringList>("args"); // ROOT stands for the server root
    QTest::addColumn<bool>("withDatabase");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("printed"); // part of stdout, or of stderr when refused with usage
    QTest::addColumn<QString>("report");  // report file expected next to the program
    QTest::addColumn<QString>("file");    // a file below the root afterwards ...
    QTest::addColumn<QByteArray>("bytes"); // ... and its bytes ("<missing>": gone)

    const QByteArray skeleton = gbk(QStringLiteral("1/100 屠龙\r\n"));
    const QString skeletonFile = kMonItems + QStringLiteral("骷髅.txt");
    // Splits on single spaces, so no argument in the table may contain one.
    auto args = [](const char *text) { return QString::fromUtf8(text).split(u' '); };

    QTest::newRow("create") << args("create-empty-drops") << true << 0
                            << QStringLiteral("创建完成！本次共生成1个空爆率文件") << QString()
                            << kMonItems + QStringLiteral("A-B.txt") << QByteArray();
    // Status 2 marks a refusal: with the database file removed, no drop file is created.
    QTest::newRow("create without database") << args("create-empty-drops") << false << 2
                                             << QStringLiteral("no game database") << QString()
                                             << kMonItems + QStringLiteral("A-B.txt") << QByteArray("<missing>");
    QTest::newRow("create below a missing root") << args("--root /nonexistent/selvin create-empty-drops") << true << 2
                                                 << QStringLiteral("server root not found") << QString()
                                                 << kMonItems + QStringLiteral("A-B.txt") << QByteArray("<missing>");
    QTest::newRow("create below a network root") << args("--root \\\\server\\share\\Mirserver create-empty-drops")
                                                 << true << 2 << QStringLiteral("是网络路径，不能用作服务器目录")
                                                 << QString() << kMonItems + QStringLiteral("A-B.txt")
                                                 << QByteArray("<missing>");
    // After ROOT is replaced, the leading // makes even the real root read as a network share, so
    // the refusal rests on the path's form alone.
    QTest::newRow("create below the root written as a share") << args("--root //ROOT create-empty-drops") << true << 2
                                                              << QStringLiteral("是网络路径") << QString()
                                                              << kMonItems + QStringLiteral("A-B.txt")
                                                              << QByteArray("<missing>");
    QTest::newRow("delete") << args("delete-orphan-drops") << true << 0
                            << QStringLiteral("删除完成！共计删除1个无怪爆率文件！！") << QString()
                            << kMonItems + QStringLiteral("孤儿.txt") << QByteArray("<missing>");
    QTest::newRow("delete without database") << args("delete-orphan-drops") << false << 2
                                             << QStringLiteral("数据库未打开，未删除任何爆率文件") << QString()
                                             << kMonItems + QStringLiteral("孤儿.txt") << QByteArray("1/1 x\r\n");
    // Multiplying 1/100 by 2 gives 1/200, written back with a tab before the item; the absent
    // monster counts neither as changed nor as failed.
    QTest::newRow("adjust named monsters") << args("adjust-rates --op mul --value 2 --monster 骷髅 --monster 不存在")
                                           << true << 0 << QStringLiteral("调整爆率完成!\n已修改 1 个文件，0 个文件失败。") << QString()
                                           << skeletonFile << gbk(QStringLiteral("1/200\t屠龙\r\n"));
    // 1/x cannot be adjusted: status 1 means the run ended with failures, a report is written and
    // the bad file keeps its bytes.
    QTest::newRow("adjust a bad line") << args("adjust-rates --op add --value 5 --interval 1-1000 --monster 骷髅王")
                                       << true << 1 << QStringLiteral("调整爆率完成!") << QStringLiteral("爆率错误.txt")
                                       << kMonItems + QStringLiteral("骷髅王.txt") << gbk(QStringLiteral("1/x 坏行\r\n"));
    QTest::newRow("adjust by 0") << args("adjust-rates --op set --value 0 --all") << true << 2
                                 << QStringLiteral("调整爆率为0，无法进行调整") << QString() << skeletonFile << skeleton;
    // This row and the next two break the choice rules: neither --all nor --monster, both at once,
    // and an interval that is no range; each prints usage.
    QTest::newRow("adjust without a choice") << args("adjust-rates --op add --value 1") << true << 2
                                             << QStringLiteral("usage: selvin-cli") << QString() << skeletonFile
                                             << skeleton;
    QTest::newRow("adjust all and some") << args("adjust-rates --op add --value 1 --all --monster 骷髅") << true << 2
                                         << QStringLiteral("usage: selvin-cli") << QString() << skeletonFile
                                         << skeleton;
    QTest::newRow("adjust bad interval") << args("adjust-rates --op add --value 1 --interval 5 --all") << true << 2
                                         << QStringLiteral("usage: selvin-cli") << QString() << skeletonFile
                                         << skeleton;
    // Runs without the database and still succeeds. All three name lines are counted, the empty
    // one included; only 新怪 gets a new file, holding the content with CRLF added.
    QTest::newRow("bulk add new") << args("bulk-add-drops --mode new --names ROOT/names.txt --content ROOT/content.txt")
                                  << false << 0 << QStringLiteral("完成！修改总数:3 修改成功数:1 失败数：2") << QString()
                                  << kMonItems + QStringLiteral("新怪.txt") << gbk(QStringLiteral("1/10 金币\r\n"));
    // Valid UTF-8 with no mark is still read as UTF-8, so 新怪 gets the same GBK file.
    QTest::newRow("bulk add names in UTF-8 without a mark")
        << args("bulk-add-drops --mode new --names ROOT/names-utf8.txt --content ROOT/content.txt") << false << 0
        << QStringLiteral("完成！修改总数:1 修改成功数:1 失败数：0") << QString() << kMonItems + QStringLiteral("新怪.txt")
        << gbk(QStringLiteral("1/10 金币\r\n"));
    // a/b cannot be a file name: no file a appears below MonItems, the failure goes to the report
    // and the status is 1.
    QTest::newRow("bulk add a refused name")
        << args("bulk-add-drops --mode append --names ROOT/bad-names.txt --content ROOT/content.txt") << true << 1
        << QStringLiteral("完成！修改总数:1 修改成功数:0 失败数：1") << QStringLiteral("批量添加爆率错误.txt")
        << kMonItems + QStringLiteral("a") << QByteArray("<missing>");
    QTest::newRow("bulk add without content") << args("bulk-add-drops --mode new --names ROOT/names.txt") << true << 2
                                              << QStringLiteral("usage: selvin-cli") << QString()
                                              << kMonItems + QStringLiteral("新怪.txt") << QByteArray("<missing>");
    QTest::newRow("bulk add unreadable names")
        << args("bulk-add-drops --mode new --names ROOT/none.txt --content ROOT/content.txt") << true << 2
        << QStringLiteral("文件不存在") << QString() << kMonItems + QStringLiteral("新怪.txt") << QByteArray("<missing>");
    QTest::newRow("help says how files are read") << args("help bulk-add-drops") << true << 0
                                                  << QStringLiteral("text that is valid UTF-8 is read as UTF-8")
                                                  << QString() << skeletonFile << skeleton;
    QTest::newRow("help") << args("help bulk-add-drops") << true << 0
                          << QStringLiteral("bulk-add-drops --mode append|overwrite|new --names FILE --content FILE")
                          << QString() << skeletonFile << skeleton;
}

void CliTest::dropRateCommands()
{
    QFETCH(QStringList, args);
    QFETCH(bool, withDatabase);
    QFETCH(int, status);
    QFETCH(QString, printed);
    QFETCH(QString, report);
    QFETCH(QString, file);
    QFETCH(QByteArray, bytes);
    const QString root = mServer->root();
    // Removing the database file affects only this row, since init builds a new server for the
    // next.
    if (!withDatabase)
        QVERIFY(QFile::remove(root + QStringLiteral("/Mud2/DB/DataTable_HeroDB.db")));
    for (QString &arg : args)
        arg.replace(QStringLiteral("ROOT"), root);
    const QString reportPath = QFileInfo(mProgram).absolutePath() + u'/' + report;
    // A report left by an earlier row would pass the existence check below, so it is removed
    // first.
    if (!report.isEmpty())
        QFile::remove(reportPath);

    const test::CliRun run = mServer->run(args, {}, mProgram);
    const QString &out = run.out;
    const QString &err = run.err;

    QVERIFY2(run.endedWith(status), qPrintable(run.describe()));
    // Either stream may hold the fragment, since refusals with usage write to standard error.
    QVERIFY2(out.contains(printed) || err.contains(printed), qPrintable(out + err));
    if (!report.isEmpty()) {
        QVERIFY2(out.contains(QDir::toNativeSeparators(reportPath)), qPrintable(out));
        QVERIFY(QFileInfo::exists(reportPath));
    }
    // Compares bytes, so encoding and line endings count: GBK and CRLF are part of what each row
    // expects.
    QCOMPARE(readBytes(root + u'/' + file), bytes);
}

void CliTest::unwritableReportGoesToStandardError()
{
    const QString root = mServer->root();
    const QString blocked = QFileInfo(mProgram).absolutePath() + QStringLiteral("/批量添加爆率错误.txt");
    QFile::remove(blocked);
    // A folder at the report's path makes writing the report fail; the run must still end with
    // status 1 and give the failure on standard error.
    QVERIFY(QDir().mkpath(blocked)); // a folder where the report should go
    const test::CliRun run = mServer->run({QStringLiteral("bulk-add-drops"), QStringLiteral("--mode"),
                                           QStringLiteral("overwrite"), QStringLiteral("--names"),
                                           root + QStringLiteral("/bad-names.txt"), QStringLiteral("--content"),
                                           root + QStringLiteral("/content.txt")},
                                          {}, mProgram);
    // Removed before any check, because a failing QVERIFY returns at once and would leave the
    // folder blocking the report in later runs.
    QDir(blocked).removeRecursively();
    const QString &err = run.err;
    QVERIFY2(run.endedWith(1), qPrintable(run.describe()));
    QVERIFY2(err.contains(QStringLiteral("覆盖数据：a/b   失败！！  原因：名称不能用作文件名")), qPrintable(err));
}

QTEST_GUILESS_MAIN(CliTest)
#include "tst_cli.moc"

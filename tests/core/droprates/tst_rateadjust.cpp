/*
 * Tests drop-rate adjustment of monster drop files below a server's Mir200/Envir/MonItems folder.
 * adjustedDenominator is checked on its own against a table of values. RateAdjuster is then run
 * file by file to check how lines are rewritten, that encodings are kept, how #CALL includes are
 * followed and which error lines are produced. runRateAdjustment is driven end to end with a
 * ScriptedPrompter or WatchingPrompter and a RecordingShell, to check the question, the closing
 * message, progress calls, the report file and when files are committed. Each test builds its own
 * Server in a temporary folder, so tests share no files.
 */
#include "droprates/rateadjust.h"

#include "platform/runjournal.h"
#include "platform/textfile.h"
#include "support/filebytes.h"
#include "support/recordingshell.h"
#include "support/scriptedprompter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

#ifndef Q_OS_WIN
#include <sys/stat.h>
#endif

// Needed so RateAdjustment can be a QTest data column.
Q_DECLARE_METATYPE(selvin::RateAdjustment)

using namespace selvin;
using selvin::test::RecordingShell;
using selvin::test::ScriptedPrompter;

namespace {

// Encodes text as GBK, the encoding that most fixtures and every report are compared in.
QByteArray gbk(const QString &text)
{
    return *TextFile::encodeText(text, TextEncoding::Gbk);
}

QByteArray encoded(const QString &text, TextEncoding encoding)
{
    // Picks the leading mark by the enum's integer value, so this table's order has to follow
    // TextEncoding's order; the encoded text follows the mark.
    static const QByteArray marks[] = {QByteArray(), QByteArray("\xEF\xBB\xBF"), QByteArray("\xFF\xFE", 2),
                                       QByteArray("\xFE\xFF", 2)};
    return marks[int(encoding)] + *TextFile::encodeText(text, encoding);
}

QByteArray readBytes(const QString &path)
{
    QFile f(path);
    // A missing or unreadable file reads as a marker string, so comparing it with expected bytes
    // fails visibly.
    if (!f.open(QIODevice::ReadOnly))
        return "<missing>";
    return f.readAll();
}

// A server root in a temporary folder with a MonItems folder and a report folder.
class Server {
public:
    // Creates both folders, so tests can write drop files and expect reports without making any
    // folders first.
    Server()
    {
        QDir().mkpath(monItems());
        QDir().mkpath(reportFolder());
    }
    QString root() const { return mDir.path(); }
    QString monItems() const { return mDir.path() + QStringLiteral("/Mir200/Envir/MonItems"); }
    QString reportFolder() const { return mDir.path() + QStringLiteral("/program"); }
    // Returns native separators because the paths inside error lines and reports are compared in
    // that form.
    QString path(const QString &relative) const
    {
        return QDir::toNativeSeparators(monItems() + u'/' + relative);
    }
    // Creates any missing parent folders, so a relative name such as 通用/药品.txt puts the file in a
    // subfolder of MonItems.
    void write(const QString &relative, const QByteArray &bytes) const
    {
        QDir().mkpath(QFileInfo(path(relative)).path());
        QFile f(path(relative));
        QVERIFY(f.open(QIODevice::WriteOnly));
        QCOMPARE(f.write(bytes), bytes.size());
    }
    QByteArray read(const QString &relative) const { return readBytes(path(relative)); }

private:
    // The temporary folder and everything below it are removed when the Server goes out of scope.
    QTemporaryDir mDir;
};

RateAdjustment adjustment(RateOperation operation, double value, bool includeCalls = false)
{
    RateAdjustment a;
    a.operation = operation;
    a.value = value;
    a.includeCalls = includeCalls;
    return a;
}

// Rebuilds one error line the way the adjuster writes it: the file's label, the 1-based line
// number, the Call wording when the line came from an included file, the line's text and the
// file's path.
QString lineError(const QString &label, int number, const QString &line, const QString &path, bool call = false)
{
    return label + QStringLiteral(": 第") + QString::number(number)
        + (call ? QStringLiteral("行 Call爆率错误  ") : QStringLiteral("行 爆率错误  ")) + line
        + QStringLiteral("  所在路径：") + path;
}

// Lists hidden files too, so any temporary or record file a run leaves behind shows up in the
// comparisons.
QStringList filesIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

// Says yes, and lets a test look at the files when the closing message shows.
class WatchingPrompter final : public Prompter {
public:
    // Called when the closing message arrives, while runRateAdjustment has not yet returned.
    std::function<void()> atClosingMessage;
    QString closingText;
    void message(const QString &text, const QString &, Icon) override
    {
        // Only the closing message is recorded; every other message is ignored.
        if (!text.startsWith(QStringLiteral("调整爆率完成!")))
            return;
        closingText = text;
        if (atClosingMessage)
            atClosingMessage();
    }
    // Answers yes and OK to every question, so the run always goes ahead.
    bool askYesNo(const QString &, const QString &, Icon) override { return true; }
    bool askOkCancel(const QString &, const QString &, Icon) override { return true; }
};

} // namespace

class TestRateAdjust : public QObject {
    Q_OBJECT

private slots:
    void operationTable_data();
    void operationTable();
    void linesOfAFile_data();
    void linesOfAFile();
    void unchangedFileIsNotRewritten();
    void encodingsKept_data();
    void encodingsKept();
    void includesFollowedOneLevel();
    void includeOutsideRootReported();
    void undecodableFileReportedAndUntouched();
    void runRefusesZeroValue();
    void runCancelledAtQuestion();
    void runWithoutItsRecordDoesNotStart();
    void runWithNothingMarked();
    void runOverSharedIncludeAndReport();
    void runCommitsBeforeClosingMessage();
    void onlyTextFilesInsideTheRootAreAdjusted_data();
    void onlyTextFilesInsideTheRootAreAdjusted();
};

void TestRateAdjust::operationTable_data()
{
    QTest::addColumn<int>("operation");
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("denominator");
    QTest::addColumn<int>("expected"); // 0: D cannot be read as the operation needs

    const int add = int(RateOperation::Add), sub = int(RateOperation::Subtract), mul = int(RateOperation::Multiply),
              div = int(RateOperation::Divide), set = int(RateOperation::Set);
    // 5/2 is 2.5 and 7/2 is 3.5; rounding half to even gives 2 and 4.
    QTest::newRow("5 / 2 halves to even") << div << 2.0 << QStringLiteral("5") << 2;
    QTest::newRow("7 / 2 halves to even") << div << 2.0 << QStringLiteral("7") << 4;
    // Results are clamped to 1..1000000: 3-10 is -7, raised to 1; 900000*2 is 1800000, lowered to
    // 1000000.
    QTest::newRow("3 - 10 clamps to 1") << sub << 10.0 << QStringLiteral("3") << 1;
    QTest::newRow("900000 * 2 clamps") << mul << 2.0 << QStringLiteral("900000") << 1000000;
    QTest::newRow("100 * 0.5") << mul << 0.5 << QStringLiteral("100") << 50;
    QTest::newRow("add with sign") << add << 5.0 << QStringLiteral("+10") << 15;
    QTest::newRow("add to negative") << add << 5.0 << QStringLiteral("-3") << 2;
    // 2+0.5 is 2.5, which rounds to the even 2.
    QTest::newRow("add real value") << add << 0.5 << QStringLiteral("2") << 2;
    // Add and Subtract need D as a 32-bit whole number: 2.5 and 2147483648 are refused, while
    // -2147483648 is accepted and -2147483648-1 clamps to 1.
    QTest::newRow("add needs whole D") << add << 1.0 << QStringLiteral("2.5") << 0;
    QTest::newRow("add beyond 32 bits") << add << 1.0 << QStringLiteral("2147483648") << 0;
    QTest::newRow("subtract lowest 32-bit") << sub << 1.0 << QStringLiteral("-2147483648") << 1;
    // Multiply and Divide accept a real D, including an exponent or a leading point: 1e3/4 is 250,
    // and .5*10 is 5.
    QTest::newRow("multiply real D") << mul << 2.0 << QStringLiteral("2.5") << 5;
    QTest::newRow("divide exponent") << div << 4.0 << QStringLiteral("1e3") << 250;
    QTest::newRow("multiply leading point") << mul << 10.0 << QStringLiteral(".5") << 5;
    // Only plain numbers count: group separators, decimal commas, inf and words are all refused.
    QTest::newRow("no group separator") << mul << 2.0 << QStringLiteral("1,000") << 0;
    QTest::newRow("no decimal comma") << mul << 2.0 << QStringLiteral("2,5") << 0;
    QTest::newRow("no inf") << mul << 2.0 << QStringLiteral("inf") << 0;
    QTest::newRow("not a number") << div << 2.0 << QStringLiteral("屠龙") << 0;
    // Set replaces D with the rounded value, but D must still read as a number: 2.5 rounds to 2,
    // and 0.2 rounds to 0 and then clamps to 1.
    QTest::newRow("set ignores D's value") << set << 100.0 << QStringLiteral("7") << 100;
    QTest::newRow("set halves to even") << set << 2.5 << QStringLiteral("7") << 2;
    QTest::newRow("set clamps") << set << 0.2 << QStringLiteral("7") << 1;
    QTest::newRow("set needs a number") << set << 100.0 << QStringLiteral("金币") << 0;
    QTest::newRow("set needs D") << set << 100.0 << QString() << 0;
}

void TestRateAdjust::operationTable()
{
    QFETCH(int, operation);
    QFETCH(double, value);
    QFETCH(QString, denominator);
    QFETCH(int, expected);
    const std::optional<int> result = adjustedDenominator(denominator, adjustment(RateOperation(operation), value));
    // A refusal is mapped to 0, and the clamp to at least 1 keeps that apart from every real
    // result.
    QCOMPARE(result.value_or(0), expected);
}

void TestRateAdjust::linesOfAFile_data()
{
    QTest::addColumn<RateAdjustment>("adjustment");
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QList<int>>("errorLines");

    const QString mixed = QStringLiteral(
        "; 骷髅的爆率\n"
        "\n"
        "  \t\n"
        "1/100 屠龙\n"
        "1/100  金币 2\n"
        "2/50/裁决之杖\n"
        "1/99999999 祝福油\n"
        "#CALL [\\通用\\药品.txt] 药\n"
        " ;不是注释\n"
        "1/abc 木剑\n"
        "1/7\n");
    // Each changed line is rebuilt as numerator/new denominator, a tab, then the rest after one
    // separator. So 1/100  金币 2 keeps one of its two spaces, the second slash in 2/50/裁决之杖 becomes
    // the tab, and 1/7 gets a trailing tab. Denominator 99999999 is left alone, and every line end
    // becomes CRLF.
    QTest::newRow("multiply: only rate lines change, numerator kept")
        << adjustment(RateOperation::Multiply, 2) << mixed
        << QStringLiteral(
               "; 骷髅的爆率\r\n"
               "\r\n"
               "  \t\r\n"
               "1/200\t屠龙\r\n"
               "1/200\t 金币 2\r\n"
               "2/100\t裁决之杖\r\n"
               "1/99999999 祝福油\r\n"
               "#CALL [\\通用\\药品.txt] 药\r\n"
               " ;不是注释\r\n"
               "1/abc 木剑\r\n"
               "1/14\t\r\n")
        << QList<int>{9, 10};

    // Leading whitespace and the spaces around the slash are dropped when a line is rebuilt, as in
    // the fifth line; 99999998 is left alone like 99999999.
    const QString set = QStringLiteral("1/99999998 a\r\n1/5 b\r\n屠龙\r\n屠龙 金币\r\n  1 /  3\tc\r\n");
    QTest::newRow("set: lines without a number keep their text")
        << adjustment(RateOperation::Set, 10) << set
        << QStringLiteral("1/99999998 a\r\n1/10\tb\r\n屠龙\r\n屠龙 金币\r\n1/10\tc\r\n") << QList<int>{3, 4};

    // In interval mode only denominators from the rounded low to the rounded high change. 1/2.0 is
    // reported here because it is not a whole number, though multiplying by 1 further down accepts
    // it.
    RateAdjustment interval = adjustment(RateOperation::Multiply, 3);
    interval.intervalOnly = true;
    interval.low = 1.5;  // rounds to 2
    interval.high = 2.5; // rounds to 2
    const QString lines = QStringLiteral("1/2 a\r\n1/3 b\r\n1/1 c\r\n1/2.0 d\r\n1/99999999 e\r\n");
    QTest::newRow("interval 2..2") << interval << lines
                                   << QStringLiteral("1/6\ta\r\n1/3 b\r\n1/1 c\r\n1/2.0 d\r\n1/99999999 e\r\n")
                                   << QList<int>{4};
    // With low above high no denominator matches, so the text comes back unchanged and only the
    // 1/2.0 line is reported.
    interval.low = 3;
    interval.high = 2;
    QTest::newRow("interval low above high") << interval << lines << lines << QList<int>{4};

    // A line whose denominator comes out as it was read is not a changed line.
    QTest::newRow("subtract clamped back to the same denominator")
        << adjustment(RateOperation::Subtract, 5) << QStringLiteral("1/1 gold\r\n1/10 silver\r\n")
        << QStringLiteral("1/1 gold\r\n1/5\tsilver\r\n") << QList<int>{};
    // Here 01 reads as 1 and 50 stays 50, so each result equals what was read and the original
    // spacing, including the space after the slash, survives.
    const QString same = QStringLiteral("1/100 屠龙\r\n2/ 50  金币\r\n1/2.0 d\r\n1/01\te\r\n");
    QTest::newRow("multiply by 1 changes nothing") << adjustment(RateOperation::Multiply, 1) << same << same
                                                   << QList<int>{};
    // Setting 2 leaves 1 / 2 a exactly as written, while 1/3 b is rebuilt as 1/2 followed by a
    // tab.
    QTest::newRow("set to the same value") << adjustment(RateOperation::Set, 2) << QStringLiteral("1 / 2 a\r\n1/3 b\r\n")
                                           << QStringLiteral("1 / 2 a\r\n1/2\tb\r\n") << QList<int>{};
}

void TestRateAdjust::linesOfAFile()
{
    QFETCH(RateAdjustment, adjustment);
    QFETCH(QString, input);
    QFETCH(QString, expected);
    QFETCH(QList<int>, errorLines);

    Server server;
    server.write(QStringLiteral("骷髅.txt"), gbk(input));
    // ChangeRate takes the label used in error lines and the file's full path.
    RateAdjuster adjuster(server.root(), adjustment);
    adjuster.ChangeRate(QStringLiteral("骷髅.txt"), server.path(QStringLiteral("骷髅.txt")));

    QCOMPARE(server.read(QStringLiteral("骷髅.txt")), gbk(expected));
    QStringList expectedErrors;
    // Error lines quote the input line as read, without its line end, so the expected text is
    // taken from the split input by 1-based number.
    const QStringList inputLines = TextFile::splitLines(input);
    for (int number : errorLines)
        expectedErrors.append(lineError(QStringLiteral("骷髅.txt"), number, inputLines.at(number - 1),
                                        server.path(QStringLiteral("骷髅.txt"))));
    QCOMPARE(adjuster.errorLines(), expectedErrors);
}

void TestRateAdjust::unchangedFileIsNotRewritten()
{
    Server server;
    const QByteArray kept = gbk(QStringLiteral("; 注释\r\n1/99999999 a\r\n1/5 b\r\n"));
    const QByteArray lf = gbk(QStringLiteral("; 注释\n1/99999998 a\n"));
    server.write(QStringLiteral("a.txt"), kept);
    server.write(QStringLiteral("b.txt"), lf);
    RateAdjustment a = adjustment(RateOperation::Add, 1);
    a.intervalOnly = true; // 2..2: "1/5 b" is outside
    RateAdjuster adjuster(server.root(), a);
    // a.txt already has CRLF ends and no line in range, so its bytes stay as they were and it is
    // not counted as written. b.txt changes only from LF to CRLF. A file that does not exist is
    // neither created nor reported.
    adjuster.ChangeRate(QStringLiteral("a.txt"), server.path(QStringLiteral("a.txt")));
    adjuster.ChangeRate(QStringLiteral("b.txt"), server.path(QStringLiteral("b.txt")));
    adjuster.ChangeRate(QStringLiteral("missing.txt"), server.path(QStringLiteral("missing.txt")));

    QCOMPARE(server.read(QStringLiteral("a.txt")), kept);
    QCOMPARE(server.read(QStringLiteral("b.txt")), gbk(QStringLiteral("; 注释\r\n1/99999998 a\r\n")));
    QCOMPARE(adjuster.filesWritten(), 1); // only the line ends of b.txt changed
    QVERIFY(!QFileInfo::exists(server.path(QStringLiteral("missing.txt"))));
    QVERIFY(adjuster.errorLines().isEmpty());
}

void TestRateAdjust::encodingsKept_data()
{
    QTest::addColumn<int>("encoding");
    QTest::newRow("gbk") << int(TextEncoding::Gbk);
    QTest::newRow("utf-8 with mark") << int(TextEncoding::Utf8Bom);
    QTest::newRow("utf-16 le with mark") << int(TextEncoding::Utf16LeBom);
}

void TestRateAdjust::encodingsKept()
{
    QFETCH(int, encoding);
    const TextEncoding e = TextEncoding(encoding);
    Server server;
    server.write(QStringLiteral("a.txt"),
                 encoded(QStringLiteral("；全角分号开头\r\n1/99999999  屠龙 ·\r\n1/10 金币\r\n"), e));
    RateAdjuster adjuster(server.root(), adjustment(RateOperation::Divide, 2));
    adjuster.ChangeRate(QStringLiteral("a.txt"), server.path(QStringLiteral("a.txt")));
    QCOMPARE(server.read(QStringLiteral("a.txt")),
             encoded(QStringLiteral("；全角分号开头\r\n1/99999999  屠龙 ·\r\n1/5\t金币\r\n"), e));
    QCOMPARE(adjuster.errorLines(), QStringList{lineError(QStringLiteral("a.txt"), 1, QStringLiteral("；全角分号开头"),
                                                           server.path(QStringLiteral("a.txt")))});
}

void TestRateAdjust::includesFollowedOneLevel()
{
    Server server;
    // #call is matched in any letter case, and a leading backslash resolves from MonItems; an
    // empty bracket or a missing file is skipped without an error line.
    server.write(QStringLiteral("骷髅.txt"),
                 gbk(QStringLiteral("1/10 a\r\n#call [\\通用\\药品.txt]\r\n#CALL []\r\n#CALL [缺少.txt]\r\n")));
    server.write(QStringLiteral("通用/药品.txt"), gbk(QStringLiteral("1/20 b\r\n#CALL [深层.txt]\r\n1/x c\r\n")));
    server.write(QStringLiteral("深层.txt"), gbk(QStringLiteral("1/30 d\r\n")));
    const QByteArray deep = server.read(QStringLiteral("深层.txt"));
    const QByteArray included = server.read(QStringLiteral("通用/药品.txt"));

    {
        // Without includeCalls only 骷髅.txt changes: its 1/10 becomes 1/20 here, which is why the
        // second adjuster below starts from 20 and writes 40.
        RateAdjuster adjuster(server.root(), adjustment(RateOperation::Multiply, 2, false));
        adjuster.ChangeRate(QStringLiteral("骷髅.txt"), server.path(QStringLiteral("骷髅.txt")));
        QCOMPARE(server.read(QStringLiteral("通用/药品.txt")), included);
        QVERIFY(adjuster.errorLines().isEmpty());
    }
    RateAdjuster adjuster(server.root(), adjustment(RateOperation::Multiply, 2, true));
    adjuster.ChangeRate(QStringLiteral("骷髅.txt"), server.path(QStringLiteral("骷髅.txt")));
    QCOMPARE(server.read(QStringLiteral("骷髅.txt")),
             gbk(QStringLiteral("1/40\ta\r\n#call [\\通用\\药品.txt]\r\n#CALL []\r\n#CALL [缺少.txt]\r\n")));
    // The included file is adjusted once, from 20 to 40. Its bad line is reported with the Call
    // wording and only the file name as label, and its own #CALL to 深层.txt is not followed.
    QCOMPARE(server.read(QStringLiteral("通用/药品.txt")),
             gbk(QStringLiteral("1/40\tb\r\n#CALL [深层.txt]\r\n1/x c\r\n")));
    QCOMPARE(server.read(QStringLiteral("深层.txt")), deep);
    QCOMPARE(adjuster.errorLines(),
             QStringList{lineError(QStringLiteral("药品.txt"), 3, QStringLiteral("1/x c"),
                                   server.path(QStringLiteral("通用/药品.txt")), true)});
}

void TestRateAdjust::includeOutsideRootReported()
{
    Server server;
    // Resolved from MonItems, the four .. steps lead to Envir, Mir200, the root and then the
    // root's parent, which is where outside points.
    const QString outside = QFileInfo(server.root()).absolutePath() + QStringLiteral("/外部.txt");
    const QString line = QStringLiteral("#CALL [..\\..\\..\\..\\外部.txt]");
    server.write(QStringLiteral("a.txt"), gbk(line + QStringLiteral("\r\n1/5 x\r\n")));
    QVERIFY(!QFileInfo::exists(outside));
    RateAdjuster adjuster(server.root(), adjustment(RateOperation::Add, 1, true));
    adjuster.ChangeRate(QStringLiteral("a.txt"), server.path(QStringLiteral("a.txt")));
    QCOMPARE(server.read(QStringLiteral("a.txt")), gbk(line + QStringLiteral("\r\n1/6\tx\r\n")));
    // The include is refused with an extra reason appended to its error line, while the rest of
    // a.txt is still adjusted: 5+1 gives 6.
    QCOMPARE(adjuster.errorLines(),
             QStringList{lineError(QStringLiteral("a.txt"), 1, line, server.path(QStringLiteral("a.txt")), true)
                         + QStringLiteral("  路径通向服务器目录之外")});
}

void TestRateAdjust::undecodableFileReportedAndUntouched()
{
    Server server;
    // The second line's bytes keep the file from decoding as text, so the whole file is refused;
    // the other file in the same run is still adjusted.
    const QByteArray broken = gbk(QStringLiteral("1/5 屠龙\n")) + QByteArray("1/6 \x81\x20\n");
    server.write(QStringLiteral("坏.txt"), broken);
    server.write(QStringLiteral("好.txt"), gbk(QStringLiteral("1/5 a\r\n")));

    ScriptedPrompter prompter;
    RecordingShell shell;
    // Monster names are given without .txt, and each one is looked up as a file of that name below
    // MonItems.
    const RateRunResult result =
        runRateAdjustment(true, {QStringLiteral("坏"), QStringLiteral("好")}, adjustment(RateOperation::Add, 1),
                          server.root(), server.reportFolder(), prompter, shell);
    QCOMPARE(server.read(QStringLiteral("坏.txt")), broken);
    QCOMPARE(server.read(QStringLiteral("好.txt")), gbk(QStringLiteral("1/6\ta\r\n")));
    QCOMPARE(result.failures, 1);
    // The report is GBK text with CRLF line ends, one line per failure, giving the reason and the
    // file's path.
    QCOMPARE(readBytes(result.reportPath),
             gbk(QStringLiteral("坏.txt: 爆率文件无法读取或写入  文件内容不是有效的文本编码，无法无损读写  所在路径：")
                 + server.path(QStringLiteral("坏.txt")) + QStringLiteral("\r\n")));
}

void TestRateAdjust::runRefusesZeroValue()
{
    Server server;
    server.write(QStringLiteral("a.txt"), "1/5 a\n");
    ScriptedPrompter prompter;
    RecordingShell shell;
    // A value of 0 is refused with a plain message before any question is asked, and nothing is
    // touched; even the LF line end stays.
    const RateRunResult result = runRateAdjustment(false, {QStringLiteral("a")}, adjustment(RateOperation::Set, 0),
                                                   server.root(), server.reportFolder(), prompter, shell);
    QVERIFY(!result.ran);
    QCOMPARE(prompter.texts(), QStringList{QStringLiteral("调整爆率为0，无法进行调整")});
    QCOMPARE(prompter.shown().first().kind, ScriptedPrompter::Shown::Kind::Message);
    QCOMPARE(server.read(QStringLiteral("a.txt")), QByteArray("1/5 a\n"));
}

void TestRateAdjust::runCancelledAtQuestion()
{
    Server server;
    server.write(QStringLiteral("a.txt"), "1/5 a\n");
    ScriptedPrompter prompter;
    // The single queued false answers the OK/Cancel question, which ends the run with nothing
    // written.
    prompter.queueAnswers({false});
    RecordingShell shell;
    const RateRunResult result = runRateAdjustment(true, {QStringLiteral("a")}, adjustment(RateOperation::Add, 1),
                                                   server.root(), server.reportFolder(), prompter, shell);
    QVERIFY(!result.ran);
    QCOMPARE(prompter.shown().size(), 1);
    const ScriptedPrompter::Shown &asked = prompter.shown().first();
    QCOMPARE(asked.kind, ScriptedPrompter::Shown::Kind::OkCancel);
    // Passing true as the first argument asks about all monsters; false asks about the current
    // selection, as runWithNothingMarked shows.
    QCOMPARE(asked.text, QStringLiteral("是否开始调整全部怪物的爆率？"));
    QCOMPARE(asked.caption, QStringLiteral("爆率调整提示"));
    QCOMPARE(asked.icon, Prompter::Icon::Information);
    QCOMPARE(server.read(QStringLiteral("a.txt")), QByteArray("1/5 a\n"));
    // No temporary or record file may be left in MonItems after a cancel.
    QCOMPARE(filesIn(server.monItems()), QStringList{QStringLiteral("a.txt")});
}

// The root refuses the run's record (a file holds the name of its folder): the run stops
// before its first file and says why, instead of going on unable to finish after a kill.
void TestRateAdjust::runWithoutItsRecordDoesNotStart()
{
    Server server;
    server.write(QStringLiteral("a.txt"), "1/5 a\n");
    // A plain file takes the place of the folder that runFolderOf names, so the run cannot create
    // its record there.
    QFile blocker(runFolderOf(server.root()));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    ScriptedPrompter prompter;
    RecordingShell shell;
    const RateRunResult result = runRateAdjustment(true, {QStringLiteral("a")}, adjustment(RateOperation::Add, 1),
                                                   server.root(), server.reportFolder(), prompter, shell);
    QVERIFY(!result.ran);
    // Two prompts: the start question, which the run got past, then the warning.
    QCOMPARE(prompter.shown().size(), 2);
    const ScriptedPrompter::Shown &told = prompter.shown().last();
    QCOMPARE(told.kind, ScriptedPrompter::Shown::Kind::Message);
    QVERIFY2(told.text.startsWith(QStringLiteral("无法建立写入记录，未做任何修改：")), qPrintable(told.text));
    QCOMPARE(told.icon, Prompter::Icon::Warning);
    QCOMPARE(server.read(QStringLiteral("a.txt")), QByteArray("1/5 a\n"));
    QCOMPARE(filesIn(server.monItems()), QStringList{QStringLiteral("a.txt")});
    QVERIFY(!QFileInfo::exists(server.reportFolder() + QStringLiteral("/爆率错误.txt")));
}

void TestRateAdjust::runWithNothingMarked()
{
    Server server;
    ScriptedPrompter prompter;
    RecordingShell shell;
    int progressCalls = 0;
    // With no names the run still asks and still shows the closing message with zero counts, but
    // it reports no progress, writes no report and opens nothing.
    const RateRunResult result =
        runRateAdjustment(false, {}, adjustment(RateOperation::Add, 1), server.root(), server.reportFolder(), prompter,
                          shell, [&](int, int) { ++progressCalls; });
    QVERIFY(result.ran);
    QCOMPARE(prompter.texts(),
             (QStringList{QStringLiteral("是否开始调整当前选择的怪物爆率？"),
                          QStringLiteral("调整爆率完成!\n已修改 0 个文件，0 个文件失败。")}));
    QCOMPARE(progressCalls, 0);
    QVERIFY(shell.calls().isEmpty());
    QVERIFY(!QFileInfo::exists(server.reportFolder() + QStringLiteral("/爆率错误.txt")));
}

void TestRateAdjust::runOverSharedIncludeAndReport()
{
    Server server;
    server.write(QStringLiteral("鸡.txt"), gbk(QStringLiteral("1/10 a\r\n#CALL [公共.txt]\r\n")));
    server.write(QStringLiteral("A-B.txt"), gbk(QStringLiteral("#CALL [公共.txt]\r\n1/abc 木剑\r\n")));
    server.write(QStringLiteral("公共.txt"), gbk(QStringLiteral("1/3 金币\r\n2 x\r\n")));
    server.write(QStringLiteral("DEER.TXT"), gbk(QStringLiteral("1/7 鹿皮\r\n"))); // found in any letter case
    QFile old(server.reportFolder() + QStringLiteral("/爆率错误.txt")); // an earlier report is replaced
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("old\r\n");
    old.close();

    ScriptedPrompter prompter;
    RecordingShell shell;
    QList<QPair<int, int>> progress;
    // A\B maps to A-B.txt, 无文件 has no file and is skipped without a report, 坏/名 cannot be a file
    // name and fails, and Deer finds DEER.TXT.
    const QStringList names = {QStringLiteral("鸡"), QStringLiteral("A\\B"), QStringLiteral("无文件"),
                               QStringLiteral("坏/名"), QStringLiteral("Deer")};
    const RateRunResult result =
        runRateAdjustment(true, names, adjustment(RateOperation::Multiply, 2, true), server.root(),
                          server.reportFolder(), prompter, shell, [&](int done, int total) { progress.append({done, total}); });

    QVERIFY(result.ran);
    // 公共.txt is included by both 鸡.txt and A-B.txt, so it is multiplied twice: 3*2*2 gives 12, and
    // its 2 x line is reported twice.
    QCOMPARE(server.read(QStringLiteral("公共.txt")), gbk(QStringLiteral("1/12\t金币\r\n2 x\r\n")));
    QCOMPARE(server.read(QStringLiteral("鸡.txt")), gbk(QStringLiteral("1/20\ta\r\n#CALL [公共.txt]\r\n")));
    QCOMPARE(server.read(QStringLiteral("DEER.TXT")), gbk(QStringLiteral("1/14\t鹿皮\r\n")));
    QCOMPARE(filesIn(server.monItems()), (QStringList{QStringLiteral("A-B.txt"), QStringLiteral("DEER.TXT"),
                                                      QStringLiteral("公共.txt"), QStringLiteral("鸡.txt")}));
    // Progress is reported once per name, including the names that have no usable file.
    QCOMPARE(progress, (QList<QPair<int, int>>{{1, 5}, {2, 5}, {3, 5}, {4, 5}, {5, 5}}));
    QCOMPARE(prompter.texts(),
             (QStringList{QStringLiteral("是否开始调整全部怪物的爆率？"),
                          // 公共.txt counts once however often it was adjusted; 坏/名 has no file
                          QStringLiteral("调整爆率完成!\n已修改 3 个文件，1 个文件失败。")}));

    const QString reportPath = QDir::toNativeSeparators(server.reportFolder() + QStringLiteral("/爆率错误.txt"));
    QCOMPARE(result.reportPath, reportPath);
    // failures counts every report line, three line errors plus the one file that could not be
    // named, while the closing message counts files only.
    QCOMPARE(result.failures, 4);
    // The written report is opened once, in the text editor, through the shell.
    QCOMPARE(shell.calls(), (QList<RecordingShell::Call>{{RecordingShell::Verb::TextEditor, reportPath}}));
    const QString shared = server.path(QStringLiteral("公共.txt"));
    const QStringList report = {
        lineError(QStringLiteral("公共.txt"), 2, QStringLiteral("2 x"), shared, true),
        lineError(QStringLiteral("公共.txt"), 2, QStringLiteral("2 x"), shared, true),
        lineError(QStringLiteral("A-B.txt"), 2, QStringLiteral("1/abc 木剑"), server.path(QStringLiteral("A-B.txt"))),
        QStringLiteral("坏/名.txt: 爆率文件无法读取或写入  名称不能用作文件名  所在路径：") + server.path(QStringLiteral("坏/名.txt")),
    };
    QCOMPARE(readBytes(reportPath), gbk(report.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")));
}

void TestRateAdjust::runCommitsBeforeClosingMessage()
{
    Server server;
    const QByteArray chicken = gbk(QStringLiteral("1/10 a\r\n#CALL [\\药\\药品.txt]\r\n"));
    server.write(QStringLiteral("鸡.txt"), chicken);
    server.write(QStringLiteral("药/药品.txt"), gbk(QStringLiteral("1/20 b\r\n")));
    WatchingPrompter prompter;
    QByteArray atClose;
    prompter.atClosingMessage = [&] { atClose = server.read(QStringLiteral("鸡.txt")); };
    RecordingShell shell;
    QByteArray beforeCommit;
    // The included file's folder vanishes after the last file is adjusted, before the commit.
    const ProgressFn progress = [&](int done, int total) {
        beforeCommit = server.read(QStringLiteral("鸡.txt"));
        if (done == total)
            QVERIFY(QDir(server.path(QStringLiteral("药"))).removeRecursively());
    };
    const RateRunResult result =
        runRateAdjustment(true, {QStringLiteral("鸡")}, adjustment(RateOperation::Multiply, 2, true), server.root(),
                          server.reportFolder(), prompter, shell, progress);

    QCOMPARE(beforeCommit, chicken);
    const QByteArray adjusted = gbk(QStringLiteral("1/20\ta\r\n#CALL [\\药\\药品.txt]\r\n"));
    // The prompter's snapshot shows the commit is done before the closing message appears.
    QCOMPARE(atClose, adjusted);
    QCOMPARE(server.read(QStringLiteral("鸡.txt")), adjusted);
    QCOMPARE(filesIn(server.monItems()), QStringList{QStringLiteral("鸡.txt")});

    // A file that could not be replaced (a full disk, a folder gone) is counted as failed.
    QCOMPARE(prompter.closingText, QStringLiteral("调整爆率完成!\n已修改 1 个文件，1 个文件失败。"));
    QCOMPARE(result.failures, 1);
    const std::optional<QString> report = TextFile::decodeText(readBytes(result.reportPath), TextEncoding::Gbk);
    QVERIFY(report);
    // The included file, whose folder is gone at commit time, is the single failure, reported with
    // its write error and its full path.
    QVERIFY2(report->startsWith(QStringLiteral("药品.txt: 爆率文件无法读取或写入  无法写入文件：")), qPrintable(*report));
    QVERIFY2(report->endsWith(QStringLiteral("  所在路径：") + server.path(QStringLiteral("药/药品.txt"))
                              + QStringLiteral("\r\n")),
             qPrintable(*report));
}



// One monster, 怪, adjusted "乘" 3 with its includes. Each row puts something unusual on the
// way; the watched file must come out as expected, and the report must say why when it stays.
void TestRateAdjust::onlyTextFilesInsideTheRootAreAdjusted_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("watched");  // OUT/... below the outside folder, else below MonItems
    QTest::addColumn<QByteArray>("bytes"); // the watched file afterwards
    QTest::addColumn<QString>("error");    // part of the report; empty: no report
    const QByteArray rate("1/2 a\r\n");
    const QByteArray tripled("1/6\ta\r\n");
    const QString outside = QStringLiteral("路径通向服务器目录之外");
    // In the link rows the outside copy must keep its 1/2 a, since nothing outside the root is
    // written.
    QTest::newRow("drop file links outside") << QStringLiteral("link-out") << QStringLiteral("OUT/x.txt") << rate << outside;
    QTest::newRow("include links outside") << QStringLiteral("include-link-out") << QStringLiteral("OUT/x.txt") << rate << outside;
    QTest::newRow("folder on the way links outside") << QStringLiteral("include-folder-out") << QStringLiteral("OUT/x.txt") << rate << outside;
    QTest::newRow("MonItems links outside") << QStringLiteral("monitems-out") << QStringLiteral("OUT/怪.txt") << rate << outside;
    // Nothing is watched for /dev/zero or the FIFO; only the report is checked.
    QTest::newRow("link to /dev/zero") << QStringLiteral("dev-zero") << QString() << QByteArray() << outside;
    QTest::newRow("fifo") << QStringLiteral("fifo") << QString() << QByteArray() << QStringLiteral("不是普通文件");
    // Bytes of a UTF-16 text with no leading mark. They are both the input and the expected
    // result, because the file is refused as not text.
    QTest::newRow("utf16 without mark") << QStringLiteral("utf16") << QStringLiteral("怪.txt")
                                        << QByteArray("1\0/\0" "2\0 \0a\0", 10) << QStringLiteral("不是文本文件");
    // A link whose target lies inside the root is followed, and the target is tripled from 2 to 6.
    QTest::newRow("link inside the root") << QStringLiteral("link-in") << QStringLiteral("共享/真.txt") << tripled << QString();
    QTest::newRow("references with / and ..") << QStringLiteral("relative-refs") << QStringLiteral("公共/b.txt") << tripled
                                              << QString();
}

void TestRateAdjust::onlyTextFilesInsideTheRootAreAdjusted()
{
#ifdef Q_OS_WIN
    QSKIP("links and FIFOs are POSIX here");
#else
    QFETCH(QString, kind);
    QFETCH(QString, watched);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, error);
    Server server;
    QTemporaryDir out;
    const QByteArray rate("1/2 a\r\n");
    // Both outside files start as 1/2 a, so a row that adjusted them would show 1/6.
    QVERIFY(test::writeBytes(out.filePath(QStringLiteral("x.txt")), rate));
    QVERIFY(test::writeBytes(out.filePath(QStringLiteral("怪.txt")), rate));
    const QString own = server.path(QStringLiteral("怪.txt"));
    // Each kind builds one obstacle in place of, or next to, MonItems/怪.txt before the run.
    if (kind == u"link-out") {
        QVERIFY(QFile::link(out.filePath(QStringLiteral("x.txt")), own));
    } else if (kind == u"include-link-out") {
        server.write(QStringLiteral("怪.txt"), "#CALL [link.txt]\r\n");
        QVERIFY(QFile::link(out.filePath(QStringLiteral("x.txt")), server.path(QStringLiteral("link.txt"))));
    } else if (kind == u"include-folder-out") {
        server.write(QStringLiteral("怪.txt"), "#CALL [\\away\\x.txt]\r\n");
        // The include goes through away, a link to the outside folder, so its target lies outside
        // even though the path text never leaves MonItems.
        QVERIFY(QFile::link(out.path(), server.path(QStringLiteral("away"))));
    } else if (kind == u"monitems-out") {
        QVERIFY(QDir(server.monItems()).removeRecursively());
        // MonItems itself becomes a link to the outside folder, so even the monster's own file
        // resolves outside the root.
        QVERIFY(QFile::link(out.path(), server.monItems()));
    } else if (kind == u"dev-zero") {
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), own));
    } else if (kind == u"fifo") {
        QCOMPARE(::mkfifo(QFile::encodeName(own).constData(), 0644), 0);
    } else if (kind == u"utf16") {
        server.write(QStringLiteral("怪.txt"), bytes);
    } else if (kind == u"link-in") {
        server.write(QStringLiteral("共享/真.txt"), rate);
        QVERIFY(QFile::link(server.path(QStringLiteral("共享/真.txt")), own));
    } else if (kind == u"relative-refs") {
        // A reference without a leading backslash resolves from MonItems, and one that leaves
        // MonItems and comes back is still inside the root; both targets are tripled.
        server.write(QStringLiteral("怪.txt"), gbk(QStringLiteral("#CALL [公共/a.txt]\r\n#CALL [..\\MonItems\\公共\\b.txt]\r\n")));
        server.write(QStringLiteral("公共/a.txt"), rate);
        server.write(QStringLiteral("公共/b.txt"), rate);
    }

    ScriptedPrompter prompter;
    RecordingShell shell;
    const RateRunResult result = runRateAdjustment(false, {QStringLiteral("怪")}, adjustment(RateOperation::Multiply, 3, true),
                                                   server.root(), server.reportFolder(), prompter, shell);
    if (!watched.isEmpty()) {
        const QString path = watched.startsWith(QStringLiteral("OUT/")) ? out.filePath(watched.mid(4)) : server.path(watched);
        QCOMPARE(readBytes(path), bytes);
    }
    if (kind == u"link-in")
        QVERIFY(QFileInfo(own).isSymLink()); // the target was rewritten, not the link
    if (kind == u"relative-refs")
        QCOMPARE(server.read(QStringLiteral("公共/a.txt")), QByteArray("1/6\ta\r\n"));
    if (kind == u"fifo")
        QVERIFY(!QFileInfo(own).isFile()); // still the FIFO, not replaced
    // Rows with an error expect exactly one failure and the others none; the report, decoded as
    // GBK, must contain the row's reason.
    QCOMPARE(result.failures, error.isEmpty() ? 0 : 1);
    if (!error.isEmpty()) {
        const std::optional<QString> report = TextFile::decodeText(readBytes(result.reportPath), TextEncoding::Gbk);
        QVERIFY(report);
        QVERIFY2(report->contains(error), qPrintable(*report));
    }
#endif
}

QTEST_GUILESS_MAIN(TestRateAdjust)
#include "tst_rateadjust.moc"

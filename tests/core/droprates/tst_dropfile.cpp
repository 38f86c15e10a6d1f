/*
 * Checks how a monster name becomes a drop file path and how drop file lines are read. A name maps
 * to a .txt file under the MonItems folder of a server root. Names Windows cannot store are
 * refused on every platform, and DropFilePath and DropFileFinder must give the same refusal. Lines
 * are sorted into kinds, include references are followed only while they stay under the root, rate
 * lines split into three parts, and BuildIncludeTree gathers a file's include lines as children of
 * its node.
 */
#include "droprates/dropfile.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

using namespace selvin;

class DropFileTest : public QObject {
    Q_OBJECT
private slots:
    void locationReplacesBackslashesOnly_data();
    void locationReplacesBackslashesOnly();
    void windowsReservedNamesAreRefused_data();
    void windowsReservedNamesAreRefused();
    void lineKinds_data();
    void lineKinds();
    void includeReferences_data();
    void includeReferences();
    void rateLineTokens_data();
    void rateLineTokens();
    void includeTree();
};

void DropFileTest::locationReplacesBackslashesOnly_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("file");
    // Each backslash becomes '-' and '.txt' is appended; blanks at either end and non-ASCII
    // characters pass through untouched.
    QTest::newRow("backslash") << QStringLiteral("A\\B") << QStringLiteral("A-B.txt");
    QTest::newRow("kept-as-is") << QStringLiteral(" 骷髅 Ab ") << QStringLiteral(" 骷髅 Ab .txt");
    QTest::newRow("two") << QStringLiteral("城主\\亲卫\\甲") << QStringLiteral("城主-亲卫-甲.txt");
}

void DropFileTest::locationReplacesBackslashesOnly()
{
    QFETCH(QString, name);
    QFETCH(QString, file);
    QCOMPARE(DropFileName(name), file);
    const QString root = QStringLiteral("/srv/Mirserver");
    // The expected path is built with forward slashes and then converted, so the comparison also
    // holds on Windows, where the result uses backslashes.
    QCOMPARE(DropFilePath(root, name), QDir::toNativeSeparators(root + QStringLiteral("/Mir200/Envir/MonItems/") + file));
}

// Refused on every platform: a server copied to Windows must still hold every drop file.
void DropFileTest::windowsReservedNamesAreRefused_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("refusal"); // a part of the reason; empty: accepted
    // Device names match in any case, and still match with an extension or a trailing blank, as
    // 'NUL.old' and 'LPT9 ' show. A control character is reported by its escaped code, so a tab
    // appears as \x09.
    QTest::newRow("device") << QStringLiteral("CON") << QStringLiteral("保留的设备名");
    QTest::newRow("device-any-case") << QStringLiteral("aux") << QStringLiteral("保留的设备名");
    QTest::newRow("port") << QStringLiteral("COM1") << QStringLiteral("保留的设备名");
    QTest::newRow("device-with-extension") << QStringLiteral("NUL.old") << QStringLiteral("保留的设备名");
    QTest::newRow("device-then-space") << QStringLiteral("LPT9 ") << QStringLiteral("保留的设备名");
    QTest::newRow("question-mark") << QStringLiteral("骷髅?") << QStringLiteral("不允许的字符“?”");
    QTest::newRow("colon") << QStringLiteral("城主:甲") << QStringLiteral("不允许的字符“:”");
    QTest::newRow("control") << QStringLiteral("a\tb") << QStringLiteral("\\x09");
    // The accepted rows mark the limits: the device must be the whole stem, the port number a
    // single digit, and a trailing dot is not refused.
    QTest::newRow("longer-than-a-device") << QStringLiteral("CONSOLE") << QString();
    QTest::newRow("port-ten") << QStringLiteral("COM10") << QString();
    QTest::newRow("device-inside") << QStringLiteral("NUL骷髅") << QString();
    QTest::newRow("trailing-dot-before-extension") << QStringLiteral("骷髅.") << QString();
}

void DropFileTest::windowsReservedNamesAreRefused()
{
    QFETCH(QString, name);
    QFETCH(QString, refusal);
    QTemporaryDir root;
    // Only the folder is created, with no drop file in it, so an accepted name must still give a
    // path from both the builder and the finder.
    QVERIFY(QDir(root.path()).mkpath(QStringLiteral("Mir200/Envir/MonItems")));
    QString reason;
    const std::optional<QString> path = DropFilePath(root.path(), name, &reason);
    QString finderReason;
    const std::optional<QString> found = DropFileFinder(root.path()).path(name, &finderReason);
    if (refusal.isEmpty()) {
        QVERIFY2(path && found, qPrintable(reason + finderReason));
        return;
    }
    QVERIFY(!path && !found);
    // The reason has to quote the offending name as well as the rule, and the finder must report
    // exactly what DropFilePath reports.
    QVERIFY2(reason.contains(refusal) && reason.contains(name), qPrintable(reason));
    QCOMPARE(finderReason, reason);
}

void DropFileTest::lineKinds_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<int>("viewer");
    QTest::addColumn<int>("adjustment");
    // The two kinds differ only for a line of blanks, which the viewer counts as a rate line and
    // the adjustment as empty. A semicolon marks a comment only in the first column, and '#call'
    // is matched in any case, with or without brackets.
    QTest::newRow("empty") << QString() << int(DropLineKind::Empty) << int(DropLineKind::Empty);
    QTest::newRow("blanks") << QStringLiteral("  \t") << int(DropLineKind::Rate) << int(DropLineKind::Empty);
    QTest::newRow("comment") << QStringLiteral(";1/2 x") << int(DropLineKind::Comment) << int(DropLineKind::Comment);
    QTest::newRow("blank-before-semicolon") << QStringLiteral(" ;x") << int(DropLineKind::Rate) << int(DropLineKind::Rate);
    QTest::newRow("include-lower-case") << QStringLiteral("#call [\\x\\y.txt]") << int(DropLineKind::Include) << int(DropLineKind::Include);
    QTest::newRow("include-without-brackets") << QStringLiteral("#CALLx") << int(DropLineKind::Include) << int(DropLineKind::Include);
    QTest::newRow("rate") << QStringLiteral("1/100 屠龙") << int(DropLineKind::Rate) << int(DropLineKind::Rate);
}

void DropFileTest::lineKinds()
{
    QFETCH(QString, line);
    QFETCH(int, viewer);
    QFETCH(int, adjustment);
    QCOMPARE(int(viewerLineKind(line)), viewer);
    QCOMPARE(int(adjustmentLineKind(line)), adjustment);
}

void DropFileTest::includeReferences_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("reference");
    QTest::addColumn<QString>("label");
    QTest::addColumn<bool>("followed");
    // The reference is the text between '[' and ']', and the label is what follows its last
    // backslash or slash; a missing bracket gives an empty reference.
    QTest::newRow("nested") << QStringLiteral("#call [\\x\\y.txt] rest") << QStringLiteral("\\x\\y.txt") << QStringLiteral("y.txt") << true;
    QTest::newRow("plain") << QStringLiteral("#CALL [公共.txt]") << QStringLiteral("公共.txt") << QStringLiteral("公共.txt") << true;
    QTest::newRow("no-brackets") << QStringLiteral("#CALL 公共.txt") << QString() << QString() << false;
    QTest::newRow("no-closing") << QStringLiteral("#CALL [公共.txt") << QString() << QString() << false;
    // With /srv/root as the root, four '..' steps are not followed while two are, and a drive
    // letter is not followed.
    QTest::newRow("outside-the-root") << QStringLiteral("#CALL [..\\..\\..\\..\\x.txt]") << QStringLiteral("..\\..\\..\\..\\x.txt") << QStringLiteral("x.txt") << false;
    QTest::newRow("dotdot-back-inside") << QStringLiteral("#CALL [..\\..\\x.txt]") << QStringLiteral("..\\..\\x.txt") << QStringLiteral("x.txt") << true;
    QTest::newRow("slash") << QStringLiteral("#CALL [公共/低级.txt]") << QStringLiteral("公共/低级.txt") << QStringLiteral("低级.txt") << true;
    QTest::newRow("drive") << QStringLiteral("#CALL [D:\\x.txt]") << QStringLiteral("D:\\x.txt") << QStringLiteral("x.txt") << false;
}

void DropFileTest::includeReferences()
{
    QFETCH(QString, line);
    QFETCH(QString, reference);
    QFETCH(QString, label);
    QFETCH(bool, followed);
    QCOMPARE(includeReference(line), reference);
    QCOMPARE(referenceFileName(reference), label);
    QCOMPARE(includedFilePath(QStringLiteral("/srv/root"), reference).has_value(), followed);
}

void DropFileTest::rateLineTokens_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("numerator");
    QTest::addColumn<QString>("denominator");
    QTest::addColumn<QString>("itemPart");
    // After the denominator only one blank or tab is consumed, so a second blank stays at the
    // start of the item text. Leading blanks and blanks around '/' are skipped, and a single token
    // fills only the numerator.
    QTest::newRow("one-blank") << QStringLiteral("1/100 屠龙") << QStringLiteral("1") << QStringLiteral("100") << QStringLiteral("屠龙");
    QTest::newRow("two-blanks-keep-one") << QStringLiteral("1/100  屠龙") << QStringLiteral("1") << QStringLiteral("100") << QStringLiteral(" 屠龙");
    QTest::newRow("tab") << QStringLiteral("2/50\t金币 100") << QStringLiteral("2") << QStringLiteral("50") << QStringLiteral("金币 100");
    QTest::newRow("leading-separators") << QStringLiteral("  1 / 9") << QStringLiteral("1") << QStringLiteral("9") << QString();
    QTest::newRow("one-token") << QStringLiteral("屠龙") << QStringLiteral("屠龙") << QString() << QString();
}

void DropFileTest::rateLineTokens()
{
    QFETCH(QString, line);
    QFETCH(QString, numerator);
    QFETCH(QString, denominator);
    QFETCH(QString, itemPart);
    const RateLine rate = parseRateLine(line);
    QCOMPARE(rate.numerator.toString(), numerator);
    QCOMPARE(rate.denominator.toString(), denominator);
    QCOMPARE(rate.itemPart.toString(), itemPart);
}

void DropFileTest::includeTree()
{
    const QString root = QStringLiteral("/srv/root");
    // An empty list still yields a root node labelled with the drop file name, while a list of
    // only comments and empty lines yields none.
    const IncludeTree empty = BuildIncludeTree({}, root, QStringLiteral("A\\B"));
    QVERIFY(empty.hasRoot);
    QCOMPARE(empty.root.label, QStringLiteral("A-B.txt"));
    QVERIFY(empty.children.isEmpty());

    const IncludeTree commentsOnly = BuildIncludeTree({QStringLiteral(";x"), QString()}, root, QStringLiteral("鸡"));
    QVERIFY(!commentsOnly.hasRoot);

    // Each include line becomes a child in order, and duplicates are kept with one shared resolved
    // path. The rate line adds nothing, and an include without brackets still adds a child whose
    // label and path are empty.
    const IncludeTree doubled = BuildIncludeTree(
        {QStringLiteral(";x"), QStringLiteral("#CALL [\\公共\\a.txt]"), QStringLiteral("1/2 x"),
         QStringLiteral("#call [\\公共\\a.txt]"), QStringLiteral("#CALL b.txt")},
        root, QStringLiteral("鸡"));
    QVERIFY(doubled.hasRoot);
    QCOMPARE(doubled.children.size(), 3);
    QCOMPARE(doubled.children.at(0).label, QStringLiteral("a.txt"));
    QCOMPARE(doubled.children.at(0).path, doubled.children.at(1).path);
    QCOMPARE(doubled.children.at(2).label, QString());
    QCOMPARE(doubled.children.at(2).path, QString());
}

QTEST_GUILESS_MAIN(DropFileTest)
#include "tst_dropfile.moc"

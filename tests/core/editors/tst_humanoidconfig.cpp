/*
 * Tests OpenHumanoidConfig and humanoidTemplateBytes against a temporary server folder. A
 * ScriptedPrompter supplies queued Yes/No answers and records what it showed, and a RecordingShell
 * records what would have been opened in a text editor. templateBytes pins the exact bytes of a
 * newly created config. opening walks a table of races, names, existing files and answers, and
 * checks the question, the MonUseItems folder, the file's bytes afterwards and the editor call.
 * The refusal test expects an error naming the bad name, with no prompt, no shell call and the
 * whole temporary tree unchanged.
 */
#include "support/filebytes.h"
#include "support/recordingshell.h"
#include "support/scriptedprompter.h"

#include "editors/humanoidconfig.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace selvin;
using selvin::test::gbk;
using selvin::test::readBytes;
using selvin::test::snapshot;
using selvin::test::writeBytes;
using Verb = selvin::test::RecordingShell::Verb;

class HumanoidConfigTest : public QObject {
    Q_OBJECT
private slots:
    void templateBytes();
    void opening_data();
    void opening();
    void namesThatCannotBeTheFileAreRefused_data();
    void namesThatCannotBeTheFileAreRefused();
};

void HumanoidConfigTest::templateBytes()
{
    const QByteArray expected = gbk(QStringLiteral(
        "[INFO]\r\n;是不是掉装备,1=掉,0=不掉\r\nDROPUSEITEM=0\r\nButch=0\r\nBodyLeathery=200\r\n;职业\r\nJOB=0\r\n"
        ";性别\r\nGENDER=0\r\n;头发\r\nHAIR=5\r\n;使用魔法\r\n"
        "USESKILL=基本剑术,攻杀剑术,逐日剑法,刺杀剑术,烈火剑法,开天斩,野蛮冲撞\r\nDropUseItemRate=500\r\n"
        "UseAllSkillByJob=0\r\n\r\n[USEITEMS]\r\n;衣服\r\nUSEITEMS0=衣服\r\n;武器\r\nUSEITEMS1=武器\r\n;照明物\r\n"
        "USEITEMS2=勋章\r\n;项链\r\nUSEITEMS3=项链\r\n;头盔\r\nUSEITEMS4=头盔\r\n;左手镯\r\nUSEITEMS5=左手镯\r\n"
        ";右手镯\r\nUSEITEMS6=右手镯\r\n;左戒指\r\nUSEITEMS7=左戒指\r\n;右戒指\r\nUSEITEMS8=右戒指\r\n;物品\r\n"
        "USEITEMS9=圣心\r\n;腰带\r\nUSEITEMS10=腰带\r\n;鞋子\r\nUSEITEMS11=鞋子\r\n;宝石\r\nUSEITEMS12=宝石\r\n"
        ";斗笠\r\nUSEITEMS13=斗笠"));
    QCOMPARE(humanoidTemplateBytes(), expected);
    // The literal has 44 CRLF separators and none after the last value, so the template is 45
    // lines with one blank line between the two sections; this count fails if a line ending is
    // lost or added.
    QCOMPARE(expected.count("\r\n"), 44);
}

void HumanoidConfigTest::opening_data()
{
    QTest::addColumn<int>("race");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("existing"); // empty: no file
    QTest::addColumn<bool>("answer");
    QTest::addColumn<bool>("asked");
    QTest::addColumn<bool>("folder");         // MonUseItems exists afterwards
    QTest::addColumn<QByteArray>("after");    // the file afterwards; empty: none
    QTest::addColumn<bool>("opened");

    // The content differs from the template, so the "unchanged" row proves that an existing file
    // is neither overwritten nor reset.
    const QByteArray own = gbk(QStringLiteral("[INFO]\r\nJOB=2"));
    // Races 59 and 62 lie just outside 60 and 61, the races the opening rows use; even with a name
    // and a Yes queued, nothing is asked, created or opened.
    QTest::newRow("race 59") << 59 << QStringLiteral("卫士") << QByteArray() << true << false << false << QByteArray()
                             << false;
    QTest::newRow("race 62") << 62 << QStringLiteral("卫士") << QByteArray() << true << false << false << QByteArray()
                             << false;
    // An empty name with a usable race is refused silently, just like a wrong race.
    QTest::newRow("no name") << 60 << QString() << QByteArray() << true << false << false << QByteArray() << false;
    QTest::newRow("existing file opened unchanged") << 60 << QStringLiteral("战士镜像") << own << true << false << true
                                                    << own << true;
    QTest::newRow("created on Yes") << 61 << QStringLiteral("法师镜像") << QByteArray() << true << true << true
                                    << humanoidTemplateBytes() << true;
    // On No, the folder still exists afterwards but no file does, so the folder is expected to be
    // made before the question is asked.
    QTest::newRow("No leaves the folder") << 61 << QStringLiteral("法师镜像") << QByteArray() << false << true << true
                                          << QByteArray() << false;
}

void HumanoidConfigTest::opening()
{
    QFETCH(int, race);
    QFETCH(QString, name);
    QFETCH(QByteArray, existing);
    QFETCH(bool, answer);
    QFETCH(bool, asked);
    QFETCH(bool, folder);
    QFETCH(QByteArray, after);
    QFETCH(bool, opened);
    QTemporaryDir server;
    const QString folderPath = server.filePath(QStringLiteral("Mir200/Envir/MonUseItems"));
    const QString file = folderPath + u'/' + name + QStringLiteral(".txt");
    if (!existing.isEmpty())
        QVERIFY(writeBytes(file, existing));
    test::ScriptedPrompter prompter;
    prompter.queueAnswers({answer});
    test::RecordingShell shell;

    // Every row expects an empty error string, so refusals by race or name show no message here.
    QCOMPARE(OpenHumanoidConfig(server.path(), race, name, prompter, shell), QString());
    QCOMPARE(prompter.texts(), asked ? QStringList{QStringLiteral("人型怪配置不存在是否创建？")} : QStringList());
    if (asked)
        QCOMPARE(prompter.shown().first().caption, QStringLiteral("人型怪配置创建"));
    QCOMPARE(QFileInfo(folderPath).isDir(), folder);
    // readBytes yields "<missing>" for an absent file, so an empty "after" column means no file
    // may exist.
    QCOMPARE(readBytes(file), after.isEmpty() ? QByteArray("<missing>") : after);
    using Calls = QList<test::RecordingShell::Call>;
    const Calls expected = opened ? Calls{{Verb::TextEditor, QDir::toNativeSeparators(file)}} : Calls{};
    QCOMPARE(shell.calls(), expected);
}

// "\" is a folder on Windows and a plain character on Linux: refused on both, so that a
// server edited on either works on the other.
void HumanoidConfigTest::namesThatCannotBeTheFileAreRefused_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("throughLink");
    QTest::newRow("parent folder") << QStringLiteral("../../../外面") << false;
    QTest::newRow("slash") << QStringLiteral("a/b") << false;
    QTest::newRow("backslash") << QStringLiteral("城主\\亲卫") << false;
    QTest::newRow("backslash leading up") << QStringLiteral("..\\..\\外面") << false;
    // CON is a device name on Windows, and it is refused on every platform.
    QTest::newRow("device name") << QStringLiteral("CON") << false;
    // A symlink with the valid name points outside the root, so following it would read or write
    // outside the server.
    QTest::newRow("link out of the root") << QStringLiteral("镜像") << true;
}

void HumanoidConfigTest::namesThatCannotBeTheFileAreRefused()
{
    QFETCH(QString, name);
    QFETCH(bool, throughLink);
#ifdef Q_OS_WIN
    if (throughLink)
        QSKIP("links are shortcuts on Windows");
#endif
    QTemporaryDir base;
    const QString root = base.filePath(QStringLiteral("server"));
    const QString outside = base.filePath(QStringLiteral("outside"));
    const QString folder = root + QStringLiteral("/Mir200/Envir/MonUseItems");
    QVERIFY(QDir().mkpath(folder) && QDir().mkpath(outside));
    if (throughLink)
        QVERIFY(QFile::link(outside + QStringLiteral("/x.txt"), folder + u'/' + name + QStringLiteral(".txt")));
    const QMap<QString, QByteArray> before = snapshot(base.path());
    test::ScriptedPrompter prompter;
    test::RecordingShell shell;

    const QString error = OpenHumanoidConfig(root, 60, name, prompter, shell);
    // Only the last '/' component has to appear in the error, e.g. "外面" for "../../../外面".
    QVERIFY2(error.contains(name.split(u'/').last()), qPrintable(error));
    QVERIFY(prompter.shown().isEmpty());
    QVERIFY(shell.calls().isEmpty());
    QCOMPARE(snapshot(base.path()), before);
}

QTEST_GUILESS_MAIN(HumanoidConfigTest)
#include "tst_humanoidconfig.moc"

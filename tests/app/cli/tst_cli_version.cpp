#include "common/version.h"
#include "fixtures/cliserver.h"

#include <QRegularExpression>
#include <QTest>

using namespace selvin;

namespace {

// Runs a built program without a display, as a packaging check or a terminal would.
test::CliRun run(const QString &program, const QStringList &args)
{
    return test::CliProcess({test::builtProgram(program), QString(), args, QByteArray(), true}).finish();
}

} // namespace

// Both programs say who they are in the same words; the command line says where its settings live.
class CliVersionTest : public QObject {
    Q_OBJECT
private slots:
    void bothProgramsGiveTheSameVersionAndDate()
    {
        QVERIFY(QRegularExpression(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d$")).match(BuildDateText()).hasMatch());
        const test::CliRun gui = run(QStringLiteral("selvin"), {QStringLiteral("--version")});
        const test::CliRun cli = run(QStringLiteral("selvin-cli"), {QStringLiteral("--version")});
        QVERIFY2(gui.endedWith(0), qPrintable(gui.describe()));
        QVERIFY2(cli.endedWith(0), qPrintable(cli.describe()));
        QCOMPARE(gui.out, QStringLiteral("selvin ") + versionLine() + u'\n');
        QCOMPARE(cli.out, QStringLiteral("selvin-cli ") + versionLine() + u'\n');
        QVERIFY(versionLine().contains(FileVersionText()) && versionLine().contains(BuildDateText()));
    }

    void helpNamesTheSettingsFile()
    {
        const test::CliRun help = run(QStringLiteral("selvin-cli"), {QStringLiteral("--help")});
        QVERIFY2(help.endedWith(0), qPrintable(help.describe()));
#ifdef Q_OS_WIN
        const QString store = QStringLiteral("HKEY_LOCAL_MACHINE\\SOFTWARE\\WOW6432Node\\Orrin数据库编辑器Tessik\\Tessik专版");
#else
        const QString store = QStringLiteral("Selvin/settings.ini [Settings]");
#endif
        QVERIFY2(help.out.contains(store), qPrintable(help.out));
    }
};

QTEST_GUILESS_MAIN(CliVersionTest)
#include "tst_cli_version.moc"

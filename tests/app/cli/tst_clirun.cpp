#include "fixtures/cliserver.h"

#include <QCoreApplication>
#include <QTest>

#include <cstdio>
#include <cstdlib>
#include <cstring>

using namespace selvin;

namespace {

const char *const kCrashArgument = "--print-then-abort";
const char *const kLastWords = "last line before the end";

} // namespace

// What the shared runner keeps of a run that did not end as the test expected: how it ended
// and what it printed, in the failure message of the check.
class CliRunTest : public QObject {
    Q_OBJECT
private slots:
    void describesHowARunEnded_data()
    {
        QTest::addColumn<QStringList>("command"); // program, then its arguments
        QTest::addColumn<bool>("exitedWithZero");
        QTest::addColumn<QStringList>("described");

        QTest::newRow("normal exit") << QStringList{test::builtProgram(QStringLiteral("selvin-cli")), QStringLiteral("--version")}
                                     << true << QStringList{QStringLiteral("exit status 0"), QStringLiteral("selvin-cli ")};
        // abort() is a crash on Linux; the Windows C runtime exits with status 3 instead.
        QTest::newRow("crash") << QStringList{QCoreApplication::applicationFilePath(), QString::fromLatin1(kCrashArgument)}
                               << false
#ifdef Q_OS_WIN
                               << QStringList{QStringLiteral("exit status 3"), QString::fromLatin1(kLastWords)};
#else
                               << QStringList{QStringLiteral("crashed, exit code"), QString::fromLatin1(kLastWords)};
#endif
        QTest::newRow("no such program") << QStringList{test::builtProgram(QStringLiteral("no-such-program"))} << false
                                         << QStringList{QStringLiteral("did not run to its end: ")};
    }

    void describesHowARunEnded()
    {
        QFETCH(QStringList, command);
        QFETCH(bool, exitedWithZero);
        QFETCH(QStringList, described);
        const QString program = command.takeFirst();
        const test::CliRun run = test::runCli(program, QString(), command);
        const QString text = run.describe();
        QCOMPARE(run.endedWith(0), exitedWithZero);
        for (const QString &part : described)
            QVERIFY2(text.contains(part), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("--- standard error:")), qPrintable(text));
    }
};

int main(int argc, char **argv)
{
    // The program that crashes for the runner above: this one, started again.
    if (argc == 2 && std::strcmp(argv[1], kCrashArgument) == 0) {
        std::fprintf(stderr, "%s\n", kLastWords);
        std::fflush(stderr);
        std::abort();
    }
    QCoreApplication app(argc, argv);
    CliRunTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_clirun.moc"

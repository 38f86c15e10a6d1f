/*
 * Locates and runs the built command-line program for tests. builtProgram gives its path beside
 * the test executable, and runCli starts it with the settings and root options ahead of the
 * caller's arguments. It then feeds standard input, waits, and gathers the exit and both outputs
 * into a CliRun.
 */
#include "support/clirun.h"

#include <QCoreApplication>

#include <QProcess>

namespace selvin::test {

QString builtProgram(const QString &name)
{
#ifdef Q_OS_WIN
    return QCoreApplication::applicationDirPath() + u'/' + name + QStringLiteral(".exe");
#else
    return QCoreApplication::applicationDirPath() + u'/' + name;
#endif
}

CliRun runCli(const QString &program, const QString &root, const QStringList &args, const QByteArray &input)
{
    QProcess process;
    process.start(program, QStringList{QStringLiteral("--settings"), root + QStringLiteral("/settings.ini"),
                                       QStringLiteral("--root"), root}
                               + args);
    // Input is written only once the process has started. Closing the write channel lets a program
    // that reads standard input to its end see that end instead of waiting for more.
    if (process.waitForStarted()) {
        process.write(input);
        process.closeWriteChannel();
    }
    CliRun run;
    // A run that outlasts the minute comes back with CliRun's defaults: not exited normally,
    // status -1, and no output.
    if (!process.waitForFinished(60000))
        return run;
    run.exitedNormally = process.exitStatus() == QProcess::NormalExit;
    run.status = process.exitCode();
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
#ifdef Q_OS_WIN
    // The C runtime writes the console's line ends; the text is the same.
    run.out.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    run.err.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
#endif
    return run;
}

} // namespace selvin::test

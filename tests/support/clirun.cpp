#include "support/clirun.h"

#include <QProcess>

namespace selvin::test {

CliRun runCli(const QString &program, const QString &root, const QStringList &args, const QByteArray &input)
{
    QProcess process;
    process.start(program, QStringList{QStringLiteral("--settings"), root + QStringLiteral("/settings.ini"),
                                       QStringLiteral("--root"), root}
                               + args);
    if (process.waitForStarted()) {
        process.write(input);
        process.closeWriteChannel();
    }
    CliRun run;
    if (!process.waitForFinished(60000))
        return run;
    run.exitedNormally = process.exitStatus() == QProcess::NormalExit;
    run.status = process.exitCode();
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

} // namespace selvin::test

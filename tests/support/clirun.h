#pragma once

#include <QString>
#include <QStringList>

namespace selvin::test {

// What a run of the command-line program left: its exit, and what it printed.
struct CliRun {
    bool exitedNormally = false;
    int status = -1;
    QString out;
    QString err;
};

// Runs the program with the settings file root/settings.ini and --root root before args, and
// waits up to a minute for it; input is its standard input.
// The built program of that name beside the test programs (name.exe on Windows).
QString builtProgram(const QString &name);

CliRun runCli(const QString &program, const QString &root, const QStringList &args, const QByteArray &input = {});

} // namespace selvin::test

/*
 * Checks the command table and the CommandLine parser built from it. Every declared command must
 * have a unique name and help that starts with its usage. Each option's long form must appear in
 * that usage. The exit statuses must start with Success and end with Refused. Table rows then pin
 * which argument shapes parse and which positional arguments come out. A last test checks that a
 * repeated option yields its last value only when every value given parses.
 */
#include "cli/commands.h"

#include <QSet>
#include <QTest>

using namespace selvin::cli;

namespace {

// Matches by exact name. An unknown name stops the whole test binary with qFatal rather than
// failing one row, so every data row must name a declared command.
const Command &commandNamed(const QString &name)
{
    for (const Command &command : commands()) {
        if (command.name == name)
            return command;
    }
    qFatal("no command %s", qPrintable(name));
}

} // namespace

// The shape of a command's arguments, read from its one declaration.
class CommandLineTest : public QObject {
    Q_OBJECT
private slots:
    void everyCommandIsDeclaredOnce()
    {
        QSet<QString> names;
        for (const Command &command : commands()) {
            QVERIFY2(!names.contains(command.name), qPrintable(command.name));
            names.insert(command.name);
            const QString usage = command.usage();
            // The help must open with the usage line followed by one blank line before anything
            // else.
            QVERIFY2(command.help().startsWith(usage + QStringLiteral("\n\n")), qPrintable(command.name));
            for (const QCommandLineOption &option : command.options)
                QVERIFY2(usage.contains(QStringLiteral("--") + option.names().constFirst()), qPrintable(usage));
            // At least two exit statuses are needed so that first and last can differ.
            QVERIFY2(command.exits.size() >= 2 && command.exits.constFirst().status == Success
                         && command.exits.constLast().status == Refused,
                     qPrintable(command.name));
            QVERIFY2(command.help().contains(QStringLiteral("Exit status: 0 ")), qPrintable(command.name));
        }
        // Pins the number of declared commands; adding or removing a command means changing this
        // count.
        QCOMPARE(names.size(), 18);
    }

    // Today's forms stay: QCommandLineParser alone would take "--name=value" and "--", and read
    // "-5" as an option.
    void shapes_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<bool>("taken");
        QTest::addColumn<QStringList>("arguments");
        // args are split on single spaces, and an empty string gives no arguments rather than one
        // empty argument. arguments defaults to empty: the positional arguments expected when
        // parsing succeeds.
        auto row = [](const char *name, const char *command, const char *args, bool taken, QStringList arguments = {}) {
            QTest::newRow(name) << QString::fromUtf8(command)
                                << (*args ? QString::fromUtf8(args).split(u' ') : QStringList{}) << taken << arguments;
        };
        row("options in any order", "duplicates", "--choice 1 --table item", true);
        row("name=value", "renumber", "--table=item", false);
        row("double dash", "renumber", "-- --table item", false);
        row("single dash option", "adjust-rates", "-all --op add --value 1", false);
        row("missing value", "adjust-rates", "--all --op", false);
        row("unknown option", "renumber", "--table item --tables item", false);
        row("an argument where none is taken", "renumber", "--table item extra", false);
        // A lone "-" is taken as the positional argument, not rejected as an option.
        row("standard input", "import", "--table item -", true, {QStringLiteral("-")});
        row("file before the options", "import", "lines.txt --table item", true, {QStringLiteral("lines.txt")});
        row("a dash that is no file", "import", "--table item -x", false);
        row("no file", "import", "--table item", false);
        row("two files", "import", "--table item a b", false);
        // --tail is taken as the value of --head, not as another option.
        row("a value that looks like an option", "export", "--table item --head --tail", true);
        // "-5" is a positional argument here, where a plain parser would treat it as an option.
        row("negative number", "trigger-section", "-5", true, {QStringLiteral("-5")});
        row("double dash as the argument", "make-demo", "--", true, {QStringLiteral("--")});
        row("no argument", "find-versions", "", false);
    }

    void shapes()
    {
        QFETCH(QString, command);
        QFETCH(QStringList, args);
        QFETCH(bool, taken);
        QFETCH(QStringList, arguments);
        CommandLine line(commandNamed(command));
        QCOMPARE(line.parse(args), taken);
        // The positional arguments are compared only for rows that parse.
        if (taken)
            QCOMPARE(line.arguments(), arguments);
    }

    // As the hand-written loops did: the last value counts, yet every value given is checked.
    void everyValueGivenIsChecked()
    {
        const Command &duplicates = commandNamed(QStringLiteral("duplicates"));
        auto table = [&duplicates](const QString &args) {
            CommandLine line(duplicates);
            const bool parsed = line.parse(args.split(u' '));
            // last() is called even if parsing failed; the value counts only when both parse and
            // ok() hold.
            const std::optional<int> choice = line.last(QStringLiteral("choice"), wholeNumber);
            return parsed && line.ok() ? choice : std::nullopt;
        };
        QCOMPARE(table(QStringLiteral("--table item --choice 0 --choice 1")), std::optional<int>(1));
        // The final value 1 is valid, but the earlier x is checked too, so the test expects no
        // value at all.
        QCOMPARE(table(QStringLiteral("--table item --choice x --choice 1")), std::nullopt);
        // With no --choice given, the result is also no value.
        QCOMPARE(table(QStringLiteral("--table item")), std::nullopt);
    }
};

QTEST_GUILESS_MAIN(CommandLineTest)
#include "tst_commandline.moc"

/*
 * Implements make-demo: writes an invented server installation below a directory and, when
 * --settings was given, stores that directory as the server root in that settings store.
 * runMakeDemo first checks the argument with serverRootRefusal. It then turns the argument into an
 * absolute native path and has makeDemoServer write the files and fill a DemoServerSummary with
 * counts, which it prints.
 */
#include "commands.h"

#include "demo/demoserver.h"
#include "platform/serverpath.h"
#include "platform/setup.h"

#include <QDir>
#include <QFileInfo>

namespace selvin::cli {

namespace {

int runMakeDemo(Context &context, const CommandLine &line)
{
    // A non-empty refusal text means DIR cannot serve as a server root; the text is printed and
    // nothing is written.
    if (const QString refusal = serverRootRefusal(line.arguments().constFirst()); !refusal.isEmpty()) {
        context.err << refusal << Qt::endl;
        return Refused;
    }
    // The absolute form is what gets printed and stored, so "demo" given while working in C:\work
    // becomes C:\work\demo.
    const QString root = QDir::toNativeSeparators(QFileInfo(line.arguments().constFirst()).absoluteFilePath());
    DemoServerSummary summary;
    QString error;
    // On failure makeDemoServer fills error, which becomes the refusal's message on standard
    // error.
    if (!makeDemoServer(root, &summary, &error)) {
        context.err << error << Qt::endl;
        return Refused;
    }
    // The printed numbers are the summary's counts of items, monsters, skills, drop files and
    // suits that were written.
    context.out << QStringLiteral("演示服务器已生成：%1\n物品 %2，怪物 %3，技能 %4，爆率文件 %5，套装 %6")
                       .arg(root)
                       .arg(summary.items)
                       .arg(summary.monsters)
                       .arg(summary.skills)
                       .arg(summary.dropFiles)
                       .arg(summary.suits)
                << Qt::endl;
    // Only a store named by --settings is changed; without it the user's own store is left alone.
    if (context.settingsGiven) {
        TSetup setup;
        // The store gets its default settings first and then DIR as its server path, in that
        // order.
        WriteDefaultSettings(context.settings);
        SavePath(context.settings, setup, root);
        context.out << QStringLiteral("服务器路径已写入设置：%1").arg(QDir::toNativeSeparators(context.settings.iniFile()))
                    << Qt::endl;
    }
    return Success;
}

} // namespace

Command makeDemoCommand()
{
    return {
        QStringLiteral("make-demo"),
        QStringLiteral("write an invented demo server installation below DIR"),
        Command::Shown::Settings,
        QStringLiteral("DIR"),
        {},
        1,
        QStringLiteral("Writes a complete, invented server installation below DIR: the game database\n"
                       "with items, monsters and skills, drop-rate files, the suits file, the trigger\n"
                       "script, humanoid monster files, Config.ini and the files the quick-open tab\n"
                       "opens. DIR must not exist yet or be empty. With --settings the store in FILE\n"
                       "gets DIR as its server root, so `selvin --settings FILE` opens the demo.\n"
                       "Beside DIR, a second server version DIR2 (its Config.ini and the quick-open\n"
                       "files) is written unless that folder already holds something.\n"),
        {{Success, QStringLiteral("written")}, {Refused, QStringLiteral("refused (bad arguments, DIR not empty, a file that cannot be written)")}},
        QString(),
        runMakeDemo,
    };
}

} // namespace selvin::cli

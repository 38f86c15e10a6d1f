#include "commands.h"

#include "platform/filereading.h"
#include "platform/serverpath.h"
#include "platform/setup.h"

#include <QDir>
#include <QFileInfo>

namespace selvin::cli {

QString Context::serverRoot() const
{
    if (rootOverride)
        return *rootOverride;
    TSetup setup;
    SettingsStore store = settings;
    LoadSettings(store, setup);
    return setup.Path;
}

std::optional<QString> existingRoot(Context &context)
{
    const QString root = context.serverRoot();
    if (const QString refusal = serverRootRefusal(root); !refusal.isEmpty()) {
        context.err << refusal << Qt::endl;
        return std::nullopt;
    }
    if (root.isEmpty() || !QFileInfo(root).isDir()) {
        context.err << QStringLiteral("server root not found: ") << QDir::toNativeSeparators(root) << Qt::endl;
        return std::nullopt;
    }
    return root;
}

std::optional<QString> readUserFile(Context &context, const QString &path)
{
    QString error;
    std::optional<QString> text = loadUserText(path, &error);
    if (!text)
        context.err << error << Qt::endl;
    return text;
}

QString escapedField(QStringView text)
{
    QString escaped;
    escaped.reserve(text.size());
    for (const QChar c : text) {
        switch (c.unicode()) {
        case u'\\': escaped += QStringLiteral("\\\\"); break;
        case u'\t': escaped += QStringLiteral("\\t"); break;
        case u'\r': escaped += QStringLiteral("\\r"); break;
        case u'\n': escaped += QStringLiteral("\\n"); break;
        default:
            if (c.unicode() < 0x20 || c.unicode() == 0x7F)
                escaped += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
            else
                escaped += c;
        }
    }
    return escaped;
}

QString escapedPath(const QString &nativePath)
{
    // Where the separator is a backslash no name holds one, so it stays single.
    const QChar separator = QDir::separator();
    QStringList names = nativePath.split(separator);
    for (QString &name : names)
        name = escapedField(name);
    return names.join(separator);
}

QString userFileEncodingHelp(const QString &subject)
{
    return QStringLiteral("Encoding of ") + subject
        + QStringLiteral(": a byte-order mark (UTF-8 or UTF-16) decides; without one,\n"
                         "text that is valid UTF-8 is read as UTF-8, anything else as GBK. Text in UTF-16\n"
                         "without a mark is known by its NUL bytes: all at odd offsets is little endian,\n"
                         "all at even offsets big endian. Any other file holding NUL bytes is refused.\n");
}

int refuse(Context &context, const QString &usage)
{
    context.err << QStringLiteral("usage: ") << usage << Qt::endl;
    return Refused;
}

void printUnwrittenReport(Context &context, const QStringList &lines)
{
    for (const QString &line : lines)
        context.err << line << Qt::endl;
}

int runMakeDemo(Context &context, const QStringList &args);
QList<Command> dropRateCommands(); // droprates.cpp
QList<Command> tableCommands();    // tables.cpp
Command exportCommand();           // transfer.cpp
Command importCommand();           // importcmd.cpp
QList<Command> suitCommands();     // suits.cpp
Command replaceSuitsCommand();     // suitreplace.cpp
QList<Command> triggerCommands();  // trigger.cpp
Command findVersionsCommand();     // versions.cpp

const QList<Command> &commands()
{
    static const QList<Command> list = QList<Command>{
        {QStringLiteral("make-demo"), QStringLiteral("write an invented demo server installation below DIR"),
         QStringLiteral("selvin-cli [--settings FILE] make-demo DIR\n\n"
                        "Writes a complete, invented server installation below DIR: the game database\n"
                        "with items, monsters and skills, drop-rate files, the suits file, the trigger\n"
                        "script, humanoid monster files, Config.ini and the files the quick-open tab\n"
                        "opens. DIR must not exist yet or be empty. With --settings the store in FILE\n"
                        "gets DIR as its server root, so `selvin --settings FILE` opens the demo.\n"
                        "Beside DIR, a second server version DIR2 (its Config.ini and the quick-open\n"
                        "files) is written unless that folder already holds something.\n"),
         runMakeDemo},
    } + dropRateCommands() + tableCommands() + QList<Command>{exportCommand(), importCommand()} + suitCommands()
        + QList<Command>{replaceSuitsCommand()} + triggerCommands() + QList<Command>{findVersionsCommand()};
    return list;
}

} // namespace selvin::cli

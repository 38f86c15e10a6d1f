/*
 * Implements the backups command. It prints each entry listBackups finds under the existing server
 * root as one TAB-separated line, in the order listBackups returns them. Text fields pass through
 * escapedField and the path through escapedPath, so a name with a TAB or line break cannot split a
 * field or a line.
 */
#include "commands.h"

#include "common/backuplist.h"

#include <QStringList>

namespace selvin::cli {
namespace {

// The word for the KIND column; the empty string after the switch is reached only for a value
// outside the three enumerators.
QString kindName(BackupEntry::Kind kind)
{
    switch (kind) {
    case BackupEntry::Kind::Database:
        return QStringLiteral("database");
    case BackupEntry::Kind::SuitsFile:
        return QStringLiteral("suits");
    case BackupEntry::Kind::DropFiles:
        return QStringLiteral("drops");
    }
    return QString();
}

// For a database backup: its problem text when it has one, else "table=count" pairs. Each name is
// taken from backupCountedTables at the same index as the count. Rows {120, kNoTable, 7} with
// tables item, monster, skill give "item=120 monster=- skill=7".
QString rowsField(const BackupEntry &entry)
{
    if (entry.kind != BackupEntry::Kind::Database)
        return QStringLiteral("-");
    if (!entry.problem.isEmpty())
        return entry.problem;
    QStringList counts;
    for (size_t i = 0; i < entry.rows.size(); ++i)
        counts << backupCountedTables()[i] + u'='
                + (entry.rows[i] == BackupEntry::kNoTable ? QStringLiteral("-") : QString::number(entry.rows[i]));
    return counts.join(u' ');
}

int runBackups(Context &context, const CommandLine &line)
{
    if (!line.ok())
        return line.refuse(context);
    const std::optional<QString> root = existingRoot(context);
    if (!root)
        return Refused;
    context.prompter.keepOutputForListing();
    for (const BackupEntry &entry : listBackups(*root)) {
        // Qt::endl flushes after each line, so a listing cut short still shows every complete
        // line.
        context.out << escapedField(entry.name) << u'\t' << escapedField(entry.reason) << u'\t'
                    << entry.time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) << u'\t' << entry.bytes << u'\t'
                    << kindName(entry.kind) << u'\t' << escapedField(rowsField(entry)) << u'\t'
                    << escapedPath(entry.path) << Qt::endl;
    }
    // An empty listing is still Success; only a missing root refuses.
    return Success;
}

} // namespace

Command backupsCommand()
{
    return {
        QStringLiteral("backups"),
        QStringLiteral("list the backups below the server root, newest first"),
        Command::Shown::Root,
        QString(),
        {},
        0,
        QStringLiteral("Lists the database backups (folders of Mud2\\DB\\Back), the suits file backups\n"
                       "(Mir200\\Envir\\SuitBack) and the drop files moved aside (folders of\n"
                       "Mir200\\Envir\\MonItemsBack), newest first, one a line, the fields separated by a\n"
                       "TAB:\n"
                       "  NAME    the folder's or file's name, as restore takes it\n"
                       "  REASON  the name before its time without the \"_\" (排序, 套装备份, 删除 ...),\n"
                       "          empty when the name carries no time\n"
                       "  TIME    yyyy-MM-dd HH:mm:ss, from the name, else the file time\n"
                       "  BYTES   the size of the folder's files or of the file\n"
                       "  KIND    database, suits or drops\n"
                       "  ROWS    for a database backup \"item=N monster=N skill=N\" (\"-\" for a table\n"
                       "          it lacks) or why it has none; \"-\" for the other kinds\n"
                       "  PATH    the full path\n"
                       "A backslash, TAB, line break or other control character in a field is printed\n"
                       "as \\\\, \\t, \\n (\\r) or \\xHH. Nothing a link leads to outside the root is listed.\n"),
        {{Success, QStringLiteral("listed")}, {Refused, QStringLiteral("no server root")}},
        QString(),
        runBackups,
    };
}

} // namespace selvin::cli

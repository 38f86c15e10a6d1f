/*
 * Implements restore: finds a single database backup, by name or path, among those listBackups
 * finds under the server root. restoreDatabaseBackup then copies it over the game database.
 * backupsNamed narrows the list, and runRestore refuses when no entry or more than one entry
 * matches. Otherwise runRestore reports the restore's message on standard error and lets its
 * restored flag choose the status.
 */
#include "commands.h"

#include "common/backuplist.h"
#include "common/databaserestore.h"
#include "platform/clock.h"

#include <QDir>
#include <QFileInfo>

namespace selvin::cli {
namespace {

// The listed backups NAME stands for: those of exactly that name or path. A restore replaces the
// game database, so a name that only starts like one is not taken as meaning it.
QList<BackupEntry> backupsNamed(const QList<BackupEntry> &listed, const QString &name)
{
    // NAME is also read as a path, made absolute against the working directory and cleaned, so
    // "a/./b/" and "a/b" compare equal.
    const QString path = QDir::cleanPath(QFileInfo(name).absoluteFilePath());
    QList<BackupEntry> found;
    for (const BackupEntry &entry : listed) {
        // entry.path is turned to "/" separators first, because the cleaned absolute form of NAME
        // uses them too.
        if (entry.name == name || QDir::cleanPath(QDir::fromNativeSeparators(entry.path)) == path)
            found.append(entry);
    }
    return found;
}

int runRestore(Context &context, const CommandLine &line)
{
    const QString name = line.arguments().constFirst();
    // An empty NAME is refused as bad arguments rather than searched for.
    if (!line.ok() || name.isEmpty())
        return line.refuse(context);
    // existingRoot yields nothing when there is no usable server root, and the run refuses.
    const std::optional<QString> root = existingRoot(context);
    if (!root)
        return Refused;
    const QList<BackupEntry> found = backupsNamed(listBackups(*root), name);
    if (found.isEmpty()) {
        context.err << QStringLiteral("no backup named ") << name << Qt::endl;
        return Refused;
    }
    // Several matches are listed by folder name, one per line, and nothing is restored, since the
    // restore replaces the game database.
    if (found.size() > 1) {
        context.err << QStringLiteral("more than one backup is named ") << name << u':' << Qt::endl;
        for (const BackupEntry &entry : found)
            context.err << u' ' << u' ' << entry.name << Qt::endl;
        return Refused;
    }
    // The clock supplies the time used in the name of the backup taken before the restore.
    const RestoreResult result = restoreDatabaseBackup(*root, found.constFirst(), SystemClock());
    // The message goes to standard error whether or not the restore happened, so standard output
    // stays empty either way.
    context.err << result.message << Qt::endl;
    return result.restored ? Success : Refused;
}

} // namespace

Command restoreCommand()
{
    return {
        QStringLiteral("restore"),
        QStringLiteral("restore a database backup over the game database"),
        Command::Shown::Root,
        QStringLiteral("NAME"),
        {},
        1,
        QStringLiteral("NAME is a database backup as \"backups\" lists it: its folder's name (such as\n"
                       "排序_2026年01月02日10时20分30秒), or its path.\n"
                       "The backup must be a readable database whose item, monster and skill tables\n"
                       "have the columns of the game database's, in the same order. The game database\n"
                       "is first backed up into Mud2\\DB\\Back\\恢复_<time>\\, then the backup is copied\n"
                       "over it in one transaction: stopped half-way, the game database is the old one.\n"
                       "What happened goes to standard error.\n"),
        {{Success, QStringLiteral("restored")},
         {Refused, QStringLiteral("refused (no such backup or more than one of that name, not a database backup, "
                                  "not readable or of other tables, the database busy)")}},
        QString(),
        runRestore,
    };
}

} // namespace selvin::cli

#pragma once

#include "common/backuplist.h"
#include "platform/clock.h"

#include <QString>

namespace selvin {

struct RestoreResult {
    bool restored = false;
    QString message; // what happened, or why nothing was done
    QString savedFolder; // where the state before the restore was backed up
};

// Puts a database backup back in place of the server's game database. Refused, with nothing
// changed, unless the backup is a readable database whose item, monster and skill tables have
// the column names of the live database's in the same order (the editor reaches columns by
// position). Otherwise, holding the server's writer lock: first a 恢复_ backup of the current
// state, so the restore itself can be undone, then the backup's pages copied over the live
// file in one SQLite write transaction: a kill leaves the old or the new database, never a mix.
RestoreResult restoreDatabaseBackup(const QString &serverRoot, const BackupEntry &backup, const Clock &clock);

} // namespace selvin

#pragma once

#include "platform/textfile.h"

#include <QList>
#include <QSet>
#include <QStringList>
#include <QString>

#include <memory>
#include <utility>

namespace selvin {

class RunLock;

// Where the runs that rewrite many files of a server keep their locks and journals: one
// folder at the server root, so a start-up finds an interrupted run with one listing.
QString runFolderOf(const QString &serverRoot);
// Why nothing may be kept in runFolder (empty when it may): a folder reached through a link
// would sit where recovery does not look, perhaps outside the server.
QString runFolderRefusal(const QString &runFolder);

// A fresh run id: lowercase letters and digits, as the temporary file names carry it.
QString newRunId();

// The traces of one multi-file run in the run folder, all named after the run's id:
// "<id>.lock"    held (an OS lock) while the run lives; a dead process leaves it unlocked,
// "<id>.dirs"    the folders that got its temporary files, for the clean-up of a dead run,
// "<id>.journal" the pairs temporary file -> file, written once every new file is on disk
//                and removed when every rename is; while it exists the run is half done,
// "<id>.links"   the pairs backup -> file of backups made as a second name of the file; while
//                the file is not replaced yet, the backup is no copy and goes with the run.
class RunRecord {
public:
    RunRecord(QString runFolder, QString id);
    ~RunRecord(); // forgets the run: its lock is released and its traces removed
    RunRecord(const RunRecord &) = delete;
    RunRecord &operator=(const RunRecord &) = delete;

    // Takes the lock; false with *error when the run folder cannot be used: a run without
    // its record could not be finished or cleaned up after a kill, so it must not start.
    [[nodiscard]] bool open(QString *error = nullptr);
    bool isOpen() const;
    bool noteFolder(const QString &folder, QString *error = nullptr);
    // Before backup is made a second name of original.
    bool noteSecondName(const QString &backup, const QString &original, QString *error = nullptr);
    [[nodiscard]] bool writeJournal(const QList<std::pair<QString, QString>> &renames, QString *error);
    [[nodiscard]] bool writeCrossJournal(const QByteArray &bytes, QString *error);

private:
    QString path(const char *suffix) const;
    [[nodiscard]] bool writeStaged(const char *suffix, const QByteArray &bytes, QString *error);

    QString mFolder;
    QString mId;
    QSet<QString> mFolders;
    std::unique_ptr<RunLock> mLock;
};

struct RecoveryResult {
    int runsFinished = 0;  // interrupted runs whose renames were completed
    int filesReplaced = 0; // renames done now
    int tempsRemoved = 0;  // temporary files of dead runs deleted
    int backupsRemoved = 0; // backups still a second name of their unreplaced file
    int crossFinished = 0;  // runs over the database and files completed after their commit
    int crossUndone = 0;    // such runs killed before their commit, their files put back
    QStringList crossOutcomes; // what was done for each, one phrase each
    QList<TextFileError> failures;

    // What to tell the user, in one line; empty when there is nothing to say.
    QString summary() const;
};

// Finishes what runs of dead processes left below serverRoot: a run with a journal gets its
// remaining renames, the temporary files of dead runs go (a database copied under one with
// it), and so does a backup still a second name of its file. Runs of live processes are left
// alone; only files inside the root are touched, records naming others are reported.
RecoveryResult recoverInterruptedRuns(const QString &serverRoot);

// The field encoding of the records: one line per entry, fields split by tabs.
QByteArray encodeRecordField(const QString &text);
QString decodeRecordField(const QByteArray &bytes);

} // namespace selvin

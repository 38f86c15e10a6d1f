#pragma once

#include "platform/rootlock.h"
#include "platform/textfile.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace selvin {

class RunRecord;

// Replaces many files as one run, with the guarantees of writeFileAtomically for each file:
// write() puts a file's new bytes into a temporary file next to it (not flushed yet),
// commit() waits until every temporary file is on disk and only then renames
// each over its file. Until then, and after a discard or a failure, the old file stays whole.
//
// Given a run folder (runFolderOf(serverRoot)), the run is also all or nothing across a crash:
// commit() writes a journal of the renames before the first one, and the next start finishes
// the renames through recoverInterruptedRuns(); a run killed before its journal leaves only
// temporary files, which that recovery removes.
//
// Given a run folder, the run also holds the server's RootLock from begin() (or its first
// write) until it is committed or discarded: call begin() before reading what the run
// changes, so that no other writer comes between the read and the write.
class FileBatch {
public:
    // After the new files are on disk (renamed = 0), then after each rename.
    using CommitProgress = std::function<void(qsizetype renamed, qsizetype total)>;

    explicit FileBatch(QString runFolder = QString());
    // A run under a lock its caller holds already, e.g. one that also changes the database.
    FileBatch(QString runFolder, const RootLock &held);
    ~FileBatch(); // discards whatever was not committed
    FileBatch(const FileBatch &) = delete;
    FileBatch &operator=(const FileBatch &) = delete;

    // Stages the new content of path. Writing a path again replaces what it had staged;
    // a failed write drops it, so that file stays as it is. With a run folder that cannot
    // hold the run's record, every write fails with the reason and nothing is staged.
    [[nodiscard]] bool write(const QString &path, const QByteArray &bytes, QString *error = nullptr);
    // Takes the server's lock and opens the run's record ahead of its first write, so that a
    // run which could not keep one, or meets another writer, stops before it starts; false
    // with *error then. True without a run folder.
    [[nodiscard]] bool begin(QString *error = nullptr);
    // Records, before it is made, a backup that will be a second name of original until the
    // run replaces it: a kill before that leaves no backup that follows the live file.
    // Needs a run folder; false with *error when the record cannot be written.
    bool noteSecondName(const QString &backup, const QString &original, QString *error = nullptr);
    bool isPending(const QString &path) const;
    // The staged bytes of path, read back from its temporary file: a run over thousands of
    // files then holds none of them in memory. nullopt when not pending or unreadable.
    std::optional<QByteArray> pending(const QString &path, QString *error = nullptr) const;
    bool isEmpty() const { return mIndex.isEmpty(); }
    qsizetype size() const { return mIndex.size(); }

    // Replaces every staged file. A file that cannot be flushed or renamed keeps its old
    // content and is listed in failures (with the path it was written under); the others
    // go on. The batch is empty afterwards; false when anything failed.
    [[nodiscard]] bool commit(QList<TextFileError> *failures = nullptr, const CommitProgress &progress = {});
    // Deletes every temporary file; no file is changed.
    void discard();

private:
    struct Entry {
        QString path;   // as given to write(), for reports
        QString target; // the file replaced: path with links followed, absolute
        QString temp;   // empty once dropped
    };

    void drop(qsizetype index);
    void endRun();

    QString mRunFolder;
    QString mRunId;
    int mSerial = 0;
    RootLock mLock;
    const RootLock *mHeldLock = nullptr;
    std::unique_ptr<RunRecord> mRecord;
    QString mRunRefusal; // why this run cannot keep its record; then it writes nothing
    QList<Entry> mEntries;
    QHash<QString, qsizetype> mIndex; // target key -> live entry
};

} // namespace selvin

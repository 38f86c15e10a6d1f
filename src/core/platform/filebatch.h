#pragma once

#include "platform/textfile.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

#include <optional>

namespace selvin {

// Replaces many files with the guarantees of writeFileAtomically, but flushes once per
// batch instead of once per file: write() puts a file's new bytes into a temporary file
// next to it without flushing, commit() makes every temporary file durable (one syncfs per
// file system on Linux) and only then renames each over its file. Until then, and after a
// discard or a failure, the old file stays whole; a crash leaves at worst a stray
// "<name>.selvin-<random>.tmp" beside it, never half a file.
class FileBatch {
public:
    FileBatch() = default;
    ~FileBatch(); // discards whatever was not committed
    FileBatch(const FileBatch &) = delete;
    FileBatch &operator=(const FileBatch &) = delete;

    // Stages the new content of path. Writing a path again replaces what it had staged;
    // a failed write drops it, so that file stays as it is.
    bool write(const QString &path, const QByteArray &bytes, QString *reason = nullptr);
    bool isPending(const QString &path) const;
    // The staged bytes of path, read back from its temporary file: a run over thousands of
    // files then holds none of them in memory. nullopt when not pending or unreadable.
    std::optional<QByteArray> pending(const QString &path, QString *reason = nullptr) const;
    bool isEmpty() const { return mIndex.isEmpty(); }
    qsizetype size() const { return mIndex.size(); }

    // Replaces every staged file. A file that cannot be flushed or renamed keeps its old
    // content and is listed in failures (with the path it was written under); the others
    // go on. The batch is empty afterwards; false when anything failed.
    bool commit(QList<TextFileError> *failures = nullptr);
    // Deletes every temporary file; no file is changed.
    void discard();

private:
    struct Entry {
        QString path;   // as given to write(), for reports
        QString target; // the file replaced: path with links followed, absolute
        QString temp;   // empty once dropped
        quint64 device = 0;
    };

    void drop(qsizetype index);

    QList<Entry> mEntries;
    QHash<QString, qsizetype> mIndex; // target key -> live entry
    // One open folder per file system, opened before its first temporary file was written:
    // syncfs reports only the write-back errors that happened after its descriptor was opened.
    QHash<quint64, int> mSyncHandles;
};

} // namespace selvin

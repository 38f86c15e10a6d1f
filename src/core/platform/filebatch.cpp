#include "platform/filebatch.h"

#include "platform/filestaging.h"
#include "platform/reason.h"
#include "platform/runjournal.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

namespace selvin {

// Flushes staged files on a few threads while the run goes on computing the next ones, so
// that commit() finds them on disk. Each wait is mostly the device's, and the file system
// folds waits that overlap into one commit of its own.
namespace {

QString keyOf(const QString &target)
{
#ifdef Q_OS_WIN
    return target.toCaseFolded(); // one file, whatever the letter case
#else
    return target;
#endif
}

// Waits until every file is on disk; the reason of each failure, empty for a success. A few
// threads: each wait is mostly the device's, and the file system folds overlapping waits into
// one commit of its own.
std::vector<QString> flushAll(const QStringList &files)
{
    std::vector<QString> reasons(size_t(files.size()));
    std::atomic<qsizetype> next{0};
    auto worker = [&] {
        for (qsizetype i = next++; i < files.size(); i = next++)
            staging::flushFile(files.at(i), &reasons[size_t(i)]);
    };
    const qsizetype threads = std::clamp<qsizetype>(files.size() / 16, 1, 32);
    std::vector<std::thread> pool;
    for (qsizetype i = 1; i < threads; ++i)
        pool.emplace_back(worker);
    worker();
    for (std::thread &thread : pool)
        thread.join();
    return reasons;
}

} // namespace

FileBatch::FileBatch(QString runFolder)
    : mRunFolder(std::move(runFolder)), mRunId(newRunId())
{
}

FileBatch::FileBatch(QString runFolder, const RootLock &held)
    : FileBatch(std::move(runFolder))
{
    mHeldLock = &held;
}

FileBatch::~FileBatch()
{
    discard();
}

bool FileBatch::write(const QString &path, const QByteArray &bytes, QString *error)
{
    const QString target = staging::resolvedTarget(path);
    const QString key = keyOf(target);
    // A failed write must not leave an older staged content to be committed in its place.
    if (const auto staged = mIndex.constFind(key); staged != mIndex.cend())
        drop(*staged);

    if (const QString refusal = staging::refusalFor(target); !refusal.isEmpty()) {
        setReason(error, refusal);
        return false;
    }
    // Noted before the file exists, so a clean-up after a kill knows where to look.
    if (!mRunFolder.isEmpty() && !(begin(error) && mRecord->noteFolder(QFileInfo(target).path(), error)))
        return false;
    const QString temp = staging::tempPathFor(target, mRunId + u'-' + QString::number(mSerial++, 36));
    if (!staging::stageFile(temp, target, bytes, staging::Flush::Later, error))
        return false;
    mIndex.insert(key, mEntries.size());
    mEntries.append({path, target, temp});
    return true;
}

bool FileBatch::begin(QString *error)
{
    if (mRunFolder.isEmpty())
        return true;
    // A run that a kill could leave half done or littered does not start.
    if (!mRecord && mRunRefusal.isEmpty()) {
        if (!(mHeldLock && mHeldLock->isHeld()) && !mLock.isHeld()) {
            mLock = RootLock::acquire(QFileInfo(mRunFolder).path(), &mRunRefusal);
            if (!mLock.isHeld()) {
                if (mRunRefusal.isEmpty())
                    mRunRefusal = staging::writeError(QStringLiteral("无法锁定服务器文件"));
            }
        }
        if (mRunRefusal.isEmpty()) {
            mRecord = std::make_unique<RunRecord>(mRunFolder, mRunId);
            if (!mRecord->open(&mRunRefusal) && mRunRefusal.isEmpty())
                mRunRefusal = staging::writeError(QStringLiteral("无法建立写入记录"));
        }
    }
    if (mRunRefusal.isEmpty())
        return true;
    setReason(error, mRunRefusal);
    return false;
}

bool FileBatch::noteSecondName(const QString &backup, const QString &original, QString *error)
{
    return !mRunFolder.isEmpty() && begin(error) && mRecord->noteSecondName(backup, original, error);
}

bool FileBatch::isPending(const QString &path) const
{
    return !mIndex.isEmpty() && mIndex.contains(keyOf(staging::resolvedTarget(path)));
}

std::optional<QByteArray> FileBatch::pending(const QString &path, QString *error) const
{
    if (mIndex.isEmpty())
        return std::nullopt;
    const auto staged = mIndex.constFind(keyOf(staging::resolvedTarget(path)));
    if (staged == mIndex.cend())
        return std::nullopt;
    QFile file(mEntries.at(*staged).temp);
    if (!file.open(QIODevice::ReadOnly)) {
        setReason(error, QStringLiteral("无法读取文件：") + file.errorString());
        return std::nullopt;
    }
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        setReason(error, QStringLiteral("无法读取文件：") + file.errorString());
        return std::nullopt;
    }
    return bytes;
}

void FileBatch::drop(qsizetype index)
{
    Entry &entry = mEntries[index];
    QFile::remove(entry.temp);
    mIndex.remove(keyOf(entry.target));
    entry.temp.clear();
}

bool FileBatch::commit(QList<TextFileError> *failures, const CommitProgress &progress)
{
    QList<TextFileError> failed;
    auto fail = [&](qsizetype index, const QString &reason) {
        failed.append({mEntries.at(index).path, reason});
        drop(index);
    };

    // 1. Every temporary file on disk before any file is replaced.
    QList<qsizetype> live;
    QStringList temps;
    for (qsizetype i = 0; i < mEntries.size(); ++i) {
        if (!mEntries.at(i).temp.isEmpty()) {
            live.append(i);
            temps.append(mEntries.at(i).temp);
        }
    }
    const std::vector<QString> reasons = flushAll(temps);
    QList<qsizetype> ready;
    for (qsizetype k = 0; k < live.size(); ++k) {
        if (reasons[size_t(k)].isEmpty())
            ready.append(live.at(k));
        else
            fail(live.at(k), reasons[size_t(k)]);
    }

    // 2. The journal: from here on the run completes, now or at the next start.
    if (mRecord && mRecord->isOpen() && ready.size() > 1) {
        QList<std::pair<QString, QString>> renames;
        for (const qsizetype i : std::as_const(ready))
            renames.append({mEntries.at(i).temp, mEntries.at(i).target});
        QString reason;
        if (!mRecord->writeJournal(renames, &reason)) {
            // Without a journal the run could end half done: nothing is replaced.
            for (const qsizetype i : std::as_const(ready))
                fail(i, reason);
            ready.clear();
        }
    }
    if (progress)
        progress(0, ready.size());

    // 3. The renames, each on its own.
    QHash<QString, QList<qsizetype>> folders; // folder -> entries renamed into it
    for (qsizetype k = 0; k < ready.size(); ++k) {
        const qsizetype i = ready.at(k);
        const Entry &entry = mEntries.at(i);
        QString reason;
        if (staging::replaceFile(entry.temp, entry.target, &reason))
            folders[QFileInfo(entry.target).path()].append(i);
        else
            fail(i, reason);
        if (progress)
            progress(k + 1, ready.size());
    }

    // 4. The renames on disk; then the journal can go.
    for (auto it = folders.cbegin(); it != folders.cend(); ++it) {
        QString reason;
        if (staging::flushFolder(it.key(), &reason))
            continue;
        for (const qsizetype i : it.value())
            failed.append({mEntries.at(i).path, QStringLiteral("文件已替换，但无法确认已写入磁盘：") + reason});
    }

    mEntries.clear();
    mIndex.clear();
    endRun();
    if (failures)
        *failures = failed;
    return failed.isEmpty();
}

void FileBatch::discard()
{
    for (const Entry &entry : std::as_const(mEntries)) {
        if (!entry.temp.isEmpty())
            QFile::remove(entry.temp);
    }
    mEntries.clear();
    mIndex.clear();
    endRun();
}

void FileBatch::endRun()
{
    mRecord.reset();
    mLock.release(); // after the record: the next writer finds this run complete
    mRunRefusal.clear();
    mRunId = newRunId(); // a batch used again is a new run
    mSerial = 0;
}

} // namespace selvin

#include "platform/runjournal.h"

#include "platform/crossrun.h"
#include "platform/filestaging.h"
#include "platform/reason.h"
#include "platform/rootlock.h"
#include "platform/serverpath.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QUrl>

#include <cerrno>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace selvin {

enum class LockState { Missing, Dead, Live };

// The OS releases the lock when its process ends however it ends, so a lock file that can be
// locked belongs to a dead run. On POSIX an flock; on Windows a handle that shares nothing
// and deletes the file when closed.
class RunLock {
public:
    ~RunLock() { release(); }

    bool create(const QString &path)
    {
#ifdef Q_OS_WIN
        const QString native = QDir::toNativeSeparators(path);
        HANDLE handle = ::CreateFileW(reinterpret_cast<const wchar_t *>(native.utf16()), GENERIC_READ | GENERIC_WRITE,
                                      0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_DELETE_ON_CLOSE,
                                      nullptr);
        if (handle == INVALID_HANDLE_VALUE)
            return false;
        mHandle = qintptr(handle);
#else
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd < 0)
            return false;
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd);
            ::unlink(QFile::encodeName(path).constData());
            return false;
        }
        mHandle = fd;
#endif
        mPath = path;
        mRemove = true;
        return true;
    }

    enum class OnRelease { Remove, Keep };

    // Locks an existing lock file when its run is dead; the lock is then held until release(),
    // which removes the file unless told to keep it (a mere look at another run).
    LockState probe(const QString &path, OnRelease onRelease = OnRelease::Remove)
    {
        mRemove = onRelease == OnRelease::Remove;
#ifdef Q_OS_WIN
        const QString native = QDir::toNativeSeparators(path);
        HANDLE handle = ::CreateFileW(reinterpret_cast<const wchar_t *>(native.utf16()), GENERIC_READ | GENERIC_WRITE,
                                      0, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL | (mRemove ? FILE_FLAG_DELETE_ON_CLOSE : 0), nullptr);
        if (handle == INVALID_HANDLE_VALUE)
            return ::GetLastError() == ERROR_SHARING_VIOLATION ? LockState::Live : LockState::Missing;
        mHandle = qintptr(handle);
#else
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CLOEXEC);
        if (fd < 0)
            return errno == ENOENT ? LockState::Missing : LockState::Live; // unsure: leave it alone
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd);
            return LockState::Live;
        }
        mHandle = fd;
#endif
        mPath = path;
        return LockState::Dead;
    }

    bool isHeld() const { return mHandle != -1; }

    // Removes the lock file and lets go of it.
    void release()
    {
        if (mHandle == -1)
            return;
#ifdef Q_OS_WIN
        ::CloseHandle(HANDLE(mHandle)); // deletes the file when opened to
#else
        if (mRemove)
            ::unlink(QFile::encodeName(mPath).constData());
        ::close(int(mHandle));
#endif
        mHandle = -1;
    }

private:
    QString mPath;
    qintptr mHandle = -1;
    bool mRemove = true;
};

namespace {

const QByteArray kJournalHeader("selvin-run 1");

// A temporary file of a run that no lock shows alive is left to it this long: a single-file
// write has no lock, and its temporary file lives only while its bytes go to disk.
constexpr qint64 kStaleTempSeconds = 10 * 60;

QByteArray encodePath(const QString &path)
{
    return encodeRecordField(path);
}

QString decodePath(const QByteArray &bytes)
{
    return decodeRecordField(bytes);
}

QString tracePath(const QString &folder, const QString &id, const char *suffix)
{
    return folder + u'/' + id + QLatin1String(suffix);
}

QStringList readFolders(const QString &dirsFile)
{
    QStringList folders;
    QFile file(dirsFile);
    if (!file.open(QIODevice::ReadOnly))
        return folders;
    for (const QByteArray &line : file.readAll().split('\n')) {
        if (!line.isEmpty())
            folders.append(decodePath(line));
    }
    return folders;
}

QList<std::pair<QString, QString>> readLinks(const QString &linksFile)
{
    QList<std::pair<QString, QString>> links;
    QFile file(linksFile);
    if (!file.open(QIODevice::ReadOnly))
        return links;
    for (const QByteArray &line : file.readAll().split('\n')) {
        const QList<QByteArray> pair = line.split('\t');
        if (pair.size() == 2)
            links.append({decodePath(pair.at(0)), decodePath(pair.at(1))});
    }
    return links;
}

// Two names of one file, not two files with the same bytes.
bool sameFile(const QString &a, const QString &b)
{
#ifdef Q_OS_WIN
    Q_UNUSED(a);
    Q_UNUSED(b);
    return false; // backups are never made as a second name there
#else
    struct stat first;
    struct stat second;
    return ::lstat(QFile::encodeName(a).constData(), &first) == 0
        && ::lstat(QFile::encodeName(b).constData(), &second) == 0 && S_ISREG(first.st_mode)
        && first.st_dev == second.st_dev && first.st_ino == second.st_ino;
#endif
}

// The suffix SQLite gives the rollback journal of a database built under a temporary name.
const QString kDatabaseJournalSuffix = QStringLiteral("-journal");

// nullopt when the journal cannot be read or is not one of ours: each pair must be what run id
// could have written, its own temporary file beside its target.
std::optional<QList<std::pair<QString, QString>>> readJournal(const QString &journal, const QString &id)
{
    QFile file(journal);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QList<QByteArray> lines = file.readAll().split('\n');
    if (lines.isEmpty() || lines.first() != kJournalHeader)
        return std::nullopt;
    QList<std::pair<QString, QString>> renames;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        if (lines.at(i).isEmpty())
            continue;
        const QList<QByteArray> pair = lines.at(i).split('\t');
        if (pair.size() != 2)
            return std::nullopt;
        const QFileInfo temp(decodePath(pair.at(0)));
        const QString target = decodePath(pair.at(1));
        if (staging::runIdOfTemp(temp.fileName()) != id || temp.path() != QFileInfo(target).path())
            return std::nullopt;
        renames.append({temp.filePath(), target});
    }
    return renames;
}

bool runIsLive(const QString &runFolder, const QString &id)
{
    RunLock probe;
    return probe.probe(tracePath(runFolder, id, ".lock"), RunLock::OnRelease::Keep) == LockState::Live;
}

// Deletes in folder the temporary files of run id, and those of other runs that are dead and old.
int sweepTemps(const QString &folder, const QString &runFolder, const QString &id)
{
    int removed = 0;
    const QDir dir(folder);
    const QDateTime staleBefore = QDateTime::currentDateTimeUtc().addSecs(-kStaleTempSeconds);
    const QFileInfoList temps = dir.entryInfoList({staging::tempNameFilter(),
                                                   staging::tempNameFilter() + kDatabaseJournalSuffix},
                                                  QDir::Files | QDir::Hidden | QDir::System);
    for (const QFileInfo &temp : temps) {
        QString name = temp.fileName();
        if (name.endsWith(kDatabaseJournalSuffix))
            name.chop(kDatabaseJournalSuffix.size());
        const QString owner = staging::runIdOfTemp(name);
        const bool ours = !owner.isEmpty() && owner == id;
        if (!ours && (temp.lastModified().toUTC() > staleBefore || (!owner.isEmpty() && runIsLive(runFolder, owner))))
            continue;
        if (QFile::remove(temp.absoluteFilePath()))
            ++removed;
    }
    return removed;
}

} // namespace

QByteArray encodeRecordField(const QString &text)
{
    return QUrl::toPercentEncoding(text, "/\\:");
}

QString decodeRecordField(const QByteArray &bytes)
{
    return QString::fromUtf8(QByteArray::fromPercentEncoding(bytes));
}

QString newRunId()
{
    return QString::number(QRandomGenerator::global()->generate64() & 0xFFFFFFFFFFFFull, 36);
}

QString runFolderOf(const QString &serverRoot)
{
    return QDir(serverRoot).filePath(QStringLiteral(".selvin-runs"));
}

QString runFolderRefusal(const QString &runFolder)
{
    return QFileInfo(runFolder).isSymLink() ? outsideRootReason() : QString();
}

RunRecord::RunRecord(QString runFolder, QString id)
    : mFolder(std::move(runFolder)), mId(std::move(id))
{
}

RunRecord::~RunRecord()
{
    if (!isOpen())
        return;
    QFile::remove(path(".journal"));
    QFile::remove(path(".dirs"));
    QFile::remove(path(".links"));
    QFile::remove(path(".cross"));
    mLock->release(); // last: until then a recovery sees the run alive and keeps away from its files
    QDir().rmdir(mFolder); // only when no other run uses it: the server root stays as it was
}

bool RunRecord::open(QString *error)
{
    if (isOpen())
        return true;
    // A record kept through a link would sit outside the server, where recovery refuses to look.
    if (const QString refusal = runFolderRefusal(mFolder); !refusal.isEmpty()) {
        setReason(error, QStringLiteral("无法建立写入记录，未做任何修改：")
                              + TextFileError{mFolder, refusal}.describe());
        return false;
    }
    auto lock = std::make_unique<RunLock>();
    QString problem;
    // Twice: another run may remove the folder, empty, between our mkpath and our lock.
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (!QDir().mkpath(mFolder)) {
            problem = QFileInfo(mFolder).exists() && !QFileInfo(mFolder).isDir()
                ? TextFileError{mFolder, QStringLiteral("同名的文件已存在")}.describe()
                : TextFileError{mFolder, QStringLiteral("无法创建文件夹")}.describe();
            continue;
        }
        errno = 0;
        if (lock->create(path(".lock"))) {
            mLock = std::move(lock);
            return true;
        }
        problem = TextFileError{path(".lock"), qt_error_string(errno == 0 ? EIO : errno)}.describe();
    }
    setReason(error, QStringLiteral("无法建立写入记录，未做任何修改：") + problem);
    return false;
}

bool RunRecord::isOpen() const
{
    return mLock && mLock->isHeld();
}

bool RunRecord::noteFolder(const QString &folder, QString *error)
{
    if (!isOpen() || mFolders.contains(folder))
        return isOpen();
    // Not flushed: it serves the clean-up after a killed process, whose writes the system keeps.
    QFile dirs(path(".dirs"));
    const QByteArray line = encodePath(folder) + '\n';
    if (!dirs.open(QIODevice::WriteOnly | QIODevice::Append) || dirs.write(line) != line.size()) {
        setReason(error, QStringLiteral("无法建立写入记录，未做任何修改：")
                              + TextFileError{dirs.fileName(), dirs.errorString()}.describe());
        return false;
    }
    mFolders.insert(folder);
    return true;
}

bool RunRecord::noteSecondName(const QString &backup, const QString &original, QString *error)
{
    if (!isOpen())
        return false;
    QFile links(path(".links"));
    const QByteArray line = encodePath(backup) + '\t' + encodePath(original) + '\n';
    if (!links.open(QIODevice::WriteOnly | QIODevice::Append) || links.write(line) != line.size()) {
        setReason(error, QStringLiteral("无法建立写入记录，未做任何修改：")
                              + TextFileError{links.fileName(), links.errorString()}.describe());
        return false;
    }
    return true;
}

bool RunRecord::writeJournal(const QList<std::pair<QString, QString>> &renames, QString *error)
{
    QByteArray bytes = kJournalHeader + '\n';
    for (const auto &[temp, target] : renames)
        bytes += encodePath(temp) + '\t' + encodePath(target) + '\n';
    return writeStaged(".journal", bytes, error);
}

bool RunRecord::writeCrossJournal(const QByteArray &bytes, QString *error)
{
    return isOpen() && writeStaged(".cross", bytes, error);
}

// Staged and renamed like any file: a journal that exists is complete.
bool RunRecord::writeStaged(const char *suffix, const QByteArray &bytes, QString *error)
{
    const QString journal = path(suffix);
    const QString temp = staging::tempPathFor(journal, mId + QStringLiteral("-j"));
    return staging::stageFile(temp, journal, bytes, staging::Flush::Now, error)
        && staging::replaceFile(temp, journal, error) && staging::flushFolder(mFolder, error);
}

QString RunRecord::path(const char *suffix) const
{
    return tracePath(mFolder, mId, suffix);
}

QString RecoveryResult::summary() const
{
    QStringList parts = crossOutcomes;
    if (filesReplaced > 0)
        parts.append(QStringLiteral("上次中断的批量写入已完成，共替换") + QString::number(filesReplaced)
                     + QStringLiteral("个文件"));
    if (backupsRemoved > 0)
        parts.append(QStringLiteral("已删除中断的保存留下的无效备份") + QString::number(backupsRemoved)
                     + QStringLiteral("个"));
    if (tempsRemoved > 0)
        parts.append(QStringLiteral("已清除残留的临时文件") + QString::number(tempsRemoved) + QStringLiteral("个"));
    for (const TextFileError &failure : failures)
        parts.append(QStringLiteral("无法完成上次中断的批量写入：") + failure.describe());
    return parts.join(QStringLiteral("；"));
}

RecoveryResult recoverInterruptedRuns(const QString &serverRoot)
{
    RecoveryResult result;
    const QString runFolder = runFolderOf(serverRoot);
    // A refused root is not looked at: its refusal is said where it is opened.
    if (serverRoot.isEmpty() || !serverRootRefusal(serverRoot).isEmpty() || !QFileInfo(runFolder).isDir())
        return result;

    // The run folder is a folder below the root like any other: what its records name is
    // acted on only inside the root.
    const RootGuard guard(serverRoot);
    if (!guard.contains(runFolder)) {
        result.failures.append({runFolder, outsideRootReason()});
        return result;
    }
    // A writer at work holds the lock; one that was killed left its lock file, which goes now.
    const RootLock writers = RootLock::acquire(serverRoot, nullptr, 0);
    if (!writers.isHeld())
        return result;
    QSet<QString> ids;
    const QStringList traces = QDir(runFolder).entryList({QStringLiteral("*.lock"), QStringLiteral("*.dirs"),
                                                          QStringLiteral("*.journal"), QStringLiteral("*.links"),
                                                          QStringLiteral("*.cross")},
                                                         QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &trace : traces)
        ids.insert(trace.section(u'.', 0, 0));

    for (const QString &id : std::as_const(ids)) {
        RunLock lock;
        if (lock.probe(tracePath(runFolder, id, ".lock")) == LockState::Live)
            continue;
        const QString journal = tracePath(runFolder, id, ".journal");
        if (QFileInfo::exists(journal)) {
            const auto renames = readJournal(journal, id);
            if (!renames) {
                result.failures.append({journal, QStringLiteral("写入记录无效")});
                continue;
            }
            // Every new file was on disk before the journal was; a temporary file that is gone
            // was renamed already.
            QSet<QString> folders;
            int replaced = 0;
            bool complete = true;
            for (const auto &[temp, target] : *renames) {
                if (!guard.contains(temp) || !guard.contains(target)) {
                    result.failures.append({target, outsideRootReason()}); // never retried
                    continue;
                }
                if (!QFileInfo::exists(temp))
                    continue;
                QString reason;
                if (!staging::replaceFile(temp, target, &reason)) {
                    result.failures.append({target, reason});
                    complete = false;
                    continue;
                }
                ++replaced;
                folders.insert(QFileInfo(target).path());
            }
            for (const QString &folder : std::as_const(folders)) {
                QString reason;
                if (!staging::flushFolder(folder, &reason)) {
                    result.failures.append({folder, reason});
                    complete = false;
                }
            }
            result.filesReplaced += replaced;
            if (replaced > 0)
                ++result.runsFinished;
            // Kept with its files when a rename failed: the next start tries again.
            if (!complete)
                continue;
            QFile::remove(journal);
        }
        // Kept when its files could not all be put right: the next start tries again.
        const QString cross = tracePath(runFolder, id, ".cross");
        if (QFileInfo::exists(cross) && !recoverCrossRun(cross, id, guard, result))
            continue;
        // After the renames: a backup whose file was replaced is the old content's only name.
        const QString links = tracePath(runFolder, id, ".links");
        for (const auto &[backup, original] : readLinks(links)) {
            if (!guard.contains(backup) || !guard.contains(original))
                result.failures.append({backup, outsideRootReason()});
            else if (sameFile(backup, original) && QFile::remove(backup))
                ++result.backupsRemoved;
        }
        QFile::remove(links);
        const QString dirs = tracePath(runFolder, id, ".dirs");
        const QStringList folders = readFolders(dirs) << runFolder;
        for (const QString &folder : folders) {
            if (guard.contains(folder))
                result.tempsRemoved += sweepTemps(folder, runFolder, id);
            else
                result.failures.append({folder, outsideRootReason()});
        }
        QFile::remove(dirs);
    }
    QDir().rmdir(runFolder); // when no run is left in it
    return result;
}

} // namespace selvin

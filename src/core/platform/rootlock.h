#pragma once

#include <QString>

namespace selvin {

// The one writer of a server's files at a time: every program or object that rewrites files
// below a server root holds this lock from the read its change is based on until the change
// is on disk, so two writers never build on the same old content. The system releases it
// when its process ends however it ends, so a killed holder never blocks the next writer.
//
//     QString why;
//     RootLock lock = RootLock::acquire(root, &why);
//     if (!lock.isHeld()) { refuse with why; }   // names the holder: program and process id
//
// A second acquire for the same root, in this or another process, waits up to waitMs for the
// holder to finish and is then refused. Not reentrant: pass a held lock down instead of
// acquiring again (FileBatch takes one that is already held).
class RootLock {
public:
    static constexpr int kDefaultWaitMs = 3000;

    RootLock() = default;
    ~RootLock() { release(); }
    RootLock(RootLock &&other) noexcept;
    RootLock &operator=(RootLock &&other) noexcept;
    RootLock(const RootLock &) = delete;
    RootLock &operator=(const RootLock &) = delete;

    // Not held, with *error, when another writer holds it past waitMs or the lock file cannot
    // be made (e.g. the run folder is a link).
    static RootLock acquire(const QString &serverRoot, QString *error = nullptr, int waitMs = kDefaultWaitMs);

    bool isHeld() const { return mHandle != -1; }
    explicit operator bool() const { return isHeld(); }
    // The server root it was acquired for, as given.
    const QString &root() const { return mRoot; }
    // Lets go now; the destructor does it otherwise.
    void release();

private:
    QString mRoot;
    QString mPath;
    qintptr mHandle = -1;
};

// The lock file below serverRoot; it exists only while a writer holds it (POSIX).
QString rootLockPathOf(const QString &serverRoot);

} // namespace selvin

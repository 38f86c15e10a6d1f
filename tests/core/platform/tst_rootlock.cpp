#include "platform/filebatch.h"
#include "platform/rootlock.h"
#include "platform/runjournal.h"
#include "platform/serverpath.h"
#include "support/filebytes.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#ifdef Q_OS_UNIX
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>
#endif

using namespace selvin;
using namespace selvin::test;

namespace {

#ifdef Q_OS_UNIX
// A process that takes the lock of root and keeps it until it is killed, or for holdMs.
class Holder {
public:
    Holder(const QString &root, int holdMs = -1)
    {
        int ready[2];
        if (::pipe(ready) != 0)
            return;
        mPid = ::fork();
        if (mPid == 0) {
            ::close(ready[0]);
            RootLock lock = RootLock::acquire(root, nullptr, 0);
            const char held = lock.isHeld() ? 'y' : 'n';
            (void)::write(ready[1], &held, 1);
            if (holdMs < 0)
                for (;;)
                    ::pause();
            ::usleep(useconds_t(holdMs) * 1000);
            ::_exit(0); // the lock goes with the process, unreleased
        }
        ::close(ready[1]);
        char held = 'n';
        mHeld = mPid > 0 && ::read(ready[0], &held, 1) == 1 && held == 'y';
        ::close(ready[0]);
    }
    ~Holder() { kill(); }

    bool held() const { return mHeld; }
    pid_t pid() const { return mPid; }
    void kill()
    {
        if (mPid <= 0)
            return;
        ::kill(mPid, SIGKILL);
        ::waitpid(mPid, nullptr, 0);
        mPid = -1;
    }
    void wait()
    {
        ::waitpid(mPid, nullptr, 0);
        mPid = -1;
    }

private:
    pid_t mPid = -1;
    bool mHeld = false;
};
#endif

} // namespace

class TestRootLock : public QObject {
    Q_OBJECT

private slots:
    void secondWriterIsRefusedWithItsHolder();
    void killedHolderDoesNotBlock();
    void waitsForAWriterAboutToFinish();
    void runHoldsTheLockUntilItEnds();
    void lockFileIsNeverFollowedOut();
};

// Another object of this process and another process alike: refused, the holder named.
void TestRootLock::secondWriterIsRefusedWithItsHolder()
{
    QTemporaryDir dir;
    const QString root = dir.path();
    {
        RootLock first = RootLock::acquire(root);
        QVERIFY(first.isHeld());
        QString reason;
        const RootLock second = RootLock::acquire(root, &reason, 0);
        QVERIFY(!second.isHeld());
        QVERIFY2(reason.contains(QString::number(QCoreApplication::applicationPid())), qPrintable(reason));
        QVERIFY2(reason.contains(QStringLiteral("未做任何修改")), qPrintable(reason));
    }
    QVERIFY(test::noRunLeft(runFolderOf(root))); // released: the root is as it was
#ifdef Q_OS_UNIX
    Holder other(root);
    QVERIFY(other.held());
    QString reason;
    QVERIFY(!RootLock::acquire(root, &reason, 200).isHeld());
    QVERIFY2(reason.contains(QStringLiteral("进程 ") + QString::number(other.pid())), qPrintable(reason));
    QVERIFY2(reason.contains(QStringLiteral("tst_rootlock")), qPrintable(reason));
#endif
}

void TestRootLock::killedHolderDoesNotBlock()
{
#ifdef Q_OS_UNIX
    QTemporaryDir dir;
    const QString root = dir.path();
    Holder killed(root);
    QVERIFY(killed.held());
    killed.kill(); // its lock file stays behind, unlocked
    QVERIFY(QFileInfo::exists(rootLockPathOf(root)));
    QString reason;
    RootLock next = RootLock::acquire(root, &reason, 0);
    QVERIFY2(next.isHeld(), qPrintable(reason));
    // A recovery at the next start leaves the lock of a live writer alone.
    recoverInterruptedRuns(root);
    QVERIFY(!RootLock::acquire(root, nullptr, 0).isHeld());
    next.release();
    Holder again(root);
    again.kill();
    recoverInterruptedRuns(root); // and removes what a killed one left
    QVERIFY(!QFileInfo::exists(runFolderOf(root)));
#endif
}

void TestRootLock::waitsForAWriterAboutToFinish()
{
#ifdef Q_OS_UNIX
    QTemporaryDir dir;
    Holder brief(dir.path(), 300);
    QVERIFY(brief.held());
    QString reason;
    QVERIFY2(RootLock::acquire(dir.path(), &reason).isHeld(), qPrintable(reason));
    brief.wait();
#endif
}

// From begin() on, so that the files the run reads cannot change before it writes them.
void TestRootLock::runHoldsTheLockUntilItEnds()
{
    QTemporaryDir dir;
    const QString root = dir.path();
    const QString file = root + QStringLiteral("/MonItems/a.txt");
    QVERIFY(writeBytes(file, "old\r\n"));
    FileBatch first(runFolderOf(root));
    QVERIFY(first.begin());
    FileBatch second(runFolderOf(root));
    QString reason;
    QVERIFY(!second.begin(&reason));
    QVERIFY(!second.write(file, "second\r\n"));
    QVERIFY(reason.contains(QString::number(QCoreApplication::applicationPid())));

    QVERIFY(first.write(file, "first\r\n"));
    QVERIFY(first.commit());
    FileBatch third(runFolderOf(root));
    QVERIFY(third.write(file, "third\r\n"));
    QVERIFY(third.commit());
    QCOMPARE(readBytes(file), QByteArray("third\r\n"));

    // A run under a lock its caller holds does not take it again.
    const RootLock held = RootLock::acquire(root);
    FileBatch nested(runFolderOf(root), held);
    QVERIFY(nested.write(file, "nested\r\n"));
    QVERIFY(nested.commit());
    QCOMPARE(readBytes(file), QByteArray("nested\r\n"));
}

void TestRootLock::lockFileIsNeverFollowedOut()
{
#ifdef Q_OS_UNIX
    QTemporaryDir dir;
    QTemporaryDir outside;
    const QString root = dir.path();
    const QString target = outside.filePath(QStringLiteral("victim"));
    QVERIFY(writeBytes(target, "keep"));
    QVERIFY(QDir().mkpath(runFolderOf(root)));
    QVERIFY(QFile::link(target, rootLockPathOf(root)));
    QString reason;
    QVERIFY(!RootLock::acquire(root, &reason, 0).isHeld());
    QVERIFY(!reason.isEmpty());
    QCOMPARE(readBytes(target), QByteArray("keep"));

    // The run folder itself a link out of the root.
    QTemporaryDir linked;
    QVERIFY(QFile::link(outside.path(), runFolderOf(linked.path())));
    QVERIFY(!RootLock::acquire(linked.path(), &reason, 0).isHeld());
    QVERIFY2(reason.contains(outsideRootReason()), qPrintable(reason));
    QCOMPARE(QDir(outside.path()).entryList(QDir::Files), QStringList{QStringLiteral("victim")});
#endif
}

QTEST_GUILESS_MAIN(TestRootLock)
#include "tst_rootlock.moc"

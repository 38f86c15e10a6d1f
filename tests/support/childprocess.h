#pragma once

#include <QString>
#include <QTemporaryDir>
#include <QtGlobal>

#include <functional>

namespace selvin::test {

#ifdef Q_OS_UNIX
// Runs body in a forked copy of this process, which ends with body's result through _exit:
// no destructor runs, so a child that stops half-way (stopChildNow() from any callback) is
// left as a kill would leave it. The child's exit status; -1 when it did not exit normally.
int runInChild(const std::function<int()> &body);
[[noreturn]] void stopChildNow();
// In a child: the system kills it the moment it writes any file past the given size, as a
// kill in the middle of writing a large file would (no core file).
void killOnWritingBeyond(qint64 bytes);
#endif

// Leaves the files below root as a kill of body at its first stopHere() would. Where the
// system forks, body runs in a child that ends there. Elsewhere it runs here: stopHere() copies
// the files below root aside (one held locked by a handle, a lock's file, is left out, as the
// next start does not need it), body goes on to its end, and then root holds that copy again.
// Records of a run name absolute paths, so the copy goes back to the same place.
class KilledRun {
public:
    explicit KilledRun(QString root);
    // 0 once body reached stopHere(), else body's result; -1 when it could not be run or put back.
    int run(const std::function<int()> &body);
    void stopHere();

private:
    QString mRoot;
    QTemporaryDir mCopy;
    bool mStopped = false;
    bool mCopied = false;
};

} // namespace selvin::test

#pragma once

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

} // namespace selvin::test

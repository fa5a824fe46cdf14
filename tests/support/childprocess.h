#pragma once
#include <QtGlobal>

#include <sys/types.h>

class QProcess;

namespace testsupport {
// In a child between fork and exec (a QProcess's child process modifier), after it changed its user
// (which clears the setting): the child is killed when the thread that started it ends, however that
// ends, so that no helper runs on after its test was killed. parent: the starting process's id, taken
// before the fork. False when the parent was gone already (the child should then end at once).
bool endWithParent(pid_t parent);
// The same for a process this test starts with QProcess: set before start().
void endWithThisTest(QProcess &process);
// Whether a process still runs: there, and not a zombie left for its parent to reap.
bool stillRuns(qint64 pid);
} // namespace testsupport

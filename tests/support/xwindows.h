#pragma once
#include <QtGlobal>

namespace testsupport {
// Whether a process shows a window on the X server of DISPLAY: a top-level window of its (as its
// _NET_WM_PID says) is viewable. False without a display.
bool showsWindow(qint64 pid);
} // namespace testsupport

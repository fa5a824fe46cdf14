#pragma once
// Keys typed on the X server's own keyboard (the XTEST extension), for the real-window tests: the
// server hands the key to whichever window has its input focus, as when the user types. No Qt event
// is made by hand, so a window that never got the focus never sees the key.

#include <vector>

namespace testsupport {

// Presses and releases the key of that X key name ("Escape", "Tab", "Return", "End"), while the keys
// named in held ("Control_L", "Shift_L") are held down. False when there is no X display, no XTEST or
// no key for one of the names.
bool typeRealKey(const char *keyName, const std::vector<const char *> &held = {});

} // namespace testsupport

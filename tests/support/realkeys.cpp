#include "support/realkeys.h"

// Xlib's macros (None, Bool, KeyPress) clash with Qt's names: nothing of Qt in this file.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace testsupport {

bool typeRealKey(const char *keyName)
{
    Display *display = XOpenDisplay(nullptr);
    if (!display)
        return false;
    int event = 0, error = 0, major = 0, minor = 0;
    const KeySym symbol = XStringToKeysym(keyName);
    const KeyCode code = symbol == NoSymbol ? 0 : XKeysymToKeycode(display, symbol);
    const bool typed = XTestQueryExtension(display, &event, &error, &major, &minor) && code != 0
        && XTestFakeKeyEvent(display, code, True, CurrentTime) && XTestFakeKeyEvent(display, code, False, CurrentTime);
    XSync(display, False);
    XCloseDisplay(display);
    return typed;
}

} // namespace testsupport

#include "support/realkeys.h"

// Xlib's macros (None, Bool, KeyPress) clash with Qt's names: nothing of Qt in this file.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <vector>

namespace testsupport {

namespace {

KeyCode keyCode(Display *display, const char *name)
{
    const KeySym symbol = XStringToKeysym(name);
    return symbol == NoSymbol ? 0 : XKeysymToKeycode(display, symbol);
}

} // namespace

bool typeRealKey(const char *keyName, const std::vector<const char *> &held)
{
    Display *display = XOpenDisplay(nullptr);
    if (!display)
        return false;
    int event = 0, error = 0, major = 0, minor = 0;
    bool typed = XTestQueryExtension(display, &event, &error, &major, &minor);
    std::vector<KeyCode> modifiers;
    for (const char *name : held)
        modifiers.push_back(keyCode(display, name));
    const KeyCode code = keyCode(display, keyName);
    for (KeyCode modifier : modifiers)
        typed = typed && modifier != 0;
    typed = typed && code != 0;
    if (typed) {
        for (KeyCode modifier : modifiers)
            typed = XTestFakeKeyEvent(display, modifier, True, CurrentTime) && typed;
        typed = XTestFakeKeyEvent(display, code, True, CurrentTime) && typed;
        typed = XTestFakeKeyEvent(display, code, False, CurrentTime) && typed;
        // Released whatever happened, so that no key stays down for the next test.
        for (auto it = modifiers.rbegin(); it != modifiers.rend(); ++it)
            typed = XTestFakeKeyEvent(display, *it, False, CurrentTime) && typed;
    }
    XSync(display, False);
    XCloseDisplay(display);
    return typed;
}

} // namespace testsupport

#include "support/realkeys.h"

// Xlib's macros (None, Bool, KeyPress) clash with Qt's names: nothing of Qt in this file.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <vector>

namespace testsupport {

namespace {

KeyCode keyCodeOf(Display *display, const char *keyName)
{
    const KeySym symbol = XStringToKeysym(keyName);
    return symbol == NoSymbol ? 0 : XKeysymToKeycode(display, symbol);
}

} // namespace

bool typeRealKey(const char *keyName, const std::vector<const char *> &held)
{
    Display *display = XOpenDisplay(nullptr);
    if (!display)
        return false;
    int event = 0, error = 0, major = 0, minor = 0;
    const KeyCode code = keyCodeOf(display, keyName);
    std::vector<KeyCode> modifiers;
    bool known = code != 0;
    for (const char *name : held) {
        modifiers.push_back(keyCodeOf(display, name));
        known = known && modifiers.back() != 0;
    }
    bool typed = known && XTestQueryExtension(display, &event, &error, &major, &minor);
    if (typed) {
        for (KeyCode modifier : modifiers)
            typed = XTestFakeKeyEvent(display, modifier, True, CurrentTime) && typed;
        typed = XTestFakeKeyEvent(display, code, True, CurrentTime) && typed;
        typed = XTestFakeKeyEvent(display, code, False, CurrentTime) && typed;
        // Released in any case, so no key stays held for what follows.
        for (auto it = modifiers.rbegin(); it != modifiers.rend(); ++it)
            typed = XTestFakeKeyEvent(display, *it, False, CurrentTime) && typed;
    }
    XSync(display, False);
    XCloseDisplay(display);
    return typed;
}

} // namespace testsupport

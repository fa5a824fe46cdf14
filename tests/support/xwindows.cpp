/*
 * Asks the X server whether a top-level window whose _NET_WM_PID matches the process is viewable,
 * opening and closing a display connection on each call.
 */
#include "support/xwindows.h"

// Xlib's macros clash with Qt's names: nothing of Qt in this file but its integer types.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace testsupport {

bool showsWindow(qint64 pid)
{
    Display *display = XOpenDisplay(nullptr);
    if (!display)
        return false;
    // With only-if-exists set, a server that never defined the atom yields None and the search is
    // skipped.
    const Atom pidAtom = XInternAtom(display, "_NET_WM_PID", True);
    bool shown = false;
    Window root = 0, parent = 0;
    Window *children = nullptr;
    unsigned int count = 0;
    if (pidAtom != None && XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) {
        // Only the root's direct children are searched, stopping at the first viewable match.
        for (unsigned int i = 0; i < count && !shown; ++i) {
            Atom type = None;
            int format = 0;
            unsigned long items = 0, after = 0;
            unsigned char *value = nullptr;
            // Xlib returns format-32 data as longs, so the single value is read as unsigned long.
            if (XGetWindowProperty(display, children[i], pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &items,
                                   &after, &value) == Success
                && value && format == 32 && items == 1 && qint64(*reinterpret_cast<unsigned long *>(value)) == pid) {
                XWindowAttributes attributes;
                shown = XGetWindowAttributes(display, children[i], &attributes) && attributes.map_state == IsViewable;
            }
            if (value)
                XFree(value);
        }
        if (children)
            XFree(children);
    }
    XCloseDisplay(display);
    return shown;
}

} // namespace testsupport

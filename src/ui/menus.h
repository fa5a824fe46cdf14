#pragma once
#include <QAction>
#include <QHash>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <functional>

namespace ui {

// A menu handler: runs its action and returns true when it handled the item.
using MenuHandler = std::function<bool()>;

// Menu handlers registered by item name on a window or on the application. A chosen item goes to the
// handler of the frontmost window, and to the application's only when that window has none. An item
// with handlers is enabled exactly while one of them can be reached.
class MenuHandlers
{
public:
    // owner: a top-level window, or the application object. Registrations end with the owner.
    static void add(QObject *owner, const QString &itemName, MenuHandler handler);
    static bool has(const QObject *owner, const QString &itemName);
    // Runs the reachable handler for the item; false when none handled it.
    static bool dispatch(const QString &itemName);
    // The window that receives menu commands: the active window, or the one a test sets.
    static QWidget *frontmostWindow();
    static void setFrontmostWindowForTest(QWidget *window);
    // Whether a handler for the item can be reached from the frontmost window or the application.
    static bool reachable(const QString &itemName);
};

// Menu entries carry their name as objectName; the entry for a menu is its menuAction().
// Marks an entry as auto-enabled: its enabled state follows MenuHandlers::reachable.
void setAutoEnabled(QAction *entry, bool on);
bool isAutoEnabled(const QAction *entry);
// Updates the enabled state of every auto-enabled entry below the bar.
void updateAutoEnabling(QMenuBar *bar);

// The entry (a menu's action or an item) named name anywhere in the bar, or nullptr.
QAction *findEntry(const QMenuBar *bar, const QString &name);
// The same, throwing std::runtime_error when it is missing.
QAction *entry(const QMenuBar *bar, const QString &name);
// The menu of a menu entry.
inline QMenu *menuOf(QAction *entry)
{
    return entry ? entry->menu() : nullptr;
}

// The shared menu bar lives on whichever window shows it; these move it without deleting it when the
// window goes away.
void attachMenuBar(QWidget *window, QMenuBar *bar);
void detachMenuBar(QWidget *window, QMenuBar *bar);

} // namespace ui

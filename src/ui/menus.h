#pragma once
#include <QAction>
#include <QHash>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <functional>
#include <stdexcept>

namespace ui {

// A menu handler: runs its action and returns true when it handled the item.
using MenuHandler = std::function<bool()>;

// Menu handlers registered by item name on a window or on the application. A chosen item goes to the
// handler of the frontmost window, and to the application's only when that window has none for it (a
// window's handler that returns false does not hand the item on). An item with handlers is enabled
// exactly while one of them can be reached.
class MenuHandlers
{
public:
    // owner: a top-level window, or the application object. Registrations end with the owner.
    static void add(QObject *owner, const QString &itemName, MenuHandler handler);
    static bool has(const QObject *owner, const QString &itemName);
    // Runs the reachable handler for the item and returns its result; false when there is none.
    static bool dispatch(const QString &itemName);
    // The window that receives menu commands: the active window, or the one a test sets.
    static QWidget *frontmostWindow();
    static void setFrontmostWindowForTest(QWidget *window);
    // Whether a handler for the item can be reached from the frontmost window or the application.
    static bool reachable(const QString &itemName);
};

// Kinds of menu items that the platform may place on its own (the application menu on macOS): the quit
// command, and the items shown in the application menu instead of the menu that holds them.
class QuitMenuItem : public QAction
{
    Q_OBJECT
public:
    using QAction::QAction;
};

class ApplicationMenuItem : public QAction
{
    Q_OBJECT
public:
    using QAction::QAction;
};

// Menu entries carry their name as objectName; the entry for a menu is its menuAction().
// Marks an entry as auto-enabled: its enabled state follows MenuHandlers::reachable.
void setAutoEnabled(QAction *entry, bool on);
bool isAutoEnabled(const QAction *entry);
// Updates the enabled state of every auto-enabled entry below the bar.
void updateAutoEnabling(QMenuBar *bar);

// The entry (a menu's action or an item) named name anywhere in the bar, or nullptr.
QAction *findEntry(const QMenuBar *bar, const QString &name);
// The same, throwing std::runtime_error when it is missing (or there is no bar).
QAction *entry(const QMenuBar *bar, const QString &name);
// The menu named name, throwing std::runtime_error when it is missing or not a menu.
QMenu *menuEntry(const QMenuBar *bar, const QString &name);
// The item named name as its kind T (QAction, QuitMenuItem, ApplicationMenuItem), throwing
// std::runtime_error when it is missing or of another kind.
template <class T>
T *entryAs(const QMenuBar *bar, const QString &name)
{
    if (auto *typed = qobject_cast<T *>(entry(bar, name)))
        return typed;
    throw std::runtime_error("menu entry " + name.toStdString() + " is not a " + T::staticMetaObject.className());
}
// The menu of a menu entry.
inline QMenu *menuOf(QAction *entry)
{
    return entry ? entry->menu() : nullptr;
}

// Lays the menu out as one column that scrolls within its screen, however many items it holds: a style
// would break a menu taller than its screen into columns, and those past the screen's edge are out of
// reach. Follows the application's style as it changes.
void makeScrollable(QMenu *menu);

// A text from data (a search term, a file name) as a menu item shows it: every "&" as it stands, none
// taken for an access key.
QString literalMenuText(const QString &text);

// The shared menu bar lives on whichever window shows it; these move it without deleting it when the
// window goes away.
void attachMenuBar(QWidget *window, QMenuBar *bar);
void detachMenuBar(QWidget *window, QMenuBar *bar);

} // namespace ui

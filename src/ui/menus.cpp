/*
 * Keeps one process-wide table of menu handlers keyed by owner object and item name, and routes a
 * chosen item to the frontmost window's handler before the application's. The same lookup drives
 * auto-enabling: updateAutoEnabling walks every menu of a bar and enables each marked item while a
 * handler for its name can be reached. Entries are found by objectName through a depth-first
 * search of nested menus, with throwing variants for callers that need the entry to exist.
 * Scrolling menus share one proxy style, rebuilt when the application's style name changes, and
 * attachMenuBar and detachMenuBar move a shared bar between windows without deleting it.
 */
#include "ui/menus.h"

#include <QApplication>
#include <QLayout>
#include <QProxyStyle>
#include <QStyleFactory>
#include <stdexcept>

namespace ui {

namespace {

// frontmostOverridden stays true after a test window set here is deleted, so frontmostWindow then
// returns null instead of falling back to the active window.
struct Registrations
{
    QHash<const QObject *, QHash<QString, MenuHandler>> byOwner;
    QPointer<QWidget> frontmostForTest;
    bool frontmostOverridden = false;
};

Registrations &registrations()
{
    // Built at its first use, so registration from other static initialisers cannot run ahead of
    // it.
    static Registrations r;
    return r;
}

// The dynamic property that holds the auto-enabled flag; an entry that never had it set reads as
// false through toBool.
const char kAutoEnabled[] = "ui_autoEnabled";

} // namespace

void MenuHandlers::add(QObject *owner, const QString &itemName, MenuHandler handler)
{
    auto &r = registrations();
    // The destroyed connection is made once per owner, at its first registration, so its whole
    // table goes with it; a second add for the same name replaces the handler.
    if (!r.byOwner.contains(owner))
        QObject::connect(owner, &QObject::destroyed, [owner] { registrations().byOwner.remove(owner); });
    r.byOwner[owner].insert(itemName, std::move(handler));
}

bool MenuHandlers::has(const QObject *owner, const QString &itemName)
{
    const auto &r = registrations();
    const auto it = r.byOwner.constFind(owner);
    // Both an owner that never registered and one without this name give false.
    return it != r.byOwner.cend() && it->contains(itemName);
}

QWidget *MenuHandlers::frontmostWindow()
{
    const auto &r = registrations();
    if (r.frontmostOverridden)
        return r.frontmostForTest;
    return QApplication::activeWindow();
}

void MenuHandlers::setFrontmostWindowForTest(QWidget *window)
{
    auto &r = registrations();
    r.frontmostOverridden = window != nullptr;
    r.frontmostForTest = window;
}

bool MenuHandlers::reachable(const QString &itemName)
{
    QWidget *front = frontmostWindow();
    // front->window() maps any widget to its top-level window, where handlers are registered; a
    // window with no handler for the name falls through to the application's.
    return (front && has(front->window(), itemName)) || has(QCoreApplication::instance(), itemName);
}

bool MenuHandlers::dispatch(const QString &itemName)
{
    // Copies: a handler may close its window, which ends the registrations it ran from.
    MenuHandler handler;
    const auto &r = registrations();
    const QWidget *front = frontmostWindow();
    const auto window = front ? r.byOwner.constFind(front->window()) : r.byOwner.cend();
    // The window's handler is taken whenever the window has the name, so its false result is
    // returned without trying the application's.
    if (window != r.byOwner.cend() && window->contains(itemName)) {
        handler = window->value(itemName);
    } else {
        const auto app = r.byOwner.constFind(QCoreApplication::instance());
        if (app == r.byOwner.cend() || !app->contains(itemName))
            return false;
        handler = app->value(itemName);
    }
    return handler();
}

void setAutoEnabled(QAction *entry, bool on)
{
    entry->setProperty(kAutoEnabled, on);
}

bool isAutoEnabled(const QAction *entry)
{
    return entry->property(kAutoEnabled).toBool();
}

namespace {
void updateMenu(QMenu *menu)
{
    const auto actions = menu->actions();
    for (QAction *action : actions) {
        // A submenu is walked recursively and its own menuAction is left untouched: only items are
        // enabled or disabled here.
        if (QMenu *sub = action->menu())
            updateMenu(sub);
        else if (isAutoEnabled(action) && !action->isSeparator()
                 && !action->property("ui_editCommand").isValid() && action->menuRole() != QAction::QuitRole)
            action->setEnabled(MenuHandlers::reachable(action->objectName()));
    }
}
} // namespace

void updateAutoEnabling(QMenuBar *bar)
{
    const auto actions = bar->actions();
    // Top-level bar entries that are not menus are never updated.
    for (QAction *action : actions)
        if (QMenu *menu = action->menu())
            updateMenu(menu);
}

namespace {
QAction *findIn(const QList<QAction *> &actions, const QString &name)
{
    for (QAction *action : actions) {
        // Depth first in bar order: a menu's own action is matched before its contents, and with
        // equal names the earliest entry wins.
        if (action->objectName() == name)
            return action;
        if (QMenu *menu = action->menu())
            if (QAction *found = findIn(menu->actions(), name))
                return found;
    }
    return nullptr;
}
} // namespace

QAction *findEntry(const QMenuBar *bar, const QString &name)
{
    return bar ? findIn(bar->actions(), name) : nullptr;
}

QAction *entry(const QMenuBar *bar, const QString &name)
{
    if (!bar)
        throw std::runtime_error("no menu bar to look up " + name.toStdString());
    if (QAction *found = findEntry(bar, name))
        return found;
    throw std::runtime_error("menu bar has no entry named " + name.toStdString());
}

QMenu *menuEntry(const QMenuBar *bar, const QString &name)
{
    // entry already throws when the name is missing, so only the not-a-menu case reaches the throw
    // below.
    if (QMenu *menu = entry(bar, name)->menu())
        return menu;
    throw std::runtime_error("menu entry " + name.toStdString() + " is not a menu");
}

namespace {

// The application's style with menus that scroll. A proxy cannot wrap the application's own style
// object (it would take it over, and every menu with it): it wraps a second one of the same kind.
class ScrollingMenuStyle final : public QProxyStyle
{
public:
    using QProxyStyle::QProxyStyle;
    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                  QStyleHintReturn *returnData) const override
    {
        // Only this hint is changed; every other hint comes from the wrapped style.
        if (hint == SH_Menu_Scrollable)
            return 1;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

QStyle *scrollingMenuStyle()
{
    // A QPointer, so a style that has been deleted reads as null and is built again.
    static QPointer<QStyle> shared;
    static QString sharedFor;
    const QString name = QApplication::style()->name();
    // Names compare without regard to case: a style reporting the same name in other letters
    // reuses the cached proxy, while a new name builds a fresh one.
    if (!shared || sharedFor.compare(name, Qt::CaseInsensitive) != 0) {
        // A style the factory does not know (none by that name) leaves the proxy the desktop's own.
        shared = new ScrollingMenuStyle(QStyleFactory::create(name));
        // The earlier one stays for the menus that still use it, until they take the new one.
        shared->setParent(qApp);
        sharedFor = name;
    }
    return shared;
}

void applyScrollingStyle(QMenu *menu)
{
    // Set only when the menu does not use the shared style already, so showing it again does not
    // apply the style again.
    if (QStyle *style = scrollingMenuStyle(); menu->style() != style)
        menu->setStyle(style);
}

} // namespace

void makeScrollable(QMenu *menu)
{
    applyScrollingStyle(menu);
    // The application's style may have changed since: taken again before each showing, ahead of the layout.
    QObject::connect(menu, &QMenu::aboutToShow, menu, [menu] { applyScrollingStyle(menu); });
}

QString literalMenuText(const QString &text)
{
    QString shown = text;
    // Example: "Tom & Jerry" becomes "Tom && Jerry", which the menu shows with one "&".
    shown.replace(QLatin1Char('&'), QLatin1String("&&"));
    return shown;
}

void attachMenuBar(QWidget *window, QMenuBar *bar)
{
    // Reparenting hides a widget, hence the show below; a window without a layout just holds the
    // bar as a child.
    bar->setParent(window);
    if (window->layout())
        window->layout()->setMenuBar(bar);
    bar->show();
}

void detachMenuBar(QWidget *window, QMenuBar *bar)
{
    // A null bar, or one now living on another window, is left alone, so a late detach cannot take
    // the bar from the window that shows it.
    if (!bar || bar->parentWidget() != window)
        return;
    if (window->layout() && window->layout()->menuBar() == bar)
        window->layout()->setMenuBar(nullptr);
    bar->hide();
    // Without a parent the bar no longer goes with the window when that window is deleted.
    bar->setParent(nullptr);
}

} // namespace ui

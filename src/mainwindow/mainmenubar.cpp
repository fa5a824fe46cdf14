/*
 * Builds the single menu bar from four fixed menus and routes their items. Edit items act directly
 * on the focused text field, Quit ends the application, and every other item goes by its object
 * name to ui::MenuHandlers::dispatch. buildMenu creates each menu before buildItem adds to it,
 * since buildItem finds the menu by name. Edit items carry the ui_editCommand property: their
 * enabled state is recomputed from the focused field when a menu opens, and checked again when one
 * is triggered.
 */
#include "mainwindow/mainmenubar.h"

#include "about/moduleerrorandfeature_texts.h"
#include "flags/picture.h"
#include "flags/pictures.h"
#include "texts/modulelanguage.h"
#include "ui/guard.h"
#include "ui/menus.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextDocument>
#include <QTextEdit>

namespace {

// Plain items dispatch or edit, Quit ends the application, ApplicationMenu items take the About or
// Preferences role, and Separator items are bare lines.
enum class Kind { Plain, Quit, ApplicationMenu, Separator };

// "Cmd" is Qt's Ctrl modifier (Command on macOS); the key's letter case carries no meaning.
QKeySequence shortcutFromText(const QString &text)
{
    if (text.isEmpty())
        return {};
    // "Cmd+Shift+a" becomes "Ctrl+Shift+A" and "Cmd+," becomes "Ctrl+,": single characters are
    // upper-cased, and longer parts such as "Shift" stay as written.
    QStringList parts = text.split(QLatin1Char('+'));
    // A trailing "+" key would have been split away; none of ours uses it.
    for (QString &part : parts) {
        if (part == QLatin1String("Cmd"))
            part = QStringLiteral("Ctrl");
        else if (part.size() == 1)
            part = part.toUpper();
    }
    return QKeySequence(parts.join(QLatin1Char('+')));
}

// The Edit items act on the focused text field through its own editing commands.
QWidget *focusedEditor()
{
    QWidget *w = QApplication::focusWidget();
    // Any other focused widget, or none, leaves every Edit item disabled.
    if (qobject_cast<QLineEdit *>(w) || qobject_cast<QTextEdit *>(w) || qobject_cast<QPlainTextEdit *>(w))
        return w;
    return nullptr;
}

// What the focused field allows at this moment.
struct EditorState
{
    bool writable = false;
    bool selection = false;
    bool undo = false;
    bool text = false;
    // copyable starts true; only a line edit whose echo mode is not Normal, such as a password
    // field, sets it false.
    bool copyable = true;
};

EditorState editorState(QWidget *w)
{
    EditorState state;
    if (auto *edit = qobject_cast<QLineEdit *>(w)) {
        state.writable = !edit->isReadOnly();
        state.selection = edit->hasSelectedText();
        state.undo = edit->isUndoAvailable();
        state.text = !edit->text().isEmpty();
        state.copyable = edit->echoMode() == QLineEdit::Normal;
    } else if (auto *edit = qobject_cast<QTextEdit *>(w)) {
        state.writable = !edit->isReadOnly();
        state.selection = edit->textCursor().hasSelection();
        state.undo = edit->document()->isUndoAvailable();
        state.text = !edit->document()->isEmpty();
    } else if (auto *edit = qobject_cast<QPlainTextEdit *>(w)) {
        state.writable = !edit->isReadOnly();
        state.selection = edit->textCursor().hasSelection();
        state.undo = edit->document()->isUndoAvailable();
        state.text = !edit->document()->isEmpty();
    }
    return state;
}

bool editCommandEnabled(const QString &name)
{
    QWidget *w = focusedEditor();
    if (!w)
        return false;
    const EditorState state = editorState(w);
    if (name == QLatin1String("EditUndo"))
        return state.writable && state.undo;
    if (name == QLatin1String("EditCut") || name == QLatin1String("EditClear"))
        return state.writable && state.selection && (state.copyable || name == QLatin1String("EditClear"));
    if (name == QLatin1String("EditCopy"))
        return state.selection && state.copyable;
    if (name == QLatin1String("EditPaste"))
        return state.writable && !QGuiApplication::clipboard()->text().isEmpty();
    if (name == QLatin1String("EditSelectAll"))
        return state.text;
    return false;
}

void runEditCommand(const QString &name)
{
    // The enabled state may be stale (it is refreshed when a menu opens): ask the field again.
    if (!editCommandEnabled(name))
        return;
    // w is not null here, because the check above only passes with a focused editor.
    QWidget *w = focusedEditor();
    if (name == QLatin1String("EditClear")) {
        if (auto *edit = qobject_cast<QLineEdit *>(w)) {
            // The item is only enabled with a selection, so del removes the selected text.
            edit->del();
        } else if (auto *edit = qobject_cast<QTextEdit *>(w)) {
            // textCursor returns a cursor on the field's document, so removing through this copy
            // changes the field's text.
            edit->textCursor().removeSelectedText();
        } else if (auto *edit = qobject_cast<QPlainTextEdit *>(w)) {
            edit->textCursor().removeSelectedText();
        }
        return;
    }
    static const QHash<QString, const char *> commands{{QStringLiteral("EditUndo"), "undo"},
                                                       {QStringLiteral("EditCut"), "cut"},
                                                       {QStringLiteral("EditCopy"), "copy"},
                                                       {QStringLiteral("EditPaste"), "paste"},
                                                       {QStringLiteral("EditSelectAll"), "selectAll"}};
    // Each of the three editor types has slots with these names, so one table serves all of them;
    // a name missing from the table yields null and nothing is invoked.
    if (const char *slot = commands.value(name))
        QMetaObject::invokeMethod(w, slot);
}

} // namespace

MainMenuBar *MainMenuBar::instance()
{
    // Created on the first call and never deleted; having no parent, it is not destroyed with any
    // window.
    static MainMenuBar *bar = new MainMenuBar; // shared by the application and the main window for the whole run
    return bar;
}

MainMenuBar::MainMenuBar() : QMenuBar(nullptr)
{
    setObjectName(QStringLiteral("MainMenuBar"));
    // File, Edit, View and Help are added in this order, which is their order in the bar.
    Untitled0();
    Untitled1();
    Untitled2();
    Untitled3();
    // Auto-enabling follows the window that receives menu commands.
    connect(qApp, &QApplication::focusChanged, this, [this] { ui::updateAutoEnabling(this); });
}

QAction *MainMenuBar::entry(const QString &name) const
{
    return ui::entry(this, name);
}

namespace {

QMenu *buildMenu(QMenuBar *bar, const QString &name, const QString &text)
{
    // The entry action and the menu both carry name, which buildItem later uses to find this menu
    // through ui::entry.
    auto *menu = new QMenu(bar);
    QAction *entry = menu->menuAction();
    entry->setObjectName(name);
    menu->setObjectName(name);
    ui::setAutoEnabled(entry, true);
    menu->setTitle(text);
    entry->setVisible(true);
    bar->addMenu(menu);
    // Each opening refreshes auto-enabling first and then sets the edit items from the focused
    // field, so that state is the last one applied to them.
    QObject::connect(menu, &QMenu::aboutToShow, bar, [bar, menu] {
        ui::updateAutoEnabling(bar);
        const auto actions = menu->actions();
        for (QAction *a : actions)
            if (a->property("ui_editCommand").isValid())
                a->setEnabled(editCommandEnabled(a->objectName()));
    });
    return menu;
}

void buildItem(QMenuBar *bar, const QString &menuName, const QString &name, Kind kind, const QString &text,
             const QString &shortcut = QString(), const Picture &icon = Picture())
{
    // Quit and application-menu items use the ui item classes and the rest a plain QAction; the
    // bar is the parent of each.
    QAction *item = kind == Kind::Quit              ? new ui::QuitMenuItem(bar)
                    : kind == Kind::ApplicationMenu ? new ui::ApplicationMenuItem(bar)
                                                    : new QAction(bar);
    item->setObjectName(name);
    ui::setAutoEnabled(item, true);
    // A separator with a text is drawn as a labelled section: ours are plain lines.
    if (kind == Kind::Separator)
        item->setSeparator(true);
    else
        item->setText(text);
    item->setVisible(true);
    item->setShortcut(shortcutFromText(shortcut));
    // Application-wide, so a shortcut fires from any window and not only from the one showing the
    // bar.
    item->setShortcutContext(Qt::ApplicationShortcut);
    if (icon)
        item->setIcon(toIcon(icon));
    switch (kind) {
    case Kind::Quit:
        item->setMenuRole(QAction::QuitRole);
        // Queued, so quit runs after the triggered signal has returned to the event loop rather
        // than inside the menu's handling.
        QObject::connect(item, &QAction::triggered, qApp, &QCoreApplication::quit, Qt::QueuedConnection);
        break;
    case Kind::ApplicationMenu:
        // Only MnuSettings gets the Preferences role; every other ApplicationMenu item, here
        // MnuAboutWindow, gets About.
        item->setMenuRole(name == QLatin1String("MnuSettings") ? QAction::PreferencesRole : QAction::AboutRole);
        break;
    default:
        item->setMenuRole(QAction::NoRole);
        break;
    }
    // The kind check excludes the Edit-named separators, so only the six Edit commands get the
    // property and the edit handler.
    if (name.startsWith(QLatin1String("Edit")) && kind == Kind::Plain) {
        item->setProperty("ui_editCommand", true);
        QObject::connect(item, &QAction::triggered, item,
                         [name] { ui::guarded("edit command", [&] { runEditCommand(name); }); });
    } else if (kind != Kind::Quit && kind != Kind::Separator) {
        QObject::connect(item, &QAction::triggered, item,
                         [name] { ui::guarded("menu command", [&] { ui::MenuHandlers::dispatch(name); }); });
    }
    // The menu must already exist under menuName, so buildMenu has to run before the first
    // buildItem for it.
    ui::menuOf(ui::entry(bar, menuName))->addAction(item);
}

} // namespace

void MainMenuBar::Untitled0()
{
    using namespace ModuleLanguage;
    buildMenu(this, QStringLiteral("FileMenu"), langMnuFile());
    // Quit, About and Settings go into File here; their menu roles let macOS move them into the
    // application menu.
    buildItem(this, QStringLiteral("FileMenu"), QStringLiteral("FileQuit"), Kind::Quit, QStringLiteral("&Quit"),
            QStringLiteral("Cmd+Q"));
    buildItem(this, QStringLiteral("FileMenu"), QStringLiteral("MnuAboutWindow"), Kind::ApplicationMenu, langAbout(),
            QStringLiteral("Cmd+i"));
    buildItem(this, QStringLiteral("FileMenu"), QStringLiteral("MnuSettings"), Kind::ApplicationMenu, langSettings(),
            QStringLiteral("Cmd+,"));
    buildItem(this, QStringLiteral("FileMenu"), QStringLiteral("MnuAddApp"), Kind::Plain, langMnuOpenApp(),
            QStringLiteral("Cmd+Shift+a"), Pictures::plus16());
}

void MainMenuBar::Untitled1()
{
    using namespace ModuleLanguage;
    const QString menu = QStringLiteral("EditMenu");
    buildMenu(this, menu, langMnuEdit());
    buildItem(this, menu, QStringLiteral("EditUndo"), Kind::Plain, langMnuUndo(), QStringLiteral("Cmd+Z"));
    buildItem(this, menu, QStringLiteral("EditSeparator1"), Kind::Separator, {});
    buildItem(this, menu, QStringLiteral("EditCut"), Kind::Plain, langMnuCut(), QStringLiteral("Cmd+X"));
    buildItem(this, menu, QStringLiteral("EditCopy"), Kind::Plain, langMnuCopy(), QStringLiteral("Cmd+C"));
    buildItem(this, menu, QStringLiteral("EditPaste"), Kind::Plain, langMnuPaste(), QStringLiteral("Cmd+V"));
    // Delete has no shortcut: an empty shortcut text gives an empty key sequence.
    buildItem(this, menu, QStringLiteral("EditClear"), Kind::Plain, langMnuDelete());
    buildItem(this, menu, QStringLiteral("EditSeparator2"), Kind::Separator, {});
    buildItem(this, menu, QStringLiteral("EditSelectAll"), Kind::Plain, langMnuSelectAll(), QStringLiteral("Cmd+A"));
}

void MainMenuBar::Untitled2()
{
    // The View menu is built with no items.
    buildMenu(this, QStringLiteral("MnuView"), ModuleLanguage::langView());
}

void MainMenuBar::Untitled3()
{
    using namespace ModuleLanguage;
    const QString menu = QStringLiteral("MnuHelp");
    buildMenu(this, menu, langMnuHilfe());
    // The Help items have no shortcuts; like any Plain item outside Edit, each is dispatched by
    // its name.
    buildItem(this, menu, QStringLiteral("MnuNewInThisRelease"), Kind::Plain, langMnuNewInThisRelease(), {},
            Pictures::Parlomat16());
    buildItem(this, menu, QStringLiteral("MnuCheckUpdate"), Kind::Plain, langCheckUpdate(), {}, Pictures::Parlomat16());
    buildItem(this, menu, QStringLiteral("UntitledSeparator0"), Kind::Separator, {});
    buildItem(this, menu, QStringLiteral("MnuOpenTervikHomepage"), Kind::Plain, langOpenTervikHomepage(), {},
            Pictures::KelvadoQuadrat_n16());
    buildItem(this, menu, QStringLiteral("MnuPrivacyPolicy"), Kind::Plain, langPrivacyPolicy(), {},
            Pictures::KelvadoQuadrat_n16());
    buildItem(this, menu, QStringLiteral("MnuProductPage"), Kind::Plain, langProductPage(), {},
            Pictures::KelvadoQuadrat_n16());
    buildItem(this, menu, QStringLiteral("MnuNews"), Kind::Plain, langNews(), {}, Pictures::KelvadoQuadrat_n16());
    buildItem(this, menu, QStringLiteral("UntitledSeparator"), Kind::Separator, {});
    buildItem(this, menu, QStringLiteral("MnuAppQuestion"), Kind::Plain, ModuleErrorAndFeature::langAppQuestion(), {},
            Pictures::EMail_sw16());
    buildItem(this, menu, QStringLiteral("MnuRequestFeature"), Kind::Plain, langMnuRequestFeature(), {},
            Pictures::EMail_sw16());
    buildItem(this, menu, QStringLiteral("MnuReportProblem"), Kind::Plain, langMnuReportProblem(), {},
            Pictures::EMail_sw16());
}

// The main window's menu-bar entries, each looked up by its name in the bar the window shows.
#include "mainwindow/window1.h"

#include "ui/menus.h"

#include <QLayout>
#include <QMenuBar>

// Gives the menu bar set on the window's layout, or null when there is no layout or that bar is
// not a QMenuBar.
QMenuBar *Window1::MenuBar() const
{
    return layout() ? qobject_cast<QMenuBar *>(layout()->menuBar()) : nullptr;
}

// The accessor's name is also the object name looked up, through #name, so renaming an accessor
// changes which entry it finds.
#define WINDOW1_MENU(name)                                                                                             \
    QMenu *Window1::name() const                                                                                       \
    {                                                                                                                  \
        return ui::menuEntry(MenuBar(), QStringLiteral(#name));                                                        \
    }
// Same lookup as WINDOW1_MENU, with ui::entryAs giving the entry as the stated type; separators
// are fetched as QAction too.
#define WINDOW1_ITEM(type, name)                                                                                       \
    type *Window1::name() const                                                                                        \
    {                                                                                                                  \
        return ui::entryAs<type>(MenuBar(), QStringLiteral(#name));                                                    \
    }

// Each accessor searches the bar again on every call and keeps nothing, so it finds whatever entry
// carries that name at that moment. Several names here, such as MnuReportProblem or MnuSettings,
// are also the keys AddMenuHandlers registers its commands under.
WINDOW1_MENU(FileMenu)
WINDOW1_MENU(EditMenu)
WINDOW1_MENU(MnuView)
WINDOW1_MENU(MnuHelp)
WINDOW1_ITEM(ui::QuitMenuItem, FileQuit)
WINDOW1_ITEM(ui::ApplicationMenuItem, MnuAboutWindow)
WINDOW1_ITEM(ui::ApplicationMenuItem, MnuSettings)
WINDOW1_ITEM(QAction, MnuAddApp)
WINDOW1_ITEM(QAction, EditUndo)
WINDOW1_ITEM(QAction, EditSeparator1)
WINDOW1_ITEM(QAction, EditCut)
WINDOW1_ITEM(QAction, EditCopy)
WINDOW1_ITEM(QAction, EditPaste)
WINDOW1_ITEM(QAction, EditClear)
WINDOW1_ITEM(QAction, EditSeparator2)
WINDOW1_ITEM(QAction, EditSelectAll)
WINDOW1_ITEM(QAction, MnuNewInThisRelease)
WINDOW1_ITEM(QAction, MnuCheckUpdate)
WINDOW1_ITEM(QAction, UntitledSeparator0)
WINDOW1_ITEM(QAction, MnuOpenTervikHomepage)
WINDOW1_ITEM(QAction, MnuPrivacyPolicy)
WINDOW1_ITEM(QAction, MnuProductPage)
WINDOW1_ITEM(QAction, MnuNews)
WINDOW1_ITEM(QAction, UntitledSeparator)
WINDOW1_ITEM(QAction, MnuAppQuestion)
WINDOW1_ITEM(QAction, MnuRequestFeature)
WINDOW1_ITEM(QAction, MnuReportProblem)

#undef WINDOW1_MENU
#undef WINDOW1_ITEM

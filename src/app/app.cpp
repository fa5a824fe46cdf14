/*
 * Sets the application's name, organization and version when constructed, runs the start-up steps
 * in Event_Opening, and passes appearance changes and opened documents on to the windows. Each
 * menu handler calls one action and returns true. Every event goes through ui::guarded, and a
 * desktop file-open event becomes Event_DocumentOpened.
 */
#include "app/app.h"

#include "about/moduleerrorandfeature.h"
#include "about/wabout.h"
#include "app/documentopened.h"
#include "identity.h"
#include "mainwindow/mainmenubar.h"
#include "mainwindow/window1.h"
#include "platform/webaddress.h"
#include "prefs/module1.h"
#include "prefs/owrecentitems.h"
#include "texts/modulelanguage.h"
#include "ui/guard.h"
#include "ui/menus.h"
#include "update/productpage.h"

#include <QFileOpenEvent>
#include <stdexcept>

const char *const App::Copyright = "© 2026 Kelvado";
const char *const App::Description = "Start applications in different languages";

App::App(int &argc, char **argv) : QApplication(argc, argv)
{
    setApplicationName(QString::fromLatin1(identity::kApplicationName));
    setOrganizationName(QString::fromLatin1(identity::kOrganizationName));
    // Built from three numbers only: for example, Major 2, Minor 1 and Bug 0 give "2.1.0".
    // NonReleaseVersion and StageCode are left out.
    setApplicationVersion(QStringLiteral("%1.%2.%3").arg(MajorVersion).arg(MinorVersion).arg(BugVersion));
}

App::~App() = default;

QDateTime App::BuildDateTime()
{
    return version::buildDateTime();
}

QAction *FileMenu()
{
    App *app = App::instance();
    if (!app || !app->MenuBar())
        throw std::runtime_error("the application has no menu bar");
    return ui::entry(app->MenuBar(), QStringLiteral("FileMenu"));
}

void App::Event_Opening()
{
    ModuleErrorAndFeature::MakePlatformString();
    ModuleErrorAndFeature::MakeBuildString(0);
    Module1::QueryRowColors();
    // FileMenu throws when no menu bar is set, so setMenuBar must be called before Event_Opening.
    OWRecentItems::InstallRecentMenu(ui::menuOf(FileMenu()), 3);
    setQuitOnLastWindowClosed(true);
    Module1::PrefsRead();
}

void App::Event_DocumentOpened(const QString &item)
{
    app::documentOpened(item);
}

void App::Event_AppearanceChanged()
{
    Window1::instance()->UpdateItems();
    if (Module1::wAboutOpen)
        wAbout::instance()->UpdateItems();
}

bool App::_MnuOpenTervikHomepage_Action()
{
    platform::openMakerHomepage();
    return true;
}

bool App::_MnuProductPage_Action()
{
    productpage::open();
    return true;
}

bool App::_MnuReportProblem_Action()
{
    ModuleErrorAndFeature::SendSupportRequest();
    return true;
}

bool App::_MnuRequestFeature_Action()
{
    ModuleErrorAndFeature::SendFeatureRequest();
    return true;
}

bool App::notify(QObject *receiver, QEvent *event)
{
    // Stays false when the guarded call does not finish, so a failed dispatch reports the event as
    // unhandled.
    bool handled = false;
    ui::guarded("event handler", [&] { handled = QApplication::notify(receiver, event); });
    return handled;
}

bool App::event(QEvent *event)
{
    if (event->type() == QEvent::FileOpen) {
        const QString path = static_cast<QFileOpenEvent *>(event)->file();
        ui::guarded("document opened", [&] { Event_DocumentOpened(path); });
        // The event counts as handled even when the path is not an application, so Qt's default
        // handling never sees it.
        return true;
    }
    return QApplication::event(event);
}

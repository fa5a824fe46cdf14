#include "app/startup.h"

#include "app/app.h"
#include "app/documents.h"
#include "app/singleinstance.h"
#include "mainwindow/filetypesdrop.h"
#include "mainwindow/mainmenubar.h"
#include "mainwindow/window1.h"
#include "platform/appearance.h"
#include "platform/dialogs.h"
#include "texts/modulelanguage.h"
#include "texts/qttranslations.h"
#include "ui/guard.h"
#include "ui/menus.h"

#include <QTimer>

namespace startup {

std::unique_ptr<App> createApplication(int &argc, char **argv)
{
    // Qt 6 always draws for high-resolution screens; fractional scale factors are passed through.
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);
    // Windows follow the system appearance on their own: Qt takes the palette from the platform theme.
    FileTypesDrop::_Initialize();
    auto app = std::make_unique<App>(argc, argv);
    texts::installQtTranslations();
    app->setMenuBar(MainMenuBar::instance());
    App *a = app.get();
    ui::MenuHandlers::add(a, QStringLiteral("MnuOpenTervikHomepage"), [a] { return a->_MnuOpenTervikHomepage_Action(); });
    ui::MenuHandlers::add(a, QStringLiteral("MnuProductPage"), [a] { return a->_MnuProductPage_Action(); });
    ui::MenuHandlers::add(a, QStringLiteral("MnuReportProblem"), [a] { return a->_MnuReportProblem_Action(); });
    ui::MenuHandlers::add(a, QStringLiteral("MnuRequestFeature"), [a] { return a->_MnuRequestFeature_Action(); });
    QObject::connect(&platform::appearance(), &platform::Appearance::changed, a,
                     [a] { ui::guarded("appearance changed", [a] { a->Event_AppearanceChanged(); }); });
    return app;
}

void openMainWindow()
{
    Window1::instance();
}

bool openApplication(App &app, app::SingleInstance &single, const QStringList &documents)
{
    switch (single.handOff(documents)) {
    case app::SingleInstance::HandOff::Taken:
        return false;
    case app::SingleInstance::HandOff::Unanswered:
        // It still runs and still writes the user's files: a second window here would write over them.
        ui::guarded("already running", [] {
            platform::message(ModuleLanguage::langNotResponding().replace(QStringLiteral("##"),
                                                                           ModuleLanguage::langAppName()));
        });
        return false;
    case app::SingleInstance::HandOff::NoneRunning:
        break;
    }
    single.listen([](const QStringList &paths) { app::openDocuments(paths); });
    QObject::connect(&single, &app::SingleInstance::reopened, &app, [] {
        ui::guarded("reopen", [] {
            Window1 *w = Window1::instance();
            w->showNormal();
            w->raise();
            w->activateWindow();
        });
    });

    ui::guarded("opening", [&] { app.Event_Opening(); });
    ui::guarded("main window", [] { openMainWindow(); });
    // Like the desktop's open events, the documents arrive once the event loop runs.
    QTimer::singleShot(0, &app, [documents] { app::openDocuments(documents); });
    return true;
}

int run(int argc, char **argv)
{
    std::unique_ptr<App> app = createApplication(argc, argv);
    // Paths on the command line are what Linux hands a program opened "with" files.
    app::SingleInstance single;
    if (!openApplication(*app, single, app->arguments().mid(1)))
        return 0;
    return app->exec();
}

} // namespace startup

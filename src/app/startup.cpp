#include "app/startup.h"

#include "app/app.h"
#include "app/documents.h"
#include "app/singleinstance.h"
#include "mainwindow/filetypesdrop.h"
#include "mainwindow/mainmenubar.h"
#include "mainwindow/window1.h"
#include "platform/appearance.h"
#include "platform/dialogs.h"
#include "platform/endsignals.h"
#include "platform/fileaddress.h"
#include "platform/preferencestore.h"
#include "platform/recentdocuments.h"
#include "platform/standardstreams.h"
#include "platform/storedfile.h"
#include "platform/userfolders.h"
#include "prefs/owrecentitems.h"
#include "texts/modulelanguage.h"
#include "texts/qttranslations.h"
#include "ui/guard.h"
#include "ui/menus.h"

#include <QFile>
#include <QTimer>

#include <cstdio>

#include <pwd.h>
#include <unistd.h>

namespace startup {

namespace {

// The program ends: its windows leave the screen at once, before what it still writes.
void hideWindows()
{
    for (QWidget *window : QApplication::topLevelWidgets())
        if (window->isVisible())
            window->hide();
}

} // namespace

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

bool settleHome()
{
    if (qEnvironmentVariableIsEmpty("HOME")) {
        const passwd *account = ::getpwuid(::geteuid());
        const QByteArray home = account && account->pw_dir ? QByteArray(account->pw_dir) : QByteArray();
        if (!home.startsWith('/')) {
            std::fprintf(stderr, "Ubrel Parlomat cannot start: HOME is not set and the account has no home folder.\n");
            return false;
        }
        qputenv("HOME", home);
    }
    // A folder variable that names nothing usable counts as unset, as the rules say: out of the
    // environment before Qt (whose display setup makes a missing runtime folder, under the temporary
    // folder's name as text), GLib or an application started from here reads it. Judged from the home.
    platform::dropUnsetFolders();
    return true;
}

bool openApplication(App &app, app::SingleInstance &single, const QStringList &documents, int *exitStatus)
{
    if (exitStatus)
        *exitStatus = 0;
    const app::SingleInstance::HandOff handOff = single.handOff(documents, app::SingleInstance::answerWaitMs());
    // The wait gave up at a signal: the program ends as the signal asked, and tells nobody.
    if (platform::endRequested())
        return false;
    switch (handOff) {
    case app::SingleInstance::HandOff::Taken:
        return false;
    case app::SingleInstance::HandOff::Unanswered:
        // It still runs and still writes the user's files: a second window here would write over them.
        if (exitStatus)
            *exitStatus = 1;
        ui::guarded("already running", [] {
            platform::message(ModuleLanguage::langNotResponding().replace(QStringLiteral("##"),
                                                                           ModuleLanguage::langAppName()));
        });
        return false;
    case app::SingleInstance::HandOff::NoneRunning:
        break;
    }
    // Saves that a kill cut off left their own files beside the stored files; only the program that
    // holds the lock may take them, before it writes any.
    single.listen([](const QStringList &paths) { app::openDocumentsInTurns(paths); });
    if (single.holdsLock())
        platform::sweepSaveLeftovers({platform::JsonPreferenceStore::defaultFilePath(), OWRecentItems::recentItemsFile(),
                                      platform::XbelRecentDocuments::defaultFilePath()});
    // First of all that runs as the program ends: a start that comes now is not taken and then dropped
    // with the rest of the queue, but waits and becomes the program.
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &single, &app::SingleInstance::stopListening);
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
    // Like the desktop's open events, the documents arrive once the event loop runs. (A running
    // program that ended between two messages of this start's hand-over took the first ones.)
    QTimer::singleShot(0, &app, [documents = single.untaken()] { app::openDocuments(documents); });
    return true;
}

void finishWriting()
{
    app::finishOpeningDocuments();
    platform::waitForDesktopList();
}

CommandLine documentsOf(int argc, char **argv)
{
    CommandLine line;
    for (int i = 1; i < argc; ++i) {
        const QByteArray argument(argv[i]);
        // The desktop hands file addresses; an address of anything but a local file names nothing
        // here and is passed over, as a path that is no application is.
        const std::optional<QByteArray> bytes = platform::localFileOf(argument);
        if (!bytes)
            continue;
        const QString path = QFile::decodeName(*bytes);
        // Such a name does not survive as text: what it would become names nothing, or something else.
        if (QFile::encodeName(path) != *bytes)
            line.unreadable << (*bytes == argument ? path : QFile::decodeName(argument));
        else
            line.documents << path;
    }
    return line;
}

int run(int argc, char **argv)
{
    if (!platform::openClosedStandardStreams()) {
        std::fprintf(stderr, "Ubrel Parlomat cannot start: a closed standard stream cannot be opened on /dev/null.\n");
        return 2;
    }
    if (!settleHome())
        return 2;
    std::unique_ptr<App> app = createApplication(argc, argv);
    // A signal ends the program as Quit does: the windows go at once and the event loop ends. exit()
    // ends every other loop that runs too, a modal dialog's and the launch's wait once the event loop
    // is over, where quit() does nothing.
    platform::EndSignals endSignals;
    const auto endAsQuit = [] {
        hideWindows();
        QCoreApplication::quit();
        QCoreApplication::exit(0);
    };
    QObject::connect(&endSignals, &platform::EndSignals::endRequested, app.get(), endAsQuit);
    // Paths on the command line are what Linux hands a program opened "with" files; Qt has taken its
    // own options out of argv by now.
    const CommandLine line = documentsOf(argc, argv);
    for (const QString &name : line.unreadable)
        ui::guarded("unreadable name", [&] {
            platform::message(ModuleLanguage::langNameNotText().replace(QStringLiteral("##"), name));
        });
    // Asked to end before the program ran (while a message box was up, say): it does not become the
    // program, and hands nothing over.
    if (platform::endRequested())
        return 1;
    app::SingleInstance single;
    int startStatus = 0;
    if (!openApplication(*app, single, line.documents, &startStatus))
        return line.unreadable.isEmpty() ? startStatus : 1;
    // exec() forgets an end asked for before it runs (one a loop of the start took): asked again.
    if (platform::endRequested())
        QTimer::singleShot(0, app.get(), endAsQuit);
    const int exitStatus = app->exec();
    const int status = exitStatus != 0 || line.unreadable.isEmpty() ? exitStatus : 1;
    hideWindows();
    // Nothing runs the event loop any more: a signal from here on only bounds the end.
    endSignals.stop();
    // An end without a signal is bounded as a signal's is, to the process's last step.
    platform::limitTheEnd(status);
    // Everything queued is written while this program still holds the locks (single gives them up as
    // it goes, right after).
    finishWriting();
    return status;
}

} // namespace startup

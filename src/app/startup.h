#pragma once
#include <memory>

#include <QStringList>

class App;
namespace app {
class SingleInstance;
}

namespace startup {

// Gives Qt the account's home folder when HOME is unset or empty (Qt would put the user's files under
// "/"): the one the password database names. False when there is none; the program must not start.
// Relative XDG folders and TMPDIR are taken out of the environment first.
bool settleHome();

// Early start-up: high-resolution drawing, the accepted drop types, the application object with its
// version data and menu bar, and the application's four menu handlers.
std::unique_ptr<App> createApplication(int &argc, char **argv);

// Late start-up: the main window, created once through its accessor.
void openMainWindow();

// Everything between early start-up and the event loop: hands the documents to a program that already
// runs (false: this start ends there; when that program does not take them all, after telling the
// user), else the application's opening work, the main window, and the documents queued for the event
// loop. exitStatus, when given, receives the status a start that ends here ends with: 0 when every
// document was taken, 1 when not.
bool openApplication(App &app, app::SingleInstance &single, const QStringList &documents, int *exitStatus = nullptr);

// The end of the run, before the locks go: the hand-over under way stops, the recent lists' open
// batch is written and the desktop list's updates are waited for, so that a start that takes this
// program's place finds every file as this program leaves it and never writes over what was to come.
void finishWriting();

// The documents of a command line (what follows the program's name), paths or file addresses of this
// machine, and the names among them that are no valid text and so cannot be opened. Other addresses
// are left out: they name no file here.
struct CommandLine
{
    QStringList documents;
    QStringList unreadable;
};
CommandLine documentsOf(int argc, char **argv);

// The whole run, from early start-up to the end of the event loop; returns the exit status. First of
// all a closed standard stream is opened on /dev/null (platform::openClosedStandardStreams). SIGTERM,
// SIGINT and SIGHUP end it as Quit does (see platform::EndSignals); every end is bounded from the end of
// the event loop on; platform::endAsSignalled() then ends the process as the signal would have.
int run(int argc, char **argv);

} // namespace startup

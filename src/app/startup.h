#pragma once
#include <memory>

#include <QStringList>

class App;
namespace app {
class SingleInstance;
}

namespace startup {

// Early start-up: high-resolution drawing, the accepted drop types, the application object with its
// version data and menu bar, and the application's four menu handlers.
std::unique_ptr<App> createApplication(int &argc, char **argv);

// Late start-up: the main window, created once through its accessor.
void openMainWindow();

// Everything between early start-up and the event loop: hands the documents to a program that already
// runs (false: this start ends there; when that program does not answer, after telling the user), else
// the application's opening work, the main window, and the documents queued for the event loop.
bool openApplication(App &app, app::SingleInstance &single, const QStringList &documents);

// The whole run, from early start-up to the end of the event loop; returns the exit status.
int run(int argc, char **argv);

} // namespace startup

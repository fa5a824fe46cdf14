#pragma once
#include <functional>
#include <memory>

class App;

namespace startup {

// Early start-up: high-resolution drawing, the accepted drop types, the application object with its
// version data and menu bar, and the application's four menu handlers.
std::unique_ptr<App> createApplication(int &argc, char **argv);

// Late start-up: the main window, created once through its accessor.
void openMainWindow();

// The whole run, from early start-up to the end of the event loop; returns the exit status.
int run(int argc, char **argv);

// Tests follow the steps through this hook.
void setTrace(std::function<void(const char *step)> trace);
void trace(const char *step);

} // namespace startup

#include "app/app.h"

#include <QEvent>

const char *const App::Copyright = "© 2026 Kelvado";
const char *const App::Description = "Start applications in different languages";

App::App(int &argc, char **argv) : QApplication(argc, argv) {}

App::~App() = default;

QDateTime App::BuildDateTime()
{
    return QDateTime::fromSecsSinceEpoch(1791695212).toLocalTime();
}

void App::Event_Opening() {}

void App::Event_DocumentOpened(const QString &) {}

void App::Event_AppearanceChanged() {}

bool App::_MnuOpenTervikHomepage_Action() { return true; }
bool App::_MnuProductPage_Action() { return true; }
bool App::_MnuReportProblem_Action() { return true; }
bool App::_MnuRequestFeature_Action() { return true; }

bool App::event(QEvent *event)
{
    return QApplication::event(event);
}

#pragma once
#include "version.h"

#include <QApplication>
#include <QDateTime>

class MainMenuBar;

// The application object: version data, the shared menu bar, the application's own menu handlers and
// the system notifications it passes on.
class App : public QApplication
{
    Q_OBJECT
public:
    App(int &argc, char **argv);
    ~App() override;

    static App *instance() { return qobject_cast<App *>(QCoreApplication::instance()); }

    static constexpr int MajorVersion = version::kMajor;
    static constexpr int MinorVersion = version::kMinor;
    static constexpr int BugVersion = version::kBug;
    static constexpr int NonReleaseVersion = version::kNonRelease;
    static constexpr int StageCode = version::kStage;
    static const char *const Copyright;
    static const char *const Description;

    // A fresh object at each read, shown in the local time zone.
    static QDateTime BuildDateTime();

    MainMenuBar *MenuBar() const { return menuBar_; }
    void setMenuBar(MainMenuBar *bar) { menuBar_ = bar; }

    void Event_Opening();
    void Event_DocumentOpened(const QString &item);
    void Event_AppearanceChanged();

    bool _MnuOpenTervikHomepage_Action();
    bool _MnuProductPage_Action();
    bool _MnuReportProblem_Action();
    bool _MnuRequestFeature_Action();

    // No exception from an event handler reaches Qt's event loop.
    bool notify(QObject *receiver, QEvent *event) override;

protected:
    bool event(QEvent *event) override;

private:
    MainMenuBar *menuBar_ = nullptr;
};

// The File menu of the application's menu bar, looked up by name at each call; throws when missing.
class QAction;
QAction *FileMenu();

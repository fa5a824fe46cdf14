/*
 * Checks the program's start-up. main installs a fake preference store and a fake appearance, then
 * runs the real start-up. Each fake saves a Moment snapshot the first time the row colours are
 * asked for and the first time "RecentSearches" is read. QTest then runs the slots in the order
 * they are declared. They share the one application, menu bar and main window that main built, so
 * quitsWhenTheLastWindowCloses, which closes every window and ends the event loop, must run before
 * the command-line test, which calls startup::documentsOf directly.
 */
#include "about/moduleerrorandfeature.h"
#include "about/wabout.h"
#include "app/app.h"
#include "app/singleinstance.h"
#include "app/startup.h"
#include "mainwindow/mainmenubar.h"
#include "mainwindow/window1.h"
#include "prefs/module1.h"
#include "prefs/owrecentitems.h"
#include "support/fakeappearance.h"
#include "support/fakepreferences.h"
#include "support/patience.h"
#include "ui/menus.h"

#include <QtTest>
#include <ctime>
#include <optional>

namespace {

// What the opening work has done by a given moment, as the rest of the program sees it.
struct Moment
{
    bool platformString = false;
    bool buildString = false;
    bool rowColours = false;
    // now() leaves this false while the application, its menu bar or the recent-items menu is
    // missing. It is true only when the File menu's fourth action carries that menu.
    bool recentMenuAtIndex3 = false;
    bool mainWindow = false;
};

// main hands this pair to the fake appearance. rowColours is true only when Module1 holds exactly
// this pair in this order.
const QColor kEven(0x10, 0x20, 0x30);
const QColor kOdd(0x40, 0x50, 0x60);

// Reads global state only, so the fakes can call it part-way through start-up. The menu check
// first tests each step for null because the application or menus may not exist yet.
Moment now()
{
    Moment m;
    m.platformString = !ModuleErrorAndFeature::PlatformString.isEmpty();
    m.buildString = !ModuleErrorAndFeature::BuildString.isEmpty();
    m.rowColours = Module1::RowColorEven == kEven && Module1::RowColorOdd == kOdd;
    if (App::instance() && App::instance()->MenuBar() && OWRecentItems::myMenu()) {
        const QList<QAction *> file = ui::menuOf(FileMenu())->actions();
        m.recentMenuAtIndex3 = file.size() > 3 && file[3]->menu() == OWRecentItems::myMenu();
    }
    m.mainWindow = ui::existingInstance<Window1>() != nullptr;
    return m;
}

// The first question for the row colours and the first read of the preferences, each with what was
// done when it came.
std::optional<Moment> atRowColours;
// Each stays empty until its first event and is never overwritten. Later events leave the earliest
// snapshot in place.
std::optional<Moment> atPreferencesRead;

// Answers the row-colour question with rowColors. On the first call only, it also records what
// start-up had done by then.
class ObservedAppearance : public testsupport::FakeAppearance
{
public:
    QList<QColor> alternatingContentBackgroundColors() const override
    {
        if (!atRowColours)
            atRowColours = now();
        return rowColors;
    }
};

} // namespace

// Slots share state that main set up before qExec. They depend on running in order, not one at a
// time.
class TestStartup : public QObject
{
    Q_OBJECT
public:
    // Set by main before qExec and points at main's local ObservedAppearance. Used to switch the
    // appearance to dark.
    testsupport::FakeAppearance *appearance = nullptr;

private slots:
    // Reads only the snapshots that the fakes took while main was starting the program.
    void openingWorkRunsInOrder()
    {
        // The row colours are asked for once the platform and build strings stand, before the recent
        // menu exists.
        QVERIFY(atRowColours);
        QVERIFY(atRowColours->platformString);
        QVERIFY(atRowColours->buildString);
        QVERIFY(!atRowColours->recentMenuAtIndex3);
        QVERIFY(!atRowColours->mainWindow);
        // The preferences are read last, before the main window exists (its search field needs them).
        QVERIFY(atPreferencesRead);
        QVERIFY(atPreferencesRead->rowColours);
        QVERIFY(atPreferencesRead->recentMenuAtIndex3);
        QVERIFY(!atPreferencesRead->mainWindow);
        // Then the main window, shown.
        QVERIFY(now().mainWindow);
        QVERIFY(ui::existingInstance<Window1>()->isVisible());
    }

    void versionData()
    {
        QCOMPARE(App::MajorVersion, 26);
        QCOMPARE(App::MinorVersion, 1);
        QCOMPARE(App::BugVersion, 0);
        QCOMPARE(App::StageCode, 3);
        QCOMPARE(QString::fromUtf8(App::Description), QStringLiteral("Start applications in different languages"));
    }

    void buildTimeIsShownInLocalTime()
    {
        // main() put the process two hours ahead of UTC.
        const QDateTime a = App::BuildDateTime();
        // Two calls must give the same value.
        const QDateTime b = App::BuildDateTime();
        QCOMPARE(a, b);
        // Because the time is local, its text follows the TZ that main set.
        QCOMPARE(a.timeSpec(), Qt::LocalTime);
        QCOMPARE(a.toString("yyyy-MM-dd HH:mm:ss"), QStringLiteral("2026-10-11 07:06:52"));
        // The UTC text is two hours earlier, for example 07:06:52 local becomes 05:06:52 UTC.
        QCOMPARE(a.toUTC().toString("yyyy-MM-dd HH:mm:ss"), QStringLiteral("2026-10-11 05:06:52"));
    }

    void applicationAndMainWindowShareTheMenuBar()
    {
        QCOMPARE(App::instance()->MenuBar(), MainMenuBar::instance());
        QCOMPARE(FileMenu(), MainMenuBar::instance()->entry("FileMenu"));
        // These four menu items must have handlers on the application object itself.
        for (const char *name : {"MnuOpenTervikHomepage", "MnuProductPage", "MnuReportProblem", "MnuRequestFeature"})
            QVERIFY(ui::MenuHandlers::has(App::instance(), name));
        // The About item has no handler on the application object.
        QVERIFY(!ui::MenuHandlers::has(App::instance(), "MnuAboutWindow"));
        QVERIFY(ui::existingInstance<Window1>());
        // The recent-applications submenu stands right before "Add Application".
        const QList<QAction *> file = ui::menuOf(FileMenu())->actions();
        // Exactly five actions, which puts the recent submenu at index 3, where now() looks for
        // it.
        QCOMPARE(file.size(), 5);
        QCOMPARE(file[0]->objectName(), QStringLiteral("FileQuit"));
        QCOMPARE(file[1]->objectName(), QStringLiteral("MnuAboutWindow"));
        QCOMPARE(file[2]->objectName(), QStringLiteral("MnuSettings"));
        QCOMPARE(file[3]->menu(), OWRecentItems::myMenu());
        QCOMPARE(file[4]->objectName(), QStringLiteral("MnuAddApp"));
    }

    void appearanceChangeReachesTheMainWindowEvenAfterItClosed()
    {
        Window1 *first = ui::existingInstance<Window1>();
        QVERIFY(first);
        // Another window keeps the program running while the main window is closed.
        QWidget keeper;
        keeper.show();
        first->close();
        QVERIFY(!ui::existingInstance<Window1>());
        // With the main window closed, switching to dark must bring up a Window1 again. The checks
        // below require it to be visible and a different object from the closed one.
        appearance->setDark(true);
        Window1 *second = ui::existingInstance<Window1>();
        QVERIFY(second);
        QVERIFY(second != first);
        QVERIFY(second->isVisible());
    }

    // Last: it ends with every window closed.
    void quitsWhenTheLastWindowCloses()
    {
        Window1 *main = Window1::instance();
        wAbout *about = wAbout::instance();
        about->show();
        // Waits until About is on screen, so it is an open window before the main window closes.
        QVERIFY(QTest::qWaitForWindowExposed(about, testsupport::kPatienceMs));

        bool quit = false;
        // The lambda captures quit by reference. It is disconnected after exec, before quit goes
        // out of scope.
        const auto connection = QObject::connect(qApp, &QCoreApplication::aboutToQuit, [&] { quit = true; });
        bool runningWithAboutAlone = false;
        bool gaveUp = false;
        // The main window closes; the About window keeps the program running until it closes too.
        QTimer::singleShot(0, main, [main] { main->close(); });
        // Once the main window is gone, the program still runs with the About window alone.
        QTimer watch;
        // Polls every 20 ms until no Window1 exists.
        watch.setInterval(20);
        QObject::connect(&watch, &QTimer::timeout, about, [&, about] {
            if (ui::existingInstance<Window1>())
                return;
            watch.stop();
            // Records whether the program was still running and About still visible. Closing About
            // should then close the last window and end the loop.
            runningWithAboutAlone = !quit && about->isVisible();
            about->close();
        });
        watch.start();
        QTimer guard;
        guard.setSingleShot(true);
        // If nothing ends the loop within four times the patience, it exits with 1. A hang then
        // fails the test instead of blocking it.
        QObject::connect(&guard, &QTimer::timeout, [&] {
            gaveUp = true;
            QCoreApplication::exit(1);
        });
        guard.start(4 * testsupport::kPatienceMs);
        // Returns 0 when closing the last window ends the loop, or 1 when the guard fired.
        const int status = QCoreApplication::exec();
        QObject::disconnect(connection);
        QVERIFY(!gaveUp);
        QCOMPARE(status, 0);
        QVERIFY(runningWithAboutAlone);
        QVERIFY(quit);
        // Closing About must clear Module1's open flag.
        QVERIFY(!Module1::wAboutOpen);
    }

    // The desktop starts the program with file addresses where a shell hands paths: both name a file
    // here. An address that names no file here is left out, never read as some other path.
    void commandLineTakesPathsAndFileAddresses_data()
    {
        QTest::addColumn<QByteArray>("argument");
        // documents lists the file paths expected from the argument. unreadable lists the
        // arguments expected to be reported back unchanged.
        QTest::addColumn<QStringList>("documents");
        QTest::addColumn<QStringList>("unreadable");
        const QStringList none;
        // The local host name is read at run time, so the "this machine" row names this computer.
        const QByteArray host = QSysInfo::machineHostName().toUtf8();
        QTest::newRow("path") << QByteArray("/Apps/My Tool.app") << QStringList{"/Apps/My Tool.app"} << none;
        QTest::newRow("a path is not decoded") << QByteArray("/Apps/50%20off.app") << QStringList{"/Apps/50%20off.app"} << none;
        QTest::newRow("relative path with a colon") << QByteArray("a:b/X.app") << QStringList{"a:b/X.app"} << none;
        QTest::newRow("file address") << QByteArray("file:///Apps/My%20Tool.app") << QStringList{"/Apps/My Tool.app"} << none;
        QTest::newRow("localhost") << QByteArray("file://localhost/Apps/X.app") << QStringList{"/Apps/X.app"} << none;
        QTest::newRow("this machine") << "file://" + host + "/Apps/X.app" << QStringList{"/Apps/X.app"} << none;
        QTest::newRow("scheme in capitals") << QByteArray("FILE:///Apps/X.app") << QStringList{"/Apps/X.app"} << none;
        QTest::newRow("escaped UTF-8") << QByteArray("file:///Apps/%C3%84pfel%20%E2%9C%93.app")
                                       << QStringList{QStringLiteral("/Apps/Äpfel ✓.app")} << none;
        QTest::newRow("UTF-8 as it stands") << QByteArray("file:///Apps/\xc3\x84pfel.app")
                                            << QStringList{QStringLiteral("/Apps/Äpfel.app")} << none;
        QTest::newRow("escaped percent sign") << QByteArray("file:///Apps/50%25off.app") << QStringList{"/Apps/50%off.app"} << none;
        QTest::newRow("another host") << QByteArray("file://elsewhere/Apps/X.app") << none << none;
        QTest::newRow("web address") << QByteArray("https://example.com/Apps/X.app") << none << none;
        QTest::newRow("malformed escape") << QByteArray("file:///Apps/50%off.app") << none << none;
        QTest::newRow("cut escape") << QByteArray("file:///Apps/X.app%2") << none << none;
        QTest::newRow("escaped slash") << QByteArray("file:///Apps%2FX.app") << none << none;
        QTest::newRow("escaped NUL") << QByteArray("file:///Apps/X.app%00.txt") << none << none;
        QTest::newRow("fragment") << QByteArray("file:///Apps/X.app#Contents") << none << none;
        QTest::newRow("relative file address") << QByteArray("file:Apps/X.app") << none << none;
        // The only row with an unreadable entry: after decoding, the name is not valid UTF-8, so
        // the argument comes back unchanged. Other rejected addresses appear in neither list.
        QTest::newRow("no text once decoded") << QByteArray("file:///Apps/%FF.app") << none
                                              << QStringList{"file:///Apps/%FF.app"};
    }
    void commandLineTakesPathsAndFileAddresses()
    {
        QFETCH(QByteArray, argument);
        QFETCH(QStringList, documents);
        QFETCH(QStringList, unreadable);
        // Kept as mutable arrays because argv holds char pointers. The list ends with nullptr like
        // a real argv, and the count 2 covers the program name plus the argument.
        char program[] = "ubrel-parlomat";
        char *argv[] = {program, argument.data(), nullptr};
        const startup::CommandLine line = startup::documentsOf(2, argv);
        QCOMPARE(line.documents, documents);
        QCOMPARE(line.unreadable, unreadable);
    }
};

int main(int argc, char **argv)
{
    // TZ is set and tzset called before anything computes a time, so local-time conversions in
    // this process use the two-hour offset.
    qputenv("TZ", "XYZ-2");
    tzset();
    // The store and the appearance live on main's stack, so they outlive qExec. Each ScopedFake
    // installs its fake for the rest of main.
    testsupport::MemoryPreferenceStore store;
    // Takes the snapshot on the first read of "RecentSearches"; every other key is ignored.
    store.onRead = [](const QString &key) {
        if (key == QLatin1String("RecentSearches") && !atPreferencesRead)
            atPreferencesRead = now();
    };
    platform::ScopedFake<platform::PreferenceStore> fakeStore(store);
    ObservedAppearance appearance;
    appearance.rowColors = {kEven, kOdd};
    platform::ScopedFake<platform::Appearance> fakeAppearance(appearance);

    // The application is created before SingleInstance is constructed and before openApplication
    // runs the opening work.
    std::unique_ptr<App> app = startup::createApplication(argc, argv);
    app::SingleInstance single;
    // If the opening work fails, main returns 1 and no test runs.
    if (!startup::openApplication(*app, single, {}))
        return 1;

    TestStartup test;
    test.appearance = &appearance;
    // The test gets the appearance pointer before qExec, because the slots use it.
    return QTest::qExec(&test, argc, argv);
}

#include "tst_startup.moc"

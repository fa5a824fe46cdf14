#include "app/app.h"
#include "app/singleinstance.h"
#include "app/startup.h"
#include "mainwindow/mainmenubar.h"
#include "mainwindow/window1.h"
#include "prefs/owrecentitems.h"
#include "support/fakeappearance.h"
#include "support/fakepreferences.h"
#include "ui/menus.h"

#include <QtTest>
#include <ctime>

namespace {
QStringList steps;
bool windowExistedAtPrefsRead = true;
} // namespace

class TestStartup : public QObject
{
    Q_OBJECT
public:
    testsupport::FakeAppearance *appearance = nullptr;

private slots:
    void stepsRunInOrder()
    {
        QCOMPARE(steps, (QStringList{"highdpi", "drop types", "application", "menu handlers", "platform string",
                                     "build string", "row colours", "recent menu", "quit on last window",
                                     "preferences read", "opening", "main window"}));
        QVERIFY(!windowExistedAtPrefsRead);
        QVERIFY(qApp->quitOnLastWindowClosed());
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
        const QDateTime b = App::BuildDateTime();
        QCOMPARE(a, b);
        QCOMPARE(a.timeSpec(), Qt::LocalTime);
        QCOMPARE(a.toString("yyyy-MM-dd HH:mm:ss"), QStringLiteral("2026-10-11 07:06:52"));
        QCOMPARE(a.toUTC().toString("yyyy-MM-dd HH:mm:ss"), QStringLiteral("2026-10-11 05:06:52"));
    }

    void applicationAndMainWindowShareTheMenuBar()
    {
        QCOMPARE(App::instance()->MenuBar(), MainMenuBar::instance());
        QCOMPARE(FileMenu(), MainMenuBar::instance()->entry("FileMenu"));
        for (const char *name : {"MnuOpenTervikHomepage", "MnuProductPage", "MnuReportProblem", "MnuRequestFeature"})
            QVERIFY(ui::MenuHandlers::has(App::instance(), name));
        QVERIFY(!ui::MenuHandlers::has(App::instance(), "MnuAboutWindow"));
        QVERIFY(ui::existingInstance<Window1>());
        // The recent-applications submenu stands right before "Add Application".
        const QList<QAction *> file = ui::menuOf(FileMenu())->actions();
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
        appearance->setDark(true);
        Window1 *second = ui::existingInstance<Window1>();
        QVERIFY(second);
        QVERIFY(second != first);
        QVERIFY(second->isVisible());
    }
};

int main(int argc, char **argv)
{
    qputenv("TZ", "XYZ-2");
    tzset();
    startup::setTrace([](const char *step) { steps << QString::fromLatin1(step); });
    testsupport::MemoryPreferenceStore store;
    store.onRead = [](const QString &key) {
        if (key == QLatin1String("RecentSearches") && !steps.contains(QLatin1String("preferences read")))
            windowExistedAtPrefsRead = ui::existingInstance<Window1>() != nullptr;
    };
    platform::ScopedFake<platform::PreferenceStore> fakeStore(store);
    testsupport::FakeAppearance appearance;
    platform::ScopedFake<platform::Appearance> fakeAppearance(appearance);

    std::unique_ptr<App> app = startup::createApplication(argc, argv);
    app::SingleInstance single;
    if (!startup::openApplication(*app, single, {}))
        return 1;

    TestStartup test;
    test.appearance = &appearance;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_startup.moc"

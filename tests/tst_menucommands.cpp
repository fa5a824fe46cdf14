// The menu commands of the main window and of the application, chosen through the menu bar with the
// application object and its own handlers as start-up makes them.
#include "about/wabout.h"
#include "about/wnewinthisrelease.h"
#include "app/app.h"
#include "identity.h"
#include "app/startup.h"
#include "mainwindow/mainmenubar.h"
#include "mainwindow/window1.h"
#include "prefs/wsettings.h"
#include "support/fakesysteminfo.h"
#include "support/fakewebopener.h"
#include "support/feedserver.h"
#include "support/intakefixture.h"
#include "support/mainwindowfixture.h"
#include "support/patience.h"
#include "ui/menus.h"
#include "update/moduleupdater.h"
#include "update/progresswheel.h"
#include "update/versionchecksocket.h"
#include "update/versionscheckwindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QTcpServer>
#include <QTextEdit>
#include <QtTest>

using testsupport::FeedServer;

namespace {

// The same lists as in the menu-bar test, but here the handlers come from the real main window and
// from start-up, not from test closures.
const QStringList kWindowItems{"MnuReportProblem", "MnuRequestFeature", "MnuOpenTervikHomepage", "MnuProductPage",
                               "MnuAboutWindow", "MnuAddApp", "MnuCheckUpdate", "MnuNewInThisRelease",
                               "MnuPrivacyPolicy", "MnuNews", "MnuAppQuestion", "MnuSettings"};
// The items the application object serves itself. With any other window in front, these are the
// only kWindowItems expected to stay enabled.
const QStringList kAppItems{"MnuOpenTervikHomepage", "MnuProductPage", "MnuReportProblem", "MnuRequestFeature"};

// Every platform service the commands reach, faked for the whole run.
struct Fakes
{
    // Opens and resets the main window for each test, and holds the texts and appearance fakes
    // that tests change through f.main.
    testsupport::MainWindowFixture main;
    testsupport::IntakeFakes intake;
    testsupport::FakeSystemInfo machine;
    // Records each address a command asks to open, in order, in its opened list.
    testsupport::FakeWebOpener web;
    // The guards are declared after the fakes they install, so they are built after those fakes
    // exist and destroyed before them.
    platform::ScopedFake<platform::SystemInfo> machineGuard{machine};
    platform::ScopedFake<platform::WebOpener> webGuard{web};
};

// Wraps product data in a plist document inside an HTTP 200 response, in the form the feed server
// sends.
QByteArray feed(const QByteArray &productData)
{
    return FeedServer::response(200, "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist>" + productData + "</plist>");
}

// Builds one product entry with the given version and release notes. The date and download fields
// are fixed, so rows differ only in version and notes.
QByteArray release(const QByteArray &version, const QByteArray &notes)
{
    return feed("<productData pVersion=\"" + version + "\" pReleaseDateString=\"2026-11-02 10:00\" pReleaseNotesEN=\""
                + notes + "\" productDownloadURLmacOS=\"https://dl.example/intel.dmg\"/>");
}

// Binds a local listener to a port the system picks, reads that port, and lets the listener close
// on return. The result is a feed address where nothing listens.
QString closedPortAddress()
{
    QTcpServer probe;
    // Port 0 asks the system for any free port.
    probe.listen(QHostAddress::LocalHost, 0);
    return QStringLiteral("https://127.0.0.1:%1%2").arg(probe.serverPort()).arg(FeedServer::kFeedPath);
}

// What the user sees of an opened address: a mail only by its scheme and recipient.
QString shown(const QUrl &url)
{
    // A mail address keeps only its scheme and path, so any subject or body query is left out of
    // the comparison.
    if (url.scheme() == QLatin1String("mailto"))
        return QStringLiteral("mailto:") + url.path();
    return url.toString();
}

// The names of every named menu and item below actions, menus' own entries included.
QStringList namedEntries(const QList<QAction *> &actions)
{
    QStringList names;
    for (const QAction *action : actions) {
        // Unnamed actions are skipped. A menu's own action is listed before the items under it.
        if (!action->objectName().isEmpty())
            names << action->objectName();
        // Recursion reaches every nested menu, however deep.
        if (const QMenu *menu = action->menu())
            names << namedEntries(menu->actions());
    }
    return names;
}

// Counts the top-level widgets of type W that are not yet closed. isClosed is called on W, so W
// must provide it.
template <class W>
int openCount()
{
    int n = 0;
    const auto widgets = QApplication::topLevelWidgets();
    for (QWidget *w : widgets)
        if (auto *candidate = qobject_cast<W *>(w); candidate && !candidate->isClosed())
            ++n;
    return n;
}

// Closes each open W. topLevelWidgets returns a copy, so closing windows during the loop does not
// disturb it.
template <class W>
void closeAll()
{
    const auto widgets = QApplication::topLevelWidgets();
    for (QWidget *w : widgets)
        if (auto *candidate = qobject_cast<W *>(w); candidate && !candidate->isClosed())
            candidate->close();
}

} // namespace

class TestMenuCommands : public QObject
{
    Q_OBJECT
public:
    // main owns the fakes for the whole run and lends them here, so every test shares one set.
    explicit TestMenuCommands(Fakes &fakes) : f(fakes) {}

private:
    Fakes &f;
    // A new feed server for each test, created in init and deleted in cleanup.
    FeedServer *server = nullptr;
    // The main window opened for the current test; init replaces it.
    Window1 *main = nullptr;

    // One bar shared with the main window, as theMainWindowReachesEveryEntryByNameAndKind checks.
    static MainMenuBar *bar() { return MainMenuBar::instance(); }

    // Chooses an item with front as the window that receives menu commands; false when auto-enabling
    // has disabled the item, which then does nothing.
    static bool choose(const QString &name, QWidget *front)
    {
        ui::MenuHandlers::setFrontmostWindowForTest(front);
        // Enabled states are refreshed for the given front window before the trigger, and Qt
        // ignores a trigger on a disabled action, so a disabled item runs nothing.
        ui::updateAutoEnabling(bar());
        QAction *item = bar()->entry(name);
        item->trigger();
        return item->isEnabled();
    }

    // Closes every kind of window the commands can open and then the main window, so the next init
    // starts from none.
    static void closeWindows()
    {
        closeAll<VersionsCheckWindow>();
        closeAll<wAbout>();
        closeAll<wSettings>();
        closeAll<wNewInThisRelease>();
        testsupport::MainWindowFixture::closeWindow();
    }

    // Delivers pending deleteLater requests at once, so a QPointer to a closed window reads null
    // before it is checked. processEvents then handles other queued events.
    static void flushDeletes()
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }

private slots:
    // Resets the shared fakes, then starts this test's feed server and points the updater at it
    // before the main window opens, so the window's checks ask this server.
    void init()
    {
        f.main.resetState();
        f.intake.reset();
        f.web.opened.clear();
        server = new FeedServer;
        ModuleUpdater::overrideFeedAddress(server->url());
        main = f.main.open();
    }

    void cleanup()
    {
        // The override is cleared before any window closes, so nothing is dispatched to a window
        // being torn down.
        ui::MenuHandlers::setFrontmostWindowForTest(nullptr);
        // A fresh main window per test: a check still running from this one must not report into the next.
        closeWindows();
        // Deferred deletions run before the server is deleted, so the windows are gone first.
        flushDeletes();
        delete server;
        server = nullptr;
        ModuleUpdater::overrideFeedAddress(QString());
    }

    // --- dispatch and enabling ---

    void enabledItemsFollowTheWindowInFront_data()
    {
        QTest::addColumn<QString>("front");
        QTest::newRow("main window") << "main";
        QTest::newRow("About window") << "about";
        QTest::newRow("settings window") << "settings";
        QTest::newRow("release notes") << "notes";
    }
    // Each secondary window is opened with ui::showSingle and put in front. The test expects none
    // of them to serve the window items, so only kAppItems stay enabled.
    void enabledItemsFollowTheWindowInFront()
    {
        QFETCH(QString, front);
        QWidget *window = main;
        if (front == QLatin1String("about"))
            window = ui::showSingle<wAbout>();
        else if (front == QLatin1String("settings"))
            window = ui::showSingle<wSettings>();
        else if (front == QLatin1String("notes"))
            window = ui::showSingle<wNewInThisRelease>();
        ui::MenuHandlers::setFrontmostWindowForTest(window);
        ui::updateAutoEnabling(bar());
        for (const QString &name : kWindowItems)
            QVERIFY2(bar()->entry(name)->isEnabled() == (window == main || kAppItems.contains(name)), qPrintable(name));
        // Quit stays enabled whichever of the four windows is in front.
        QVERIFY(bar()->entry("FileQuit")->isEnabled());
    }

    void withAnotherWindowInFrontTheApplicationServesItsItemsAlike_data()
    {
        QTest::addColumn<QString>("item");
        for (const QString &name : kAppItems)
            QTest::newRow(qPrintable(name)) << name;
    }
    void withAnotherWindowInFrontTheApplicationServesItsItemsAlike()
    {
        QFETCH(QString, item);
        // Gives the product-page row a localized address, which the window's handler and the
        // application's must both open alike.
        f.main.texts.insert("ModuleLanguage.langProductPageURL", "https://produkt.kelvado.example/de/");
        QVERIFY(choose(item, main));
        // One result: the application's handler did not run besides the window's.
        QCOMPARE(f.web.opened.size(), 1);

        wAbout *about = ui::showSingle<wAbout>();
        QVERIFY(choose(item, about));
        QCOMPARE(f.web.opened.size(), 2);
        // The address opened from the About window matches the one opened from the main window.
        QCOMPARE(f.web.opened.at(1), f.web.opened.at(0));
        // Serving the item from the About window must not open another main window.
        QCOMPARE(openCount<Window1>(), 1);
    }

    // From the About window these three items have no application handler. They are disabled and
    // do nothing: no file dialog, no update window, and the same About window stays.
    void itemsWithoutAnApplicationHandlerDoNothingFromAnotherWindow()
    {
        // A file is queued for the dialog, so an add that did run would show up as an open
        // request.
        f.intake.dialogs.setNextFileName(f.intake.bundle("Chosen.app", {"en"}));
        wAbout *about = ui::showSingle<wAbout>();
        server->hangUp();
        QVERIFY(!choose("MnuAboutWindow", about));
        QVERIFY(!choose("MnuAddApp", about));
        QVERIFY(!choose("MnuCheckUpdate", about));
        QVERIFY(f.intake.dialogs.openRequests.isEmpty());
        QCOMPARE(openCount<VersionsCheckWindow>(), 0);
        QCOMPARE(openCount<wAbout>(), 1);
        QCOMPARE(ui::existingInstance<wAbout>(), about);
    }

    // With no override, enabling and shortcuts follow QApplication::activeWindow, so the test
    // waits for each activation before pressing keys.
    void theActiveWindowDecidesWithoutATestOverride()
    {
        ui::MenuHandlers::setFrontmostWindowForTest(nullptr);
        // The dialog is set to cancel. The request is still counted but nothing is added.
        f.intake.dialogs.setNextFileName(std::nullopt);
        main->activateWindow();
        QTRY_COMPARE(QApplication::activeWindow(), main);
        // No updateAutoEnabling call here: the item is expected to be enabled from activation
        // alone.
        QVERIFY(bar()->entry("MnuAddApp")->isEnabled());
        // Ctrl+Shift+A is the shortcut of the Add Application item.
        QTest::keyClick(main, Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(f.intake.dialogs.openRequests.size(), 1);

        wAbout *about = ui::showSingle<wAbout>();
        QTRY_COMPARE(QApplication::activeWindow(), about);
        for (const QString &name : kWindowItems)
            QVERIFY2(bar()->entry(name)->isEnabled() == kAppItems.contains(name), qPrintable(name));
        QTest::keyClick(about, Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier);
        // The count stays at one because, with About active, the shortcut lands on a disabled
        // item.
        QCOMPARE(f.intake.dialogs.openRequests.size(), 1);

        about->close();
        main->activateWindow();
        QTRY_COMPARE(QApplication::activeWindow(), main);
        // After About closes and main is active again, the window items are enabled again.
        QVERIFY(bar()->entry("MnuAboutWindow")->isEnabled());
    }

    // --- the main window's menu-bar entries ---

    void theMainWindowReachesEveryEntryByNameAndKind()
    {
        // Pairs each name with the main window's accessor for it. Menus are compared through
        // menuAction, because the bar holds each menu by that action.
        const std::pair<const char *, QAction *> entries[] = {
            {"FileMenu", main->FileMenu()->menuAction()},
            {"EditMenu", main->EditMenu()->menuAction()},
            {"MnuView", main->MnuView()->menuAction()},
            {"MnuHelp", main->MnuHelp()->menuAction()},
            {"FileQuit", main->FileQuit()},
            {"MnuAboutWindow", main->MnuAboutWindow()},
            {"MnuSettings", main->MnuSettings()},
            {"MnuAddApp", main->MnuAddApp()},
            {"EditUndo", main->EditUndo()},
            {"EditSeparator1", main->EditSeparator1()},
            {"EditCut", main->EditCut()},
            {"EditCopy", main->EditCopy()},
            {"EditPaste", main->EditPaste()},
            {"EditClear", main->EditClear()},
            {"EditSeparator2", main->EditSeparator2()},
            {"EditSelectAll", main->EditSelectAll()},
            {"MnuNewInThisRelease", main->MnuNewInThisRelease()},
            {"MnuCheckUpdate", main->MnuCheckUpdate()},
            {"UntitledSeparator0", main->UntitledSeparator0()},
            {"MnuOpenTervikHomepage", main->MnuOpenTervikHomepage()},
            {"MnuPrivacyPolicy", main->MnuPrivacyPolicy()},
            {"MnuProductPage", main->MnuProductPage()},
            {"MnuNews", main->MnuNews()},
            {"UntitledSeparator", main->UntitledSeparator()},
            {"MnuAppQuestion", main->MnuAppQuestion()},
            {"MnuRequestFeature", main->MnuRequestFeature()},
            {"MnuReportProblem", main->MnuReportProblem()},
        };
        QCOMPARE(main->MenuBar(), static_cast<QMenuBar *>(bar()));
        QStringList listed;
        for (const auto &[name, entry] : entries) {
            // Each accessor must return exactly the action the bar finds under that name.
            QVERIFY2(entry == bar()->entry(QString::fromLatin1(name)), name);
            listed << QString::fromLatin1(name);
        }
        // The table is the whole bar: no named entry more, none less, no name twice.
        QStringList onTheBar = namedEntries(bar()->actions());
        // Both lists are sorted before comparing, so order is ignored, but a missing, extra or
        // repeated name still fails.
        onTheBar.sort();
        listed.sort();
        QCOMPARE(onTheBar, listed);
        QVERIFY(main->EditSeparator2()->isSeparator());
    }

    // Without its menu bar every entry is missing: an error, which the appearance change (an event of
    // the application) reports while the steps before the menu icons have run.
    void aMissingEntryIsAnErrorStoppedAtTheEventBoundary()
    {
        // Detaching makes every lookup through the main window fail. The scope guard reattaches
        // the bar even when a check fails, so later tests still have it.
        ui::detachMenuBar(main, bar());
        const auto reattach = qScopeGuard([this] { ui::attachMenuBar(main, bar()); });
        QCOMPARE(main->MenuBar(), nullptr);
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, main->MnuNews());
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, main->FileMenu());
        // UpdateItems looks up entries too, so it throws as well.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, main->UpdateItems());

        // The expected critical message must be registered before the change that logs it. Its
        // text has to name the homepage item, whose lookup fails.
        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("^appearance changed: .*MnuOpenTervikHomepage"));
        f.main.appearance.setDark(true);
        // The visible dark-mode check box shows that the appearance steps before the failed lookup
        // still ran.
        QVERIFY(main->CheckBoxDarkMode->isVisibleTo(main));
    }

    // --- addresses ---

    void itemsOpenTheirAddresses_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<bool>("localized");
        QTest::addColumn<QString>("address");
        // The three mail items share one support address.
        const QString mail = QStringLiteral("mailto:") + QLatin1String(identity::kSupportMail);
        QTest::newRow("report problem") << "MnuReportProblem" << false << mail;
        QTest::newRow("feature request") << "MnuRequestFeature" << false << mail;
        QTest::newRow("question") << "MnuAppQuestion" << false << mail;
        QTest::newRow("home page") << "MnuOpenTervikHomepage" << false << "http://www.kelvado.example";
        // The localized texts hold no home page, so the home page stays the same in both rows.
        QTest::newRow("home page, localized") << "MnuOpenTervikHomepage" << true << "http://www.kelvado.example";
        QTest::newRow("product page") << "MnuProductPage" << false << "http://www.kelvado.example/apps/ubrelapp/v";
        QTest::newRow("product page, localized") << "MnuProductPage" << true << "https://de.kelvado.example/produkt";
        QTest::newRow("privacy policy") << "MnuPrivacyPolicy" << false << "https://www.kelvado.example/security/";
        QTest::newRow("privacy policy, localized") << "MnuPrivacyPolicy" << true << "https://de.kelvado.example/datenschutz";
        QTest::newRow("news") << "MnuNews" << false << "https://www.kelvado.example/news/";
        QTest::newRow("news, localized") << "MnuNews" << true << "https://de.kelvado.example/neuigkeiten";
    }
    void itemsOpenTheirAddresses()
    {
        QFETCH(QString, item);
        QFETCH(bool, localized);
        QFETCH(QString, address);
        if (localized) {
            // A localization with its own pages; the home page is not one of them.
            f.main.texts.insert("ModuleLanguage.langProductPageURL", "https://de.kelvado.example/produkt");
            f.main.texts.insert("ModuleLanguage.langPrivacyPolicyURL", "https://de.kelvado.example/datenschutz");
            f.main.texts.insert("ModuleLanguage.langNewsURL", "https://de.kelvado.example/neuigkeiten");
        }
        QVERIFY(choose(item, main));
        // Exactly one open per choice: the application's handler for the same item must not also
        // run.
        QCOMPARE(f.web.opened.size(), 1);
        QCOMPARE(shown(f.web.opened.first()), address);
        // No message dialog, so opening the address was not reported as a failure.
        QVERIFY(f.intake.dialogs.messages.isEmpty());
    }

    // --- windows ---

    void windowItemsShowOneWindowAndANewOneAfterClose_data()
    {
        QTest::addColumn<QString>("item");
        QTest::newRow("About") << "MnuAboutWindow";
        QTest::newRow("settings") << "MnuSettings";
        QTest::newRow("release notes") << "MnuNewInThisRelease";
    }
    void windowItemsShowOneWindowAndANewOneAfterClose()
    {
        QFETCH(QString, item);
        // Returns the single existing instance of the window class that the row's item opens.
        const auto shownWindow = [&]() -> QWidget * {
            if (item == QLatin1String("MnuAboutWindow"))
                return ui::existingInstance<wAbout>();
            if (item == QLatin1String("MnuSettings"))
                return ui::existingInstance<wSettings>();
            return ui::existingInstance<wNewInThisRelease>();
        };
        QVERIFY(choose(item, main));
        // The QPointer turns null once the window is deleted, which the close step below relies
        // on.
        QPointer<QWidget> first = shownWindow();
        QVERIFY(first);
        QVERIFY(first->isVisible());
        QTRY_COMPARE(QApplication::activeWindow(), first.data());

        // Behind the main window, asked for again: the same window comes to the front.
        main->activateWindow();
        QTRY_COMPARE(QApplication::activeWindow(), main);
        // Chosen again with the window behind main: the same instance is raised, and no second one
        // is built.
        QVERIFY(choose(item, main));
        QCOMPARE(shownWindow(), first.data());
        QTRY_COMPARE(QApplication::activeWindow(), first.data());
        int count = 0;
        // Counts visible top-level widgets of exactly that class; each bool adds 0 or 1.
        for (QWidget *w : QApplication::topLevelWidgets())
            count += w->metaObject() == first->metaObject() && w->isVisible();
        QCOMPARE(count, 1);

        // The close followed by flushDeletes destroys the window, so the next choice must build a
        // new one.
        first->close();
        flushDeletes();
        QVERIFY(first.isNull());
        QVERIFY(choose(item, main));
        QWidget *second = shownWindow();
        QVERIFY(second);
        QVERIFY(second->isVisible());
    }

    // --- update check ---

    void checkForUpdateShowsTheWindowBeforeAnyAnswer()
    {
        // The server gives no answer, so the window is checked while its check is still waiting.
        server->hangUp();
        QVERIFY(choose("MnuCheckUpdate", main));
        VersionsCheckWindow *w = ui::existingInstance<VersionsCheckWindow>();
        QVERIFY(w);
        QVERIFY(w->isVisible());
        QVERIFY(!w->Progress()->isHidden());
        // The main window's check and the window's own, each asking the feed.
        QTRY_COMPARE(server->requests.size(), 2);
        // The request line names the feed path the updater asks for.
        QCOMPARE(server->requests.first(), QStringLiteral("GET /updates/ubrelapp2.plist HTTP/1.1"));
        QCOMPARE(ModuleUpdater::CurAppVersion, QStringLiteral("26.1.0"));
    }

    // One choice of the command, one message about a broken feed, however many checks read it.
    void aBrokenFeedIsToldOnce()
    {
        // Counts the finished checks of the main window's own version check. Argument 1 of each
        // signal carries its result code.
        QSignalSpy finished(main->AppVersionsCheck, &VersionCheckSocket::Finished);
        // A plist without its closing tag answers every request, so both checks fail to parse it.
        server->setFallback(FeedServer::response(200, "<?xml version=\"1.0\"?><plist><productData pVersion=\"27\"/>"));
        QVERIFY(choose("MnuCheckUpdate", main));
        QPointer<VersionsCheckWindow> w = ui::existingInstance<VersionsCheckWindow>();
        QVERIFY(w);
        QTRY_COMPARE(finished.size(), 1);
        QTRY_VERIFY(w->Progress()->isHidden());
        QCOMPARE(server->requests.size(), 2);
        // Code 3, the same code the feed-missing row of a later test expects.
        QCOMPARE(finished.first().at(1).toInt(), 3);
        QCOMPARE(w->InfoText()->text(),
                 QStringLiteral("Error: CheckUpdate(): incorrect XML format in plist or file not available"));
        // Two checks read the broken feed, yet only one message is shown.
        QCOMPARE(f.intake.dialogs.messages.size(), 1);
        QVERIFY(f.intake.dialogs.messages.first().startsWith(QLatin1String("XML error: ")));

        // With the window open and idle, both check again; still one message for the choice.
        main->activateWindow();
        QTRY_COMPARE(QApplication::activeWindow(), main);
        QVERIFY(choose("MnuCheckUpdate", main));
        QTRY_COMPARE(finished.size(), 2);
        QTRY_VERIFY(w->Progress()->isHidden());
        // Both checks ran again, two more requests in all, and there is one more message: still
        // one per choice.
        QCOMPARE(server->requests.size(), 4);
        QCOMPARE(f.intake.dialogs.messages.size(), 2);
    }

    // The update window open and idle since an earlier choice: choosing the command again shows the
    // feed's answer now, not the one the window already showed. The main window's check only raises it.
    void anOpenUpdateWindowShowsTheNewChoicesAnswer_data()
    {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QByteArray>("now");
        QTest::addColumn<QString>("status");  // the window's status line after the second choice
        QTest::addColumn<QString>("version"); // the newest version it shows; empty: as before
        QTest::addColumn<QString>("notes");   // the release notes it shows
        const QString newer = QStringLiteral("Your app needs to be updated");
        const QString xmlError = QStringLiteral("Error: CheckUpdate(): incorrect XML format in plist or file not available");
        // A 404 first, then a newer release: the status asks for an update, the version shows the
        // newer one, and the notes gain a leading newline.
        QTest::newRow("missing, then a newer release")
            << FeedServer::response(404, "Not Found") << release("26.2.0", "• Faster") << newer << "26.2.0" << "\n• Faster";
        // A current release first, then a server error: the error status shows, the version stays
        // as before, and the notes are emptied.
        QTest::newRow("current, then the server fails")
            << release("26.1.0", "• Old") << FeedServer::response(500, "Internal Server Error") << xmlError << "26.1.0" << "";
        QTest::newRow("newer, then newer still")
            << release("26.2.0", "• Faster") << release("26.3.0", "• Even faster") << newer << "26.3.0" << "\n• Even faster";
        // After a newer release, the current one: the status says current, and the notes are
        // cleared.
        QTest::newRow("newer, then current")
            << release("26.2.0", "• Faster") << release("26.1.0", "• Old") << QStringLiteral("You have the current release")
            << "26.1.0" << "";
    }

    void anOpenUpdateWindowShowsTheNewChoicesAnswer()
    {
        QFETCH(QByteArray, before);
        QFETCH(QByteArray, now);
        QFETCH(QString, status);
        QFETCH(QString, version);
        QFETCH(QString, notes);
        QSignalSpy finished(main->AppVersionsCheck, &VersionCheckSocket::Finished);
        // This first answer goes to both the main window's request and the update window's own.
        server->setFallback(before);
        QVERIFY(choose("MnuCheckUpdate", main));
        QPointer<VersionsCheckWindow> w = ui::existingInstance<VersionsCheckWindow>();
        QVERIFY(w);
        QTRY_COMPARE(finished.size(), 1);
        QTRY_VERIFY(w->Progress()->isHidden());
        QCOMPARE(server->requests.size(), 2);

        // The answer changes before the second choice, so the window's new text can come only from
        // a new check.
        server->setFallback(now);
        main->activateWindow();
        QTRY_COMPARE(QApplication::activeWindow(), main);
        QVERIFY(choose("MnuCheckUpdate", main));
        // The same window, checking again at once.
        QCOMPARE(ui::existingInstance<VersionsCheckWindow>(), w.data());
        // The progress shows at once: the open window starts its own check instead of only being
        // raised.
        QVERIFY(!w->Progress()->isHidden());
        QTRY_COMPARE(finished.size(), 2);
        QTRY_VERIFY(w->Progress()->isHidden());
        QTRY_COMPARE(QApplication::activeWindow(), w.data());
        // Posted deletions run first, so a replaced window would have dropped out of the count.
        flushDeletes();
        QCOMPARE(openCount<VersionsCheckWindow>(), 1);
        QCOMPARE(server->requests.size(), 4);
        QCOMPARE(w->InfoText()->text(), status);
        QCOMPARE(w->NewVersionText()->text(), version);
        QCOMPARE(w->InformationField()->toPlainText(), notes);
        // The download button is expected to be visible only with the update-needed status, the
        // only one starting with Your app.
        QCOMPARE(w->DownloadBevelButton()->isHidden(), !status.startsWith(QLatin1String("Your app")));
        QVERIFY(f.intake.dialogs.messages.isEmpty());
    }

    // A window still checking when the command comes again goes on with that check: it is brought
    // forward, and only the main window asks the feed again.
    void aCheckingUpdateWindowIsOnlyBroughtForward()
    {
        server->hangUp();
        QVERIFY(choose("MnuCheckUpdate", main));
        QPointer<VersionsCheckWindow> w = ui::existingInstance<VersionsCheckWindow>();
        QVERIFY(w);
        // Two unanswered requests: the main window's and the update window's.
        QTRY_COMPARE(server->requests.size(), 2);
        main->activateWindow();
        QTRY_COMPARE(QApplication::activeWindow(), main);
        QVERIFY(choose("MnuCheckUpdate", main));
        QTRY_COMPARE(QApplication::activeWindow(), w.data());
        // One new request only: the main window checks again while the update window keeps its
        // pending check.
        QTRY_COMPARE(server->requests.size(), 3);
        // Waits 100 ms so that a late fourth request would be caught.
        QTest::qWait(100);
        QCOMPARE(server->requests.size(), 3);
        // The progress is still shown because the first check is still waiting.
        QVERIFY(!w->Progress()->isHidden());
    }

    void theMainWindowsResultAfterTheUpdateWindowClosed_data()
    {
        QTest::addColumn<QByteArray>("answer"); // empty: nothing listens at the feed's port
        QTest::addColumn<int>("code");
        QTest::newRow("newer version") << release("26.2.0", "• Faster") << 5;
        QTest::newRow("current version") << release("26.1.0", "• Old") << 0;
        QTest::newRow("no network") << QByteArray() << 2;
        QTest::newRow("feed missing") << FeedServer::response(404, "Not Found") << 3;
        QTest::newRow("no product data") << feed("<other/>") << 4;
    }
    void theMainWindowsResultAfterTheUpdateWindowClosed()
    {
        QFETCH(QByteArray, answer);
        QFETCH(int, code);
        if (answer.isEmpty())
            ModuleUpdater::overrideFeedAddress(closedPortAddress());
        else
            server->setFallback(answer);
        QSignalSpy finished(main->AppVersionsCheck, &VersionCheckSocket::Finished);
        QVERIFY(choose("MnuCheckUpdate", main));
        QPointer<VersionsCheckWindow> first = ui::existingInstance<VersionsCheckWindow>();
        QVERIFY(first);
        // The user closes the update window before any answer.
        first->close();
        flushDeletes();
        QVERIFY(first.isNull());

        // The main window's check still finishes after the update window closes, with the row's
        // code.
        QTRY_COMPARE(finished.size(), 1);
        QCOMPARE(finished.first().at(1).toInt(), code);
        flushDeletes();
        VersionsCheckWindow *second = ui::existingInstance<VersionsCheckWindow>();
        // Of these rows, only the newer-version code opens a new update window from the main
        // window's result.
        QCOMPARE(second != nullptr, code == 5);
        if (second) {
            // A new window with its own check and its own outcome.
            QVERIFY(second->isVisible());
            QTRY_VERIFY(second->Progress()->isHidden());
            QCOMPARE(second->NewVersionText()->text(), QStringLiteral("26.2.0"));
            // At least the main window's request and the new window's own.
            QVERIFY(server->requests.size() >= 2);
        }
        QVERIFY(f.intake.dialogs.messages.isEmpty());
        // Still one main window after the check ends.
        QCOMPARE(openCount<Window1>(), 1);
    }

    // --- add application ---

    void addApplicationTakesTheChosenBundle()
    {
        // A bundle with three localizations.
        const QString bundle = f.intake.bundle("Chosen.app", {"de", "en", "fr"});
        f.intake.dialogs.setNextFileName(bundle);
        QVERIFY(choose("MnuAddApp", main));
        QCOMPARE(f.intake.dialogs.openRequests.size(), 1);
        // The open dialog starts in the applications folder.
        QCOMPARE(f.intake.dialogs.openRequests.first().folder, f.intake.bundles.applications);
        QCOMPARE(Module1::DropedApp, bundle);
        // The language popup lists one entry for each of the bundle's three localizations.
        QCOMPARE(main->PopupMenuLanguage->count(), 3);
        // The chosen bundle is noted once among recent items.
        QCOMPARE(f.intake.recent.noted, QStringList{bundle});

        // Cancelled: the chosen application stays.
        f.intake.dialogs.setNextFileName(std::nullopt);
        QVERIFY(choose("MnuAddApp", main));
        // The dialog is still asked for again, even though this choice is cancelled.
        QCOMPARE(f.intake.dialogs.openRequests.size(), 2);
        QCOMPARE(Module1::DropedApp, bundle);
        QCOMPARE(main->PopupMenuLanguage->count(), 3);
    }
};

int main(int argc, char **argv)
{
    // The fakes stand before the application exists, as start-up reaches the services while it builds it.
    // Its shell answers every system query at once, as on a machine without those tools.
    auto fakes = std::make_unique<Fakes>();
    // Start-up builds the application object along with its own handlers, which the kAppItems
    // tests reach.
    std::unique_ptr<App> app = startup::createApplication(argc, argv);
    app->Event_Opening();

    // The test object only borrows the fakes, so it must not use them after they are reset.
    TestMenuCommands test(*fakes);
    const int status = QTest::qExec(&test, argc, argv);
    // Windows close while the application still exists.
    fakes.reset();
    // app is destroyed on return, after the fakes have already been reset.
    return status;
}

#include "tst_menucommands.moc"

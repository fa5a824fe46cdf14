/*
 * Tests the update-check window end to end with Qt Test. init starts a local FeedServer and points
 * ModuleUpdater's feed address at it, then installs Machine, Browser and FakeDialogs through
 * scoped guards. Each test opens the single VersionsCheckWindow, waits for its progress wheel to
 * hide, and reads the controls' texts, colours, geometry and visibility. cleanup closes any open
 * window, flushes deferred deletes and only then deletes the server and drops the guards, so each
 * test starts with an empty request log. Shown texts come from the localized hash that
 * initTestCase installs as the text source, so a test changes a string by inserting a key before
 * the window opens.
 */
#include "platform/systeminfo.h"
#include "platform/webopener.h"
#include "support/fakedialogs.h"
#include "support/feedserver.h"
#include "support/looks.h"
#include "support/patience.h"
#include "texts/modulelanguage.h"
#include "texts/textlookup.h"
#include "ui/canvas.h"
#include "ui/elidedlabel.h"
#include "update/moduleupdater.h"
#include "update/productpage.h"
#include "update/progresswheel.h"
#include "update/updatelanguage.h"
#include "update/versionchecksocket.h"
#include "update/versionscheckwindow.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QTcpServer>
#include <QTextEdit>
#include <QToolTip>
#include <QtTest>

using testsupport::FakeDialogs;
using testsupport::FeedServer;

namespace {

// Answers every SystemInfo query with a fixed value. Only appleSilicon and translatedValue vary,
// and downloadForThisMachine sets them before the window opens.
class Machine : public platform::SystemInfo
{
public:
    // Returned by isAppleSilicon; init assigns a fresh Machine, so each test starts with false.
    bool appleSilicon = false;
    // Returned by translated. The download rows use 0, -1 and 1, and only 1 (or appleSilicon)
    // leads to the ARM address.
    int translatedValue = 0;
    QString operatingSystemVersion() override { return QStringLiteral("TestOS"); }
    QString cpuBrand() override { return QStringLiteral("Test CPU"); }
    bool isAppleSilicon() override { return appleSilicon; }
    int translated() override { return translatedValue; }
    double installedMemory() override { return 8e9; }
    bool coreImageAccelerated() override { return false; }
    int logicalCpuCount() override { return 4; }
    int physicalCpuCount() override { return 2; }
    QList<platform::FrameworkScreen> screens() override { return {}; }
    std::optional<QList<platform::NativeScreen>> nativeScreens() override { return std::nullopt; }
    QString localeIdentifier() override { return QStringLiteral("en_US"); }
    QString localeDisplayName(const QString &) override { return {}; }
    QString applicationName() override { return QStringLiteral("Ubrel Parlomat"); }
};

// Launches nothing: it appends each URL handed to open and reports success, so a test compares
// opened with the list it expects.
class Browser : public platform::WebOpener
{
public:
    QList<QUrl> opened;
    bool open(const QUrl &url) override
    {
        opened << url;
        return true;
    }
};

// Wraps the given attributes in one productData element inside a plist and returns it as a 200
// response. For example, feed(kCurrent) yields a feed whose only release is 26.1.0.
QByteArray feed(const QByteArray &attributes)
{
    return FeedServer::response(200, "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist><productData " + attributes
                                         + "/></plist>");
}

// A release newer than the installed 26.1.0. Its English notes hold escaped markup that must reach
// the text field unparsed, and the window starts each bullet on a new line, giving "\n•
// Faster<b>start</b>\n• Fixes". The date carries a time of day yet shows as Nov 2, 2026.
const QByteArray kNewer = "pVersion=\"26.2.0\" pReleaseDateString=\"2026-11-02 10:00\" "
                          "pReleaseNotesEN=\"• Faster&lt;b&gt;start&lt;/b&gt;• Fixes\" pReleaseNotesDE=\"• Schneller\" "
                          "productDownloadURLmacOS=\"https://dl.example/intel.dmg\" "
                          "productDownloadURLmacOS_ARM=\"https://dl.example/arm.dmg\"";
// The same version as the installed one, so the window reports the current release. The date has
// no time part and shows as Oct 11, 2026.
const QByteArray kCurrent = "pVersion=\"26.1.0\" pReleaseDateString=\"2026-10-11\" pReleaseNotesEN=\"• Old\"";

QColor textColour(const QLabel *label)
{
    return label->palette().color(QPalette::WindowText);
}

// The label's text is in the window's own text colour.
bool plainColour(const QLabel *label)
{
    return textColour(label) == label->window()->palette().color(QPalette::WindowText);
}

// The label's text is a red that reads on the window (at least 4.5:1).
bool warningColour(const QLabel *label)
{
    // Example: (200, 40, 40) passes the channel tests, because 40 is under 200 / 2 = 100, and it
    // still needs a contrast of at least 4.5 against the window background.
    const QColor c = textColour(label);
    const double ratio = testsupport::contrastRatio(c, label->window()->palette().color(QPalette::Window));
    return c.red() >= 0xC0 && c.green() < c.red() / 2 && c.blue() < c.red() / 2 && ratio >= 4.5;
}

} // namespace

// Every slot under private slots is a test function, and Qt Test runs init before each one and
// cleanup after it. The members below persist across tests only in the state init gives them.
class TestUpdateWindow : public QObject
{
    Q_OBJECT

    FeedServer *server = nullptr;
    // init reassigns these three in place before it makes the guards, and cleanup has already
    // reset the guards by then.
    FakeDialogs dialogs;
    Machine machine;
    Browser browser;
    // Keys answered by the text source. When it is empty, every text falls back to its built-in
    // default.
    QHash<QString, QString> localized;
    // Made in init around dialogs, machine and browser, and reset in cleanup in the reverse order.
    std::unique_ptr<platform::ScopedFake<platform::Dialogs>> dialogsGuard;
    std::unique_ptr<platform::ScopedFake<platform::SystemInfo>> machineGuard;
    std::unique_ptr<platform::ScopedFake<platform::WebOpener>> browserGuard;

    // A new window whose first check has ended.
    VersionsCheckWindow *openWithResult(const QByteArray &raw)
    {
        // The fallback is the reply to any request. It must be set before instance(), because
        // opening the window starts its first check.
        server->setFallback(raw);
        VersionsCheckWindow *w = VersionsCheckWindow::instance();
        // QTRY_VERIFY returns from the enclosing function on failure, which would not compile in a
        // function returning a pointer, so it runs inside a lambda. A hidden wheel marks the end
        // of the check.
        [&] { QTRY_VERIFY(w->Progress()->isHidden()); }();
        return w;
    }

    // Presses Check and waits for the result of that check.
    void checkAgain(VersionsCheckWindow *w, const QByteArray &raw)
    {
        server->setFallback(raw);
        // With the count taken before the click, the last comparison proves that the click sent
        // exactly one new request.
        const int before = server->requests.size();
        w->CheckButton()->click();
        // The wheel shows as soon as the click starts a check, before any reply arrives.
        QVERIFY(!w->Progress()->isHidden());
        QTRY_VERIFY(w->Progress()->isHidden());
        QCOMPARE(server->requests.size(), before + 1);
    }

    // Lets the system choose a free local port and returns its number. The QTcpServer closes when
    // it goes out of scope, so nothing listens on that port afterwards.
    static quint16 closedPort()
    {
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        return probe.serverPort();
    }

private slots:
    void initTestCase()
    {
        // The second argument is ignored. A key missing from localized returns nullopt, so the
        // caller's built-in default applies. shippedTables calls this method again to restore the
        // source.
        texts::setSource([this](const QString &key, const QString &) -> std::optional<QString> {
            if (localized.contains(key))
                return localized.value(key);
            return std::nullopt;
        });
        // A fixed default locale makes dates read in US English, for example Oct 11, 2026,
        // whatever the host's locale is.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }

    void init()
    {
        server = new FeedServer;
        // Each test talks only to its own server. cleanup clears the override by passing an empty
        // string.
        ModuleUpdater::overrideFeedAddress(server->url());
        // Values from the previous test are wiped before the guards are made around them.
        dialogs = FakeDialogs();
        machine = Machine();
        browser.opened.clear();
        localized.clear();
        dialogsGuard = std::make_unique<platform::ScopedFake<platform::Dialogs>>(dialogs);
        machineGuard = std::make_unique<platform::ScopedFake<platform::SystemInfo>>(machine);
        browserGuard = std::make_unique<platform::ScopedFake<platform::WebOpener>>(browser);
    }

    void cleanup()
    {
        // The window is closed and its deferred deletion flushed before the server is deleted.
        // singleInstanceAndANewCheckAfterClosing shows that a closed window is gone after this
        // flush.
        if (VersionsCheckWindow *w = ui::existingInstance<VersionsCheckWindow>())
            w->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        delete server;
        server = nullptr;
        ModuleUpdater::overrideFeedAddress(QString());
        // Released in the reverse of the order init created them.
        browserGuard.reset();
        machineGuard.reset();
        dialogsGuard.reset();
    }

    // --- layout ---

    void controlsBeforeTheFirstResult_data()
    {
        // Each row gives an object name, its designed frame, whether it shows before any result,
        // and its text ("" for controls that have none).
        QTest::addColumn<QString>("name");
        QTest::addColumn<QRect>("frame");
        QTest::addColumn<bool>("shown");
        QTest::addColumn<QString>("text");
        QTest::newRow("StaticText2") << "StaticText2" << QRect(141, 36, 77, 20) << true << "Your version:";
        QTest::newRow("CurVersionsText") << "CurVersionsText" << QRect(248, 36, 104, 20) << true << "26.1.0";
        QTest::newRow("AktuelleVersionText") << "AktuelleVersionText" << QRect(141, 61, 100, 20) << false
                                             << "Current release:";
        QTest::newRow("NewVersionText") << "NewVersionText" << QRect(248, 60, 148, 20) << false << "Version";
        QTest::newRow("InfoText") << "InfoText" << QRect(141, 85, 277, 20) << false << "Info:";
        QTest::newRow("CheckButton") << "CheckButton" << QRect(430, 36, 174, 20) << true << "Check for update";
        QTest::newRow("ProduktInfoText") << "ProduktInfoText" << QRect(141, 109, 277, 20) << false
                                         << "Information about the app";
        QTest::newRow("StaticText4") << "StaticText4" << QRect(20, 146, 476, 20) << true
                                     << "Information about the new release:";
        QTest::newRow("InformationField") << "InformationField" << QRect(20, 168, 586, 220) << true << "";
        QTest::newRow("DownloadBevelButton") << "DownloadBevelButton" << QRect(356, 400, 249, 20) << false
                                             << "Download new release";
        QTest::newRow("Separator1") << "Separator1" << QRect(0, 136, 626, 4) << true << "";
        QTest::newRow("Progress") << "Progress" << QRect(408, 39, 16, 16) << true << "";
        QTest::newRow("PushButton1") << "PushButton1" << QRect(20, 400, 109, 20) << true << "Close";
        QTest::newRow("LabelAppname") << "LabelAppname" << QRect(141, 3, 465, 31) << true << "Ubrel Parlomat";
        QTest::newRow("LabelReleased") << "LabelReleased" << QRect(430, 61, 175, 20) << true << "Released on:";
        QTest::newRow("LabelReleasedDate") << "LabelReleasedDate" << QRect(430, 85, 172, 20) << false << "Datum";
        QTest::newRow("cvApp") << "cvApp" << QRect(9, 9, 120, 120) << true << "";
    }
    void controlsBeforeTheFirstResult()
    {
        QFETCH(QString, name);
        QFETCH(QRect, frame);
        QFETCH(bool, shown);
        QFETCH(QString, text);
        // The server takes the request but never answers, so the window stays in the state it has
        // before any result while the test inspects it.
        server->hangUp(); // the progress wheel keeps turning
        VersionsCheckWindow *w = VersionsCheckWindow::instance();
        // The first check requests the feed path exactly once.
        QTRY_COMPARE(server->requests, QStringList{"GET /updates/ubrelapp2.plist HTTP/1.1"});

        auto *control = w->findChild<QWidget *>(name);
        QVERIFY(control);
        QCOMPARE(control->parentWidget(), w);
        // A label stands at its frame, widened to the right where its text needs it.
        const auto *line = qobject_cast<ui::ElidedLabel *>(control);
        // For an ElidedLabel, place() is the designed frame, while geometry may be wider.
        QCOMPARE(line ? line->place() : control->geometry(), frame);
        if (line && !line->wordWrap())
            QCOMPARE(control->geometry(), frame.adjusted(0, 0, std::max(0, line->sizeHint().width() - frame.width()), 0));
        QCOMPARE(!control->isHidden(), shown);
        if (auto *label = qobject_cast<QLabel *>(control)) {
            QCOMPARE(label->text(), text);
            // Every label shows plain text in the window's text colour. Only LabelAppname is bold
            // and fills its background, and only ProduktInfoText is underlined.
            QCOMPARE(label->textFormat(), Qt::PlainText);
            QVERIFY(plainColour(label));
            QCOMPARE(label->font().bold(), name == QLatin1String("LabelAppname"));
            QCOMPARE(label->font().underline(), name == QLatin1String("ProduktInfoText"));
            QCOMPARE(label->autoFillBackground(), name == QLatin1String("LabelAppname"));
        } else if (auto *button = qobject_cast<QPushButton *>(control)) {
            QCOMPARE(button->text(), text);
            // Before a result, every button in the rows except Close is a default button, the
            // hidden download button included.
            QCOMPARE(button->isDefault(), name != QLatin1String("PushButton1"));
        }
    }

    void windowSettingsAndFocusOrder()
    {
        server->hangUp();
        VersionsCheckWindow *w = VersionsCheckWindow::instance();
        QVERIFY(w->isVisible());
        QCOMPARE(w->windowTitle(), QStringLiteral("Check for update"));
        QCOMPARE(w->size(), QSize(626, 429));
        QCOMPARE(w->minimumSize(), QSize(450, 200));
        QCOMPARE(w->maximumSize(), QSize(32000, 32000));
        QVERIFY(w->windowFlags() & Qt::WindowCloseButtonHint);
        QVERIFY(w->windowFlags() & Qt::WindowMinimizeButtonHint);
        QVERIFY(!(w->windowFlags() & Qt::WindowMaximizeButtonHint));
        // The updater's flag is set once the window is open.
        QVERIFY(ModuleUpdater::UpdateWindowShown);
        QCOMPARE(w->VersionSocket()->objectName(), QStringLiteral("VersionSocket"));
        QVERIFY(w->cvApp()->backdrop());
        QVERIFY(!w->cvApp()->takesFocus());
        QVERIFY(w->InformationField()->isReadOnly());
        QVERIFY(w->InformationField()->tabChangesFocus());

        // Tab reaches the focusable controls in this order (the hidden download button is skipped).
        w->activateWindow();
        w->CheckButton()->setFocus();
        QList<QWidget *> order;
        QWidget *next = w->CheckButton();
        // Collects the next three widgets that take Tab focus and are not hidden. After the third,
        // the chain must be back at CheckButton, so no other control joins the Tab cycle.
        for (int i = 0; i < 3; ++i) {
            order << next;
            next = next->nextInFocusChain();
            while (!(next->focusPolicy() & Qt::TabFocus) || next->isHidden())
                next = next->nextInFocusChain();
        }
        QCOMPARE(order, (QList<QWidget *>{w->CheckButton(), w->InformationField(), w->PushButton1()}));
        QCOMPARE(next, w->CheckButton());
    }

    void resizingMovesOnlyTheAnchoredControls()
    {
        server->hangUp();
        VersionsCheckWindow *w = VersionsCheckWindow::instance();
        // A label the window did not make itself stays where it was put.
        auto *foreign = new QLabel(QStringLiteral("x"), w);
        foreign->setGeometry(5, 5, 30, 10);
        w->resize(800, 600);
        // The window grows by 174 × 171 (626→800, 429→600), and the text field grows by the same
        // amounts: 586 + 174 = 760 wide and 220 + 171 = 391 high.
        QTRY_COMPARE(w->InformationField()->geometry(), QRect(20, 168, 760, 391));
        QCOMPARE(foreign->geometry(), QRect(5, 5, 30, 10));
        QCOMPARE(w->Separator1()->geometry(), QRect(0, 136, 800, 4));
        // The button moves with the bottom-right corner: x 356 + 174 = 530, y 400 + 171 = 571.
        // Close keeps its x and moves down only.
        QCOMPARE(w->DownloadBevelButton()->geometry(), QRect(530, 571, 249, 20));
        QCOMPARE(w->PushButton1()->geometry(), QRect(20, 571, 109, 20));
        QCOMPARE(w->CheckButton()->geometry(), QRect(430, 36, 174, 20));
        QCOMPARE(w->LabelReleased()->geometry(), QRect(430, 61, 175, 20));
        // Below the text area's own minimum it keeps a height of zero, not a negative one.
        QCOMPARE(w->placeAt(w->InformationField(), QSize(450, 200)), QRect(20, 168, 410, 0));
    }

    // --- results ---

    void noNewerVersion()
    {
        // Even for the current release, InfoText uses the warning red, while NewVersionText keeps
        // the plain colour.
        VersionsCheckWindow *w = openWithResult(feed(kCurrent));
        QCOMPARE(w->InfoText()->text(), QStringLiteral("You have the current release"));
        QVERIFY(warningColour(w->InfoText()));
        QVERIFY(!w->InfoText()->isHidden());
        QCOMPARE(w->NewVersionText()->text(), QStringLiteral("26.1.0"));
        QVERIFY(plainColour(w->NewVersionText()));
        QVERIFY(!w->NewVersionText()->isHidden());
        QVERIFY(!w->AktuelleVersionText()->isHidden());
        QVERIFY(!w->LabelReleased()->isHidden());
        // A date without a time is read and shown in the medium format of the default locale.
        QCOMPARE(w->LabelReleasedDate()->text(), QStringLiteral("Oct 11, 2026"));
        QVERIFY(!w->LabelReleasedDate()->isHidden());
        QVERIFY(!w->ProduktInfoText()->isHidden());
        QVERIFY(w->DownloadBevelButton()->isHidden());
        QVERIFY(w->InformationField()->toPlainText().isEmpty());
        // With no download on offer, Check stays the default button.
        QVERIFY(w->CheckButton()->isDefault());
    }

    void newerVersion_data()
    {
        // The language key picks the notes. "de" and "DE" select the German notes, while "deu" or
        // an absent key fall back to English.
        QTest::addColumn<QString>("notesLanguage"); // empty: no localized value
        QTest::addColumn<QString>("notes");
        // Each bullet is preceded by a line break, so the text starts with "\n".
        const QString english = QStringLiteral("\n• Faster<b>start</b>\n• Fixes");
        const QString german = QStringLiteral("\n• Schneller");
        QTest::newRow("default en") << "" << english;
        QTest::newRow("de") << "de" << german;
        QTest::newRow("DE") << "DE" << german;
        QTest::newRow("deu") << "deu" << english;
        QTest::newRow("empty") << "" << english;
    }
    void newerVersion()
    {
        QFETCH(QString, notesLanguage);
        QFETCH(QString, notes);
        // Rows with an empty language leave the key absent rather than mapping it to "".
        if (!notesLanguage.isEmpty())
            localized.insert(QStringLiteral("UpdateLanguage.langUpaterLANG"), notesLanguage);
        VersionsCheckWindow *w = openWithResult(feed(kNewer));
        QCOMPARE(w->InfoText()->text(), QStringLiteral("Your app needs to be updated"));
        QVERIFY(warningColour(w->InfoText()));
        QCOMPARE(w->NewVersionText()->text(), QStringLiteral("26.2.0"));
        QVERIFY(warningColour(w->NewVersionText()));
        QCOMPARE(w->LabelReleasedDate()->text(), QStringLiteral("Nov 2, 2026"));
        // Plain text: markup in the feed is shown as it stands.
        QCOMPARE(w->InformationField()->toPlainText(), notes);
        QVERIFY(!w->DownloadBevelButton()->isHidden());
        // A newer release moves the default flag from Check to the download button, so Return
        // downloads.
        QVERIFY(w->DownloadBevelButton()->isDefault());
        QVERIFY(!w->CheckButton()->isDefault());
        QVERIFY(!w->ProduktInfoText()->isHidden());
        QVERIFY(!w->AktuelleVersionText()->isHidden());
    }

    void failedFirstCheckShowsOnlyTheStatus_data()
    {
        // An empty raw means nothing listens at the feed address.
        QTest::addColumn<QByteArray>("raw"); // empty: nobody listens
        QTest::addColumn<QString>("status");
        QTest::addColumn<int>("boxes"); // "XML error" message boxes
        const QString badXml = QStringLiteral("Error: CheckUpdate(): incorrect XML format in plist or file not available");
        const QString noVersion = QStringLiteral(
            "Error: CheckUpdate(): syntax error in plist. File cannot read or versions information not available");
        // Reached through closedPort below, so the connection itself fails.
        QTest::newRow("server unreachable") << QByteArray()
                                            << "Error: CheckVersion(): incorrect URL or server not available" << 0;
        QTest::newRow("404") << FeedServer::response(404, "") << badXml << 0;
        QTest::newRow("no product data") << FeedServer::response(200, "<?xml version=\"1.0\"?><plist/>") << noVersion << 0;
        // Nothing read is no "current release".
        QTest::newRow("malformed XML")
            << FeedServer::response(200, "<?xml version=\"1.0\"?><p><productData pVersion=\"26.1.0\"/></q>") << badXml << 1;
        QTest::newRow("product data without a version")
            << FeedServer::response(200, "<?xml version=\"1.0\"?><plist><productData pReleaseNotesEN=\"x\"/></plist>")
            << noVersion << 0;
    }
    void failedFirstCheckShowsOnlyTheStatus()
    {
        QFETCH(QByteArray, raw);
        QFETCH(QString, status);
        QFETCH(int, boxes);
        // An empty raw value points the feed at a local port with no listener.
        if (raw.isEmpty())
            ModuleUpdater::overrideFeedAddress(QStringLiteral("https://127.0.0.1:%1/updates/ubrelapp2.plist").arg(closedPort()));
        VersionsCheckWindow *w = openWithResult(raw);
        QCOMPARE(w->InfoText()->text(), status);
        QVERIFY(!w->InfoText()->isHidden());
        // A failure on the first check uses the plain colour, unlike the results, which use the
        // warning red.
        QVERIFY(plainColour(w->InfoText()));
        // None of the release details appear when the first check fails.
        for (QWidget *hidden : {static_cast<QWidget *>(w->AktuelleVersionText()), static_cast<QWidget *>(w->NewVersionText()),
                                static_cast<QWidget *>(w->ProduktInfoText()), static_cast<QWidget *>(w->LabelReleasedDate()),
                                static_cast<QWidget *>(w->DownloadBevelButton())})
            QVERIFY2(hidden->isHidden(), qPrintable(hidden->objectName()));
        QVERIFY(w->CheckButton()->isDefault());
        QCOMPARE(dialogs.messages.size(), boxes);
    }

    void missingArgumentIsShownAsCodeOne()
    {
        VersionsCheckWindow *w = openWithResult(feed(kCurrent));
        // With the installed version cleared, the click ends the check at once and the wheel never
        // shows.
        ModuleUpdater::CurAppVersion.clear();
        w->CheckButton()->click();
        QVERIFY(w->Progress()->isHidden());
        // Built from langError followed by langVersionsCheck1, whose leading blank supplies the
        // space: "Error:" + " Not enough…".
        QCOMPARE(w->InfoText()->text(), QStringLiteral("Error: Not enough paretemers for function CheckVersion()"));
        QVERIFY(warningColour(w->InfoText())); // left from the result before
        // Re-initialises the updater values cleared above; a later test still sees 26.1.0 as the
        // installed version.
        ModuleUpdater::InitUpdateValues();
    }

    void newerThenFailureKeepsTheRelease()
    {
        VersionsCheckWindow *w = openWithResult(feed(kNewer));
        // A failed recheck changes only the status line. The release, date, notes and download
        // button from the previous result stay.
        checkAgain(w, FeedServer::response(404, ""));
        QCOMPARE(w->InfoText()->text(),
                 QStringLiteral("Error: CheckUpdate(): incorrect XML format in plist or file not available"));
        // The warning colour stays from the newer result.
        QVERIFY(warningColour(w->InfoText()));
        QCOMPARE(w->NewVersionText()->text(), QStringLiteral("26.2.0"));
        QCOMPARE(w->LabelReleasedDate()->text(), QStringLiteral("Nov 2, 2026"));
        QVERIFY(w->InformationField()->toPlainText().contains(QLatin1String("Fixes")));
        QVERIFY(!w->DownloadBevelButton()->isHidden());
        QVERIFY(!w->CheckButton()->isDefault());
    }

    void newerThenCurrentResets()
    {
        VersionsCheckWindow *w = openWithResult(feed(kNewer));
        // A current result after a newer one hides the download, empties the notes, restores the
        // plain colour and returns the default flag to Check.
        checkAgain(w, feed(kCurrent));
        QVERIFY(w->DownloadBevelButton()->isHidden());
        QVERIFY(w->InformationField()->toPlainText().isEmpty());
        QVERIFY(plainColour(w->NewVersionText()));
        QCOMPARE(w->LabelReleasedDate()->text(), QStringLiteral("Oct 11, 2026"));
        QVERIFY(w->CheckButton()->isDefault());
    }

    void missingReleaseDateKeepsTheLabel()
    {
        VersionsCheckWindow *w = openWithResult(feed("pVersion=\"26.1.0\""));
        // A feed without a date hides the label but leaves its placeholder text.
        QVERIFY(w->LabelReleasedDate()->isHidden());
        QCOMPARE(w->LabelReleasedDate()->text(), QStringLiteral("Datum"));
        checkAgain(w, feed(kCurrent));
        // "soon" cannot be read as a date, so the label keeps the date and visibility set by the
        // previous check.
        checkAgain(w, feed("pVersion=\"26.1.0\" pReleaseDateString=\"soon\""));
        QCOMPARE(w->LabelReleasedDate()->text(), QStringLiteral("Oct 11, 2026"));
        QVERIFY(!w->LabelReleasedDate()->isHidden());
    }

    void currentThenAFeedNotReadIsNoLongerCurrent()
    {
        VersionsCheckWindow *w = openWithResult(feed(kCurrent));
        QCOMPARE(w->InfoText()->text(), QStringLiteral("You have the current release"));
        // This XML cannot be parsed, so the check reports an XML error in a message box.
        checkAgain(w, FeedServer::response(200, "<?xml version=\"1.0\"?><p><productData pVersion=\"27\"/></q>"));
        QCOMPARE(dialogs.messages.size(), 1);
        QVERIFY(dialogs.messages.at(0).startsWith(QLatin1String("XML error: ")));
        QCOMPARE(w->InfoText()->text(),
                 QStringLiteral("Error: CheckUpdate(): incorrect XML format in plist or file not available"));
        // The version from the earlier result stays in the label, but the download button stays
        // hidden.
        QCOMPARE(w->NewVersionText()->text(), QStringLiteral("26.1.0"));
        QVERIFY(w->DownloadBevelButton()->isHidden());
    }

    // --- buttons and link ---

    void downloadForThisMachine_data()
    {
        QTest::addColumn<bool>("appleSilicon");
        QTest::addColumn<int>("translated");
        QTest::addColumn<QString>("address");
        // translated -1 is treated like 0 (Intel address), while translated 1 selects the ARM
        // address even without appleSilicon.
        QTest::newRow("Intel, native") << false << 0 << "https://dl.example/intel.dmg";
        QTest::newRow("Intel, unknown") << false << -1 << "https://dl.example/intel.dmg";
        QTest::newRow("Apple silicon") << true << 0 << "https://dl.example/arm.dmg";
        QTest::newRow("translated") << false << 1 << "https://dl.example/arm.dmg";
    }
    void downloadForThisMachine()
    {
        QFETCH(bool, appleSilicon);
        QFETCH(int, translated);
        QFETCH(QString, address);
        machine.appleSilicon = appleSilicon;
        machine.translatedValue = translated;
        VersionsCheckWindow *w = openWithResult(feed(kNewer));
        w->DownloadBevelButton()->click();
        QCOMPARE(browser.opened, QList<QUrl>{QUrl(address)});
        // The download button hides after one press.
        QVERIFY(w->DownloadBevelButton()->isHidden());
    }

    void downloadOpensOnlyWebAddresses_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("opened"); // what reaches the browser; refused when null
        // The address is percent-encoded before it reaches the browser.
        QTest::newRow("blank in the path") << "https://dl.example/App 27.dmg" << "https://dl.example/App%2027.dmg";
        QTest::newRow("braces in the query") << "https://dl.example/x.dmg?v={27}" << "https://dl.example/x.dmg?v=%7B27%7D";
        QTest::newRow("http") << "http://dl.example/a.dmg" << "http://dl.example/a.dmg";
        // Nothing to refuse: handed on as it is, and the button hides.
        QTest::newRow("empty") << "" << "";
        // Rows with QString() in the opened column mean refused, while "" means an empty URL was
        // opened. The test tells the two apart with isNull.
        QTest::newRow("file") << "file:///usr/bin/xterm" << QString();
        QTest::newRow("javascript") << "javascript:alert(1)" << QString();
        QTest::newRow("no host") << "http:///x" << QString();
        QTest::newRow("other scheme") << "smb://host/share/app.dmg" << QString();
        // A blank address reaches the browser as an empty string, so it is not refused.
        QTest::newRow("blank") << " " << "";
    }
    void downloadOpensOnlyWebAddresses()
    {
        QFETCH(QString, address);
        QFETCH(QString, opened);
        VersionsCheckWindow *w = openWithResult(
            feed("pVersion=\"27\" productDownloadURLmacOS=\"" + address.toUtf8() + "\""));
        w->DownloadBevelButton()->click();
        QVERIFY(w->DownloadBevelButton()->isHidden());
        if (opened.isNull()) {
            // Refused, and the user is told which address it was.
            QVERIFY(browser.opened.isEmpty());
            // Only one message is shown, with the refused address after a line break.
            QCOMPARE(dialogs.messages, QStringList{"This is not a web address, so it was not opened:\n" + address});
        } else {
            QCOMPARE(browser.opened.size(), 1);
            QCOMPARE(browser.opened.at(0).toString(QUrl::FullyEncoded), opened);
            QVERIFY(dialogs.messages.isEmpty());
        }
    }

    void productPageOpensByTheSameRuleFromLinkAndMenu_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("opens");
        QTest::newRow("http") << "http://p.example/v" << true;
        QTest::newRow("https") << "https://p.example/v" << true;
        QTest::newRow("empty") << "" << true;
        QTest::newRow("file") << "file:///etc/passwd" << false;
        QTest::newRow("program") << "/usr/bin/xterm" << false;
    }
    void productPageOpensByTheSameRuleFromLinkAndMenu()
    {
        QFETCH(QString, address);
        QFETCH(bool, opens);
        // This key supplies the product page address that both the link and productpage::open use.
        localized.insert(QStringLiteral("ModuleLanguage.langProductPageURL"), address);
        // An address that opens reaches the browser once and raises no message. A refused one
        // raises the same message as a refused download.
        const QList<QUrl> once = opens ? QList<QUrl>{QUrl(address)} : QList<QUrl>{};
        const QStringList refused = opens ? QStringList{}
                                          : QStringList{"This is not a web address, so it was not opened:\n" + address};
        VersionsCheckWindow *w = openWithResult(feed(kCurrent));
        // A click on the underlined label opens the product page.
        QTest::mouseClick(w->ProduktInfoText(), Qt::LeftButton);
        QCOMPARE(browser.opened, once);
        QCOMPARE(dialogs.messages, refused);
        // The Help menu's product page, in the main window and in every other.
        browser.opened.clear();
        dialogs.messages.clear();
        // The same address, checked by the same rule, with no window involved.
        productpage::open();
        QCOMPARE(browser.opened, once);
        QCOMPARE(dialogs.messages, refused);
    }

    // --- texts from the feed ---

    void feedTextsAreCutBeforeTheyAreShown()
    {
        // As the socket would hand them over if the feed held them: a 3 MB version and notes of one
        // unbroken 1 MB word. What is shown stays short enough to lay out at once.
        server->hangUp();
        VersionsCheckWindow *w = VersionsCheckWindow::instance();
        // The record is handed straight to the socket and its finished slot is called, with no
        // request sent to the server.
        auto record = std::make_shared<UpdateClass>();
        record->pVersion = QStringLiteral("27.") + QString(3 * 1024 * 1024, QLatin1Char('9'));
        record->pReleaseNotesEN = QStringLiteral("•") + QString(1024 * 1024, QLatin1Char('x'));
        w->VersionSocket()->UClass = record;
        w->VersionSocket_Finished(w->VersionSocket(), 5);

        const QString version = w->NewVersionText()->text();
        // At most 101 characters, ending in the ellipsis character U+2026.
        QVERIFY2(version.size() <= 101, qPrintable(QString::number(version.size())));
        QVERIFY(version.startsWith(QLatin1String("27.999")));
        QVERIFY(version.endsWith(QChar(0x2026)));
        // Wider than its label and its free space: shortened on screen, whole as tooltip.
        QCOMPARE(w->NewVersionText()->geometry(), QRect(248, 60, 430 - 4 - 248, 20));
        auto *shownVersion = qobject_cast<ui::ElidedLabel *>(w->NewVersionText());
        QVERIFY(shownVersion);
        QVERIFY(shownVersion->shownText().endsWith(QChar(0x2026)));
        // A tooltip event at (5, 5) inside the label makes it show its tooltip, which must be the
        // whole cut version rather than the shorter text on screen.
        QHelpEvent help(QEvent::ToolTip, QPoint(5, 5), shownVersion->mapToGlobal(QPoint(5, 5)));
        QCoreApplication::sendEvent(shownVersion, &help);
        QTRY_VERIFY(QToolTip::isVisible());
        QCOMPARE(QToolTip::text(), version);
        QToolTip::hideText();
        const QString notes = w->InformationField()->toPlainText();
        // The notes, too, are cut to a bounded length before they are shown.
        QVERIFY2(notes.size() <= 10003, qPrintable(QString::number(notes.size())));
        QVERIFY(notes.startsWith(QStringLiteral("\n•xxx")));
        // Wrapping anywhere lets the unbroken word break inside the field.
        QCOMPARE(w->InformationField()->wordWrapMode(), QTextOption::WrapAtWordBoundaryOrAnywhere);
    }

    void shortTextsKeepTheirFramesAndHaveNoTooltip()
    {
        VersionsCheckWindow *w = openWithResult(feed(kCurrent));
        // With short feed texts, every label fits its width or wraps, and none sets a tooltip.
        for (QLabel *label : w->findChildren<QLabel *>()) {
            QVERIFY2(label->toolTip().isEmpty(), qPrintable(label->objectName()));
            QVERIFY2(label->fontMetrics().horizontalAdvance(label->text()) <= label->width() || label->wordWrap(),
                     qPrintable(label->objectName()));
        }
        // A version that fits keeps its designed frame of 148.
        QCOMPARE(w->NewVersionText()->geometry(), QRect(248, 60, 148, 20));
    }

    void returnPressesTheShownDefaultButton()
    {
        VersionsCheckWindow *w = openWithResult(feed(kCurrent));
        server->setFallback(feed(kNewer));
        // Check is the default after a current result, so Return starts the second check.
        QTest::keyClick(w, Qt::Key_Return); // the Check button
        QTRY_COMPARE(server->requests.size(), 2);
        QTRY_VERIFY(!w->DownloadBevelButton()->isHidden());

        QTest::keyClick(w, Qt::Key_Return); // now the download button
        // After the newer result, Return presses the download button.
        QCOMPARE(browser.opened.size(), 1);
        // Pressed once, it hides; no shown button carries the default flag until the next result.
        QTest::keyClick(w, Qt::Key_Return);
        // The wait gives any queued click time to act before the counts are compared.
        QTest::qWait(100);
        QCOMPARE(browser.opened.size(), 1);
        QCOMPARE(server->requests.size(), 2);
    }

    // --- single instance ---

    void singleInstanceAndANewCheckAfterClosing()
    {
        VersionsCheckWindow *w = openWithResult(feed(kCurrent));
        // showSingle returns the window already open and does not make a second one.
        QCOMPARE(ui::showSingle<VersionsCheckWindow>(), w);
        QCOMPARE(VersionsCheckWindow::instance(), w);
        // The wait shows that reopening started no new check.
        QTest::qWait(100);
        QCOMPARE(server->requests.size(), 1);

        const QPointer<VersionsCheckWindow> gone(w);
        // Close deletes the window once the deferred deletes are flushed.
        w->PushButton1()->click();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!gone);

        server->hangUp();
        VersionsCheckWindow *again = ui::showSingle<VersionsCheckWindow>();
        QVERIFY(again);
        // A new window shows the installed version at once and starts its own check.
        QCOMPARE(again->CurVersionsText()->text(), QStringLiteral("26.1.0"));
        QVERIFY(!again->Progress()->isHidden());
        QTRY_COMPARE(server->requests.size(), 2);
    }

    void closingDuringACheckDropsIt()
    {
        server->hangUp();
        VersionsCheckWindow *w = VersionsCheckWindow::instance();
        QTRY_COMPARE(server->requests.size(), 1);
        w->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Destroying the window during a check closes its connection, and the server counts the
        // close.
        QTRY_COMPARE(server->clientClosed, 1);
    }

    // --- texts ---

    void textsWithoutLocalization_data()
    {
        QTest::addColumn<QString>("got");
        QTest::addColumn<QString>("expected");
        using namespace UpdateLanguage;
        QTest::newRow("NewVersionsInfo") << langVinfoNewVersionsInfo() << "Information about the new release:";
        QTest::newRow("Current") << langVinfoCurrent() << "Your version:";
        QTest::newRow("Download") << langVinfoDownload() << "Download new release";
        QTest::newRow("NewVersion") << langVinfoNewVersion() << "Current release:";
        QTest::newRow("ProductInfo") << langVinfoProductInfo() << "Information about the app";
        QTest::newRow("CheckForUpdate") << langCheckForUpdate() << "Check for update";
        QTest::newRow("CloseButton") << langCloseButton() << "Close";
        // The texts for codes 1 to 4 start with a blank because they follow "Error:".
        QTest::newRow("1") << langVersionsCheck1() << " Not enough paretemers for function CheckVersion()";
        QTest::newRow("Error") << langError() << "Error:";
        QTest::newRow("0") << langVersionsCheck0() << "You have the current release";
        QTest::newRow("2") << langVersionsCheck2() << " CheckVersion(): incorrect URL or server not available";
        QTest::newRow("3") << langVersionsCheck3()
                           << " CheckUpdate(): incorrect XML format in plist or file not available";
        QTest::newRow("4") << langVersionsCheck4()
                           << " CheckUpdate(): syntax error in plist. File cannot read or versions information not "
                              "available";
        QTest::newRow("5") << langVersionsCheck5() << "Your app needs to be updated";
        QTest::newRow("Released") << langReleased() << "Released on:";
        // Without localization, the notes language is English.
        QTest::newRow("UpaterLANG") << langUpaterLANG() << "en";
    }
    void textsWithoutLocalization()
    {
        QFETCH(QString, got);
        QFETCH(QString, expected);
        QCOMPARE(got, expected);
    }

    void shippedTables()
    {
        // With the source cleared, the shipped tables are read directly.
        texts::setSource({});
        // The guard restores the test source even when a check below returns early.
        const auto restore = qScopeGuard([this] { initTestCase(); });
        // The defaults are English, so the English table repeats none of them; the German one is
        // complete and keeps the leading blank of the error texts.
        const QHash<QString, QString> en = texts::table(QStringLiteral("en"));
        const QHash<QString, QString> de = texts::table(QStringLiteral("de"));
        const QStringList keys = {"langVinfoNewVersionsInfo", "langVinfoCurrent", "langVinfoDownload",
                                  "langVinfoNewVersion", "langVinfoProductInfo", "langCheckForUpdate",
                                  "langCloseButton", "langVersionsCheck1", "langError", "langVersionsCheck0",
                                  "langVersionsCheck2", "langVersionsCheck3", "langVersionsCheck4",
                                  "langVersionsCheck5", "langReleased", "langUpaterLANG", "langAddressRefused"};
        // German holds exactly the listed UpdateLanguage keys, 17 of them, so it has no extra
        // ones.
        int inTables = 0;
        for (auto it = de.cbegin(); it != de.cend(); ++it)
            inTables += it.key().startsWith(QLatin1String("UpdateLanguage."));
        QCOMPARE(inTables, keys.size());
        for (const QString &name : keys) {
            const QString key = QStringLiteral("UpdateLanguage.") + name;
            QVERIFY2(de.contains(key) && !de.value(key).trimmed().isEmpty(), qPrintable(key));
            QVERIFY2(!en.contains(key), qPrintable(key));
            // Only the names ending in 1 to 4 keep a leading blank. For example,
            // langVersionsCheck3 starts with a space, while langVersionsCheck0 and
            // langVersionsCheck5 do not.
            const bool blank = name.startsWith(QLatin1String("langVersionsCheck")) && name.back() >= QLatin1Char('1')
                && name.back() <= QLatin1Char('4');
            QCOMPARE(de.value(key).startsWith(QLatin1Char(' ')), blank);
        }
        QCOMPARE(UpdateLanguage::langUpaterLANG(QStringLiteral("de")), QStringLiteral("de"));
        // An unknown language code falls back to the English text.
        QCOMPARE(UpdateLanguage::langVersionsCheck2(QStringLiteral("en")), UpdateLanguage::langVersionsCheck2(QStringLiteral("xx")));
        QCOMPARE(UpdateLanguage::langError(QStringLiteral("de")), QStringLiteral("Fehler:"));
    }

    void mediumDate_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QString>("expected");
        QTest::newRow("en_US") << QLocale(QLocale::English, QLocale::UnitedStates) << "Oct 11, 2026";
        QTest::newRow("en_GB") << QLocale(QLocale::English, QLocale::UnitedKingdom) << "11 Oct 2026";
        QTest::newRow("de_DE") << QLocale(QLocale::German, QLocale::Germany) << "11. Okt. 2026";
    }
    void mediumDate()
    {
        QFETCH(QLocale, locale);
        QFETCH(QString, expected);
        // The locale is passed explicitly, so this does not depend on the default set in
        // initTestCase.
        QCOMPARE(VersionsCheckWindow::mediumDate(QDate(2026, 10, 11), locale), expected);
    }
};

QTEST_MAIN(TestUpdateWindow)
#include "tst_update_window.moc"

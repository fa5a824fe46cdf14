// The About and release-notes windows on a real X server, with the application object and the real
// appearance (told from the palette): centred on the main window, the QR code and double clicks under
// the pointer, every text readable and whole in each look, and an appearance change reaching the open
// About window through the application; Escape typed on the X keyboard closes every window the main
// window's menu opens; Tab in the release notes shows where the focus is at each stop. Screenshots
// about-<look>.png, about-panel-<look>.png, about-qr-large.png, release-notes-<look>.png and
// release-notes-focus-<look>-<control>.png stay in the build folder for a look by eye.
#include "about/wnewinthisrelease.h"
#include "app/app.h"
#include "app/startup.h"
#include "flags/pictures.h"
#include "mainwindow/mainmenubar.h"
#include "support/aboutfixture.h"
#include "support/feedserver.h"
#include "support/focusmark.h"
#include "support/looks.h"
#include "support/patience.h"
#include "support/realkeys.h"
#include "support/screenshot.h"
#include "texts/modulelanguage.h"
#include "ui/canvas.h"
#include "ui/menus.h"
#include "update/moduleupdater.h"

#include <QCursor>
#include <QDate>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTextEdit>
#include <QtTest>

using testsupport::AboutFixture;
using testsupport::Look;

namespace {

QColor at(const QImage &image, QPoint p)
{
    return QColor(image.pixel((QPointF(p) * image.devicePixelRatio()).toPoint()));
}

// The QR code as the canvas shows it, at its own pixels.
QImage qrImage(wAbout *w)
{
    const Picture picture = w->cvQR()->backdrop();
    return toPixmap(picture, pictureSize(picture), 1.0).toImage();
}

// inset: a border to leave out (a button's frame is no background of its text).
void verifyReadable(const QImage &image, const QWidget *control, const QWidget *window, int inset = 0)
{
    const QRect rect = testsupport::rectIn(control, window).adjusted(inset, inset, -inset, -inset);
    const double contrast = testsupport::textContrast(image, rect);
    QVERIFY2(contrast >= 4.5, qPrintable(QStringLiteral("%1: %2:1 on %3")
                                             .arg(control->objectName())
                                             .arg(contrast, 0, 'f', 2)
                                             .arg(testsupport::dominantColor(image, rect).name())));
}

// The screen shows the label's whole text, at its size or a smaller one.
void verifyWhole(const QImage &image, const QLabel *label, const QWidget *window, const QString &text)
{
    QString why;
    QVERIFY2(testsupport::showsWholeText(image, label, window, text, &why), qPrintable(why));
}

} // namespace

class TestAboutOnScreen : public QObject
{
    Q_OBJECT
    AboutFixture fx;

private slots:
    void init()
    {
        fx.resetAll();
        // The real appearance (dark exactly when the palette is) and the real text tables.
        platform::Registry<platform::Appearance>::setOverride(nullptr);
        texts::setSource({});
        testsupport::applyLook(Look::Light);
        QCursor::setPos(QPoint(1200, 780));
    }
    void cleanup()
    {
        fx.closeAbout();
        if (auto *notes = ui::existingInstance<wNewInThisRelease>())
            notes->close();
        testsupport::applyLook(Look::Light);
    }
    void cleanupTestCase() { fx.closeWindow(); }

    void centredOnTheMainWindow()
    {
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
        Window1 *main = fx.open();
        main->setGeometry(140, 90, 800, 500);
        QTRY_COMPARE(main->geometry(), QRect(140, 90, 800, 500));
        wAbout *w = fx.openAbout();
        QTRY_COMPARE(w->geometry(), QRect(240, 190, 600, 300));
        QVERIFY(Module1::wAboutOpen);
    }

    void qrCodeUnderTheRealPointer()
    {
        fx.open();
        wAbout *w = fx.openAbout();
        QWidget *qr = w->cvQR();
        QCursor::setPos(w->mapToGlobal(QPoint(100, 120)));
        QTest::qWait(100);
        QCOMPARE(qr->geometry(), QRect(518, 172, 72, 72));

        QCursor::setPos(w->mapToGlobal(QPoint(550, 210)));
        QTRY_COMPARE(qr->geometry(), QRect(354, 8, 236, 236));
        // Moving about inside the enlarged square keeps it enlarged.
        QCursor::setPos(w->mapToGlobal(QPoint(380, 30)));
        QTest::qWait(200);
        QCOMPARE(qr->geometry(), QRect(354, 8, 236, 236));
        const QImage large = testsupport::screenshot(w, QStringLiteral("about-qr-large.png"));
        QCOMPARE(at(large, QPoint(354 + 1, 8 + 1)), QColor(Qt::white)); // the border
        QCOMPARE(at(large, QPoint(589, 243)), QColor(Qt::white));

        QCursor::setPos(w->mapToGlobal(QPoint(100, 120)));
        QTRY_COMPARE(qr->geometry(), QRect(518, 172, 72, 72));
    }

    // A quick double click is two presses: the version line switches twice, the panel opens and closes.
    void doubleClicks()
    {
        fx.open();
        wAbout *w = fx.openAbout();
        QWindow *window = w->windowHandle();
        const QPoint version = testsupport::rectIn(w->VersionsText(), w).center();
        QTest::mouseDClick(window, Qt::LeftButton, {}, version);
        QVERIFY(!w->ShowBuildInfo);
        QVERIFY2(w->VersionsText()->text().contains(QLatin1String("Builddate: ")), qPrintable(w->VersionsText()->text()));
        QTest::mouseDClick(window, Qt::LeftButton, {}, version);
        QVERIFY(!w->ShowBuildInfo);
        QVERIFY(w->VersionsText()->text().contains(QLatin1String("Builddate: ")));
        QTest::mouseClick(window, Qt::LeftButton, {}, version);
        QVERIFY(w->ShowBuildInfo);
        QCOMPARE(w->VersionsText()->text(), QStringLiteral("Version: 26.1.0  64 Bit"));

        QTest::mouseDClick(window, Qt::LeftButton, {}, testsupport::rectIn(w->LabelAppInfo(), w).center());
        QVERIFY(!w->taCompleteInfo()->isVisible());
        QTest::mouseClick(window, Qt::LeftButton, {}, testsupport::rectIn(w->LabelAppInfo(), w).center());
        QVERIFY(w->taCompleteInfo()->isVisible());
    }

    void aboutInEachLook_data() { testsupport::addLookRows(); }
    void aboutInEachLook()
    {
        QFETCH(Look, look);
        testsupport::applyLook(look);
        const bool dark = look == Look::Dark;
        QCOMPARE(platform::appearance().isDark(), dark);
        fx.open();
        wAbout *w = fx.openAbout();
        const QString name = testsupport::lookName(look);
        const QImage image = testsupport::screenshot(w, QStringLiteral("about-%1.png").arg(name));
        QVERIFY(!image.isNull());
        QCOMPARE(at(image, QPoint(5, 295)), dark ? QColor(0x2A2A2A) : QColor(0x3E3E3E));
        QCOMPARE(at(image, QPoint(518, 172)), dark ? QColor(Qt::black) : QColor(Qt::white)); // QR border

        for (QLabel *label : {w->ProgTitel(), w->VersionsText(), w->PlatformLabel(), w->CPULabel(), w->LabelAppInfo(),
                              w->TervikHomepage(), w->CopyrightText(), w->TervikMail()})
            verifyReadable(image, label, w);
        // The logo of the look stands out from what is behind it.
        QCOMPARE(w->cvApp()->backdrop(), dark ? Pictures::KelvadoLogoV3White128() : Pictures::KelvadoLogoV3Black128());
        verifyReadable(image, w->cvApp(), w);

        verifyWhole(image, w->VersionsText(), w, ModuleErrorAndFeature::BuildString);
        verifyWhole(image, w->PlatformLabel(), w, ModuleErrorAndFeature::PlatformString);
        verifyWhole(image, w->CPULabel(), w, ModuleErrorAndFeature::CPUString);
        verifyWhole(image, w->ProgTitel(), w, QStringLiteral("Ubrel Parlomat"));
        verifyWhole(image, w->TervikHomepage(), w, ModuleLanguage::langKelvadoURLShort());
        verifyWhole(image, w->TervikMail(), w, ModuleLanguage::langKelvadoEmail());
        verifyWhole(image, w->CopyrightText(), w, wAbout::copyrightText(QDate::currentDate().year()));
        // The long version line shows whole too, and has no tooltip.
        w->ToggleBuildString();
        w->ToggleBuildString();
        QVERIFY(ModuleErrorAndFeature::BuildString.contains(QLatin1String("Builddate: ")));
        const QImage longLine = testsupport::screenshot(w, QStringLiteral("about-long-%1.png").arg(name));
        verifyWhole(longLine, w->VersionsText(), w, ModuleErrorAndFeature::BuildString);
        QCOMPARE(w->VersionsText()->toolTip(), QString());
        verifyReadable(longLine, w->VersionsText(), w);

        // The panel over the upper part, then closed by Escape.
        QTest::mouseClick(w->LabelAppInfo(), Qt::LeftButton);
        QTRY_VERIFY(w->taCompleteInfo()->hasFocus());
        const QImage panel = testsupport::screenshot(w, QStringLiteral("about-panel-%1.png").arg(name));
        verifyReadable(panel, w->taCompleteInfo()->viewport(), w);
        QTest::keyClick(w->taCompleteInfo(), Qt::Key_Escape);
        QVERIFY(!w->taCompleteInfo()->isVisible());
    }

    void releaseNotesInEachLook_data() { testsupport::addLookRows(); }
    void releaseNotesInEachLook()
    {
        QFETCH(Look, look);
        testsupport::applyLook(look);
        wNewInThisRelease *w = ui::showSingle<wNewInThisRelease>();
        QVERIFY(QTest::qWaitForWindowExposed(w, testsupport::kPatienceMs));
        const QImage image =
            testsupport::screenshot(w, QStringLiteral("release-notes-%1.png").arg(testsupport::lookName(look)));
        QVERIFY(!image.isNull());
        verifyReadable(image, w->Label1(), w);
        verifyReadable(image, w->TextArea1()->viewport(), w);
        verifyReadable(image, w->PushButton1(), w, 3);
        verifyWhole(image, w->Label1(), w, w->windowTitle());
        QVERIFY(QFontMetrics(w->PushButton1()->font()).horizontalAdvance(w->PushButton1()->text()) <
                w->PushButton1()->width() - 8);
    }

    // Keys only: the window opens with the focus on Close, the default button; Tab goes to the notes and
    // back to Close. At each stop the control shows a mark along its edge, 2 points wide, that reads 3:1
    // against the window and the control; on Close also against what it showed without the focus.
    void releaseNotesShowWhereTheFocusIs_data() { testsupport::addLookRows({Look::Light, Look::Dark}); }
    void releaseNotesShowWhereTheFocusIs()
    {
        QFETCH(Look, look);
        testsupport::applyLook(look);
        wNewInThisRelease *w = ui::showSingle<wNewInThisRelease>();
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w, testsupport::kPatienceMs));
        QTRY_VERIFY(w->PushButton1()->hasFocus());
        QVERIFY(w->PushButton1()->isDefault());
        const QStringList faults = testsupport::focusFaultsAlongTab(
            w, {w->TextArea1(), w->PushButton1()},
            QStringLiteral("release-notes-focus-%1").arg(testsupport::lookName(look)));
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QStringLiteral("; "))));
    }

    // Without a window manager there is no title bar to close a window by: Escape on the keyboard closes
    // each window the menu opens, whichever of its controls has the focus, and Escape with Shift or
    // Ctrl held does what Escape does. With the About window's information panel open, the first
    // Escape closes the panel only. The main window is not closed by Escape at all.
    void escapeClosesTheWindow_data()
    {
        QTest::addColumn<QString>("menuItem"); // empty: the main window itself
        QTest::addColumn<QString>("window");
        QTest::addColumn<bool>("panel");
        QTest::addColumn<QStringList>("held");
        const QList<QPair<const char *, QStringList>> modifiers{
            {"", {}}, {", Shift", {"Shift_L"}}, {", Ctrl", {"Control_L"}}, {", Shift+Ctrl", {"Shift_L", "Control_R"}}};
        for (const auto &[suffix, held] : modifiers) {
            QTest::addRow("about%s", suffix) << "MnuAboutWindow" << "wAbout" << false << held;
            QTest::addRow("about, panel open%s", suffix) << "MnuAboutWindow" << "wAbout" << true << held;
            QTest::addRow("release notes%s", suffix) << "MnuNewInThisRelease" << "wNewInThisRelease" << false << held;
            QTest::addRow("update%s", suffix) << "MnuCheckUpdate" << "VersionsCheckWindow" << false << held;
            QTest::addRow("settings%s", suffix) << "MnuSettings" << "wSettings" << false << held;
            QTest::addRow("main window%s", suffix) << "" << "Window1" << false << held;
        }
    }
    void escapeClosesTheWindow()
    {
        QFETCH(QString, menuItem);
        QFETCH(QString, window);
        QFETCH(bool, panel);
        QFETCH(QStringList, held);
        QList<QByteArray> heldNames;
        for (const QString &name : std::as_const(held))
            heldNames << name.toLatin1();
        std::vector<const char *> heldKeys;
        for (const QByteArray &name : std::as_const(heldNames))
            heldKeys.push_back(name.constData());
        const auto escape = [&] { return testsupport::typeRealKey("Escape", heldKeys); };
        // Both update checks of the command ask a local feed of an older version.
        testsupport::FeedServer feed;
        feed.setFallback(testsupport::FeedServer::response(
            200, "<?xml version=\"1.0\"?><plist><productData pVersion=\"1.0.0\"/></plist>"));
        ModuleUpdater::overrideFeedAddress(feed.url());
        const auto restore = qScopeGuard([] {
            ModuleUpdater::overrideFeedAddress(QString());
            ui::MenuHandlers::setFrontmostWindowForTest(nullptr);
        });
        Window1 *main = fx.open();
        main->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(main, testsupport::kPatienceMs));
        if (menuItem.isEmpty()) {
            QVERIFY(escape());
            QTest::qWait(200);
            QVERIFY(ui::existingInstance<Window1>() == main && main->isVisible());
            return;
        }
        ui::MenuHandlers::setFrontmostWindowForTest(main);
        MainMenuBar::instance()->entry(menuItem)->trigger();
        QPointer<QWidget> w;
        for (QWidget *top : QApplication::topLevelWidgets())
            if (top->objectName() == window && top->isVisible())
                w = top;
        QVERIFY(w);
        // The window itself has the keyboard (a transient window counts as active while its owner is).
        QTRY_COMPARE(QGuiApplication::focusWindow(), w->windowHandle());
        if (panel) {
            auto *about = qobject_cast<wAbout *>(w.data());
            QTest::mouseClick(about->LabelAppInfo(), Qt::LeftButton);
            QTRY_VERIFY(about->taCompleteInfo()->hasFocus());
            QVERIFY(escape());
            QTRY_VERIFY(!about->taCompleteInfo()->isVisible());
            QTest::qWait(200);
            QVERIFY(w && w->isVisible());
        }
        QVERIFY(escape());
        QTRY_VERIFY(!w);
        QVERIFY(main->isVisible());
    }

    // The desktop turns dark while the About window is open: the application's appearance event
    // refreshes the window (the logo, and the QR code back at its place in the new colours). Once the
    // window is closed, a change builds none.
    void appearanceChangeReachesTheOpenWindow()
    {
        fx.open();
        wAbout *w = fx.openAbout();
        QCOMPARE(w->cvApp()->backdrop(), Pictures::KelvadoLogoV3Black128());
        QCOMPARE(qrImage(w).pixelColor(0, 0), QColor(Qt::white));
        QCursor::setPos(w->mapToGlobal(QPoint(550, 210)));
        QTRY_COMPARE(w->cvQR()->geometry(), QRect(354, 8, 236, 236));
        QCursor::setPos(w->mapToGlobal(QPoint(380, 30)));
        QTest::qWait(100);

        testsupport::applyLook(Look::Dark);
        QCOMPARE(w->cvApp()->backdrop(), Pictures::KelvadoLogoV3White128());
        QCOMPARE(w->cvQR()->geometry(), QRect(518, 172, 72, 72));
        const QImage code = qrImage(w);
        QCOMPARE(code.size(), QSize(72, 72));
        QCOMPARE(code.pixelColor(0, 0), QColor(Qt::black)); // the border: white modules on black

        fx.closeAbout();
        QVERIFY(!Module1::wAboutOpen);
        testsupport::applyLook(Look::Light);
        QVERIFY(!ui::existingInstance<wAbout>());
        QVERIFY(!Module1::wAboutOpen);
    }
};

int main(int argc, char **argv)
{
    // The real application object, wired to the system's appearance as at start-up.
    std::unique_ptr<App> app = startup::createApplication(argc, argv);
    TestAboutOnScreen test;
    return QTest::qExec(&test, argc, argv);
}

#include "xvfb_about.moc"

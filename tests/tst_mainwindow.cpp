// The main window as built: layout, single instance, opening, appearance, drag and kept frame.
#include "flags/pictures.h"
#include "mainwindow/arlistbox.h"
#include "mainwindow/mainmenubar.h"
#include "mainwindow/window1.h"
#include "support/patience.h"
#include "update/versionchecksocket.h"
#include "support/mainwindowfixture.h"
#include "ui/canvas.h"
#include "ui/listbox.h"
#include "ui/menus.h"
#include "ui/searchfield.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QMouseEvent>
#include <QTimer>
#include <QtTest>

using testsupport::MainWindowFixture;

namespace {

// Looks up a control of the content area by object name. findChild searches all descendants and
// returns null when no child has that name, which the geometry test catches with QVERIFY before
// using the pointer.
QWidget *control(Window1 *w, const char *name)
{
    return w->content()->findChild<QWidget *>(QLatin1String(name));
}

// Wraps the QRgb from QImage::pixel in a QColor so QCOMPARE can compare it with the expected
// colours and print both on failure.
QColor pixel(const QImage &image, int x, int y)
{
    return QColor(image.pixel(x, y));
}

// Builds a mouse event with the local position and its global mapping, then delivers it. Presses
// and releases name the left button as the one that changed; moves name none. The buttons argument
// carries the held set, so a move with Qt::LeftButton held reads as a drag in progress.
void sendMouse(QWidget *target, QEvent::Type type, QPoint pos, Qt::MouseButtons buttons)
{
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, QPointF(pos), QPointF(target->mapToGlobal(pos)), button, buttons, Qt::NoModifier);
    // sendEvent delivers synchronously, so the caller can check the window position right after
    // without running the event loop.
    QApplication::sendEvent(target, &event);
}

// Sets the content area's size through the window (the menu bar sits above it).
void resizeContent(Window1 *w, QSize size)
{
    // Changes the whole window by the difference between the wanted and the current content size,
    // so the menu bar's height never enters the sum. For example, with a window 24 taller than its
    // content, content 718×287 and a wanted 660×287, the window goes from 718×311 to 660×311.
    w->resize(w->size() + (size - w->content()->size()));
    // Lets the resize and the layout work it triggers run, so geometry read after return reflects
    // the new size.
    QCoreApplication::processEvents();
}

} // namespace

// Each private slot is one test. init runs before every test, and cleanupTestCase runs once after
// the last one. All tests share the one fixture fx.
class TestMainWindow : public QObject
{
    Q_OBJECT
    MainWindowFixture fx;

private slots:
    // Resets the fixture before every test, so appearance, texts and stored preferences set by one
    // test do not carry into the next.
    void init() { fx.resetState(); }
    void cleanupTestCase() { fx.closeWindow(); }

    // Checks the title, the built content size, which title-bar buttons the flags allow, the size
    // limits and where the shared menu bar hangs.
    void windowSettings()
    {
        Window1 *w = fx.open();
        QCOMPARE(w->windowTitle(), QStringLiteral("Ubrel Parlomat"));
        QCOMPARE(w->content()->size(), QSize(718, 287));
        const Qt::WindowFlags flags = w->windowFlags();
        QVERIFY(flags.testFlag(Qt::WindowCloseButtonHint));
        QVERIFY(flags.testFlag(Qt::WindowMinimizeButtonHint));
        QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));
        QVERIFY(!flags.testFlag(Qt::WindowFullscreenButtonHint));

        // Not lower or narrower than 660 × 287; far larger is fine.
        resizeContent(w, QSize(500, 200));
        // A request of 500×200 is raised to the minimum in both axes: 500 becomes 660 and 200
        // becomes 287.
        QCOMPARE(w->content()->size(), QSize(660, 287));
        resizeContent(w, QSize(1800, 900));
        QCOMPARE(w->content()->size(), QSize(1800, 900));
        // The 32000 maximum is why the 1800×900 request above passes unchanged.
        QCOMPARE(w->content()->maximumSize(), QSize(32000, 32000));

        // The shared menu bar sits on the window, above the content.
        QCOMPARE(MainMenuBar::instance()->parentWidget(), w);
        // A non-negative y means the menu bar does not push the content above the window's top
        // edge.
        QVERIFY(w->content()->y() >= 0);
    }

    // Each row names a control and gives its expected rectangle at the built size, at the
    // narrowest width and at a taller height. Comparing the three columns shows which edges follow
    // the window.
    void geometry_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QRect>("built");    // at 718 × 287
        QTest::addColumn<QRect>("narrowest"); // at 660 × 287
        QTest::addColumn<QRect>("taller");    // at 718 × 400
        const auto row = [](const char *name, QRect built, QRect narrowest, QRect taller) {
            QTest::newRow(name) << QString::fromLatin1(name) << built << narrowest << taller;
        };
        // Label1 keeps x 413 and loses 58 of width when the content narrows by 58 (718 − 660 =
        // 58), so it is tied to both the left and the right edge.
        row("Label1", {413, 22, 285, 20}, {413, 22, 227, 20}, {413, 22, 285, 20});
        row("LabelLanguageCount", {180, 20, 209, 20}, {180, 20, 209, 20}, {180, 20, 209, 20});
        row("PopupMenuLanguage", {180, 43, 209, 20}, {180, 43, 209, 20}, {180, 43, 209, 20});
        row("CheckBoxDarkMode", {180, 84, 221, 20}, {180, 84, 221, 20}, {180, 84, 221, 20});
        // ListboxSort lies at a negative y, above the visible area, and does not move under any of
        // the three sizes.
        row("ListboxSort", {180, -162, 300, 75}, {180, -162, 300, 75}, {180, -162, 300, 75});
        row("SearchField1", {413, 43, 285, 22}, {413, 43, 227, 22}, {413, 43, 285, 22});
        // LBRegionen gains 113 in height when the content grows from 287 to 400 (135 + 113 = 248),
        // so it is tied to both the top and the bottom.
        row("LBRegionen", {413, 77, 285, 135}, {413, 77, 227, 135}, {413, 77, 285, 248});
        row("cvFlag", {20, 160, 128, 70}, {20, 160, 128, 70}, {20, 160, 128, 70});
        // LabelRegionCount moves instead of resizing: x goes 413 → 355 when the content is 58
        // narrower, and y goes 222 → 335 when it is 113 taller. It is anchored to the right and
        // bottom edges.
        row("LabelRegionCount", {413, 222, 285, 20}, {355, 222, 285, 20}, {413, 335, 285, 20});
        row("cvRun", {180, 161, 70, 70}, {180, 161, 70, 70}, {180, 161, 70, 70});
        row("cvToolbarBorder", {0, 0, 718, 1}, {0, 0, 660, 1}, {0, 0, 718, 1});
        row("Canvas1", {20, 20, 128, 128}, {20, 20, 128, 128}, {20, 20, 128, 128});
        // LabelRunApp both stretches with the width (678 → 620) and follows the bottom (248 →
        // 361).
        row("LabelRunApp", {20, 248, 678, 35}, {20, 248, 620, 35}, {20, 361, 678, 35});
    }

    // Resizes in three steps and checks after each. The final return to the built size shows the
    // layout is reversible and not a one-way change.
    void geometry()
    {
        QFETCH(QString, name);
        QFETCH(QRect, built);
        QFETCH(QRect, narrowest);
        QFETCH(QRect, taller);
        Window1 *w = fx.open();
        // control returns null for an unknown name, and the QVERIFY below stops the row before it
        // dereferences.
        QWidget *c = control(w, name.toLatin1().constData());
        QVERIFY(c);
        QCOMPARE(c->geometry(), built);
        resizeContent(w, QSize(660, 287));
        QCOMPARE(c->geometry(), narrowest);
        resizeContent(w, QSize(718, 400));
        QCOMPARE(c->geometry(), taller);
        resizeContent(w, QSize(718, 287));
        QCOMPARE(c->geometry(), built);
    }

    // Checks creation order, timers, texts, initial states, visibility, fonts and focus behaviour
    // of the controls right after opening.
    void controlsAsBuilt()
    {
        Window1 *w = fx.open();
        // Created in table order: later controls lie above earlier ones.
        QStringList order;
        // children() lists in creation order. Children without an object name are skipped, so only
        // the named controls form the compared sequence.
        for (QObject *child : w->content()->children())
            if (child->isWidgetType() && !child->objectName().isEmpty())
                order << child->objectName();
        QCOMPARE(order, (QStringList{"Label1", "LabelLanguageCount", "PopupMenuLanguage", "CheckBoxDarkMode",
                                     "ListboxSort", "SearchField1", "LBRegionen", "cvFlag", "LabelRegionCount",
                                     "cvRun", "cvToolbarBorder", "Canvas1", "LabelRunApp"}));
        // TimerRunApp must be a child of the window that is reachable by name, stopped at opening,
        // with a 4500 ms interval.
        QCOMPARE(w->findChild<QTimer *>("TimerRunApp"), w->TimerRunApp);
        QVERIFY(!w->TimerRunApp->isActive());
        QCOMPARE(w->TimerRunApp->interval(), 4500);
        QCOMPARE(w->findChild<QObject *>("AppVersionsCheck"), w->AppVersionsCheck);

        QCOMPARE(w->Label1->text(), QStringLiteral("Available Regions"));
        QCOMPARE(w->LabelLanguageCount->text(), QStringLiteral("Detected Languages"));
        QCOMPARE(w->CheckBoxDarkMode->text(), QStringLiteral("No Dark Mode"));
        QVERIFY(!w->CheckBoxDarkMode->isChecked());
        QCOMPARE(w->PopupMenuLanguage->count(), 0);
        // An empty combo box reports index -1 until items are added.
        QCOMPARE(w->PopupMenuLanguage->currentIndex(), -1);
        QCOMPARE(w->SearchField1->text(), QString());
        QCOMPARE(w->SearchField1->placeholderText(), QStringLiteral("Search Region"));
        QCOMPARE(w->SearchField1->recentsHeading(), QStringLiteral("Recent searches"));
        QCOMPARE(w->SearchField1->recentsClearText(), QStringLiteral("Clear"));
        QCOMPARE(w->LabelRunApp->text(), QStringLiteral("Start Application"));
        QCOMPARE(w->cvRun->toolTip(), QStringLiteral("Start Application"));
        QVERIFY(w->Canvas1->toolTip().startsWith(QStringLiteral("Double click to start application")));
        QCOMPARE(w->cvFlag->toolTip(), QString());
        QVERIFY(!w->cvFlag->backdrop());

        // isHidden reports an explicit hide regardless of whether the parent is visible, so these
        // checks hold even before the window is shown.
        QVERIFY(w->LabelRunApp->isHidden());
        QVERIFY(w->cvRun->isHidden());
        QVERIFY(w->ListboxSort->isHidden());
        QVERIFY(!w->cvFlag->isHidden());
        QCOMPARE(w->ListboxSort->columnCount(), 4);
        QCOMPARE(w->LBRegionen->columnCount(), 2);
        QVERIFY(w->LBRegionen->bAlternateRows);

        QCOMPARE(w->LabelRunApp->font().pixelSize(), 18);
        QVERIFY(w->LabelRunApp->font().bold());
        QCOMPARE(w->Label1->font().pixelSize(), 11);
        QCOMPARE(w->LabelRegionCount->font().pixelSize(), 10);
        QVERIFY(w->LabelRegionCount->alignment().testFlag(Qt::AlignRight));
        // takesFocus decides which canvases join the tab chain. Only cvRun does, which the tab
        // test relies on.
        QVERIFY(!w->cvFlag->takesFocus());
        QVERIFY(!w->Canvas1->takesFocus());
        QVERIFY(w->cvRun->takesFocus());
    }

    // Hidden controls are left out of the tab chain, so the chain changes with the appearance and
    // with cvRun's visibility.
    void tabMovesThroughVisibleControls()
    {
        Window1 *w = fx.open();
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w, testsupport::kPatienceMs));
        // Starts at the popup every time and records six focus owners. A cycle shorter than six
        // therefore shows up as repeated names.
        const auto chain = [&] {
            w->PopupMenuLanguage->setFocus();
            QStringList names;
            for (int i = 0; i < 6; ++i) {
                names << QApplication::focusWidget()->objectName();
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            }
            return names;
        };
        // Light appearance: the check box is hidden and the run button not yet shown.
        QCOMPARE(chain(), (QStringList{"PopupMenuLanguage", "SearchField1", "LBRegionen", "PopupMenuLanguage",
                                       "SearchField1", "LBRegionen"}));
        // In dark appearance UpdateItems shows the check box, and showing cvRun adds it too. That
        // makes a five-control cycle, so the sixth name is the popup again.
        fx.appearance.dark = true;
        w->UpdateItems();
        w->cvRun->show();
        QCOMPARE(chain(), (QStringList{"PopupMenuLanguage", "CheckBoxDarkMode", "SearchField1", "LBRegionen",
                                       "cvRun", "PopupMenuLanguage"}));
    }

    // Closing and deleting the window clears the single instance. The next open must build a fresh
    // window with an empty search and the full list.
    void singleInstanceRebuiltAfterClose()
    {
        Window1 *w = fx.open();
        QCOMPARE(Window1::instance(), w);
        w->SearchField1->setText("zzz");
        // A search matching no region empties the list, so the full list in the rebuilt window
        // shows that no state carried over.
        w->SearchField1->submit();
        QCOMPARE(w->LBRegionen->rowCount(), 0);
        w->close();
        // The window's deletion after close is posted, not done at once. Flushing DeferredDelete
        // events destroys it here, so existingInstance can report that none is left.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!ui::existingInstance<Window1>());

        Window1 *again = fx.open();
        QVERIFY(again->isVisible());
        QCOMPARE(again->SearchField1->text(), QString());
        // 257 rows against 256 catalogue entries: the list adds the System locale row on top, and
        // that row is not part of the catalogue.
        QCOMPARE(again->LBRegionen->rowCount(), 257);
        QCOMPARE(Module1::Regionen.size(), 256);
        // The shared menu bar moves to the new window; it is not rebuilt.
        QCOMPARE(MainMenuBar::instance()->parentWidget(), again);
    }

    // UpdateItems reads the appearance again. The check box, the run button picture, the row
    // colours and the menu icons all follow it.
    void appearanceRefresh()
    {
        // Row colours set before opening are copied into Module1 when the window is built.
        fx.appearance.rowColors = {QColor(0x10, 0x20, 0x30), QColor(0x40, 0x50, 0x60)};
        Window1 *w = fx.open();
        QCOMPARE(Module1::RowColorEven, QColor(0x10, 0x20, 0x30));
        QVERIFY(w->CheckBoxDarkMode->isHidden());
        QCOMPARE(w->cvRun->backdrop(), Pictures::RunButton70());

        const auto menuIcon = [](const char *name) {
            return ui::findEntry(MainMenuBar::instance(), name)->icon().pixmap(16).toImage();
        };
        const QImage lightLogo = toIcon(Pictures::KelvadoQuadrat_n16()).pixmap(16).toImage();
        const QImage darkLogo = toIcon(Pictures::KelvadoQuadrat_nw16()).pixmap(16).toImage();
        // A guard: if both logos rendered the same, the icon comparisons below would pass under
        // either appearance.
        QVERIFY(lightLogo != darkLogo);

        // The user ticks the box in dark appearance; light hides it, dark shows it ticked again.
        fx.appearance.dark = true;
        fx.appearance.rowColors = {QColor(0x01, 0x02, 0x03), QColor(0x04, 0x05, 0x06)};
        w->UpdateItems();
        QVERIFY(!w->CheckBoxDarkMode->isHidden());
        // The box is ticked while it is visible in dark appearance.
        w->CheckBoxDarkMode->setChecked(true);
        QCOMPARE(w->cvRun->backdrop(), Pictures::RunButton_dm70());
        QCOMPARE(Module1::RowColorOdd, QColor(0x04, 0x05, 0x06));
        for (const char *name : {"MnuOpenTervikHomepage", "MnuPrivacyPolicy", "MnuProductPage", "MnuNews"})
            QCOMPARE(menuIcon(name), darkLogo);

        fx.appearance.dark = false;
        w->UpdateItems();
        QVERIFY(w->CheckBoxDarkMode->isHidden());
        // Hiding the box in light appearance leaves its checked state alone, so dark shows it
        // ticked again.
        QVERIFY(w->CheckBoxDarkMode->isChecked());
        QCOMPARE(w->cvRun->backdrop(), Pictures::RunButton70());
        for (const char *name : {"MnuOpenTervikHomepage", "MnuPrivacyPolicy", "MnuProductPage", "MnuNews"})
            QCOMPARE(menuIcon(name), lightLogo);

        fx.appearance.dark = true;
        w->UpdateItems();
        QVERIFY(!w->CheckBoxDarkMode->isHidden());
        QVERIFY(w->CheckBoxDarkMode->isChecked());
    }

    // The band and edge colours depend only on dark. The top line appears only when both dark and
    // macOS26 are set.
    void bottomBandAndTopLine_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<bool>("macOS26");
        QTest::addColumn<QColor>("band");
        QTest::addColumn<QColor>("edge");
        QTest::addColumn<bool>("topLine");
        QTest::newRow("light") << false << false << QColor(0xC0C0C0) << QColor(0xA9A9A9) << false;
        QTest::newRow("dark") << true << false << QColor(0x212121) << QColor(0x424242) << false;
        QTest::newRow("light, 26") << false << true << QColor(0xC0C0C0) << QColor(0xA9A9A9) << false;
        QTest::newRow("dark, 26") << true << true << QColor(0x212121) << QColor(0x424242) << true;
    }

    void bottomBandAndTopLine()
    {
        QFETCH(bool, dark);
        QFETCH(bool, macOS26);
        QFETCH(QColor, band);
        QFETCH(QColor, edge);
        QFETCH(bool, topLine);
        fx.appearance.dark = dark;
        fx.appearance.macOS26 = macOS26;
        Window1 *w = fx.open();
        // Two sizes show that the band follows the bottom edge and is not drawn at fixed
        // coordinates.
        for (const QSize size : {QSize(718, 287), QSize(900, 500)}) {
            resizeContent(w, size);
            const QImage image = w->content()->grab().toImage();
            const int h = image.height();
            const QColor background = w->content()->palette().color(QPalette::Window);
            // The bottom 44 rows (h−1 up to h−44) are the band, row h−45 is the edge line, and row
            // h−46 is plain background. At a height of 287, the band covers y 243..286 and the
            // edge is y 242.
            QCOMPARE(pixel(image, 5, h - 1), band);
            QCOMPARE(pixel(image, image.width() - 1, h - 44), band);
            QCOMPARE(pixel(image, 5, h - 45), edge);
            QCOMPARE(pixel(image, image.width() - 1, h - 45), edge);
            QCOMPARE(pixel(image, 5, h - 46), background);
            // The top line: a half-point line of 424242 over the background, or nothing.
            const QColor top = pixel(image, 300, 0);
            if (topLine)
                QVERIFY2(top.lightness() < background.lightness() - 20, qPrintable(top.name()));
            else
                QCOMPARE(top, background);
            // The second row must be background, so the line is at most one pixel high.
            QCOMPARE(pixel(image, 300, 1), background);
        }
    }

    // The window moves by the fixture's native pointer, not by the positions in the mouse events.
    void dragByTheBackground()
    {
        Window1 *w = fx.open();
        w->move(100, 120);
        QCoreApplication::processEvents();
        QWidget *area = w->content();
        const QPoint start = w->pos();
        const QSize size = w->size();

        // A press where no control lies claims the drag; the window follows the pointer exactly.
        fx.native.pointer = QPointF(400, 300);
        // The press lands on bare background, so the content area starts the drag.
        sendMouse(area, QEvent::MouseButtonPress, QPoint(300, 150), Qt::LeftButton);
        // From (400, 300) to (431, 287) natively: x +31, and a native y drop of 13 means 13 down
        // on screen.
        fx.native.pointer = QPointF(431, 287); // right 31, down 13 (native y grows upwards)
        sendMouse(area, QEvent::MouseMove, QPoint(331, 163), Qt::LeftButton);
        QCOMPARE(w->pos(), start + QPoint(31, 13));
        // From (400, 300) to (190, 420): x −210, and a native y rise of 120 means 120 up on
        // screen. The offset is measured from the press, not from the previous move.
        fx.native.pointer = QPointF(190, 420); // a fast jump left and up
        sendMouse(area, QEvent::MouseMove, QPoint(90, 30), Qt::LeftButton);
        QCOMPARE(w->pos(), start + QPoint(-210, -120));
        // Dragging moves the window but never resizes it.
        QCOMPARE(w->size(), size);
        // The release ends the drag, so later moves without a new press must not move the window.
        sendMouse(area, QEvent::MouseButtonRelease, QPoint(90, 30), Qt::NoButton);

        // A second drag starts where the first left the window.
        const QPoint second = w->pos();
        fx.native.pointer = QPointF(10, 10);
        // The new press takes a fresh pointer reference, so the old drag's offset plays no part.
        sendMouse(area, QEvent::MouseButtonPress, QPoint(300, 150), Qt::LeftButton);
        fx.native.pointer = QPointF(15, 5);
        // Native (10, 10) to (15, 5) is 5 right and 5 down on screen.
        sendMouse(area, QEvent::MouseMove, QPoint(305, 155), Qt::LeftButton);
        QCOMPARE(w->pos(), second + QPoint(5, 5));
        sendMouse(area, QEvent::MouseButtonRelease, QPoint(305, 155), Qt::NoButton);

        // A press on a control moves nothing.
        const QPoint third = w->pos();
        // A press on Label1 does not claim the drag, so the following move over the background
        // with the button held leaves the window in place.
        sendMouse(w->Label1, QEvent::MouseButtonPress, QPoint(5, 5), Qt::LeftButton);
        fx.native.pointer = QPointF(500, 500);
        sendMouse(area, QEvent::MouseMove, QPoint(200, 200), Qt::LeftButton);
        QCOMPARE(w->pos(), third);
    }

    // The native conversion flips y around the bottom of the primary screen and keeps x.
    void nativeCoordinates()
    {
        // Native y grows upwards from the bottom of the primary screen.
        const QRect primary = QGuiApplication::primaryScreen()->geometry();
        const QPointF native = platform::QtNativeWindows::toNative(QPointF(10, 0));
        // Screen y 0 maps to the primary screen's bottom edge (y + height), and fromNative brings
        // it back exactly.
        QCOMPARE(native, QPointF(10, primary.y() + primary.height()));
        QCOMPARE(platform::QtNativeWindows::fromNative(native), QPointF(10, 0));

        Window1 *w = fx.open();
        w->move(40, 50);
        QCoreApplication::processEvents();
        const QRectF frame = fx.native.frame(w);
        QCOMPARE(frame.size(), QSizeF(w->frameGeometry().size()));
        // Native frame y is the distance from the screen bottom to the frame's bottom edge. With a
        // screen 1080 high at y 0 and a 400-high frame at y 50, that is 1080 − (50 + 400) = 630.
        QCOMPARE(frame.y(), qreal(primary.bottom() + 1 - (50 + w->frameGeometry().height())));
        // Moving the native origin by (7, −3) goes 7 right and, since native y grows upwards, 3
        // down on screen: (40, 50) becomes (47, 53).
        fx.native.setFrameOrigin(w, frame.topLeft() + QPointF(7, -3));
        QCOMPARE(w->pos(), QPoint(47, 53));
    }

    // On close the frame is stored under a key built from the window title, so each title, and
    // thus each language, keeps its own frame.
    void frameKeptUnderTheTitle()
    {
        Window1 *w = fx.open();
        w->move(123, 77);
        resizeContent(w, QSize(800, 350));
        const QSize windowSize = w->size();
        w->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        const QString key = QStringLiteral("NSWindow Frame Ubrel Parlomat");
        // The stored value is the window's x, y, width and height, separated by spaces.
        QCOMPARE(fx.preferences.values.value(key).toString(),
                 QStringLiteral("123 77 %1 %2").arg(windowSize.width()).arg(windowSize.height()));

        // Another interface language: another title, another frame.
        fx.texts.insert("ModuleLanguage.langAppName", "Ubrel Parlomat (de)");
        // No frame is stored under the new title yet, so this window opens at the built size.
        w = fx.open();
        QCOMPARE(w->windowTitle(), QStringLiteral("Ubrel Parlomat (de)"));
        QCOMPARE(w->content()->size(), QSize(718, 287));
        w->move(300, 200);
        w->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Only the position prefix is checked, since the width and height are the built window's
        // own.
        QVERIFY(fx.preferences.values.value("NSWindow Frame Ubrel Parlomat (de)").toString().startsWith("300 200 "));

        // Back in the first language the first frame returns.
        fx.texts.clear();
        // Clearing the texts brings back the first title and, with it, the first stored frame,
        // both position and size.
        w = fx.open();
        QCOMPARE(w->pos(), QPoint(123, 77));
        QCOMPARE(w->content()->size(), QSize(800, 350));
    }

    // Stored frames that must be rejected: not numbers, too few numbers, zero width, a width
    // beyond int range, and an empty string.
    void unreadableFrameIgnored_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::newRow("garbage") << "left top right bottom";
        QTest::newRow("three numbers") << "1 2 3";
        QTest::newRow("zero width") << "10 10 0 300";
        QTest::newRow("huge") << "10 10 99999999999 300";
        QTest::newRow("empty") << "";
    }

    void unreadableFrameIgnored()
    {
        QFETCH(QString, stored);
        fx.preferences.values.insert("NSWindow Frame Ubrel Parlomat", stored);
        Window1 *w = fx.open();
        // A rejected frame leaves the built size, and opening still goes on to fill the whole
        // list.
        QCOMPARE(w->content()->size(), QSize(718, 287));
        QCOMPARE(w->LBRegionen->rowCount(), 257);
    }
};

QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"

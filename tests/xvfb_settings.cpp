// The settings window on a real X server in every look of a real desktop: light, a dark palette, German
// and a larger desktop font. Every text reads against what is behind it, and the buttons show their
// whole captions. Opened from the main window, it belongs to that window and opens centred on it. Tab
// typed on the X keyboard shows where the focus is at each stop. Leaves settings-<look>.png,
// settings-over-main.png and settings-focus-<look>-<control>.png in the build folder for a look by eye.
#include "mainwindow/mainmenubar.h"
#include "prefs/module1.h"
#include "prefs/wsettings.h"
#include "platform/appearance.h"
#include "support/fakepreferences.h"
#include "support/focusmark.h"
#include "support/looks.h"
#include "support/mainwindowfixture.h"
#include "support/patience.h"
#include "support/screenshot.h"
#include "support/testhome.h"
#include "ui/menus.h"
#include "ui/window.h"

#include <QDir>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHash>
#include <QLabel>
#include <QMenuBar>
#include <QScreen>
#include <QPushButton>
#include <QSlider>
#include <QStyle>
#include <QtTest>

using testsupport::Look;

class TestSettingsOnScreen : public QObject
{
    Q_OBJECT
    testsupport::MemoryPreferenceStore store;

    static void closeWindow()
    {
        if (wSettings *w = ui::existingInstance<wSettings>())
            w->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }

private slots:
    void initTestCase()
    {
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
        platform::Registry<platform::PreferenceStore>::setOverride(&store);
    }
    void cleanupTestCase()
    {
        testsupport::applyLook(Look::Light);
        platform::Registry<platform::PreferenceStore>::setOverride(nullptr);
    }
    void cleanup()
    {
        closeWindow();
        testsupport::applyLook(Look::Light);
    }

    void everyTextReadableAndWhole_data() { testsupport::addLookRows(); }

    void everyTextReadableAndWhole()
    {
        QFETCH(Look, look);
        testsupport::applyLook(look);
        Module1::MaximumRecentSearchItems = 35;
        wSettings *w = ui::showSingle<wSettings>();
        QVERIFY(QTest::qWaitForWindowExposed(w, testsupport::kPatienceMs));
        QCOMPARE(platform::appearance().isDark(), look == Look::Dark);
        const QImage image = testsupport::screenshot(w, QStringLiteral("settings-%1.png").arg(testsupport::lookName(look)));

        // The value over the slider, the box's title and both buttons' captions.
        const QRect value = testsupport::rectIn(w->LabelVolume(), w);
        QVERIFY2(testsupport::textContrast(image, value) >= 4.5, "LabelVolume");
        QGroupBox *box = w->gbRecentSearches();
        const QRect title(testsupport::rectIn(box, w).topLeft(), QSize(box->width(), box->fontMetrics().height() + 2));
        QVERIFY2(testsupport::textContrast(image, title) >= 4.5, "gbRecentSearches");
        for (QPushButton *button : {w->PushButton1(), w->ButtonRecentSearches()}) {
            const QRect inner = testsupport::rectIn(button, w).adjusted(6, 4, -6, -4);
            QVERIFY2(testsupport::textContrast(image, inner) >= 4.5, qPrintable(button->objectName()));
            // The whole caption fits: the button is as large as its text asks, at least its place.
            QVERIFY2(button->width() >= button->sizeHint().width() && button->height() >= button->sizeHint().height(),
                     qPrintable(QStringLiteral("%1 %2x%3 < %4x%5").arg(button->objectName()).arg(button->width())
                                    .arg(button->height()).arg(button->sizeHint().width()).arg(button->sizeHint().height())));
            QVERIFY(button->geometry().bottom() < button->parentWidget()->height());
        }
        // Texts in pixels, as in the main window: the larger desktop font leaves them as they are.
        QCOMPARE(w->LabelVolume()->font().pixelSize(), 11);
        QCOMPARE(box->font().pixelSize(), 11);
        QCOMPARE(w->LabelVolume()->text(), QStringLiteral("35"));
        QString why;
        QVERIFY2(testsupport::showsWholeText(image, w->LabelVolume(), w, QStringLiteral("35"), &why), qPrintable(why));
    }

    // Keys only: the window opens with the focus on Close, the default button; Tab goes down the window,
    // to the slider at the top, "Default value" below it and Close again. At each stop the control shows a
    // mark along its edge, 2 points wide, that reads 3:1 against the window and the control; on a button
    // also against what it showed without the focus, so that Close with the focus looks different from
    // Close without it.
    void tabShowsWhereTheFocusIs_data() { testsupport::addLookRows({Look::Light, Look::Dark}); }
    void tabShowsWhereTheFocusIs()
    {
        QFETCH(Look, look);
        testsupport::applyLook(look);
        Module1::MaximumRecentSearchItems = 35;
        wSettings *w = ui::showSingle<wSettings>();
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w, testsupport::kPatienceMs));
        QTRY_VERIFY(w->PushButton1()->hasFocus());
        QVERIFY(w->PushButton1()->isDefault());
        const QList<QWidget *> stops{w->SliderRecentSearches(), w->ButtonRecentSearches(), w->PushButton1()};
        for (qsizetype i = 1; i < stops.size(); ++i)
            QVERIFY2(stops[i - 1]->mapTo(w, QPoint(0, 0)).y() < stops[i]->mapTo(w, QPoint(0, 0)).y(),
                     qPrintable(stops[i]->objectName() + QStringLiteral(" is not below ") + stops[i - 1]->objectName()));
        const QStringList faults = testsupport::focusFaultsAlongTab(
            w, stops, QStringLiteral("settings-focus-%1").arg(testsupport::lookName(look)));
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QStringLiteral("; "))));
    }

    // Without a window manager nothing else places or stacks it: the program itself ties it to the main
    // window (the tie a window manager keeps it above by) and centres it there, below the menu bar. With
    // no title bar, its edge shows where it ends against the main window behind it, in every look.
    void openedFromTheMainWindowItSitsCentredOnIt_data() { testsupport::addLookRows(); }
    void openedFromTheMainWindowItSitsCentredOnIt()
    {
        QFETCH(Look, look);
        testsupport::applyLook(look);
        testsupport::MainWindowFixture fx;
        // The real appearance, told from the palette, and the program's own texts.
        fx.useShippedTexts();
        platform::Registry<platform::Appearance>::setOverride(nullptr);
        Window1 *main = fx.open();
        main->move(150, 120);
        QTRY_COMPARE(main->pos(), QPoint(150, 120));
        ui::MenuHandlers::setFrontmostWindowForTest(main);
        const auto reset = qScopeGuard([] { ui::MenuHandlers::setFrontmostWindowForTest(nullptr); });
        MainMenuBar::instance()->entry(QStringLiteral("MnuSettings"))->trigger();
        wSettings *w = ui::existingInstance<wSettings>();
        QVERIFY(w);
        QVERIFY(QTest::qWaitForWindowExposed(w, testsupport::kPatienceMs));

        QCOMPARE(w->parentWidget(), main);
        QVERIFY(w->windowHandle() && w->windowHandle()->transientParent() == main->windowHandle());
        QCOMPARE(w->size(), QSize(363, 208));
        const QPoint offCentre = w->frameGeometry().center() - main->frameGeometry().center();
        QVERIFY2(offCentre.manhattanLength() <= 1,
                 qPrintable(QStringLiteral("%1, %2").arg(offCentre.x()).arg(offCentre.y())));
        const QMenuBar *bar = MainMenuBar::instance();
        const QRect barOnScreen(bar->mapToGlobal(QPoint(0, 0)), bar->size());
        QVERIFY(!w->frameGeometry().intersects(barOnScreen));

        // The screen shows it there: its light background fills the middle of the main window.
        main->repaint();
        w->repaint();
        QCoreApplication::processEvents();
        QTest::qWait(200);
        QScreen *screen = w->screen();
        // Both windows show from before the screen is read until after.
        const auto bothShown = [&] {
            return w->isVisible() && w->windowHandle()->isExposed() && main->isVisible()
                && main->windowHandle()->isExposed();
        };
        QVERIFY(bothShown());
        const QImage shot = screen->grabWindow(0).toImage();
        QVERIFY(bothShown());
        shot.save(QDir(testsupport::buildDir())
                      .filePath(QStringLiteral("settings-over-main-%1%2.png")
                                    .arg(testsupport::lookName(look),
                                         shot.devicePixelRatio() == 1 ? QString()
                                                                      : QStringLiteral("@%1x").arg(shot.devicePixelRatio()))));
        const QRect onScreen(w->mapToGlobal(QPoint(0, 0)) - screen->geometry().topLeft(), w->size());
        if (look != Look::Dark)
            QCOMPARE(testsupport::dominantColor(shot, onScreen.adjusted(4, 4, -4, -4)), QColor(0xEB, 0xEB, 0xEB));

        // Along each side, the window's outermost pixels against the main window's just outside them.
        const double edge = edgeContrast(shot, onScreen);
        qInfo("settings edge against the main window: %.2f:1", edge);
        QVERIFY2(edge >= 3.0, qPrintable(QStringLiteral("edge %1:1").arg(edge, 0, 'f', 2)));
        w->close();
        fx.closeWindow();
    }

private:
    // The least, over the four sides, of the contrast between the most frequent colour of a window's
    // outermost row or column of device pixels and that of the row or column just outside it.
    static double edgeContrast(const QImage &shot, const QRect &logical)
    {
        const qreal dpr = shot.devicePixelRatio();
        const QRect r((QPointF(logical.topLeft()) * dpr).toPoint(), logical.size() * dpr);
        const auto dominant = [&](QPoint from, QPoint step, int count) {
            QHash<QRgb, int> counts;
            QRgb best = 0;
            for (int i = 0; i < count; ++i) {
                const QRgb px = shot.pixel(from + step * i);
                if (++counts[px] > counts.value(best))
                    best = px;
            }
            return QColor(best);
        };
        // Each side's middle, clear of the corners.
        const int w = r.width() - 20, h = r.height() - 20;
        const QPoint right(1, 0), down(0, 1);
        const QList<QPair<QColor, QColor>> sides{
            {dominant(r.topLeft() + QPoint(10, 0), right, w), dominant(r.topLeft() + QPoint(10, -1), right, w)},
            {dominant(r.bottomLeft() + QPoint(10, 0), right, w), dominant(r.bottomLeft() + QPoint(10, 1), right, w)},
            {dominant(r.topLeft() + QPoint(0, 10), down, h), dominant(r.topLeft() + QPoint(-1, 10), down, h)},
            {dominant(r.topRight() + QPoint(0, 10), down, h), dominant(r.topRight() + QPoint(1, 10), down, h)},
        };
        double least = 21;
        for (const auto &[inside, outside] : sides)
            least = std::min(least, testsupport::contrastRatio(inside, outside));
        return least;
    }
};

QTEST_MAIN(TestSettingsOnScreen)
#include "xvfb_settings.moc"

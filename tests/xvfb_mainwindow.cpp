// The main window on a real X server: the full region list with its flags as the screen shows it, the
// window in every look of a real desktop (light, a dark palette, German, a larger font), the drop zone's
// inscription, the list after a click on a name, and the run button under the real pointer and keyboard.
// Leaves mainwindow*.png in the build folder for a look by eye.
#include "mainwindow/arlistbox.h"
#include "mainwindow/window1.h"
#include "platform/dialogs.h"
#include "support/intakefixture.h"
#include "support/looks.h"
#include "support/mainwindowfixture.h"
#include "support/screenshot.h"
#include "support/testhome.h"
#include "ui/canvas.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QLabel>
#include <QMessageBox>
#include <QScreen>
#include <QScrollBar>
#include <QtTest>

#include <memory>

using testsupport::IntakeFakes;
using testsupport::Look;
using testsupport::MainWindowFixture;

namespace {

// The region list's row with the longest name.
int longestNameRow(ARListBox *list)
{
    int row = -1;
    for (int r = 0; r < list->rowCount(); ++r)
        if (row < 0 || list->cellTextAt(r, 1).size() > list->cellTextAt(row, 1).size())
            row = r;
    return row;
}

// Columns of rect (in image coordinates) where a pixel differs clearly from background.
QPair<int, int> inkColumns(const QImage &image, const QRect &rect, const QColor &background)
{
    int left = INT_MAX, right = -1;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            const int diff = qMax(qAbs(c.red() - background.red()),
                                  qMax(qAbs(c.green() - background.green()), qAbs(c.blue() - background.blue())));
            if (diff > 24) {
                left = qMin(left, x);
                right = qMax(right, x);
            }
        }
    return {left, right};
}

} // namespace

class TestMainWindowOnScreen : public QObject
{
    Q_OBJECT
    MainWindowFixture fx;
    std::unique_ptr<IntakeFakes> intake;

    // The window as a desktop in that look shows it: the appearance is told from the real palette.
    Window1 *openIn(Look look)
    {
        fx.resetState();
        intake->reset();
        testsupport::applyLook(look);
        fx.useShippedTexts();
        platform::Registry<platform::Appearance>::setOverride(nullptr);
        return fx.open();
    }

    QImage shoot(Window1 *w, const QString &fileName)
    {
        return testsupport::screenshot(w, fileName);
    }

private slots:
    void initTestCase() { intake = std::make_unique<IntakeFakes>(); }
    void cleanupTestCase()
    {
        fx.closeWindow();
        testsupport::applyLook(Look::Light);
        intake.reset();
    }
    void cleanup()
    {
        fx.closeWindow();
        testsupport::applyLook(Look::Light);
        fx.useTestTexts();
        platform::Registry<platform::Appearance>::setOverride(&fx.appearance);
        platform::Registry<platform::Dialogs>::setOverride(&intake->dialogs);
    }

    void showsTheRegionListWithFlags()
    {
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
        fx.resetState();
        Window1 *w = fx.open();
        ARListBox *list = w->LBRegionen;
        QCOMPARE(list->rowCount(), 257);
        QCOMPARE(w->content()->size(), QSize(718, 287));
        const QImage image = shoot(w, QStringLiteral("mainwindow.png"));
        QVERIFY(!image.isNull());

        // Every row in view has its flag, and the screen shows it in the flag column.
        const int visibleRows = list->viewport()->height() / 26;
        QVERIFY(visibleRows >= 4);
        for (int r = 0; r < visibleRows; ++r)
            QCOMPARE(list->rowImageAt(r).deviceIndependentSize(), QSizeF(27, 16));
        QVERIFY(list->rowImageAt(256).isNull());

        const qreal dpr = image.devicePixelRatio();
        const QPoint listOnWindow = list->viewport()->mapTo(w, QPoint(0, 0));
        const QColor stripe = Module1::RowColorOdd;
        int flagPixels = 0;
        for (int x = 3; x < 29; ++x)
            for (int y = 26 + 6; y < 26 + 20; ++y) {
                const QPoint p = (QPointF(listOnWindow + QPoint(x, y)) * dpr).toPoint();
                if (QColor(image.pixel(p)) != stripe)
                    ++flagPixels;
            }
        QVERIFY2(flagPixels > 200, qPrintable(QString::number(flagPixels)));

        // The bottom band as the screen shows it.
        const QPoint band = (QPointF(w->content()->mapTo(w, QPoint(5, 287 - 10))) * dpr).toPoint();
        QCOMPARE(QColor(image.pixel(band)), QColor(0xC0C0C0));
    }

    void showsTheSelectedRegion()
    {
        Window1 *w = Window1::instance();
        ARListBox *list = w->LBRegionen;
        int row = -1;
        for (int r = 0; r < list->rowCount() && row < 0; ++r)
            if (list->cellTextAt(r, 1) == QLatin1String("Germany"))
                row = r;
        QVERIFY(row > 0);
        list->setSelectedRowIndex(row);
        list->scrollTo(list->model()->index(row, 0));
        const QImage image = shoot(w, QStringLiteral("mainwindow-selected.png"));
        QVERIFY(!w->cvFlag->isHidden());

        const qreal dpr = image.devicePixelRatio();
        const int rowMiddle = list->visualRect(list->model()->index(row, 0)).center().y();
        const QPoint inRow =
            (QPointF(list->viewport()->mapTo(w, QPoint(list->viewport()->width() - 3, rowMiddle))) * dpr).toPoint();
        QCOMPARE(QColor(image.pixel(inRow)), QColor(0xFF8000));
    }

    void everyTextReadable_data() { testsupport::addLookRows(); }

    void everyTextReadable()
    {
        QFETCH(Look, look);
        Window1 *w = openIn(look);
        w->UpdateApp(intake->bundle(QStringLiteral("Text Edit.app"), {"de", "en"}, Qt::darkCyan));
        w->LBRegionen->setSelectedRowIndex(3);
        const QImage image = shoot(w, QStringLiteral("mainwindow-%1.png").arg(testsupport::lookName(look)));
        const bool dark = look == Look::Dark;
        QCOMPARE(platform::appearance().isDark(), dark);
        QCOMPARE(w->CheckBoxDarkMode->isVisible(), dark);

        QList<QWidget *> texts{w->Label1, w->LabelLanguageCount, w->LabelRegionCount, w->LabelRunApp};
        for (QWidget *label : texts) {
            const double contrast = testsupport::textContrast(image, testsupport::rectIn(label, w));
            QVERIFY2(contrast >= 4.5, qPrintable(QStringLiteral("%1: %2").arg(label->objectName()).arg(contrast)));
        }
        if (dark) {
            // The caption only, beside the box.
            const QRect caption = testsupport::rectIn(w->CheckBoxDarkMode, w).adjusted(24, 0, 0, 0);
            QVERIFY2(testsupport::textContrast(image, caption) >= 4.5, "CheckBoxDarkMode");
        }
        // The names of unselected rows on their stripes, and of the selected row on orange.
        ARListBox *list = w->LBRegionen;
        for (int row : {1, 2, 3}) {
            const QRect cell = list->visualRect(list->model()->index(row, 1));
            const QRect onWindow(list->viewport()->mapTo(w, cell.topLeft()), cell.size());
            const double contrast = testsupport::textContrast(image, onWindow);
            QVERIFY2(contrast >= 4.5, qPrintable(QStringLiteral("row %1: %2").arg(row).arg(contrast)));
        }
        // Every name shows whole or cut with "…", never wider than its column.
        QCOMPARE(list->columnWidth(0) + list->columnWidth(1), list->viewport()->width());
    }

    void inscriptionCentredInsideTheBorder_data() { testsupport::addLookRows(); }

    void inscriptionCentredInsideTheBorder()
    {
        QFETCH(Look, look);
        Window1 *w = openIn(look);
        const QImage image = shoot(w, QStringLiteral("mainwindow-zone-%1.png").arg(testsupport::lookName(look)));
        const QRect zone = testsupport::rectIn(w->Canvas1, w);
        const qreal dpr = image.devicePixelRatio();
        const QImage z = image.copy(QRect((QPointF(zone.topLeft()) * dpr).toPoint(), zone.size() * dpr));
        const QColor fill = testsupport::dominantColor(z, QRect(4, 12, 120, 104));
        for (int i = 0; i < 3; ++i) {
            const int baseline = 32 + 40 * i;
            // Inside the dashed border, above the next line and clear of the rounded corners.
            const QRect band = QRect(QPoint(4, baseline - 19), QPoint(123, baseline + 2));
            const QRect px((QPointF(band.topLeft()) * dpr).toPoint(), band.size() * dpr);
            const auto [left, right] = inkColumns(z, px, fill);
            QVERIFY2(right >= 0, qPrintable(QStringLiteral("line %1 shows nothing").arg(i)));
            const qreal l = left / dpr, r = (right + 1) / dpr;
            QVERIFY2(l >= 5 && r <= 123, qPrintable(QStringLiteral("line %1 spans %2 … %3").arg(i).arg(l).arg(r)));
            // Centred on what shows: the gaps either side differ by a pixel at most.
            QVERIFY2(qAbs(l - (128 - r)) <= 2,
                     qPrintable(QStringLiteral("line %1 spans %2 … %3 of 128").arg(i).arg(l).arg(r)));
        }
    }

    void aClickOnANameKeepsTheFlags()
    {
        Window1 *w = openIn(Look::LargeFont);
        ARListBox *list = w->LBRegionen;
        QVERIFY(list->verticalScrollBar()->isVisible());
        const int row = longestNameRow(list);
        const QModelIndex name = list->model()->index(row, 1);
        list->scrollTo(name);
        QCoreApplication::processEvents();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier,
                          list->visualRect(name).center() + QPoint(list->visualRect(name).width() / 3, 0));
        QCOMPARE(list->selectedRowIndex(), row);
        QCOMPARE(list->horizontalScrollBar()->value(), 0);
        QVERIFY(!list->horizontalScrollBar()->isVisible());
        QCOMPARE(list->columnViewportPosition(0), 0);
        QCOMPARE(list->columnWidth(0), 32);
        QCOMPARE(list->columnWidth(0) + list->columnWidth(1), list->viewport()->width());

        // The flag of a neighbouring, unselected row shows in its column.
        const QImage image = shoot(w, QStringLiteral("mainwindow-longname.png"));
        const int other = row > 0 ? row - 1 : row + 1;
        const QRect cell = list->visualRect(list->model()->index(other, 0));
        const QRect onWindow(list->viewport()->mapTo(w, cell.topLeft()), cell.size());
        const QColor stripe = testsupport::dominantColor(image, onWindow.adjusted(30, 0, 0, 0));
        int flagPixels = 0;
        const qreal dpr = image.devicePixelRatio();
        for (int x = 3; x < 29; ++x)
            for (int y = 6; y < 20; ++y) {
                const QPoint p = (QPointF(onWindow.topLeft() + QPoint(x, y)) * dpr).toPoint();
                flagPixels += QColor(image.pixel(p)) != stripe;
            }
        QVERIFY2(flagPixels > 200, qPrintable(QString::number(flagPixels)));
    }

    void runButtonHoverFollowsThePointer()
    {
        Window1 *w = openIn(Look::Light);
        w->UpdateApp(intake->bundle(QStringLiteral("Fails.app"), {"de"}));
        w->PopupMenuLanguage->setCurrentIndex(0);
        intake->shell.respond = [](const QString &) { return platform::Shell::Result{1, {}, false}; };
        // A real message box, closed with the pointer elsewhere.
        platform::Registry<platform::Dialogs>::setOverride(nullptr);
        w->activateWindow();
        const QPoint inside = w->cvRun->mapToGlobal(QPoint(35, 35));
        QCursor::setPos(inside);
        QTRY_VERIFY(w->MouseIn);
        bool boxShown = false;
        QTimer::singleShot(300, this, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box)
                return;
            boxShown = true;
            QCursor::setPos(w->Label1->mapToGlobal(QPoint(5, 5)));
            QTest::qWait(200);
            box->button(QMessageBox::Ok)->click();
        });
        QTest::mouseClick(w->cvRun, Qt::LeftButton, Qt::NoModifier, QPoint(35, 35));
        QVERIFY(boxShown);
        QCOMPARE(intake->shell.commands.size(), 1);
        QTRY_VERIFY(!w->MouseIn);
        const QImage away = w->cvRun->grab().toImage();
        shoot(w, QStringLiteral("mainwindow-run-after-message.png"));
        // Back over the button the highlight returns.
        QCursor::setPos(inside);
        QTRY_VERIFY(w->MouseIn);
        QVERIFY(w->cvRun->grab().toImage() != away);
    }

    void runButtonKeys_data()
    {
        QTest::addColumn<int>("key");
        QTest::newRow("space") << int(Qt::Key_Space);
        QTest::newRow("return") << int(Qt::Key_Return);
        QTest::newRow("enter") << int(Qt::Key_Enter);
    }

    void runButtonKeys()
    {
        QFETCH(int, key);
        Window1 *w = openIn(Look::Light);
        w->UpdateApp(intake->bundle(QStringLiteral("Keys.app"), {"fr"}));
        w->PopupMenuLanguage->setCurrentIndex(0);
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w));
        // Tab from the region list reaches the run button, as the user gets there.
        w->LBRegionen->setFocus(Qt::MouseFocusReason);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QVERIFY(w->cvRun->hasFocus());
        QTest::keyClick(w->cvRun, Qt::Key(key));
        QCOMPARE(intake->shell.commands.size(), 1);
        QVERIFY(intake->shell.commands.first().contains(QStringLiteral("'(fr)'")));
        QCOMPARE(w->LabelRunApp->text(), QStringLiteral("Start Application Keys"));
        QVERIFY(w->TimerRunApp->isActive());
        if (key == Qt::Key_Space)
            shoot(w, QStringLiteral("mainwindow-run-focus.png"));
    }
};

QTEST_MAIN(TestMainWindowOnScreen)
#include "xvfb_mainwindow.moc"

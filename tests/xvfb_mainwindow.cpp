// The main window on a real X server: the full region list with its flags as the screen shows it.
// Leaves mainwindow.png and mainwindow-selected.png in the build folder for a look by eye.
#include "mainwindow/arlistbox.h"
#include "mainwindow/window1.h"
#include "support/mainwindowfixture.h"
#include "support/testhome.h"
#include "ui/canvas.h"

#include <QScreen>
#include "support/screenshot.h"

#include <QtTest>

using testsupport::MainWindowFixture;

class TestMainWindowOnScreen : public QObject
{
    Q_OBJECT
    MainWindowFixture fx;

    QImage shoot(Window1 *w, const QString &fileName)
    {
        return testsupport::screenshot(w, fileName);
    }

private slots:
    void cleanupTestCase() { fx.closeWindow(); }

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
};

QTEST_MAIN(TestMainWindowOnScreen)
#include "xvfb_mainwindow.moc"

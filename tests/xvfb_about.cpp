// The About window on a real X server: centred on the main window, the QR code under the real pointer,
// both looks as the screen shows them. Leaves about-light.png, about-dark.png and about-qr-large.png in
// the build folder for a look by eye.
#include "support/aboutfixture.h"
#include "support/testhome.h"
#include "ui/canvas.h"

#include <QCursor>
#include <QLabel>
#include <QScreen>
#include <QTextEdit>
#include "support/screenshot.h"

#include <QtTest>

using testsupport::AboutFixture;

class TestAboutOnScreen : public QObject
{
    Q_OBJECT
    AboutFixture fx;

    QImage shoot(QWidget *w, const QString &fileName)
    {
        return testsupport::screenshot(w, fileName);
    }

    static QColor at(const QImage &image, QPoint p)
    {
        return QColor(image.pixel((QPointF(p) * image.devicePixelRatio()).toPoint()));
    }

private slots:
    void init() { fx.resetAll(); }
    void cleanupTestCase()
    {
        fx.closeAbout();
        fx.closeWindow();
    }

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
        const QImage large = shoot(w, QStringLiteral("about-qr-large.png"));
        QCOMPARE(at(large, QPoint(354 + 1, 8 + 1)), QColor(Qt::white)); // the border
        QCOMPARE(at(large, QPoint(589, 243)), QColor(Qt::white));

        QCursor::setPos(w->mapToGlobal(QPoint(100, 120)));
        QTRY_COMPARE(qr->geometry(), QRect(518, 172, 72, 72));
    }

    void bothLooks_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QColor>("band");
        QTest::addColumn<QColor>("qrBorder");
        QTest::newRow("light") << false << QStringLiteral("about-light.png") << QColor(0x3E3E3E) << QColor(Qt::white);
        QTest::newRow("dark") << true << QStringLiteral("about-dark.png") << QColor(0x2A2A2A) << QColor(Qt::black);
    }
    void bothLooks()
    {
        QFETCH(bool, dark);
        QFETCH(QString, file);
        QFETCH(QColor, band);
        QFETCH(QColor, qrBorder);
        QCursor::setPos(QPoint(1200, 780));
        fx.appearance.dark = dark;
        fx.open();
        wAbout *w = fx.openAbout();
        const QImage image = shoot(w, file);
        QVERIFY(!image.isNull());
        QCOMPARE(at(image, QPoint(5, 295)), band);
        QCOMPARE(at(image, QPoint(518, 172)), qrBorder);
        // The footer's white copyright text is on the band.
        int white = 0;
        for (int x = 163; x < 435; ++x)
            for (int y = 265; y < 285; ++y)
                white += at(image, QPoint(x, y)) == QColor(Qt::white);
        QVERIFY2(white > 20, qPrintable(QString::number(white)));

        // The panel over the upper part, then closed by Escape.
        QTest::mouseClick(w->LabelAppInfo(), Qt::LeftButton);
        QTRY_VERIFY(w->taCompleteInfo()->hasFocus());
        shoot(w, QStringLiteral("about-panel-") + file);
        QTest::keyClick(w->taCompleteInfo(), Qt::Key_Escape);
        QVERIFY(!w->taCompleteInfo()->isVisible());
    }
};

QTEST_MAIN(TestAboutOnScreen)
#include "xvfb_about.moc"

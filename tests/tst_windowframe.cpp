// The main window's kept frame restored on the screens as they are now: a primary screen at scale 2
// (1280×800 points) and an external one to its left.
#include "support/mainwindowfixture.h"

#include <QApplication>
#include <QMenuBar>
#include <QScreen>
#include <QtTest>

namespace {
const QRect kPrimary(0, 0, 1280, 800);
const QRect kLeft(-1920, 0, 1920, 1080);
} // namespace

class TestWindowFrame : public QObject
{
    Q_OBJECT

    testsupport::MainWindowFixture fx;

private slots:
    void init() { fx.resetState(); }
    void cleanup() { fx.closeWindow(); }

    void screensAsConfigured()
    {
        QCOMPARE(QGuiApplication::primaryScreen()->availableGeometry(), kPrimary);
        QCOMPARE(QGuiApplication::screens().size(), 2);
    }

    // The frames as literal numbers: 1280×800 and 1920×1080 screens, a window whose limits are below
    // every size kept here.
    void keptFrameRestored_data()
    {
        QTest::addColumn<QString>("kept");
        QTest::addColumn<QRect>("frame");
        QTest::newRow("on the primary screen") << "100 80 800 350" << QRect(100, 80, 800, 350);
        QTest::newRow("on the other screen") << "-1500 100 800 350" << QRect(-1500, 100, 800, 350);
        QTest::newRow("reaching past the right edge, menu bar on") << "900 100 800 350" << QRect(900, 100, 800, 350);
        // Would have needed gigabytes for its pixels.
        QTest::newRow("huge") << "0 0 1000000 1000000" << QRect(0, 0, 1280, 800);
        QTest::newRow("larger than the other screen") << "-1920 0 5000 5000" << QRect(-1920, 0, 1920, 1080);
        // Kept at scale 1 on the full 2560×1600 pixels: mostly below and right of the screen now, so
        // centred on the primary screen.
        QTest::newRow("kept at another scale") << "1240 700 718 340" << QRect(281, 230, 718, 340);
        // An odd leftover: the half pixel goes to the right and bottom.
        QTest::newRow("on a screen that is gone") << "2600 300 719 341" << QRect(280, 229, 719, 341);
        QTest::newRow("title above the screens") << "100 -200 718 340" << QRect(281, 230, 718, 340);
        QTest::newRow("menu bar below the screens") << "100 790 718 340" << QRect(281, 230, 718, 340);
    }

    void keptFrameRestored()
    {
        QFETCH(QString, kept);
        QFETCH(QRect, frame);
        fx.preferences.values.insert(QStringLiteral("NSWindow Frame Ubrel Parlomat"), kept);
        Window1 *w = fx.open();
        QCOMPARE(QRect(w->pos(), w->size()), frame);
        // The top edge and the menu bar are on one screen.
        const QRect band(w->pos(), QSize(w->findChild<QMenuBar *>()->sizeHint().width(), 1));
        QVERIFY(kPrimary.contains(band) || kLeft.contains(band));
    }
};

int main(int argc, char **argv)
{
    QTemporaryDir dir;
    QFile config(dir.filePath(QStringLiteral("screens.json")));
    if (!config.open(QIODevice::WriteOnly))
        return 1;
    config.write(R"({"screens": [
        {"name": "Built-in", "x": 0, "y": 0, "width": 1280, "height": 800, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 2},
        {"name": "External", "x": -1920, "y": 0, "width": 1920, "height": 1080, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}
    ]})");
    config.close();
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(config.fileName()));
    QApplication app(argc, argv);
    TestWindowFrame test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_windowframe.moc"

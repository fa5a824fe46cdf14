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

    void keptFrameRestored_data()
    {
        QTest::addColumn<QString>("kept");
        QTest::addColumn<QRect>("screen"); // where the window ends up, whole or clamped
        QTest::addColumn<bool>("inPlace"); // at the kept position, else centred on the primary screen
        QTest::newRow("on the primary screen") << "100 80 800 350" << kPrimary << true;
        QTest::newRow("on the other screen") << "-1500 100 800 350" << kLeft << true;
        QTest::newRow("reaching past the right edge, menu bar on") << "900 100 800 350" << kPrimary << true;
        // Would have needed gigabytes for its pixels.
        QTest::newRow("huge") << "0 0 1000000 1000000" << kPrimary << true;
        QTest::newRow("larger than the other screen") << "-1920 0 5000 5000" << kLeft << true;
        // Kept at scale 1 on the full 2560×1600 pixels: mostly below and right of the screen now.
        QTest::newRow("kept at another scale") << "1240 700 718 340" << kPrimary << false;
        QTest::newRow("on a screen that is gone") << "2600 300 718 340" << kPrimary << false;
        QTest::newRow("title above the screens") << "100 -200 718 340" << kPrimary << false;
        QTest::newRow("menu bar below the screens") << "100 790 718 340" << kPrimary << false;
    }

    void keptFrameRestored()
    {
        QFETCH(QString, kept);
        QFETCH(QRect, screen);
        QFETCH(bool, inPlace);
        fx.preferences.values.insert(QStringLiteral("NSWindow Frame Ubrel Parlomat"), kept);
        Window1 *w = fx.open();
        QRect stored;
        QVERIFY(platform::QtNativeWindows::parseFrame(kept, &stored));

        const QSize size = w->size();
        QCOMPARE(size, stored.size().boundedTo(screen.size()).expandedTo(w->minimumSize()));
        if (inPlace) {
            QCOMPARE(w->pos(), stored.topLeft());
        } else {
            QCOMPARE(w->pos(), screen.topLeft() + QPoint(screen.width() - size.width(), screen.height() - size.height()) / 2);
        }
        // Either way the top edge and the menu bar are on one screen.
        const QRect band(w->pos(), QSize(w->findChild<QMenuBar *>()->sizeHint().width(), 1));
        QVERIFY(screen.contains(band));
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

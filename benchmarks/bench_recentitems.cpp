// The recent-applications list at sizes users reach: one addition, a hand-over of many applications
// and the first opening of the submenu must follow the list's length, not its square; the first opening
// draws real bundles' icons.
#include "prefs/ow_sandbox_kit.h"
#include "prefs/owrecentitems.h"
#include "support/fakerecentdocuments.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMenu>
#include <QPainter>
#include <QRadialGradient>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <functional>
#include <memory>

namespace {

// The desktop's list without bookkeeping of its own: what is measured is the menu.
class NoRecentDocuments : public platform::RecentDocuments
{
public:
    bool noteNewRecentDocuments(const QStringList &) override { return true; }
    bool clearRecentDocuments() override { return true; }
};

// The median of runs timings of work, each after its own setup (not measured), reported as the result.
void reportMedian(int runs, const std::function<void()> &setup, const std::function<void()> &work)
{
    QList<qint64> times;
    for (int i = 0; i < runs; ++i) {
        setup();
        QElapsedTimer timer;
        timer.start();
        work();
        times << timer.nsecsElapsed();
    }
    std::sort(times.begin(), times.end());
    QStringList shown;
    for (qint64 t : times)
        shown << QString::number(t / 1e6, 'f', 1);
    qInfo("  runs (ms): %s", qPrintable(shown.join(QLatin1Char(' '))));
    QTest::setBenchmarkResult(times.at(times.size() / 2) / 1e6, QTest::WalltimeMilliseconds);
}

} // namespace

class BenchRecentItems : public QObject
{
    Q_OBJECT
    QTemporaryDir home;
    QTemporaryDir apps;
    QStringList bundles; // application bundles, each with a 256-pixel icon
    testsupport::FakeRecentDocuments recent;
    NoRecentDocuments noRecent;

    // Bundles with real icons, made as rows need them: a few distinct contents (Info.plist naming a
    // 256-pixel PNG in Resources), shared by links as many installed applications share a look.
    void makeBundles(int count)
    {
        const int kinds = 24;
        QStringList contents;
        for (int k = 0; k < kinds; ++k) {
            const QString dir = apps.filePath(QStringLiteral("contents/%1").arg(k));
            contents << dir;
            if (!bundles.isEmpty())
                continue;
            QVERIFY(QDir().mkpath(dir + QStringLiteral("/Resources")));
            QImage icon(256, 256, QImage::Format_ARGB32);
            icon.fill(Qt::transparent);
            QPainter painter(&icon);
            painter.setRenderHint(QPainter::Antialiasing);
            QRadialGradient gradient(QPointF(96, 96), 160);
            gradient.setColorAt(0, QColor::fromHsv(k * 360 / kinds, 120, 255));
            gradient.setColorAt(1, QColor::fromHsv(k * 360 / kinds, 255, 120));
            painter.setBrush(gradient);
            painter.setPen(QPen(Qt::black, 6));
            painter.drawRoundedRect(QRectF(12, 12, 232, 232), 48, 48);
            painter.end();
            QVERIFY(icon.save(dir + QStringLiteral("/Resources/AppIcon.png")));
            QFile plist(dir + QStringLiteral("/Info.plist"));
            QVERIFY(plist.open(QIODevice::WriteOnly));
            plist.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>\n"
                        "<key>CFBundleIconFile</key><string>AppIcon</string>\n</dict></plist>\n");
        }
        for (int i = bundles.size(); i < count; ++i) {
            const QString bundle = apps.filePath(QStringLiteral("Application %1.app").arg(i));
            QVERIFY(QDir().mkdir(bundle));
            QVERIFY(QFile::link(contents.at(i % kinds), bundle + QStringLiteral("/Contents")));
            bundles << bundle;
        }
    }

private slots:
    void initTestCase()
    {
        // A data folder of the benchmark's own, never the user's.
        qputenv("XDG_DATA_HOME", QFile::encodeName(home.filePath(QStringLiteral("share"))));
        QVERIFY(QDir().mkpath(OW_Sandbox_Kit::appSupport()));
    }

    void oneAddition_data()
    {
        QTest::addColumn<int>("entries");
        QTest::addColumn<bool>("shown");
        for (int n : {30000, 120000, 324000})
            QTest::addRow("%d entries, menu not opened yet", n) << n << false;
        // With every entry made, as after a walk through the whole menu; making them takes long before
        // the measure.
        for (int n : {30000, 120000})
            QTest::addRow("%d entries, menu opened", n) << n << true;
    }
    void oneAddition()
    {
        QFETCH(int, entries);
        QFETCH(bool, shown);
        platform::ScopedFake<platform::RecentDocuments> fake(recent);
        QStringList paths;
        for (int i = 0; i < entries; ++i)
            paths << QStringLiteral("/Applications/Application %1.app").arg(i);
        const QString file = OWRecentItems::recentItemsFile();
        QVERIFY(OW_Sandbox_Kit::writeToFile(OW_Sandbox_Kit::listText(paths, OW_Sandbox_Kit::kMaxJsonFileSize), file));
        auto fileMenu = std::make_unique<QMenu>();
        OWRecentItems::InstallRecentMenu(fileMenu.get(), 0);
        QMenu *menu = fileMenu->actions().at(0)->menu();
        QCOMPARE(OWRecentItems::entries(shown ? menu : nullptr).size(), shown ? entries : 0);
        int added = 0;
        // The list read at start-up is taken apart at its first use: that is left out of the measure.
        OWRecentItems::addToRecentMenu(QStringLiteral("/Applications/New %1.app").arg(added++));
        QBENCHMARK {
            OWRecentItems::addToRecentMenu(QStringLiteral("/Applications/New %1.app").arg(added++));
        }
        fileMenu.reset();
        QFile::remove(file);
    }

    // Another start hands many applications over at once, while the list holds one: with the submenu
    // never opened (its entries wait) and with it opened, as it is after the first addition to an
    // empty list.
    void handOver_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("shown");
        for (bool shown : {false, true})
            for (int n : {4000, 8000, 16000})
                QTest::addRow("%d applications, menu %s", n, shown ? "opened" : "not opened") << n << shown;
    }
    void handOver()
    {
        QFETCH(int, count);
        QFETCH(bool, shown);
        platform::ScopedFake<platform::RecentDocuments> fake(noRecent);
        makeBundles(count + 1);
        const QStringList handed = bundles.mid(1, count);
        std::unique_ptr<QMenu> fileMenu;
        reportMedian(
            3,
            [&] {
                fileMenu.reset();
                QVERIFY(OW_Sandbox_Kit::writeToFile(
                    OW_Sandbox_Kit::listText({bundles.at(0)}, OW_Sandbox_Kit::kMaxJsonFileSize),
                    OWRecentItems::recentItemsFile()));
                fileMenu = std::make_unique<QMenu>();
                OWRecentItems::InstallRecentMenu(fileMenu.get(), 0);
                QMenu *menu = fileMenu->actions().at(0)->menu();
                QCOMPARE(OWRecentItems::entries(shown ? menu : nullptr).size(), shown ? 1 : 0);
            },
            [&] { OWRecentItems::addToRecentMenu(handed); });
        QCOMPARE(OWRecentItems::entries(fileMenu->actions().at(0)->menu()).size(), count + 1);
        fileMenu.reset();
    }

    // The submenu opened for the first time until it is on the screen: its entries are made, laid out
    // and drawn, with the icons of the rows that show.
    void firstOpening_data()
    {
        QTest::addColumn<int>("entries");
        for (int n : {3000, 10000, 100000})
            QTest::addRow("%d entries", n) << n;
    }
    void firstOpening()
    {
        QFETCH(int, entries);
        platform::ScopedFake<platform::RecentDocuments> fake(noRecent);
        makeBundles(entries);
        QVERIFY(OW_Sandbox_Kit::writeToFile(
            OW_Sandbox_Kit::listText(bundles.mid(0, entries), OW_Sandbox_Kit::kMaxJsonFileSize),
            OWRecentItems::recentItemsFile()));
        std::unique_ptr<QMenu> fileMenu;
        QMenu *menu = nullptr;
        reportMedian(
            3,
            [&] {
                if (menu)
                    menu->hide();
                // The first copy of a run reads the file and looks the icons up afresh.
                fileMenu.reset();
                fileMenu = std::make_unique<QMenu>();
                OWRecentItems::InstallRecentMenu(fileMenu.get(), 0);
                menu = fileMenu->actions().at(0)->menu();
            },
            [&] {
                menu->popup(QPoint(40, 40));
                QVERIFY(QTest::qWaitForWindowExposed(menu));
                menu->repaint();
            });
        QCOMPARE(OWRecentItems::entries(menu).size(), entries);
        menu->hide();
        fileMenu.reset();
    }

    // In an open menu of many entries: a jump to the end and back (End, Home), and "Clear Menu" chosen.
    void scrollingAndClearing_data()
    {
        QTest::addColumn<int>("entries");
        for (int n : {10000, 100000})
            QTest::addRow("%d entries", n) << n;
    }
    void scrollingAndClearing()
    {
        QFETCH(int, entries);
        platform::ScopedFake<platform::RecentDocuments> fake(noRecent);
        makeBundles(entries);
        std::unique_ptr<QMenu> fileMenu;
        QMenu *menu = nullptr;
        const auto open = [&] {
            fileMenu.reset();
            QVERIFY(OW_Sandbox_Kit::writeToFile(
                OW_Sandbox_Kit::listText(bundles.mid(0, entries), OW_Sandbox_Kit::kMaxJsonFileSize),
                OWRecentItems::recentItemsFile()));
            fileMenu = std::make_unique<QMenu>();
            OWRecentItems::InstallRecentMenu(fileMenu.get(), 0);
            menu = fileMenu->actions().at(0)->menu();
            menu->popup(QPoint(40, 40));
            QVERIFY(QTest::qWaitForWindowExposed(menu));
        };
        qInfo("End, then Home:");
        reportMedian(3, open, [&] {
            QTest::keyClick(menu, Qt::Key_End);
            QTest::keyClick(menu, Qt::Key_Home);
        });
        qInfo("Clear Menu:");
        // A chosen item closes its menu before it acts.
        reportMedian(3, [&] { open(); menu->hide(); }, [&] { OWRecentItems::clearMenu(); });
        QVERIFY(OWRecentItems::entries(menu).isEmpty());
        menu->hide();
        fileMenu.reset();
    }
};

QTEST_MAIN(BenchRecentItems)
#include "bench_recentitems.moc"

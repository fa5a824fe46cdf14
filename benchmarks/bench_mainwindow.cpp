// The main window's costs: a fill of the region list, the drop zone's contextual menu with a long list
// of recent applications, and start-up to the first painted main window beside a bare Qt window (each
// start a fresh process of this program in a child mode; medians and the children's peak memory are
// printed after the benchmarks).
#include "app/app.h"
#include "app/startup.h"
#include "mainwindow/arlistbox.h"
#include "mainwindow/window1.h"
#include "prefs/ow_sandbox_kit.h"
#include "prefs/owrecentitems.h"
#include "support/fakerecentdocuments.h"
#include "support/peakmemory.h"
#include "ui/canvas.h"
#include "ui/window.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QDir>
#include <QJsonObject>
#include <QLabel>
#include <QMenu>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Reports once the first paint of a window has run to its end.
class FirstPaint : public QObject
{
public:
    bool done = false;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (!done && event->type() == QEvent::Paint && watched->isWidgetType()
            && static_cast<QWidget *>(watched)->isWindow()) {
            // The window's children paint in the same pass; the queued call runs after all of it.
            QTimer::singleShot(0, this, [this] { done = true; });
        }
        return false;
    }
};

enum class Mode { App, Bare, BareWithText };

int child(Mode mode, int argc, char **argv)
{
    FirstPaint painted;
    std::unique_ptr<QApplication> app;
    std::unique_ptr<QWidget> bare;
    if (mode == Mode::App) {
        app = startup::createApplication(argc, argv);
        app->installEventFilter(&painted);
        static_cast<App *>(app.get())->Event_Opening();
        startup::openMainWindow();
    } else {
        app = std::make_unique<QApplication>(argc, argv);
        app->installEventFilter(&painted);
        bare = std::make_unique<QWidget>();
        bare->resize(718, 287);
        // The same window with one line of text: the floor once fonts are needed at all.
        if (mode == Mode::BareWithText)
            new QLabel(QStringLiteral("Number of regions: 257"), bare.get());
        bare->show();
    }
    QElapsedTimer guard;
    guard.start();
    while (!painted.done && guard.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    if (!painted.done)
        return 1;
    std::printf("painted %ld\n", testsupport::peakKiB());
    std::fflush(stdout);
    return 0;
}

struct Sample
{
    double ms = 0;
    long kib = 0;
};

// Time from the start of the process to its report of the first paint.
Sample runChild(const char *mode)
{
    QProcess p;
    QElapsedTimer timer;
    timer.start();
    p.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(mode)});
    Sample s;
    while (p.waitForReadyRead(30000)) {
        const QByteArray line = p.readAllStandardOutput();
        if (line.startsWith("painted ")) {
            s.ms = timer.nsecsElapsed() / 1e6;
            s.kib = line.mid(8).trimmed().toLong();
            break;
        }
    }
    p.waitForFinished(30000);
    return s;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

void startupFigures(int runs)
{
    runChild("--child-app"); // warm the file cache
    runChild("--child-bare");
    runChild("--child-bare-text");
    std::vector<double> appMs, bareMs, textMs;
    long appKiB = 0, bareKiB = 0, textKiB = 0;
    for (int i = 0; i < runs; ++i) {
        const Sample a = runChild("--child-app");
        const Sample b = runChild("--child-bare");
        const Sample t = runChild("--child-bare-text");
        appMs.push_back(a.ms);
        bareMs.push_back(b.ms);
        textMs.push_back(t.ms);
        appKiB = std::max(appKiB, a.kib);
        bareKiB = std::max(bareKiB, b.kib);
        textKiB = std::max(textKiB, t.kib);
    }
    const double a = median(appMs), b = median(bareMs), t = median(textMs);
    std::printf("start-up to the first painted main window: %.1f ms (median of %d)\n", a, runs);
    std::printf("bare Qt window, first paint:              %.1f ms  ratio %.2f\n", b, b > 0 ? a / b : 0.0);
    std::printf("bare window with one label:               %.1f ms  ratio %.2f\n", t, t > 0 ? a / t : 0.0);
    std::printf("peak memory: %.1f MiB; bare %.1f MiB (+%.1f MiB); with label %.1f MiB (+%.1f MiB)\n",
                appKiB / 1024.0, bareKiB / 1024.0, (appKiB - bareKiB) / 1024.0, textKiB / 1024.0,
                (appKiB - textKiB) / 1024.0);
}

} // namespace

class BenchMainWindow : public QObject
{
    Q_OBJECT
    Window1 *w = nullptr;
    std::unique_ptr<QTemporaryDir> recentHome;
    bool dataWasSet = false;
    QByteArray dataBefore;
    testsupport::FakeRecentDocuments recent;
    std::unique_ptr<platform::ScopedFake<platform::RecentDocuments>> recentGuard;
    std::unique_ptr<QMenu> fileMenu;

    // What a right-click on the drop zone shows: the menu built and drawn; with withSubmenu, its recent
    // submenu drawn too, as when the pointer rests on it. Answers the number of entries.
    qsizetype openContextMenu(bool withSubmenu)
    {
        QMenu menu(w->Canvas1);
        w->Canvas1->constructContextualMenu(&menu, QPoint(10, 10));
        QMenu *recentMenu = menu.actions().at(1)->menu();
        menu.grab();
        if (withSubmenu) {
            // As when it pops up: the submenu gets its entries as it is about to show.
            emit recentMenu->aboutToShow();
            recentMenu->grab();
        }
        return OWRecentItems::entries(recentMenu).size();
    }

    // 3,000 recent applications (real bundle folders) in a data folder of the benchmark's own, never
    // the user's, and the File menu's copy alive as in the program.
    void setUpManyRecentApplications()
    {
        if (recentHome)
            return;
        recentHome = std::make_unique<QTemporaryDir>();
        dataWasSet = qEnvironmentVariableIsSet("XDG_DATA_HOME");
        dataBefore = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", QFile::encodeName(recentHome->filePath(QStringLiteral("share"))));
        recentGuard = std::make_unique<platform::ScopedFake<platform::RecentDocuments>>(recent);
        QJsonObject list;
        for (int i = 0; i < 3000; ++i) {
            const QString bundle = recentHome->filePath(QStringLiteral("Apps/Application %1.app").arg(i));
            QDir().mkpath(bundle + QStringLiteral("/Contents"));
            list.insert(QString::number(i), bundle);
        }
        if (!OW_Sandbox_Kit::writeToFile(list, OWRecentItems::recentItemsFile()))
            qFatal("cannot write the recent list");
        fileMenu = std::make_unique<QMenu>();
        OWRecentItems::InstallRecentMenu(fileMenu.get(), 0);
        // The first opening also looks up the icons of the rows that show.
        QElapsedTimer first;
        first.start();
        if (openContextMenu(true) != 3000)
            qFatal("the contextual menu does not list the 3,000 applications");
        std::printf("first contextual menu and recent submenu with 3,000 recent applications: %.1f ms\n",
                    first.nsecsElapsed() / 1e6);
    }

private slots:
    void initTestCase()
    {
        w = Window1::instance();
        QVERIFY(QTest::qWaitForWindowExposed(w));
    }
    void cleanupTestCase()
    {
        w->close();
        fileMenu.reset();
        recentGuard.reset();
        if (!recentHome)
            return;
        if (dataWasSet)
            qputenv("XDG_DATA_HOME", dataBefore);
        else
            qunsetenv("XDG_DATA_HOME");
    }

    // A right-click on the drop zone with 3,000 recent applications: the contextual menu opens (goal
    // under 50 ms).
    void contextMenuWithManyRecentApplications()
    {
        setUpManyRecentApplications();
        QBENCHMARK {
            openContextMenu(false);
        }
    }

    // The same, and the pointer rests on its recent submenu, which lays out all 3,000 entries.
    void recentSubmenuWithManyRecentApplications()
    {
        setUpManyRecentApplications();
        QBENCHMARK {
            openContextMenu(true);
        }
    }

    void fill_data()
    {
        QTest::addColumn<QString>("search");
        QTest::newRow("empty search") << QString();
        QTest::newRow("one letter") << QStringLiteral("a");
    }

    // The visible list repaints after each fill, as it would on screen.
    void fill()
    {
        QFETCH(QString, search);
        QBENCHMARK {
            w->FillRegionValues(search);
        }
        QVERIFY(w->LBRegionen->rowCount() > 0);
    }
};

int main(int argc, char **argv)
{
    if (argc > 1 && qstrcmp(argv[1], "--child-app") == 0)
        return child(Mode::App, argc, argv);
    if (argc > 1 && qstrcmp(argv[1], "--child-bare") == 0)
        return child(Mode::Bare, argc, argv);
    if (argc > 1 && qstrcmp(argv[1], "--child-bare-text") == 0)
        return child(Mode::BareWithText, argc, argv);

    QApplication app(argc, argv);
    BenchMainWindow bench;
    const int status = QTest::qExec(&bench, argc, argv);
    startupFigures(15);
    return status;
}

#include "bench_mainwindow.moc"

// The single running program: what a hand-over of 2,000 applications costs the running window (taken
// one at a time as before, and as a batch), how long a start waits for its answer during a long
// hand-over, and what a start costs when something was left at the lock's place, beside a clean start
// (--locks-only: that alone). Prints medians and ratios; runs in a
// home folder of its own.
#include "app/app.h"
#include "app/documents.h"
#include "app/singleinstance.h"
#include "app/startup.h"
#include "mainwindow/window1.h"
#include "mainwindow/chosenapp.h"
#include "prefs/owrecentitems.h"
#include "ui/window.h"
#include "support/fakerecentdocuments.h"
#include "support/intakefixture.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMenu>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

double timeMs(const std::function<void()> &work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    return timer.nsecsElapsed() / 1e6;
}

void handOverFigures(const QString &folder)
{
    constexpr int kPaths = 2000;
    QStringList paths;
    for (int i = 0; i < kPaths; ++i)
        paths << testsupport::makeBundle(folder, QStringLiteral("Handed %1.app").arg(i), {"en", "de", "fr"},
                                         QColor::fromHsv(i % 360, 200, 200));
    // As one at a time before: every application shown in turn.
    const auto oneAtATime = [&] {
        OWRecentItems::Batch batch;
        for (const QString &path : paths)
            app::openDocument(path);
    };
    const auto batch = [&] { app::openDocuments(paths); };
    std::vector<double> before, after;
    for (int run = 0; run < 3; ++run) {
        OWRecentItems::clearMenu();
        before.push_back(timeMs(oneAtATime));
        OWRecentItems::clearMenu();
        after.push_back(timeMs(batch));
    }
    const double b = median(before), a = median(after);
    std::printf("hand-over of %d applications, one at a time: %.1f ms (%.3f ms a path)\n", kPaths, b, b / kPaths);
    std::printf("hand-over of %d applications, as a batch:    %.1f ms (%.3f ms a path)  ratio %.1f\n", kPaths, a,
                a / kPaths, a > 0 ? b / a : 0.0);
}

// How long a start waits for its answer while the running program takes a hand-over of 20,000 paths
// (2,000 applications among them): all in one go, as before, and a turn at a time on the event loop.
void answerFigures(const QString &folder, const QString &socketFolder)
{
    QStringList paths;
    for (int i = 0; i < 20000; ++i)
        paths << (i % 10 == 0 ? folder + QStringLiteral("/Handed %1.app").arg(i / 10)
                              : folder + QStringLiteral("/Absent %1.app").arg(i));
    const auto measure = [&](const char *label, const std::function<void(const QStringList &)> &receiver) {
        OWRecentItems::clearMenu();
        const QString name = socketFolder + QStringLiteral("/answer");
        app::SingleInstance running(name);
        running.listen(receiver);
        const auto handOff = [&](const QStringList &p) {
            bool taken = false;
            QThread *thread = QThread::create([&] { taken = app::SingleInstance(name).handOff(p) == app::SingleInstance::HandOff::Taken; });
            thread->start();
            while (!thread->isFinished())
                QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            thread->wait();
            delete thread;
            return taken;
        };
        handOff(paths);
        QElapsedTimer clock;
        clock.start();
        const bool taken = handOff({folder + QStringLiteral("/Handed 0.app")});
        const double answered = clock.nsecsElapsed() / 1e6;
        // The rest of the work, so that the next round starts clean.
        QElapsedTimer rest;
        rest.start();
        while (rest.elapsed() < 60000 && ui::existingInstance<Window1>() && Module1::DropedApp != folder + QStringLiteral("/Handed 0.app"))
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        std::printf("answer to a start during a hand-over of %lld paths, %s: %.1f ms%s\n",
                    static_cast<long long>(paths.size()), label, answered, taken ? "" : " (not taken)");
        return answered;
    };
    const double before = measure("all in one go", [](const QStringList &p) { app::openDocuments(p); });
    const double after = measure("a turn at a time", [](const QStringList &p) { app::openDocumentsInTurns(p); });
    std::printf("ratio %.1f\n", after > 0 ? before / after : 0.0);
}

// What a start does: hand over, else become the running program.
void start(const QString &name)
{
    app::SingleInstance single(name);
    if (single.handOff({QStringLiteral("/x/A.app")}, 2000) == app::SingleInstance::HandOff::NoneRunning)
        single.listen([](const QStringList &) {});
}

void staleLockFigures(const QString &folder)
{
    const QString name = folder + QStringLiteral("/instance");
    const QString lock = name + QStringLiteral(".lock");
    const QByteArray native = QFile::encodeName(lock);
    const auto write = [&](const QByteArray &content) {
        QFile file(lock);
        if (file.open(QIODevice::WriteOnly))
            file.write(content);
    };
    const std::vector<std::pair<const char *, std::function<void()>>> kinds{
        {"clean", [] {}},
        {"a lock naming PID 1", [&] { write("1\n"); }},
        {"a lock naming a living process", [&] { write(QByteArray::number(::getpid()) + '\n'); }},
        {"garbage", [&] { write("\x01\x02 not a lock"); }},
        {"a named pipe", [&] { ::mkfifo(native.constData(), 0600); }},
        {"a folder", [&] { QDir().mkdir(lock); }},
        // Only root can give a file away; otherwise this row is a plain file of one's own.
        {"another user's file (as root)", [&] {
             write("1\n");
             if (::chown(native.constData(), ::geteuid() + 1, ::getegid()) != 0) {}
         }},
    };
    double clean = 0;
    for (const auto &[label, plant] : kinds) {
        std::vector<double> samples;
        for (int run = 0; run < 201; ++run) {
            plant();
            samples.push_back(timeMs([&] { start(name); }));
            QFile::remove(lock);
            QDir().rmdir(lock);
        }
        const double m = median(samples);
        if (clean == 0)
            clean = m;
        std::printf("start with %-32s %.3f ms  ratio %.2f\n", label, m, clean > 0 ? m / clean : 0.0);
    }
}

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir home;
    for (const char *variable : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
        qputenv(variable, QFile::encodeName(home.filePath(QString::fromLatin1(variable))));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(home.path()));
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    testsupport::FakeRecentDocuments recent;
    platform::ScopedFake<platform::RecentDocuments> fakeRecent(recent);

    std::unique_ptr<App> application = startup::createApplication(argc, argv);
    application->Event_Opening();
    startup::openMainWindow();
    // The File menu's copy of the recent list as once it has been shown.
    if (QMenu *recentMenu = OWRecentItems::myMenu())
        emit recentMenu->aboutToShow();
    QCoreApplication::processEvents();

    // The offscreen platform says at each raise that it cannot.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    if (!application->arguments().contains(QStringLiteral("--locks-only"))) {
        QDir().mkpath(home.filePath(QStringLiteral("apps")));
        handOverFigures(home.filePath(QStringLiteral("apps")));
        QDir().mkpath(home.filePath(QStringLiteral("sockets")));
        answerFigures(home.filePath(QStringLiteral("apps")), home.filePath(QStringLiteral("sockets")));
    }
    QDir().mkpath(home.filePath(QStringLiteral("locks")));
    staleLockFigures(home.filePath(QStringLiteral("locks")));
    return 0;
}

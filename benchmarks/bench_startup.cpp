// Start-up to the first shown main window, beside a bare Qt window as the floor.
// Each sample is a fresh process (this program in a child mode); the parent reports medians, the
// ratio to the floor and the children's peak memory.
#include "app/app.h"
#include "app/startup.h"
#include "mainwindow/window1.h"
#include "support/peakmemory.h"
#include "ui/window.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTest>
#include <QWidget>
#include <algorithm>
#include <cstdio>

namespace {

int child(bool full, int argc, char **argv)
{
    if (full) {
        std::unique_ptr<App> app = startup::createApplication(argc, argv);
        app->Event_Opening();
        startup::openMainWindow();
        Window1 *w = ui::existingInstance<Window1>();
        if (!w || !QTest::qWaitForWindowExposed(w))
            return 1;
        QCoreApplication::processEvents();
    } else {
        QApplication app(argc, argv);
        QWidget w;
        w.resize(718, 287);
        w.show();
        if (!QTest::qWaitForWindowExposed(&w))
            return 1;
        QCoreApplication::processEvents();
    }
    std::printf("%ld\n", testsupport::peakKiB());
    return 0;
}

struct Sample
{
    double ms;
    long kib;
};

Sample runChild(const QString &mode)
{
    QElapsedTimer timer;
    timer.start();
    QProcess p;
    p.start(QCoreApplication::applicationFilePath(), {mode});
    p.waitForFinished(60000);
    const double ms = timer.nsecsElapsed() / 1e6;
    return {ms, p.readAllStandardOutput().trimmed().toLong()};
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    if (argc > 1 && qstrcmp(argv[1], "--child-app") == 0)
        return child(true, argc, argv);
    if (argc > 1 && qstrcmp(argv[1], "--child-bare") == 0)
        return child(false, argc, argv);

    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? QByteArray(argv[1]).toInt() : 15;
    std::vector<double> appMs, bareMs;
    long appKiB = 0, bareKiB = 0;
    runChild("--child-app"); // warm the file cache
    runChild("--child-bare");
    for (int i = 0; i < runs; ++i) {
        const Sample a = runChild("--child-app");
        const Sample b = runChild("--child-bare");
        appMs.push_back(a.ms);
        bareMs.push_back(b.ms);
        appKiB = std::max(appKiB, a.kib);
        bareKiB = std::max(bareKiB, b.kib);
    }
    const double a = median(appMs), b = median(bareMs);
    std::printf("start-up to shown main window: %.1f ms (median of %d)\n", a, runs);
    std::printf("bare Qt window:                %.1f ms\n", b);
    std::printf("ratio:                         %.2f\n", a / b);
    std::printf("peak memory: %.1f MiB vs %.1f MiB (+%.1f MiB)\n", appKiB / 1024.0, bareKiB / 1024.0,
                (appKiB - bareKiB) / 1024.0);
    return 0;
}

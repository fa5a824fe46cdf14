// Start-up to the shown main window with what a user collects over years (3,000 recent applications,
// a stored search history of 100,000 terms) beside the same start with an empty home, and a bare Qt
// window as the floor. Each sample is a fresh process (this program in a child mode, with its own
// HOME); the parent reports medians, the ratios and the children's peak memory.
#include "app/app.h"
#include "identity.h"
#include "app/singleinstance.h"
#include "app/startup.h"
#include "mainwindow/window1.h"
#include "support/peakmemory.h"
#include "ui/window.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>
#include <algorithm>
#include <cstdio>

namespace {

// Number of bundle directories and recent entries fillHome writes; also printed in the full-home
// line.
constexpr int kRecentApplications = 3000;
constexpr int kSearchTerms = 100000;

// Runs one sample. With app true it goes through the application's own start, waits until the
// Window1 instance is exposed and runs the queued events; otherwise it shows a plain 718x287
// QWidget the same way. Either path prints the peak memory in KiB as its only output line, which
// runChild parses; a return of 1 means the window never appeared.
int child(bool app, int argc, char **argv)
{
    if (app) {
        std::unique_ptr<App> application = startup::createApplication(argc, argv);
        // The whole start but the single-instance socket.
        app::SingleInstance alone{QString()};
        if (!startup::openApplication(*application, alone, {}))
            return 1;
        Window1 *w = ui::existingInstance<Window1>();
        if (!w || !QTest::qWaitForWindowExposed(w))
            return 1;
        // Handles the events queued by the exposure before the peak memory is read.
        QCoreApplication::processEvents();
    } else {
        QApplication application(argc, argv);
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

// Creates the parent directories first, since the XDG folders do not exist in a fresh temporary
// home; fails when the file cannot be opened or nothing is written.
bool writeJson(const QString &path, const QJsonObject &object)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(QJsonDocument(object).toJson(QJsonDocument::Compact)) > 0;
}

// A home as years of use leave it: real bundles in the recent list and a long search history.
bool fillHome(const QString &home)
{
    const QString bundle = QLatin1String(identity::kBundleIdentifier);
    QJsonObject recent;
    for (int i = 0; i < kRecentApplications; ++i) {
        const QString app = QStringLiteral("%1/Applications/Application %2.app").arg(home).arg(i);
        // Each recent entry names an existing bundle directory; one failed mkpath aborts the whole
        // fill.
        if (!QDir().mkpath(app + QStringLiteral("/Contents/Resources/de.lproj")))
            return false;
        // Keys are the indices as strings, "0" to "2999".
        recent.insert(QString::number(i), app);
    }
    QStringList terms;
    terms.reserve(kSearchTerms);
    for (int i = 0; i < kSearchTerms; ++i)
        terms << QStringLiteral("term %1").arg(i);
    QJsonObject preferences;
    // Stored as one comma-joined string, "term 0,term 1,...", which the application must split at
    // start.
    preferences.insert(QStringLiteral("RecentSearches"), terms.join(QLatin1Char(',')));
    // A maximum of 50, so the start has to cut 100,000 stored terms down to 50.
    preferences.insert(QStringLiteral("MaximumRecentSearchItems"), 50);
    return writeJson(home + QStringLiteral("/.local/share/") + bundle + QStringLiteral("/OWRecentItems.json"), recent)
        && writeJson(home + QStringLiteral("/.config/") + bundle + QStringLiteral("/preferences.json"), preferences);
}

struct Sample
{
    double ms;
    long kib;
};

// The timer spans process launch to exit, so each figure includes creating and ending the process.
// HOME and the XDG variables send the child's preferences and data to the given home. A failing
// child is reported on stderr, yet its time is still returned, and its memory reads as 0 when no
// number was printed.
Sample runChild(const QString &mode, const QString &home)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/.cache"));
    QElapsedTimer timer;
    timer.start();
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(QCoreApplication::applicationFilePath(), {mode});
    p.waitForFinished(120000);
    const double ms = timer.nsecsElapsed() / 1e6;
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        std::fprintf(stderr, "child %s failed: %s\n", qPrintable(mode), p.readAllStandardError().constData());
    return {ms, p.readAllStandardOutput().trimmed().toLong()};
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    // For an even count this is the upper of the two middle values: with four samples, index 2.
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    // Child modes are checked before any application object exists, since child constructs its
    // own.
    if (argc > 1 && qstrcmp(argv[1], "--child-app") == 0)
        return child(true, argc, argv);
    if (argc > 1 && qstrcmp(argv[1], "--child-bare") == 0)
        return child(false, argc, argv);

    QCoreApplication app(argc, argv);
    // A first argument that is not a child flag is the run count, 15 when absent.
    const int runs = argc > 1 ? QByteArray(argv[1]).toInt() : 15;
    QTemporaryDir empty;
    QTemporaryDir full;
    if (!empty.isValid() || !full.isValid() || !fillHome(full.path())) {
        std::fprintf(stderr, "cannot prepare the homes\n");
        return 1;
    }
    std::vector<double> emptyMs, fullMs, bareMs;
    long emptyKiB = 0, fullKiB = 0, bareKiB = 0;
    // Warm the file cache.
    runChild("--child-app", empty.path());
    runChild("--child-app", full.path());
    runChild("--child-bare", empty.path());
    // Each round runs the three modes in turn, so slow phases of the machine fall on all of them
    // alike.
    for (int i = 0; i < runs; ++i) {
        const Sample e = runChild("--child-app", empty.path());
        const Sample f = runChild("--child-app", full.path());
        const Sample b = runChild("--child-bare", empty.path());
        emptyMs.push_back(e.ms);
        fullMs.push_back(f.ms);
        bareMs.push_back(b.ms);
        // Memory is the highest peak over all runs, not a median.
        emptyKiB = std::max(emptyKiB, e.kib);
        fullKiB = std::max(fullKiB, f.kib);
        bareKiB = std::max(bareKiB, b.kib);
    }
    const double e = median(emptyMs), f = median(fullMs), b = median(bareMs);
    std::printf("start-up to shown main window, medians of %d fresh processes:\n", runs);
    std::printf("  empty home:                              %7.1f ms  peak %6.1f MiB\n", e, emptyKiB / 1024.0);
    std::printf("  %d recent apps, %d search terms:   %7.1f ms  peak %6.1f MiB\n", kRecentApplications,
                kSearchTerms, f, fullKiB / 1024.0);
    std::printf("  bare Qt window:                          %7.1f ms  peak %6.1f MiB\n", b, bareKiB / 1024.0);
    std::printf("ratio full / empty home: %.2f (goal <= 1.30)\n", f / e);
    std::printf("ratio empty home / bare window: %.2f\n", e / b);
    return 0;
}

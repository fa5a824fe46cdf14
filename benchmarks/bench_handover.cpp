// How long a start of the program waits to be answered while the running program takes a long
// hand-over, against a start to the idle program: every start is a real process of the built program
// (the running one too), in a home folder of its own. Per round: a start to the idle program, a start
// that hands over 30,000 applications, a start right after it (while they are taken), and two starts
// in a row once all of them reached the recent list's file (the second one timed). A probe asks the
// running program for its window every 20 ms meanwhile: the longest it waited is how long the program
// was mute. Prints medians.
//
//   bench_handover [--program <path>] [--paths <n>] [--rounds <n>]
// The program is $PARLOMAT_BUILD_DIR/ubrel-parlomat unless given (another build, to compare).
#include "identity.h"
#include "prefs/ow_sandbox_kit.h"
#include "prefs/owrecentitems.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QUuid>
#include <QtEndian>

#include <algorithm>
#include <atomic>
#include <functional>
#include <cstdio>
#include <thread>
#include <vector>

#include <sys/stat.h>

namespace {

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

QString argumentAfter(const QStringList &arguments, const QString &option, const QString &fallback)
{
    const qsizetype at = arguments.indexOf(option);
    return at >= 0 && at + 1 < arguments.size() ? arguments.at(at + 1) : fallback;
}

class Home
{
public:
    Home() : dir_(QDir::tempPath() + QStringLiteral("/parlomat-handover-XXXXXX"))
    {
        for (const char *folder : {"config", "data", "cache", "run", "a"})
            QDir().mkpath(path(QLatin1String(folder)));
        ::chmod(QFile::encodeName(path(QStringLiteral("run"))).constData(), 0700);
        environment_ = QProcessEnvironment::systemEnvironment();
        environment_.insert(QStringLiteral("HOME"), path());
        environment_.insert(QStringLiteral("XDG_CONFIG_HOME"), path(QStringLiteral("config")));
        environment_.insert(QStringLiteral("XDG_DATA_HOME"), path(QStringLiteral("data")));
        environment_.insert(QStringLiteral("XDG_CACHE_HOME"), path(QStringLiteral("cache")));
        environment_.insert(QStringLiteral("XDG_RUNTIME_DIR"), path(QStringLiteral("run")));
        if (!environment_.contains(QStringLiteral("QT_QPA_PLATFORM")))
            environment_.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    }
    QString path(const QString &inside = QString()) const { return inside.isEmpty() ? dir_.path() : dir_.filePath(inside); }
    // A bundle: a folder named .app holding Contents.
    QString bundle(const QString &name) const
    {
        const QString bundle = path(QStringLiteral("a/") + name + QStringLiteral(".app"));
        ::mkdir(QFile::encodeName(bundle).constData(), 0755);
        ::mkdir(QFile::encodeName(bundle + QStringLiteral("/Contents")).constData(), 0755);
        return bundle;
    }
    QString ownFolder() const { return path(QStringLiteral("data/") + QLatin1String(identity::kBundleIdentifier)); }
    QString address() const
    {
        QFile file(ownFolder() + QStringLiteral("/instance.address"));
        return file.open(QIODevice::ReadOnly) ? QFile::decodeName(file.readAll().trimmed()) : QString();
    }
    qsizetype recentCount() const
    {
        const auto content = OW_Sandbox_Kit::JSONItemFromFile(ownFolder() + QStringLiteral("/OWRecentItems.json"));
        return content ? OWRecentItems::pathsFromJson(*content).size() : 0;
    }
    const QProcessEnvironment &environment() const { return environment_; }

private:
    QTemporaryDir dir_;
    QProcessEnvironment environment_;
};

// Asks the running program at address for its window (a start without paths) until stopped, and keeps
// the longest wait for its answer.
class Probe
{
public:
    explicit Probe(const QString &address)
        : thread_([this, address] {
              while (!stop_) {
                  QJsonArray message{QJsonObject{{QStringLiteral("id"), QUuid::createUuid().toString(QUuid::WithoutBraces)}}};
                  const QByteArray body = QJsonDocument(message).toJson(QJsonDocument::Compact);
                  QByteArray length(4, Qt::Uninitialized);
                  qToBigEndian<quint32>(quint32(body.size()), length.data());
                  QElapsedTimer clock;
                  clock.start();
                  QLocalSocket socket;
                  socket.connectToServer(address);
                  if (socket.waitForConnected(30000)) {
                      socket.write(length + body);
                      socket.waitForBytesWritten(30000);
                      while (socket.bytesAvailable() < 1 && socket.waitForReadyRead(30000)) {
                      }
                  }
                  longest_ = std::max(longest_.load(), clock.nsecsElapsed() / 1e6);
                  QThread::msleep(20);
              }
          })
    {
    }
    double stop()
    {
        stop_ = true;
        thread_.join();
        return longest_;
    }

private:
    std::atomic<bool> stop_{false};
    std::atomic<double> longest_{0};
    std::thread thread_;
};

// Runs the program with the arguments to its end; the milliseconds it took.
double start(const QString &program, const Home &home, const QStringList &arguments)
{
    QProcess process;
    process.setProcessEnvironment(home.environment());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    QElapsedTimer clock;
    clock.start();
    process.start(program, arguments);
    if (!process.waitForFinished(120000))
        process.kill();
    return clock.nsecsElapsed() / 1e6;
}

bool waitFor(const std::function<bool()> &condition, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.hasExpired(timeoutMs))
            return false;
        QThread::msleep(20);
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    const QString program = argumentAfter(arguments, QStringLiteral("--program"),
                                          qEnvironmentVariable("PARLOMAT_BUILD_DIR") + QStringLiteral("/ubrel-parlomat"));
    const int paths = argumentAfter(arguments, QStringLiteral("--paths"), QStringLiteral("30000")).toInt();
    const int rounds = argumentAfter(arguments, QStringLiteral("--rounds"), QStringLiteral("5")).toInt();
    if (!QFileInfo(program).isExecutable()) {
        std::fprintf(stderr, "no program at %s\n", qPrintable(program));
        return 2;
    }
    Home home;
    QStringList many;
    for (int i = 0; i < paths; ++i)
        many << home.bundle(QString::number(i));
    int next = 0;
    std::vector<double> idle, during, after, mute, allIn;
    for (int round = 0; round < rounds; ++round) {
        QDir(home.ownFolder()).removeRecursively();
        QFile::remove(home.path(QStringLiteral("data/recently-used.xbel")));
        QProcess running;
        running.setProcessEnvironment(home.environment());
        running.setStandardOutputFile(QProcess::nullDevice());
        running.setStandardErrorFile(QProcess::nullDevice());
        running.start(program, {});
        if (!waitFor([&] { return !home.address().isEmpty(); }, 60000)) {
            std::fprintf(stderr, "the program did not start listening\n");
            return 1;
        }
        QThread::msleep(500);
        idle.push_back(start(program, home, {home.bundle(QStringLiteral("N%1").arg(++next))}));

        Probe probe(home.address());
        QThread::msleep(200);
        start(program, home, many);
        QElapsedTimer taking;
        taking.start();
        during.push_back(start(program, home, {home.bundle(QStringLiteral("N%1").arg(++next))}));
        if (!waitFor([&] { return home.recentCount() >= paths + 2; }, 120000))
            std::fprintf(stderr, "round %d: not all applications reached the file\n", round + 1);
        allIn.push_back(taking.nsecsElapsed() / 1e6);
        // Two in a row: the second meets what the first one's application costs the running program.
        start(program, home, {home.bundle(QStringLiteral("N%1").arg(++next))});
        after.push_back(start(program, home, {home.bundle(QStringLiteral("N%1").arg(++next))}));
        QThread::msleep(500);
        mute.push_back(probe.stop());
        running.kill();
        running.waitForFinished();
    }
    const double i = median(idle), d = median(during), a = median(after);
    std::printf("%d rounds, %d applications handed over, program %s\n", rounds, paths, qPrintable(program));
    std::printf("start answered, idle program:               %7.0f ms\n", i);
    std::printf("start answered, right after the hand-over:  %7.0f ms  (+%.0f ms, ratio %.2f)\n", d, d - i, i > 0 ? d / i : 0.0);
    std::printf("start answered, once all were taken:       %7.0f ms  (+%.0f ms, ratio %.2f)\n", a, a - i, i > 0 ? a / i : 0.0);
    std::printf("longest wait of a probe meanwhile:          %7.0f ms\n", median(mute));
    std::printf("all applications in the file after:         %7.0f ms\n", median(allIn));
    return 0;
}

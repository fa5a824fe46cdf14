// Building the region catalogue. The cold figure is the first build in a fresh process (each flag
// accessor finds its resource for the first time), measured in child processes of this benchmark.

#include "flags/picture.h"
#include "regions/catalogue.h"
#include "regions/region.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTest>

#include <algorithm>
#include <cstdio>

namespace {
constexpr char kChildVariable[] = "PARLOMAT_BENCH_COLD_CHILD";
constexpr int kColdRuns = 21;
} // namespace

class BenchRegions : public QObject
{
    Q_OBJECT

private slots:
    void coldAddRegion()
    {
        QList<qint64> nanos;
        for (int i = 0; i < kColdRuns; ++i) {
            QProcess child;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(kChildVariable, "1");
            child.setProcessEnvironment(env);
            child.start(QCoreApplication::applicationFilePath(), {});
            QVERIFY(child.waitForFinished(30000));
            bool ok = false;
            nanos << child.readAllStandardOutput().trimmed().toLongLong(&ok);
            QVERIFY(ok);
        }
        std::sort(nanos.begin(), nanos.end());
        const qint64 median = nanos.at(nanos.size() / 2);
        qInfo("cold AddRegion over %d fresh processes: median %.2f ms, min %.2f ms, max %.2f ms", kColdRuns,
              median / 1e6, nanos.first() / 1e6, nanos.last() / 1e6);
    }

    void warmAddRegion()
    {
        regions::addRegions();
        QBENCHMARK {
            regions::addRegions();
        }
    }

    // What the region list pays when it first shows every row image: decoding happens here, not in
    // the build.
    void firstRowImagesOfAllFlags()
    {
        regions::addRegions();
        QElapsedTimer timer;
        timer.start();
        for (const auto &region : Module1::Regionen)
            toFittedPixmap(region->Flagge, QSize(27, 16), 2.0);
        qInfo("first 27x16 row images (2x) of all %lld entries: %.1f ms", qlonglong(Module1::Regionen.size()),
              timer.nsecsElapsed() / 1e6);
    }
};

int main(int argc, char **argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (qEnvironmentVariableIsSet(kChildVariable)) {
        QElapsedTimer timer;
        timer.start();
        regions::addRegions();
        const qint64 elapsed = timer.nsecsElapsed();
        if (Module1::Regionen.size() != 256)
            return 1;
        std::printf("%lld\n", static_cast<long long>(elapsed));
        return 0;
    }
    BenchRegions bench;
    return QTest::qExec(&bench, argc, argv);
}

#include "bench_regions.moc"

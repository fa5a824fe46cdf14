#include "support/fakedialogs.h"
#include "support/feedserver.h"
#include "support/peakmemory.h"
#include "update/moduleupdater.h"
#include "update/versionchecksocket.h"
#include "update/versionscheckwindow.h"

#include <QEventLoop>
#include <QLabel>
#include <QTest>
#include <QTextEdit>

using testsupport::FakeDialogs;

// The heaviest feeds the update check accepts: reading one and showing it must take no more than a
// moment, whatever it holds within the cap.
namespace {

// Fills the cap with elements of as many attributes as the read allows.
QByteArray manyAttributesFeed()
{
    QByteArray body = "<?xml version=\"1.0\"?><p>";
    while (body.size() < VersionCheckSocket::kMaxReplyBytes - 2048) {
        body += "<productData pVersion=\"27\"";
        for (int i = 1; i < VersionCheckSocket::kMaxAttributes; ++i)
            body += " a" + QByteArray::number(i) + "=\"\"";
        body += "/>";
    }
    return body + "</p>";
}

// The release notes as one unbroken word that (nearly) fills the cap, or as bullets that fill it.
constexpr int kNotesBytes = VersionCheckSocket::kMaxReplyBytes - 200;

QByteArray notesFeed(const QByteArray &notes)
{
    QByteArray body = "<?xml version=\"1.0\"?><p><productData pVersion=\"27\" pReleaseNotesEN=\"";
    body += notes;
    return body + "\"/></p>";
}

} // namespace

class BenchUpdate : public QObject
{
    Q_OBJECT
    FakeDialogs dialogs;
    std::unique_ptr<platform::ScopedFake<platform::Dialogs>> dialogsGuard;

    void read(const QByteArray &body)
    {
        VersionCheckSocket socket;
        socket.pCurrentVersion = QStringLiteral("26.1.0");
        int code = -1;
        connect(&socket, &VersionCheckSocket::Finished, this, [&](VersionCheckSocket *, int c) { code = c; });
        QBENCHMARK { socket.PageReceived(200, body); }
        QCOMPARE(code, 5);
    }

    // Whole checks over TLS against a local server that answers raw, with the process's peak memory
    // during them, before and after.
    void check(const QByteArray &raw, int expectedCode)
    {
        testsupport::FeedServer server;
        server.setFallback(raw);
        VersionCheckSocket socket;
        int code = -1;
        QEventLoop loop;
        connect(&socket, &VersionCheckSocket::Finished, this, [&](VersionCheckSocket *, int c) {
            code = c;
            loop.quit();
        });
        testsupport::resetPeak();
        const long before = testsupport::peakKiB();
        QBENCHMARK {
            code = -1;
            socket.CheckVersion(server.url(), QStringLiteral("26.1.0"));
            if (code == -1)
                loop.exec();
        }
        const long peak = testsupport::peakKiB();
        qInfo("peak memory %.1f MB, %+.1f MB during the checks (%s)", peak * 1024 / 1e6,
              (peak - before) * 1024 / 1e6, qPrintable(socket.pErrorMessage));
        QCOMPARE(code, expectedCode);
    }

    static QByteArray gzipped(const QByteArray &packed)
    {
        return testsupport::FeedServer::response(200, packed, {{"Content-Encoding", "gzip"}});
    }

    void show(const QByteArray &body)
    {
        VersionsCheckWindow window;
        VersionCheckSocket *socket = window.VersionSocket();
        socket->pCurrentVersion = QStringLiteral("26.1.0");
        socket->PageReceived(200, body);
        QBENCHMARK {
            window.VersionSocket_Finished(socket, 5);
            window.InformationField()->repaint();
        }
        QVERIFY(!window.InformationField()->toPlainText().isEmpty());
    }

private slots:
    void initTestCase()
    {
        dialogsGuard = std::make_unique<platform::ScopedFake<platform::Dialogs>>(dialogs);
        // The window's own check goes nowhere.
        ModuleUpdater::overrideFeedAddress(QStringLiteral("https://127.0.0.1:9/feed"));
    }

    void readManyAttributes() { read(manyAttributesFeed()); }
    // A reply at the cap, chunked as given.
    void checkOneChunk() { check(testsupport::FeedServer::chunked(200, notesFeed(QByteArray(kNotesBytes, 'x')),
                                                                  VersionCheckSocket::kMaxReplyBytes), 5); }
    void checkOneByteChunks() { check(testsupport::FeedServer::chunked(200, notesFeed(QByteArray(kNotesBytes, 'x')), 1), 5); }
    // The feed as it is; a feed followed by 9 MiB of blanks, gzipped; 1 GiB of zeros gzipped. The packed
    // replies come packed although the check asks for none.
    void checkPlainFeed() { check(testsupport::FeedServer::response(200, notesFeed("• Faster")), 5); }
    void checkNineMiBGzipped()
    {
        check(gzipped(testsupport::FeedServer::gzip(notesFeed("• Faster") + QByteArray(9 * 1024 * 1024, ' '))), 3);
    }
    void checkGzipBomb() { check(gzipped(testsupport::FeedServer::gzipZeros(1024)), 2); }
    void readOneLongWord() { read(notesFeed(QByteArray(kNotesBytes, 'x'))); }
    void showOneLongWord() { show(notesFeed(QByteArray(kNotesBytes, 'x'))); }
    void showManyBullets() { show(notesFeed(QByteArray("&#8226;").repeated(kNotesBytes / 7))); }
};

QTEST_MAIN(BenchUpdate)
#include "bench_update.moc"

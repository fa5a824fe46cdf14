/*
 * Tests VersionCheckSocket from the outside: its version comparison and tokenizing, its reading of
 * a feed reply through PageReceived, and whole checks over TLS against local servers. record hooks
 * Finished on a socket and keeps each result together with the error message and running state the
 * handler saw. checkAgainst runs one check against a FeedServer and waits until exactly one result
 * has come. StreamServer is a thread with its own blocking TLS socket that serves large or endless
 * replies piece by piece with back pressure, so the memory measured is the client's. flood, head,
 * answerWithHead and chunkedWithFraming build replies whose byte counts sit exactly at the bounds
 * the socket exposes; init installs a fresh FakeDialogs for every test so message boxes are
 * recorded rather than shown.
 */
#include "support/fakedialogs.h"
#include "support/feedserver.h"
#include "support/patience.h"
#include "support/peakmemory.h"
#include "support/testtls.h"
#include "update/moduleupdater.h"
#include "update/versionchecksocket.h"

#include <QNetworkReply>
#include <QRegularExpression>
#include <QSemaphore>
#include <QSignalSpy>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QtTest>

#include <atomic>
#include <ctime>

using testsupport::FakeDialogs;
using testsupport::Certificate;
using testsupport::FeedServer;

namespace {

// The text expected after the "XML error: " prefix whenever a document declares entities, whether
// internal or external.
const QString kEntitiesRefused = QStringLiteral("A document type declaration with entities is not read.");

// Wraps the given elements in an XML declaration and plist/products elements; for example,
// feed(product("27")) is a document whose only productData names version 27.
QByteArray feed(const QByteArray &elements)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist><products>" + elements + "</products></plist>\n";
}

// more is pasted verbatim after the version attribute, so it must hold whole attributes such as
// pReleaseDateString="..."; left empty, it leaves only a blank before "/>", which is still
// well-formed.
QByteArray product(const QByteArray &version, const QByteArray &more = {})
{
    return "<productData pVersion=\"" + version + "\" " + more + "/>";
}

// A TLS server on its own thread that answers the first request, piece by piece, with what `answer`
// makes of the request's head, until a piece is empty or the client closes the connection. Pieces are
// written as fast as the connection takes them but never far ahead of it, so that what the server holds
// stays small and the test's memory is the client's.
class StreamServer : public QThread
{
public:
    using Pieces = std::function<QByteArray()>;
    // Listens at once on a free localhost port, so url() is valid before start(). The listening
    // server is moved to this thread so that run() can use its blocking waits on the thread that
    // owns it.
    explicit StreamServer(std::function<Pieces(const QByteArray &head)> answer) : answer_(std::move(answer))
    {
        // Port 0 lets the system pick a free port; serverPort() then reports it.
        server_.listen(QHostAddress::LocalHost, 0);
        server_.moveToThread(this);
    }
    // Raw bytes, in pieces of 64 KiB.
    static Pieces inPieces(const QByteArray &raw)
    {
        // The lambda keeps its own offset: each call returns the next 64 KiB slice, and an empty
        // array once raw is used up, which ends run()'s loop. For example, 150 KiB comes out as
        // 64, 64 and 22 KiB, then empty.
        return [raw, at = qsizetype(0)]() mutable {
            const QByteArray piece = raw.mid(at, 0x10000);
            at += piece.size();
            return piece;
        };
    }
    // run() never looks at the request path, so every request gets the same answer whatever path
    // the address names.
    QString url() const { return QStringLiteral("https://127.0.0.1:%1/feed").arg(server_.serverPort()); }
    // Incremented by run() after each piece; atomic because tests read it on the main thread while
    // the server thread writes it.
    std::atomic<qint64> sent = 0; // read while the server runs
    // Set once the request head has been collected, or waiting for it has given up, and before the
    // gate is taken.
    std::atomic<bool> asked = false; // the request arrived
    // Owned by the test; one release lets the single answer go out.
    QSemaphore *gate = nullptr; // when set, the answer waits for it

protected:
    // Serves exactly one connection: it waits for it, completes the handshake, collects the
    // request head, writes the answer with back pressure and then closes. Each wait that times out
    // ends run() early, so a test's wait() on the thread still returns.
    void run() override
    {
        // If no client connects within the patience, the thread simply ends.
        if (!server_.waitForNewConnection(testsupport::kPatienceMs))
            return;
        // The cast treats every pending connection of TlsServer as a QSslSocket; the unique_ptr
        // deletes it on every return path below.
        std::unique_ptr<QSslSocket> socket(static_cast<QSslSocket *>(server_.nextPendingConnection()));
        if (!socket->waitForEncrypted(testsupport::kPatienceMs))
            return;
        // The request may have come with the end of the handshake.
        QByteArray head = socket->readAll();
        // Keeps reading until the blank line that ends the request head; if nothing more arrives
        // within the patience, the head is used as it is.
        while (!head.contains("\r\n\r\n") && socket->waitForReadyRead(testsupport::kPatienceMs))
            head += socket->readAll();
        asked = true;
        // Blocks here until the test releases the gate, after asked is already true, so the test
        // can see the request arrive while the answer is still held back.
        if (gate)
            gate->acquire();
        // The answer is chosen from the request head, so a test can reply differently by request
        // header, as the gzip test does with accept-encoding.
        const Pieces next = answer_(head);
        // Stops on an empty piece or once the client has dropped the connection, so even an 8 GiB
        // generator ends soon after the client gives up.
        for (QByteArray piece = next(); !piece.isEmpty() && socket->state() == QAbstractSocket::ConnectedState;
             piece = next()) {
            // sent is counted when a piece is queued, not when it has left, so it includes up to
            // the buffered amount still waiting in the socket.
            socket->write(piece);
            sent += piece.size();
            // Back pressure: while more than 256 KiB (4 × 64 KiB) waits in the plain and encrypted
            // buffers, wait for bytes to leave. A second without progress ends the wait and the
            // next piece is queued, so a stalled client lets the buffer grow by one piece per
            // second rather than blocking forever.
            while (socket->bytesToWrite() + socket->encryptedBytesToWrite() > 4 * 0x10000
                   && socket->waitForBytesWritten(1000)) {
            }
        }
        // disconnectFromHost first writes out what is still queued; waiting for the disconnect
        // keeps the socket alive until that is done.
        socket->disconnectFromHost();
        if (socket->state() != QAbstractSocket::UnconnectedState)
            socket->waitForDisconnected(testsupport::kPatienceMs);
    }

private:
    // Called once per run() with the request head; returns the piece generator for the answer.
    std::function<Pieces(const QByteArray &)> answer_;
    // Belongs to this thread once the constructor has moved it.
    testsupport::TlsServer server_;
};

// An endless chunked body: chunks of 64 KiB, or one chunk announced as 2^63 - 1 bytes long (8 GiB at most).
StreamServer::Pieces flood(bool oneEndlessChunk)
{
    // Both forms announce a chunked body. With oneEndlessChunk, the only size line announces 2^63
    // - 1 bytes, so every later piece is plain data inside that one chunk.
    const QByteArray head = QByteArray("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n")
        + (oneEndlessChunk ? "7fffffffffffffff\r\n" : "");
    // In chunk mode each piece is 7 bytes of size line ("10000" is 0x10000, 65,536) plus 65,536
    // bytes of data plus 2 bytes of line end, 65,545 bytes in all.
    const QByteArray chunk =
        oneEndlessChunk ? QByteArray(0x10000, 'x') : "10000\r\n" + QByteArray(0x10000, 'x') + "\r\n";
    // sent here is the lambda's own count and is separate from StreamServer::sent; it counts head
    // and framing bytes as well as data.
    return [head, chunk, sent = qint64(0)]() mutable {
        // Ends the body after about 8 GiB in total, which an empty piece signals to run().
        if (sent >= qint64(8) * 1024 * 1024 * 1024)
            return QByteArray();
        // The head goes out only with the first piece.
        const QByteArray piece = sent == 0 ? head + chunk : chunk;
        sent += piece.size();
        return piece;
    };
}

// A head that starts with start, goes on with line repeated for lineBytes bytes (without end when
// negative) and ends with end, in pieces of 64 KiB.
StreamServer::Pieces head(const QByteArray &start, const QByteArray &line, qint64 lineBytes, const QByteArray &end)
{
    // A negative lineBytes means endless: the lines run up to 8 GiB, and end is never appended.
    const qint64 limit = lineBytes < 0 ? qint64(8) * 1024 * 1024 * 1024 : lineBytes;
    // Copies every argument into the generator; lines counts the bytes of line added so far,
    // started marks whether start has gone out and ended whether end has.
    return [=, lines = qint64(0), started = false, ended = false]() mutable {
        // start goes out once, at the front of the first piece only.
        QByteArray piece = started ? QByteArray() : start;
        started = true;
        // Fills each piece with whole copies of line until it holds 64 KiB, so a piece can pass 64
        // KiB by less than one line. The line bytes can pass the limit the same way: a 66-byte
        // filler line with lineBytes 100 gives two lines, 132 bytes.
        while (piece.size() < 0x10000 && lines < limit) {
            piece += line;
            lines += line.size();
        }
        // end is appended once, to the piece in which the lines reach the limit; every later call
        // returns an empty piece, because started is set and the loop no longer runs.
        if (lines >= limit && !ended && lineBytes >= 0) {
            piece += end;
            ended = true;
        }
        return piece;
    };
}

// A 200 answer with body whose head comes to exactly bytes in lines lines. The head is what the client
// counts against its bounds: the status line, the header lines and the blank line after them and, with a
// chunked body, the trailer lines and the blank line that ends them; each line with its line end. Filler
// lines make up the difference, in the trailer when chunked.
QByteArray answerWithHead(qint64 bytes, int lines, const QByteArray &body, bool chunked = false)
{
    // The status line; the loop below adds filler header lines until the head reaches exactly the
    // requested bytes and lines.
    QByteArray head = "HTTP/1.1 200 OK\r\n";
    // When chunked, the header section ends right here with its blank line, and the fillers go
    // into the trailer after the last chunk; otherwise a Content-Length line follows and the
    // fillers stay in the header.
    head += chunked ? QByteArray("Transfer-Encoding: chunked\r\n\r\n")
                    : "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    // Lines left for fillers: the requested count minus the lines already written minus the final
    // blank line. Non-chunked, head holds 2 line ends, so 10 lines give 7 fillers; chunked, it
    // holds 3, so 10 give 6.
    const int fillers = lines - int(head.count('\n')) - 1;
    // Bytes left for the fillers: the total minus the head so far minus the final CRLF.
    qint64 left = bytes - head.size() - 2;
    QByteArray fill;
    for (int i = 0; i < fillers; ++i) {
        // Spreads the remaining bytes evenly over the remaining fillers, integer division putting
        // the remainder on later lines. Each filler carries 12 bytes of its own ("X-Filler: " and
        // CRLF). Example: 100 bytes, 5 lines, a 10-byte body: the head is 17 + 20 = 37 bytes,
        // fillers = 2, left = 61, lines of 30 and 31 bytes.
        const qint64 line = left / (fillers - i);
        fill += "X-Filler: " + QByteArray(line - 12, 'f') + "\r\n";
        left -= line;
    }
    // Aborts the run when the numbers cannot be met exactly, so a row never tests a different size
    // than it names.
    if (fillers < 1 || left != 0 || fill.size() + head.size() + 2 != bytes)
        qFatal("answerWithHead: %lld bytes in %d lines cannot be made", bytes, lines);
    if (chunked)
        return head + QByteArray::number(body.size(), 16) + "\r\n" + body + "\r\n0\r\n" + fill + "\r\n";
    return head + fill + "\r\n" + body;
}

// A chunked 200 answer with body in chunks of chunkBytes whose chunk framing (the size lines, lengthened
// by extensions, and the line end after each chunk's data) comes to exactly framing bytes.
QByteArray chunkedWithFraming(const QByteArray &body, qsizetype chunkBytes, qint64 framing)
{
    // Collects the hex size of each chunk; the last chunk may be shorter than chunkBytes.
    QList<QByteArray> sizes;
    // The closing blank line after "0\r\n" is not counted here: the socket counts it with the
    // head, as a trailer's end.
    qint64 pad = framing - 3; // "0\r\n"
    for (qsizetype at = 0; at < body.size(); at += chunkBytes) {
        sizes << QByteArray::number(qMin(chunkBytes, body.size() - at), 16);
        // Each chunk costs its hex digits, the CRLF of its size line and the CRLF after its data;
        // what remains of pad is spread over the extensions, ';' included.
        pad -= sizes.last().size() + 4;
    }
    // Every extension needs ';' and at least one other byte, and none may grow past 1,000 bytes;
    // outside that range the run aborts.
    if (pad < 2 * sizes.size() || pad > 1000 * sizes.size())
        qFatal("chunkedWithFraming: %lld bytes of framing cannot be made", framing);
    QByteArray raw = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
    for (qsizetype i = 0; i < sizes.size(); ++i) {
        // Even spread again: with 1,024-byte chunks the size is "400", so each chunk costs 7 fixed
        // bytes and the rest of framing goes to the extensions.
        const qint64 extension = pad / (sizes.size() - i);
        pad -= extension;
        raw += sizes[i] + ';' + QByteArray(extension - 1, 'e') + "\r\n" + body.mid(i * chunkBytes, chunkBytes) + "\r\n";
    }
    return raw + "0\r\n\r\n";
}

// One Finished as the handler saw it.
struct Result
{
    // The code Finished carried; -1 only in a default Result, such as value(0) taken from an empty
    // list.
    int code = -1;
    // pErrorMessage as it stood when Finished was emitted.
    QString message;
    // isRunning() inside the handler; the tests expect false, meaning the check has ended before
    // Finished is emitted.
    bool runningInHandler = true;
};

} // namespace

// Lets Certificate serve as a QTest data column type.
Q_DECLARE_METATYPE(testsupport::Certificate)

class TestUpdateSocket : public QObject
{
    Q_OBJECT

    FakeDialogs dialogs;
    // Installs dialogs as the platform's Dialogs for one test; cleanup() removes it again.
    std::unique_ptr<platform::ScopedFake<platform::Dialogs>> dialogsGuard;

    // Records each Finished with what the handler could see at that moment.
    static QList<Result> *record(VersionCheckSocket &socket)
    {
        // Allocated on the heap and deleted when the socket is destroyed, so callers must not
        // touch the list once the socket is gone.
        auto *results = new QList<Result>;
        // Using the socket as context disconnects the lambda when the socket goes.
        QObject::connect(&socket, &VersionCheckSocket::Finished, &socket,
                         [results, &socket](VersionCheckSocket *sender, int code) {
                             // A failing QCOMPARE returns from this lambda only: the test is
                             // marked failed, but the result is still not appended.
                             QCOMPARE(sender, &socket);
                             results->append({code, socket.pErrorMessage, socket.isRunning()});
                         });
        // Frees the list together with the socket, whether it is a stack object or deleted in a
        // handler.
        QObject::connect(&socket, &QObject::destroyed, [results] { delete results; });
        return results;
    }

    // Runs one check against the server and returns its only result.
    Result checkAgainst(FeedServer &server, const QByteArray &raw, VersionCheckSocket &socket,
                        const QString &running = QStringLiteral("26.1.0"))
    {
        // raw answers every request the server has no route for.
        server.setFallback(raw);
        QList<Result> *results = record(socket);
        socket.CheckVersion(server.url(), running);
        // QTRY_COMPARE and QCOMPARE return with no value on failure; running them inside an
        // immediately called lambda lets a function that returns a Result use them.
        [&] { QTRY_COMPARE(results->size(), 1); }();
        // After the first result, waits a little more so that a second, unwanted Finished would be
        // caught below.
        QTest::qWait(50);
        [&] { QCOMPARE(results->size(), 1); }();
        // value(0) gives a default Result with code -1 if a comparison above failed with the list
        // empty.
        return results->value(0);
    }

private slots:
    void init()
    {
        // A fresh FakeDialogs per test, so recorded messages and an onMessage hook do not carry
        // over from earlier tests.
        dialogs = FakeDialogs();
        dialogsGuard = std::make_unique<platform::ScopedFake<platform::Dialogs>>(dialogs);
    }

    void cleanup() { dialogsGuard.reset(); }

    // --- version comparison ---

    void compareVersion_data()
    {
        // Each row: the running version, the published one, and whether compareVersion(published,
        // current) calls the published one newer.
        QTest::addColumn<QString>("current");
        QTest::addColumn<QString>("published");
        QTest::addColumn<bool>("newer");
        QTest::newRow("equal") << "26.1.0" << "26.1.0" << false;
        QTest::newRow("patch") << "26.1.0" << "26.1.1" << true;
        QTest::newRow("minor, shorter") << "26.1.0" << "26.2" << true;
        QTest::newRow("10 after 1 by value") << "26.1.0" << "26.10" << true;
        QTest::newRow("older major") << "26.1.0" << "25.9.9" << false;
        QTest::newRow("major only") << "26.1.0" << "27" << true;
        QTest::newRow("current longer by a point") << "26.1.0" << "26.1" << false;
        QTest::newRow("new longer by a point") << "26.1" << "26.1.0" << true;
        QTest::newRow("fourth number") << "26.1.0" << "26.1.0.1" << true;
        QTest::newRow("trailing point") << "26.1.0" << "26.1.0." << true;
        // Text after the same release makes it older: "26.1.0b1" does not replace "26.1.0".
        QTest::newRow("beta of the same") << "26.1.0" << "26.1.0b1" << false;
        QTest::newRow("1.2b older than 1.2") << "1.2" << "1.2b" << false;
        QTest::newRow("1.2 newer than 1.2b") << "1.2b" << "1.2" << true;
        QTest::newRow("b3 after b") << "1.2b" << "1.2b3" << true;
        // The row names state the rule expected for numbers after text: "12" appears within
        // "1234567890" and counts as newer, "10" does not and counts as not newer.
        QTest::newRow("b12: 12 is in 1234567890") << "1.2b" << "1.2b12" << true;
        QTest::newRow("b10: 10 is not") << "1.2b" << "1.2b10" << false;
        QTest::newRow("c after b") << "1.2b3" << "1.2c1" << true;
        // A point outranks text at the same position: 1.2.3 is newer than 1.2b3, and the reverse
        // is not.
        QTest::newRow("point after text") << "1.2b3" << "1.2.3" << true;
        QTest::newRow("text after point") << "1.2.3" << "1.2b3" << false;
        QTest::newRow("double point") << "1.2" << "1..2" << false;
        QTest::newRow("01 equals 1") << "1.1" << "1.01" << false;
        // "00" is a text token, not a number (see the getCharType rows), so it does not outrank
        // the running "0".
        QTest::newRow("00 is text") << "26.1.0" << "26.1.00" << false;
        QTest::newRow("leading letter") << "26.1.0" << "R26.2" << false;
        QTest::newRow("empty") << "26.1.0" << "" << false;
        QTest::newRow("leading blank") << "26.1.0" << " 26.2" << false;
        // Numbers too long for 64 bits are still compared by value, in both directions.
        QTest::newRow("numbers beyond 64 bits") << "26.1.0" << "26.99999999999999999999999" << true;
        QTest::newRow("beyond 64 bits, smaller") << "99999999999999999999999.1" << "99999999999999999999998.9"
                                                 << false;
    }
    void compareVersion()
    {
        QFETCH(QString, current);
        QFETCH(QString, published);
        QFETCH(bool, newer);
        // The published version comes first and the running one second.
        QCOMPARE(VersionCheckSocket::compareVersion(published, current), newer);
    }

    void splitVersion_data()
    {
        QTest::addColumn<QString>("version");
        QTest::addColumn<QStringList>("tokens");
        // Splits into runs of digits, single points and other text; "1..2" keeps two separate "."
        // tokens, and blanks stay inside text tokens.
        QTest::newRow("release") << "26.1.0" << QStringList{"26", ".", "1", ".", "0"};
        QTest::newRow("beta") << "1.2b3" << QStringList{"1", ".", "2", "b", "3"};
        QTest::newRow("points stay single") << "1..2" << QStringList{"1", ".", ".", "2"};
        QTest::newRow("leading letter") << "R26.2" << QStringList{"R", "26", ".", "2"};
        QTest::newRow("blanks inside text") << "1.2 beta 3" << QStringList{"1", ".", "2", " beta ", "3"};
        // An empty version gives one empty token, not an empty list.
        QTest::newRow("empty") << "" << QStringList{""};
    }
    void splitVersion()
    {
        QFETCH(QString, version);
        QFETCH(QStringList, tokens);
        // Starts with a stray entry to show that splitVersion replaces the list rather than
        // appending to it.
        QStringList got{"left over"};
        VersionCheckSocket::splitVersion(version, got);
        QCOMPARE(got, tokens);
        // Joining the tokens gives back the input: nothing is dropped or added.
        QCOMPARE(got.join(QString()), version);
    }

    void getCharType_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("type");
        // Per these rows getCharType returns 1 for a number, 2 for text and 3 for a point; "007"
        // is a number, "00", the empty string and digits of other scripts are text.
        QTest::newRow(".") << "." << 3;
        QTest::newRow("0") << "0" << 1;
        QTest::newRow("7") << "7" << 1;
        QTest::newRow("007") << "007" << 1;
        QTest::newRow("00") << "00" << 2;
        QTest::newRow("letter") << "b" << 2;
        QTest::newRow("hyphen") << "-" << 2;
        QTest::newRow("empty") << "" << 2;
        QTest::newRow("other script digit") << QString(QChar(0x0663)) << 2;
    }
    void getCharType()
    {
        QFETCH(QString, text);
        QFETCH(int, type);
        QCOMPARE(VersionCheckSocket::getCharType(text), type);
    }

    // --- reading the reply ---

    void pageReceived_data()
    {
        // Columns: the HTTP status, the body, the expected code and message, whether a new
        // UpdateClass replaces the one set before, and its version. Per these rows: 0 no newer
        // version, 3 a 404 or a body that is not XML, 4 no version in it, 5 newer.
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("newRecord");
        QTest::addColumn<QString>("version");

        const QByteArray newer = feed(product("26.2.0"));
        // 404 fails with 3 whatever the body holds; every other status, 500 included, goes on to
        // read the body.
        QTest::newRow("404 whatever the body") << 404 << newer << 3 << "404 error returned from server" << false << "";
        QTest::newRow("HTML error page") << 200 << QByteArray("<html><body>Oops</body></html>") << 3
                                         << "File was not valid XML" << false << "";
        QTest::newRow("empty body") << 200 << QByteArray() << 3 << "File was not valid XML" << false << "";
        QTest::newRow("XML without product data") << 200 << QByteArray("<?xml version=\"1.0\"?><plist/>") << 4
                                                  << "productVersion tag was not found" << false << "";
        QTest::newRow("500 with a valid feed") << 500 << newer << 5 << "New version found" << true << "26.2.0";
        QTest::newRow("newer") << 200 << newer << 5 << "New version found" << true << "26.2.0";
        QTest::newRow("equal") << 200 << feed(product("26.1.0")) << 0 << "No new version" << true << "26.1.0";
        QTest::newRow("older") << 200 << feed(product("25.9")) << 0 << "No new version" << true << "25.9";
        // A byte order mark, blank lines and stray text before the declaration are passed over:
        // the feed is still read.
        QTest::newRow("text and BOM before the declaration")
            << 200 << QByteArray("\xEF\xBB\xBF\r\n\r\njunk ") + newer << 5 << "New version found" << true << "26.2.0";
        // Nothing that names a version: the check has failed, it has not found the running one current.
        const QString noVersion = QStringLiteral("No version in the product data");
        QTest::newRow("productData only in a comment")
            << 200 << QByteArray("<?xml version=\"1.0\"?><plist><!-- <productData pVersion=\"99\"/> --></plist>") << 4
            << noVersion << false << "";
        QTest::newRow("productDataX is another element")
            << 200 << QByteArray("<?xml version=\"1.0\"?><plist><productDataX pVersion=\"99\"/></plist>") << 4
            << noVersion << false << "";
        QTest::newRow("productData without pVersion")
            << 200 << feed("<productData pReleaseNotesEN=\"notes\"/>") << 4 << noVersion << false << "";
        QTest::newRow("empty pVersion") << 200 << feed(product("")) << 4 << noVersion << false << "";
        QTest::newRow("blank pVersion") << 200 << feed(product("  ")) << 4 << noVersion << false << "";
        // Only the last productData counts: an empty one after a valid one fails, even though a
        // version appeared earlier.
        QTest::newRow("the last element names none")
            << 200 << feed(product("27") + "<productData/>") << 4 << noVersion << false << "";
        // Declared Latin-1 with a raw high byte in an attribute: read as declared, without an
        // error.
        QTest::newRow("Latin-1 document")
            << 200 << QByteArray("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><p><productData pVersion=\"27\" "
                                 "pReleaseNotesDE=\"\xFC\"/></p>")
            << 5 << "New version found" << true << "27";
    }
    void pageReceived()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(int, code);
        QFETCH(QString, message);
        QFETCH(bool, newRecord);
        QFETCH(QString, version);

        VersionCheckSocket socket;
        // Marks which UpdateClass the socket held before, so the test can tell whether
        // PageReceived replaced it.
        auto earlier = std::make_shared<UpdateClass>();
        earlier->pVersion = QStringLiteral("earlier");
        socket.UClass = earlier;
        // Starts true so the test can show which results change it.
        socket.NewVersionAvailable = true;
        socket.pCurrentVersion = QStringLiteral("26.1.0");
        QList<Result> *results = record(socket);

        // Called directly, without a network request, so the result arrives before PageReceived
        // returns.
        socket.PageReceived(status, body);

        QCOMPARE(results->size(), 1);
        QCOMPARE(results->at(0).code, code);
        QCOMPARE(results->at(0).message, message);
        QCOMPARE(socket.pErrorMessage, message);
        QVERIFY(socket.UClass);
        QCOMPARE(socket.UClass != earlier, newRecord);
        if (newRecord)
            QCOMPARE(socket.UClass->pVersion, version);
        // Only results 0 and 5 speak about a new version.
        QCOMPARE(socket.NewVersionAvailable, code == 5 || (code != 0 && code != 5));
        // None of these rows shows a message box: only XML errors do.
        QVERIFY(dialogs.messages.isEmpty());
    }

    void allFieldsFromTheLastElementOnly()
    {
        // Two productData elements, the first nested in a group, the second directly in products;
        // the second is the last and decides every field, including those it lacks.
        const QByteArray body = feed(
            "<group><productData bundleid=\"first.id\" pCreator=\"Kelvado\" pVersion=\"30\" "
            "productDownloadURLmacOS=\"http://first.example/intel\" pReleaseNotesEN=\"first\"/></group>"
            "<productData BundleID=\"wrong.case\" pCreator=\"Kelvado GmbH\" pVersion=\"26.1.0\" "
            "productPageURLde=\"http://d.example/de\" productPageURLen=\"http://d.example/en\" "
            "productDownloadURLwindows=\"w\" productDownloadURLlinux=\"l\" productDownloadURLlinux_ARM=\"la\" "
            "productDownloadURLmacOS_ARM=\"http://d.example/arm\" pReleaseDateString=\"2026-10-11 14:30\" "
            "pReleaseNotesDE=\"&#8226; Neu &amp; besser\" pReleaseNotesEN=\"&lt;b&gt;bold&lt;/b&gt;\"/>");
        VersionCheckSocket socket;
        socket.pCurrentVersion = QStringLiteral("26.1.0");
        QList<Result> *results = record(socket);
        socket.PageReceived(200, body);

        QCOMPARE(results->value(0).code, 0); // the second element decides: 26.1.0 is not newer
        const UpdateClass &r = *socket.UClass;
        // The feed writes BundleID with capitals, which does not match the attribute name the
        // socket reads, so the field stays empty.
        QCOMPARE(r.BundleID, QString());
        QCOMPARE(r.pCreator, QStringLiteral("Kelvado GmbH"));
        QCOMPARE(r.pVersion, QStringLiteral("26.1.0"));
        QCOMPARE(r.productPageURLde, QStringLiteral("http://d.example/de"));
        QCOMPARE(r.productPageURLen, QStringLiteral("http://d.example/en"));
        QCOMPARE(r.productDownloadURLwindows, QStringLiteral("w"));
        QCOMPARE(r.productDownloadURLlinux, QStringLiteral("l"));
        QCOMPARE(r.productDownloadURLlinux_ARM, QStringLiteral("la"));
        // The first element's macOS address is not carried over into the record built from the
        // last element.
        QCOMPARE(r.productDownloadURLmacOS, QString()); // only the first element had it
        QCOMPARE(r.productDownloadURLmacOS_ARM, QStringLiteral("http://d.example/arm"));
        QCOMPARE(r.pReleaseDateString, QStringLiteral("2026-10-11 14:30"));
        // Character references and predefined entities in attribute values are decoded.
        QCOMPARE(r.pReleaseNotesDE, QStringLiteral("• Neu & besser"));
        QCOMPARE(r.pReleaseNotesEN, QStringLiteral("<b>bold</b>"));
        QVERIFY(r.ReleaseDate);
        QCOMPARE(*r.ReleaseDate, QDateTime(QDate(2026, 10, 11), QTime(14, 30)));
    }

    void boundsOfTheReadHoldTheRealFeed()
    {
        // An element with as many attributes as the bound allows, quotes and ">" in values, a comment
        // and a CDATA section that look like markup: read whole, without a message.
        QByteArray attributes = "pVersion=\"27\" pReleaseNotesEN='a > b = \"c\"'";
        // Builds exactly kMaxAttributes attributes: pVersion and the notes, plus one each for i
        // from 2 to kMaxAttributes - 1.
        for (int i = 2; i < VersionCheckSocket::kMaxAttributes; ++i)
            attributes += " x" + QByteArray::number(i) + "=\"=\"";
        // A DOCTYPE with an ATTLIST and no entity is read; markup-like text inside the attribute
        // default, the comments and the CDATA section is not taken for elements.
        const QByteArray body = "<?xml version=\"1.0\"?><!DOCTYPE p [<!ATTLIST p a CDATA \"]> ' = x\">"
                                "<!-- <a b='c' d=1> -->]><p><!-- <a x=1 y=2> -->"
                                "<![CDATA[ <b c=1 d=2 e=3> ]]><productData " + attributes + "/></p>";
        VersionCheckSocket socket;
        socket.pCurrentVersion = QStringLiteral("26.1.0");
        QList<Result> *results = record(socket);
        socket.PageReceived(200, body);
        QCOMPARE(dialogs.messages, QStringList());
        QCOMPARE(results->value(0).code, 5);
        QCOMPARE(socket.UClass->pReleaseNotesEN, QStringLiteral("a > b = \"c\""));
    }

    void releaseDate_data()
    {
        // An empty zone keeps the zone the test already runs in.
        QTest::addColumn<QByteArray>("zone"); // empty: the zone the test runs in
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDateTime>("expected"); // invalid: none; else the local date and time
        QTest::newRow("date and time") << QByteArray() << "2026-10-11 14:30" << QDateTime(QDate(2026, 10, 11), QTime(14, 30));
        QTest::newRow("with seconds") << QByteArray() << "2026-10-11 14:30:15"
                                      << QDateTime(QDate(2026, 10, 11), QTime(14, 30, 15));
        // A date without a time is set to 01:00, not to midnight.
        QTest::newRow("date alone is 01:00") << QByteArray() << "2026-10-11" << QDateTime(QDate(2026, 10, 11), QTime(1, 0));
        QTest::newRow("one-digit fields") << QByteArray() << "2026-3-5 9:05" << QDateTime(QDate(2026, 3, 5), QTime(9, 5));
        QTest::newRow("empty") << QByteArray() << "" << QDateTime();
        QTest::newRow("30 February") << QByteArray() << "2026-02-30" << QDateTime();
        QTest::newRow("not a date") << QByteArray() << "next Tuesday" << QDateTime();
        QTest::newRow("other order") << QByteArray() << "11.10.2026" << QDateTime();
        QTest::newRow("25:00") << QByteArray() << "2026-10-11 25:00" << QDateTime();
        // Times the clocks skip in spring are the moment after the skip, on the same day.
        QTest::newRow("London, date alone in the skipped hour")
            << QByteArray("Europe/London") << "2026-03-29" << QDateTime(QDate(2026, 3, 29), QTime(2, 0));
        QTest::newRow("Berlin, skipped hour")
            << QByteArray("Europe/Berlin") << "2026-03-29 02:30" << QDateTime(QDate(2026, 3, 29), QTime(3, 30));
        QTest::newRow("Berlin, the hour before") << QByteArray("Europe/Berlin") << "2026-03-29 01:59"
                                                 << QDateTime(QDate(2026, 3, 29), QTime(1, 59));
        QTest::newRow("Berlin, repeated hour in autumn") << QByteArray("Europe/Berlin") << "2026-10-25 02:30"
                                                         << QDateTime(QDate(2026, 10, 25), QTime(2, 30));
    }
    void releaseDate()
    {
        QFETCH(QByteArray, zone);
        QFETCH(QString, text);
        QFETCH(QDateTime, expected);
        // Saves TZ and whether it was set at all, so the guard can restore the environment
        // exactly, either the old value or no TZ.
        const QByteArray zoneBefore = qgetenv("TZ");
        const bool hadZone = qEnvironmentVariableIsSet("TZ");
        const auto restore = qScopeGuard([&] {
            if (hadZone)
                qputenv("TZ", zoneBefore);
            else
                qunsetenv("TZ");
            // tzset() makes the C library read TZ again after each change.
            tzset();
        });
        if (!zone.isEmpty()) {
            qputenv("TZ", zone);
            tzset();
        }
        VersionCheckSocket socket;
        socket.pCurrentVersion = QStringLiteral("26.1.0");
        QList<Result> *results = record(socket);
        // The date text is spliced into the attribute as UTF-8.
        socket.PageReceived(200, feed(product("27", "pReleaseDateString=\"" + text.toUtf8() + "\"")));
        // A date that cannot be read does not stop the check.
        QCOMPARE(results->value(0).code, 5);
        QCOMPARE(socket.UClass->ReleaseDate.has_value(), expected.isValid());
        if (expected.isValid()) {
            QCOMPARE(socket.UClass->ReleaseDate->date(), expected.date());
            QCOMPARE(socket.UClass->ReleaseDate->time(), expected.time());
            // The date is kept in local time, not as UTC or with a fixed offset.
            QCOMPARE(socket.UClass->ReleaseDate->timeSpec(), Qt::LocalTime);
        }
    }

    void malformedXmlIsReportedAndTheCheckFails_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("reason");
        // An empty reason accepts any XML error message.
        QTest::newRow("cut off after the element")
            << QByteArray("<?xml version=\"1.0\"?><plist><productData pVersion=\"27\"/><more") << "";
        QTest::newRow("tag mismatch before the element")
            << QByteArray("<?xml version=\"1.0\"?><plist><a></b><productData pVersion=\"27\"/></plist>")
            << "Opening and ending tag mismatch.";
        QTest::newRow("entity expansion bomb")
            << QByteArray("<?xml version=\"1.0\"?><!DOCTYPE p [<!ENTITY a \"aaaaaaaaaaaaaaaaaaaa\">"
                          "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\"><!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">"
                          "<!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\"><!ENTITY e \"&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;\">"
                          "<!ENTITY f \"&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;\"><!ENTITY g \"&f;&f;&f;&f;&f;&f;&f;&f;&f;&f;\">]>"
                          "<p><productData pVersion=\"1\" pReleaseNotesEN=\"&g;\"/></p>")
            << kEntitiesRefused;
        // The reader checks attributes for duplicates pair by pair: their number is bounded before it
        // reads them, and what lies beyond the bound is not read.
        QByteArray manyAttributes = "<?xml version=\"1.0\"?><p><productData pVersion=\"27\"/><productData pVersion=\"28\"";
        // Version 27 comes first, in an element the reader finishes before the bound is reached;
        // still nothing is taken from the document.
        for (int i = 0; i < 100000; ++i)
            manyAttributes += " a" + QByteArray::number(i) + "=\"\"";
        QTest::newRow("100,000 attributes") << manyAttributes + "/></p>"
                                            << "more than 64 attributes in one element";
        QByteArray manyElements = "<?xml version=\"1.0\"?><p>";
        // The p element plus kMaxElements - 1 productData make kMaxElements elements; the last one
        // is the first beyond the bound.
        for (int i = 0; i < VersionCheckSocket::kMaxElements - 1; ++i)
            manyElements += "<productData pVersion=\"27\"/>";
        QTest::newRow("elements beyond the bound") << manyElements + "<productData pVersion=\"1\"/></p>"
                                                   << "more than 1000 elements";
        QTest::newRow("external entity")
            << QByteArray("<?xml version=\"1.0\"?><!DOCTYPE p [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>"
                          "<p><productData pVersion=\"27\" pReleaseNotesEN=\"&x;\"/></p>")
            << kEntitiesRefused;
        // The reader's message may quote the feed: a 60,000-character encoding name is cut.
        QTest::newRow("long encoding name")
            << "<?xml version=\"1.0\" encoding=\"" + QByteArray(60000, 'n') + "\"?><p><productData pVersion=\"27\"/></p>"
            << "Encoding " + QString(71, QLatin1Char('n')) + QChar(0x2026);
    }
    void malformedXmlIsReportedAndTheCheckFails()
    {
        // (Rows with markup beyond the bounds of the read hold a version before it: nothing is taken.)
        QFETCH(QByteArray, body);
        QFETCH(QString, reason);
        // Each row runs twice: once with ShowsXmlErrors on and once with it off.
        for (const bool shows : {true, false}) {
            dialogs.messages.clear();
            VersionCheckSocket socket;
            socket.ShowsXmlErrors = shows;
            socket.pCurrentVersion = QStringLiteral("26.1.0");
            // Shows that a failed read leaves the previous record in place.
            const auto earlier = std::make_shared<UpdateClass>();
            socket.UClass = earlier;
            QList<Result> *results = record(socket);
            // The result comes only after the message box has been closed.
            int resultsWhileShown = -1;
            // onMessage runs while the fake message box is up; the count it records shows whether
            // Finished came before the box closed.
            dialogs.onMessage = [&](const QString &) { resultsWhileShown = results->size(); };

            socket.PageReceived(200, body);

            QCOMPARE(results->size(), 1);
            QCOMPARE(results->at(0).code, 3);
            // Kept even though several rows hold a complete productData before the fault.
            QVERIFY(socket.UClass == earlier);
            const QString message = results->at(0).message;
            // 11 is the length of "XML error: ", so the message must hold more than the prefix.
            QVERIFY2(message.startsWith(QLatin1String("XML error: ")) && message.size() > 11, qPrintable(message));
            if (reason.endsWith(QChar(0x2026)))
                QCOMPARE(message.left(11 + reason.size()), QStringLiteral("XML error: ") + reason);
            else if (!reason.isEmpty())
                QCOMPARE(message, QStringLiteral("XML error: ") + reason);
            // However long the reader's message, the socket's message stays within 400 characters.
            QVERIFY2(message.size() <= 400, qPrintable(QString::number(message.size())));
            if (!shows) {
                QVERIFY(dialogs.messages.isEmpty());
                continue;
            }
            QCOMPARE(dialogs.messages, QStringList{message});
            // Zero results while the box was shown: Finished follows the message box, never the
            // reverse.
            QCOMPARE(resultsWhileShown, 0);
        }
        // Drops the hook, which captures this test's locals.
        dialogs.onMessage = nullptr;
    }

    // --- starting a check ---

    void missingArgumentsEndAtOnce_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("message");
        QTest::newRow("no address") << "" << "26.1.0" << "URL was not given";
        // With both missing, the missing address is the one reported.
        QTest::newRow("no address wins") << "" << "" << "URL was not given";
        // The port is never contacted: the missing version ends the check first.
        QTest::newRow("no version") << "https://127.0.0.1:1/feed" << "" << "Current version was not given";
    }
    void missingArgumentsEndAtOnce()
    {
        QFETCH(QString, url);
        QFETCH(QString, version);
        QFETCH(QString, message);
        FeedServer server;
        VersionCheckSocket socket;
        auto earlier = std::make_shared<UpdateClass>();
        socket.UClass = earlier;
        socket.pErrorMessage = QStringLiteral("from before");
        QList<Result> *results = record(socket);

        // An empty address is passed as it is; otherwise a real server address is used, so only
        // the version can be missing.
        socket.CheckVersion(url.isEmpty() ? url : server.url(), version);

        // Argument failures emit Finished synchronously, inside CheckVersion.
        QCOMPARE(results->size(), 1); // before CheckVersion returned
        QCOMPARE(results->at(0).code, 1);
        QCOMPARE(results->at(0).message, message);
        QVERIFY(!results->at(0).runningInHandler);
        // The earlier record survives an argument failure.
        QCOMPARE(socket.UClass, earlier);
        QTest::qWait(100);
        // No connection was made, not even after the event loop ran.
        QCOMPARE(server.connections, 0);
        QCOMPARE(results->size(), 1);
    }

    void runningVersionIsLoweredAddressPassedAsIs()
    {
        FeedServer server;
        VersionCheckSocket socket;
        // The path's letter case and query reach the server unchanged.
        server.setFallback(FeedServer::response(200, feed(product("26.1.0rc"))));
        QList<Result> *results = record(socket);
        socket.CheckVersion(server.url(QStringLiteral("/Updates/Feed.plist?x=Y")), QStringLiteral("26.1.0RC"));
        QCOMPARE(socket.pCurrentVersion, QStringLiteral("26.1.0rc"));
        QTRY_COMPARE(results->size(), 1);
        // The request line shows the path and query sent unchanged, with no lowering or encoding.
        QCOMPARE(server.requests, QStringList{"GET /Updates/Feed.plist?x=Y HTTP/1.1"});
        QCOMPARE(results->at(0).code, 0); // compared in lower case: equal
    }

    void checksOverTls_data()
    {
        QTest::addColumn<QByteArray>("raw");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("message");
        const QByteArray newer = feed(product("26.2"));
        // Each row is the whole raw reply the server writes, with the expected code and message;
        // an empty message accepts any "Socket error" message.
        QTest::newRow("feed") << FeedServer::response(200, newer) << 5 << "New version found";
        QTest::newRow("404") << FeedServer::response(404, "<html>not here</html>") << 3
                             << "404 error returned from server";
        QTest::newRow("500 with a feed") << FeedServer::response(500, newer) << 5 << "New version found";
        QTest::newRow("403 page") << FeedServer::response(403, "Forbidden") << 3 << "File was not valid XML";
        // Every status but 404 goes on with its body, whatever the client makes of the status.
        for (int status : {400, 401, 407, 418, 451, 503})
            QTest::newRow(qPrintable(QStringLiteral("%1 with a feed").arg(status)))
                << FeedServer::response(status, newer) << 5 << "New version found";
        QTest::newRow("body until the server closes")
            << QByteArray("HTTP/1.0 200 OK\r\nConnection: close\r\n\r\n") + newer << 5 << "New version found";
        // Content-Length announces 5,000 bytes but fewer arrive before the close: a socket error,
        // not a feed.
        QTest::newRow("connection breaks inside the body")
            << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 5000\r\n\r\n") + newer << 2 << "Socket error 2";
        QTest::newRow("not HTTP") << QByteArray("SSH-2.0-OpenSSH\r\n") << 2 << "";
        QTest::newRow("closed without a word") << QByteArray() << 2 << "Socket error 2";
        // A 100 Continue before the real answer is passed over.
        QTest::newRow("interim answer first")
            << QByteArray("HTTP/1.1 100 Continue\r\n\r\n") + FeedServer::response(200, newer) << 5 << "New version found";
        QTest::newRow("chunk extensions and a trailer")
            << QByteArray("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n") + QByteArray::number(newer.size(), 16)
                   + ";name=value\r\n" + newer + "\r\n0\r\nX-Trailer: 1\r\n\r\n"
            << 5 << "New version found";
        // The same feed split into a 2-byte chunk and one with the rest.
        const QByteArray twoChunks = "2\r\n" + newer.left(2) + "\r\n" + QByteArray::number(newer.size() - 2, 16)
            + "\r\n" + newer.mid(2) + "\r\n0\r\n\r\n";
        // A list of codings with blanks and mixed case is accepted when chunked is last.
        QTest::newRow("codings, chunked last")
            << "HTTP/1.1 200 OK\r\nConnection: close\r\nTransfer-Encoding: identity , Chunked \r\n\r\n" + twoChunks << 5
            << "New version found";
        // Lines ending in a bare LF are accepted.
        QTest::newRow("lines ending in LF alone")
            << "HTTP/1.1 200 OK\nContent-Length: " + QByteArray::number(newer.size()) + "\n\n" + newer << 5
            << "New version found";
        // Where the body ends is uncertain: not read.
        QTest::newRow("two lengths that differ")
            << "HTTP/1.1 200 OK\r\nContent-Length: 3\r\nContent-Length: " + QByteArray::number(newer.size()) + "\r\n\r\n"
                   + newer
            << 2 << QStringLiteral("Socket error %1").arg(int(QNetworkReply::ProtocolFailure));
        // With both framing headers, chunked decides and the length is ignored.
        QTest::newRow("chunked wins over a length")
            << "HTTP/1.1 200 OK\r\nContent-Length: 3\r\nTransfer-Encoding: chunked\r\n\r\n"
                   + QByteArray::number(newer.size(), 16) + "\r\n" + newer + "\r\n0\r\n\r\n"
            << 5 << "New version found";
        const QString tooLarge = QStringLiteral("Reply larger than %1 bytes").arg(VersionCheckSocket::kMaxReplyBytes);
        // Over the cap by exactly the feed's own size.
        const QByteArray overCap = newer + QByteArray(VersionCheckSocket::kMaxReplyBytes, ' ');
        QTest::newRow("too large") << FeedServer::response(200, overCap) << 2 << tooLarge;
        QTest::newRow("too large, chunked") << FeedServer::chunked(200, overCap) << 2 << tooLarge;
        // Refused on the announced length alone, before the body is read.
        QTest::newRow("length beyond the cap announced")
            << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 9223372036854775807\r\n\r\n") + newer << 2 << tooLarge;
        // The client counts what arrives, not what a chunk announces: this one ends early, and a reply
        // cut short is not read.
        QTest::newRow("one chunk beyond the cap announced, cut short")
            << QByteArray("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n7fffffffffffffff\r\n") + newer << 2
            << "Socket error 2";
        QTest::newRow("too large, until the server closes")
            << QByteArray("HTTP/1.0 200 OK\r\nConnection: close\r\n\r\n") + overCap << 2 << tooLarge;
        // Exactly at the cap is still read.
        const QByteArray atCap = newer + QByteArray(VersionCheckSocket::kMaxReplyBytes - newer.size(), ' ');
        QTest::newRow("at the cap, chunked") << FeedServer::chunked(200, atCap) << 5 << "New version found";
        QTest::newRow("at the cap, until the server closes")
            << QByteArray("HTTP/1.0 200 OK\r\nConnection: close\r\n\r\n") + atCap << 5 << "New version found";
        // Chunk framing counts too: data and framing together up to the cap and the framing allowance.
        const qint64 framing = VersionCheckSocket::kMaxFramingBytes;
        // 1,024-byte chunks whose framing totals exactly kMaxFramingBytes pass; one byte more
        // fails as too large.
        QTest::newRow("chunk framing at its bound") << chunkedWithFraming(atCap, 1024, framing) << 5
                                                    << "New version found";
        QTest::newRow("chunk framing a byte beyond") << chunkedWithFraming(atCap, 1024, framing + 1) << 2 << tooLarge;
        // A small feed leaves room for more: 48 KiB of framing around 8 KiB of data is read.
        QTest::newRow("a small feed in one-byte chunks")
            << FeedServer::chunked(200, newer + QByteArray(8192 - newer.size(), ' '), 1) << 5 << "New version found";
        // The head is counted whole: interim answers and trailers with it, line ends included.
        const QString headTooLarge = QStringLiteral("Reply header larger than %1 bytes or %2 lines")
                                         .arg(VersionCheckSocket::kMaxHeaderBytes)
                                         .arg(VersionCheckSocket::kMaxHeaderLines);
        const qint64 headBytes = VersionCheckSocket::kMaxHeaderBytes;
        const int headLines = VersionCheckSocket::kMaxHeaderLines;
        // answerWithHead builds heads exactly at, or one byte or one line beyond, the bounds; the
        // message names both bounds.
        QTest::newRow("head at both bounds") << answerWithHead(headBytes, headLines, newer) << 5 << "New version found";
        QTest::newRow("head a byte beyond") << answerWithHead(headBytes + 1, headLines, newer) << 2 << headTooLarge;
        QTest::newRow("head a line beyond") << answerWithHead(headBytes, headLines + 1, newer) << 2 << headTooLarge;
        // 28 bytes in two lines, counted with the head of the final answer.
        const QByteArray interim = "HTTP/1.1 103 Early Hints\r\n\r\n";
        QTest::newRow("interim answer and head at the bound together")
            << interim + answerWithHead(headBytes - interim.size(), 10, newer) << 5 << "New version found";
        QTest::newRow("interim answer and head a byte beyond")
            << interim + answerWithHead(headBytes - interim.size() + 1, 10, newer) << 2 << headTooLarge;
        // The chunked form puts the fillers in the trailer, so head and trailer together reach the
        // bound.
        QTest::newRow("head and trailer at the bound together")
            << answerWithHead(headBytes, 10, newer, true) << 5 << "New version found";
        QTest::newRow("head and trailer a byte beyond")
            << answerWithHead(headBytes + 1, 10, newer, true) << 2 << headTooLarge;
        // An interim answer frames nothing and points nowhere: only the real answer's fields count.
        QTest::newRow("interim answer with framing fields and a Location")
            << "HTTP/1.1 103 Early Hints\r\nLocation: http://127.0.0.1:9/elsewhere\r\nContent-Length: 3\r\n"
               "Transfer-Encoding: chunked\r\n\r\n" + FeedServer::response(302, newer)
            << 5 << "New version found";
        // A length is 1*DIGIT: a sign makes it unreadable, leading zeros do not.
        const QString protocolFailure = QStringLiteral("Socket error %1").arg(int(QNetworkReply::ProtocolFailure));
        // A plus sign makes the length unreadable; leading zeros are accepted.
        QTest::newRow("length with a plus sign")
            << "HTTP/1.1 200 OK\r\nContent-Length: +" + QByteArray::number(newer.size()) + "\r\n\r\n" + newer << 2
            << protocolFailure;
        QTest::newRow("length with leading zeros")
            << "HTTP/1.1 200 OK\r\nContent-Length: 000" + QByteArray::number(newer.size()) + "\r\n\r\n" + newer << 5
            << "New version found";
        // A chunk's data ends with a line end; anything else there means the framing is lost.
        const QByteArray chunkedHead = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
        const QByteArray oneChunk = chunkedHead + QByteArray::number(newer.size(), 16) + "\r\n" + newer;
        // Bytes other than CRLF after a chunk's data, or a CR alone, fail as a protocol failure.
        QTest::newRow("other bytes after a chunk's data") << oneChunk + "xx0\r\n\r\n" << 2 << protocolFailure;
        QTest::newRow("CR alone after a chunk's data") << oneChunk + "\r0\r\n\r\n" << 2 << protocolFailure;
        // A chunk size is hex digits alone.
        QTest::newRow("chunk size with 0x")
            << chunkedHead + "0x" + QByteArray::number(newer.size(), 16) + "\r\n" + newer + "\r\n0\r\n\r\n" << 2
            << protocolFailure;
        // A redirection without a target is an answer like any other: its body is read.
        QTest::newRow("redirect without Location") << FeedServer::response(302, newer) << 5 << "New version found";
        // Redirections that leave https are refused, whether to http or to a file address.
        QTest::newRow("redirect to http")
            << FeedServer::response(301, "", {{"Location", "http://127.0.0.1:9/updates/ubrelapp2.plist"}}) << 2
            << QStringLiteral("Socket error %1").arg(int(QNetworkReply::InsecureRedirectError));
        QTest::newRow("redirect to a file address")
            << FeedServer::response(301, "", {{"Location", "file:///etc/passwd"}}) << 2
            << QStringLiteral("Socket error %1").arg(int(QNetworkReply::InsecureRedirectError));
        // A redirection to its own path is followed until the redirection bound stops it.
        QTest::newRow("redirect to itself, endlessly")
            << FeedServer::response(301, "", {{"Location", FeedServer::kFeedPath}}) << 2
            << QStringLiteral("Socket error %1").arg(int(QNetworkReply::TooManyRedirectsError));
    }
    void checksOverTls()
    {
        QFETCH(QByteArray, raw);
        QFETCH(int, code);
        QFETCH(QString, message);
        FeedServer server;
        VersionCheckSocket socket;
        // checkAgainst sets raw as the server's fallback, so every row answers whatever path is
        // asked.
        const Result result = checkAgainst(server, raw, socket);
        QCOMPARE(result.code, code);
        if (!message.isEmpty())
            QCOMPARE(result.message, message);
        else
            QVERIFY(result.message.startsWith(QLatin1String("Socket error ")));
        // The handler finds the connection closed.
        QVERIFY(!result.runningInHandler);
        QVERIFY(!socket.isRunning());
    }

    void endlessFastReplyIsCutAtTheCap_data()
    {
        // Two ways of sending without end: many 64 KiB chunks, or one chunk announced as 2^63 - 1
        // bytes.
        QTest::addColumn<bool>("oneEndlessChunk");
        QTest::newRow("endless chunks") << false;
        QTest::newRow("one chunk of 2^63 - 1 bytes") << true;
    }
    void endlessFastReplyIsCutAtTheCap()
    {
        // The bytes arrive faster than the event loop reports progress: the cap counts what is read, and
        // no more than a little of the rest is taken from the connection, so memory stays near what it was.
        QFETCH(bool, oneEndlessChunk);
        testsupport::TrustTestAuthority trust;
        StreamServer server([oneEndlessChunk](const QByteArray &) { return flood(oneEndlessChunk); });
        server.start();
        // Resets the peak so that only growth during the check is measured.
        testsupport::resetPeak();
        const long before = testsupport::peakKiB();
        VersionCheckSocket socket;
        QList<Result> *results = record(socket);
        // StreamServer ignores the path, so its url() works for any request.
        socket.CheckVersion(server.url(), QStringLiteral("26.1.0"));
        QTRY_COMPARE(results->size(), 1);
        QCOMPARE(results->at(0).code, 2);
        QCOMPARE(results->at(0).message, QStringLiteral("Reply larger than %1 bytes").arg(VersionCheckSocket::kMaxReplyBytes));
        // The server ends once the client has closed the connection.
        QVERIFY(server.wait(testsupport::kPatienceMs));
        const long grown = testsupport::peakKiB() - before;
        // Peak memory may grow by less than 16 MiB, whatever the server sent.
        QVERIFY2(grown < 16 * 1024, qPrintable(QStringLiteral("%1 KiB more after %2 bytes sent").arg(grown).arg(server.sent)));
    }

    void aBusyReaderHoldsTheServerBack()
    {
        // While the event loop is busy elsewhere, the client takes no more from the connection than its
        // read buffer holds: the server soon waits, whatever it would send.
        testsupport::TrustTestAuthority trust;
        StreamServer server([](const QByteArray &) { return flood(false); });
        // Holds the answer back until the test has seen the request arrive.
        QSemaphore gate;
        server.gate = &gate;
        server.start();
        VersionCheckSocket socket;
        QList<Result> *results = record(socket);
        socket.CheckVersion(server.url(), QStringLiteral("26.1.0"));
        // Waits until the request has been read, then lets the answer go.
        QTRY_VERIFY(server.asked);
        gate.release();
        // Blocks the main thread for 1.5 seconds: no event loop runs, so the client reads nothing
        // and the server's sending stalls.
        QThread::msleep(1500);
        // What the server queued during the block; measured before the event loop runs again.
        const qint64 ahead = server.sent;
        QTRY_COMPARE(results->size(), 1);
        QCOMPARE(results->at(0).message, QStringLiteral("Reply larger than %1 bytes").arg(VersionCheckSocket::kMaxReplyBytes));
        QVERIFY(server.wait(testsupport::kPatienceMs));
        // The connection's own buffers on both ends, a few MiB; read on regardless, hundreds.
        QVERIFY2(ahead < 12 * 1024 * 1024, qPrintable(QStringLiteral("%1 bytes sent to a busy reader").arg(ahead)));
    }

    void headerBeyondItsBoundEndsTheCheckAtOnce_data()
    {
        QTest::addColumn<QByteArray>("start");
        QTest::addColumn<QByteArray>("line");
        // Bytes of repeated line after start; -1 repeats without end, and end never follows.
        QTest::addColumn<qint64>("lineBytes"); // of lines after start; -1: without end
        QTest::addColumn<QByteArray>("end");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("message");
        const QString headTooLarge = QStringLiteral("Reply header larger than %1 bytes or %2 lines")
                                         .arg(VersionCheckSocket::kMaxHeaderBytes)
                                         .arg(VersionCheckSocket::kMaxHeaderLines);
        const QByteArray status = "HTTP/1.1 200 OK\r\n";
        // A 66-byte header line: 10 bytes of name, 54 of value and the CRLF.
        const QByteArray filler = "X-Filler: " + QByteArray(54, 'a') + "\r\n";
        const QByteArray newer = feed(product("27"));
        // Appended as end: the framing header, the blank line and the feed that would follow.
        const QByteArray withFeed = "Content-Length: " + QByteArray::number(newer.size()) + "\r\n\r\n" + newer;
        QTest::newRow("endless header lines") << status << filler << qint64(-1) << QByteArray() << 2 << headTooLarge;
        // A header line without a line end: "X-Filler: " followed by endless letters.
        QTest::newRow("one endless header line") << status + "X-Filler: " << QByteArray(64, 'a') << qint64(-1)
                                                 << QByteArray() << 2 << headTooLarge;
        QTest::newRow("endless short lines") << status << QByteArray("X:1\r\n") << qint64(-1) << QByteArray() << 2
                                             << headTooLarge;
        QTest::newRow("endless interim answers")
            << QByteArray() << QByteArray("HTTP/1.1 100 Continue\r\n\r\n") << qint64(-1) << QByteArray() << 2
            << headTooLarge;
        QTest::newRow("endless blank lines before the status line")
            << QByteArray() << QByteArray("\r\n") << qint64(-1) << QByteArray() << 2 << headTooLarge;
        // A complete chunked body followed by endless trailer lines.
        QTest::newRow("endless trailers")
            << status + "Transfer-Encoding: chunked\r\n\r\n" + QByteArray::number(newer.size(), 16) + "\r\n" + newer
                   + "\r\n0\r\n"
            << filler << qint64(-1) << QByteArray() << 2 << headTooLarge;
        // A megabyte of header lines before the feed: the bound is hit before the feed arrives.
        QTest::newRow("1 MiB of header lines, then the feed") << status << filler << qint64(1024 * 1024) << withFeed
                                                              << 2 << headTooLarge;
        // Framing counts against the body's bound: one byte of data per 1,006 bytes read to the body's cap
        // would be 66 MB.
        QTest::newRow("endless one-byte chunks with long extensions")
            << status + "Transfer-Encoding: chunked\r\n\r\n" << "1;" + QByteArray(1000, 'e') + "\r\nx\r\n"
            << qint64(-1) << QByteArray() << 2
            << QStringLiteral("Reply larger than %1 bytes").arg(VersionCheckSocket::kMaxReplyBytes);
        // The header of a busy web server, cookies and policies and all, is read.
        const QByteArray longLine = "X-Policy: " + QByteArray(140, 'p') + "\r\n";
        QTest::newRow("a long header within the bounds")
            << status << longLine << qint64(longLine.size() * 95) << withFeed << 5
            << "New version found";
    }
    void headerBeyondItsBoundEndsTheCheckAtOnce()
    {
        // However a server draws out the header of its reply or the framing of its body, the check ends as
        // soon as it passes its bound, long before the time limit, and costs no more than the bound.
        QFETCH(QByteArray, start);
        QFETCH(QByteArray, line);
        QFETCH(qint64, lineBytes);
        QFETCH(QByteArray, end);
        QFETCH(int, code);
        QFETCH(QString, message);
        testsupport::TrustTestAuthority trust;
        // Captures the fetched values by reference; they are declared before the server and so
        // outlive its thread.
        StreamServer server([&](const QByteArray &) { return head(start, line, lineBytes, end); });
        server.start();
        testsupport::resetPeak();
        const long before = testsupport::peakKiB();
        VersionCheckSocket socket;
        // The default time limit is 30 seconds.
        QCOMPARE(socket.timeLimit(), 30000);
        // Only the bound ends it, however slow the machine.
        socket.setTimeLimit(10 * 60 * 1000);
        QList<Result> *results = record(socket);
        socket.CheckVersion(server.url(), QStringLiteral("26.1.0"));
        QTRY_COMPARE(results->size(), 1);
        QCOMPARE(results->at(0).code, code);
        QCOMPARE(results->at(0).message, message);
        QVERIFY(server.wait(testsupport::kPatienceMs));
        const long grown = testsupport::peakKiB() - before;
        // The connection's own buffers on both ends, a few MiB; read to its end, gigabytes.
        QVERIFY2(server.sent < 12 * 1024 * 1024, qPrintable(QStringLiteral("%1 bytes sent").arg(server.sent)));
#ifndef __SANITIZE_ADDRESS__
        // (The sanitizer holds freed blocks back: its peak grows with every byte that passed through.)
        QVERIFY2(grown < 16 * 1024, qPrintable(QStringLiteral("%1 KiB more after %2 bytes sent").arg(grown).arg(server.sent)));
#else
        Q_UNUSED(grown);
#endif
    }

    void compressedRepliesCostNoMoreThanTheCap_data()
    {
        // The reply is chosen by whether the request's accept-encoding line names gzip.
        QTest::addColumn<QByteArray>("plain");  // what a request that does not accept gzip gets
        QTest::addColumn<QByteArray>("packed"); // what one that accepts it gets
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("message");
        const QString tooLarge = QStringLiteral("Reply larger than %1 bytes").arg(VersionCheckSocket::kMaxReplyBytes);
        const QString notXml = QStringLiteral("File was not valid XML");
        // Wraps packed data in a 200 with a gzip Content-Encoding header.
        const auto gzipped = [](const QByteArray &packed) {
            return FeedServer::response(200, packed, {{"Content-Encoding", "gzip"}});
        };
        // Some 9 KiB on the wire, 9 MiB unpacked: just below the client's own bomb threshold.
        const QByteArray blanks = feed(product("27")) + QByteArray(9 * 1024 * 1024, ' ');
        // The blanks from above, packed.
        const QByteArray packedBlanks = gzipped(FeedServer::gzip(blanks));
        QTest::newRow("9 MiB of blanks, packed when asked")
            << FeedServer::response(200, blanks) << packedBlanks << 2 << tooLarge;
        // A packed reply to a request that asked for none is the bytes it is, not a feed.
        QTest::newRow("9 MiB of blanks, packed all the same") << packedBlanks << packedBlanks << 3 << notXml;
        const QByteArray packedFeed = gzipped(FeedServer::gzip(feed(product("27"))));
        QTest::newRow("a feed, packed all the same") << packedFeed << packedFeed << 3 << notXml;
        // 1 GiB of zeros in 1 MiB.
        const QByteArray bomb = gzipped(FeedServer::gzipZeros(1024));
        QTest::newRow("gzip bomb, packed all the same") << bomb << bomb << 2 << tooLarge;
    }
    void compressedRepliesCostNoMoreThanTheCap()
    {
        QFETCH(QByteArray, plain);
        QFETCH(QByteArray, packed);
        QFETCH(int, code);
        QFETCH(QString, message);
        testsupport::TrustTestAuthority trust;
        // The regular expression looks for an accept-encoding line naming gzip, in any letter case
        // and on any line of the head.
        StreamServer server([&](const QByteArray &head) {
            const bool acceptsGzip = QRegularExpression(QStringLiteral("^accept-encoding:[^\\r\\n]*\\bgzip\\b"),
                                                        QRegularExpression::CaseInsensitiveOption
                                                            | QRegularExpression::MultilineOption)
                                         .match(QString::fromLatin1(head))
                                         .hasMatch();
            return StreamServer::inPieces(acceptsGzip ? packed : plain);
        });
        server.start();
        VersionCheckSocket socket;
        {
            // What the first connection over TLS sets up once (the system's authorities among it) is
            // not the reply's.
            FeedServer warmUp;
            QCOMPARE(checkAgainst(warmUp, FeedServer::response(200, feed(product("27"))), socket).code, 5);
        }
        testsupport::resetPeak();
        const long before = testsupport::peakKiB();
        // Only the cap or the reply's end ends it, however slow the machine.
        socket.setTimeLimit(10 * 60 * 1000);
        QList<Result> *results = record(socket);
        socket.CheckVersion(server.url(), QStringLiteral("26.1.0"));
        // Twice the patience: the slowest rows must pass through up to the cap.
        QTRY_COMPARE_WITH_TIMEOUT(results->size(), 1, 2 * testsupport::kPatienceMs);
        const long grown = testsupport::peakKiB() - before;
        QCOMPARE(results->at(0).message, message);
        QCOMPARE(results->at(0).code, code);
        QVERIFY(server.wait(testsupport::kPatienceMs));
#ifndef __SANITIZE_ADDRESS__
        // Some 2 MiB of buffers on both ends; unpacked whole, the 9 MiB would show. (The sanitizer's
        // allocator holds freed memory back and pads every block: its peak tells nothing at this scale.)
        QVERIFY2(grown < 6 * 1024, qPrintable(QStringLiteral("%1 KiB more").arg(grown)));
#else
        Q_UNUSED(grown);
#endif
    }

    void onlyHttpsIsRead_data()
    {
        // %1 is replaced by the listener's port; rows without %1 are used as they are.
        QTest::addColumn<QString>("address"); // %1: the port of a listening server
        QTest::newRow("http") << "http://127.0.0.1:%1/updates/ubrelapp2.plist";
        QTest::newRow("http, capitals") << "HTTP://127.0.0.1:%1/updates/ubrelapp2.plist";
        QTest::newRow("ftp") << "ftp://127.0.0.1:%1/ubrelapp2.plist";
        QTest::newRow("file") << "file:///etc/hostname";
        QTest::newRow("no scheme") << "127.0.0.1:%1/updates/ubrelapp2.plist";
    }
    void onlyHttpsIsRead()
    {
        // Refused as the client refuses a scheme it does not know, without a connection; the result
        // arrives from the event loop like every failure of the client.
        QFETCH(QString, address);
        // Listens only to show that no connection reaches it.
        QTcpServer listener;
        QVERIFY(listener.listen(QHostAddress::LocalHost, 0));
        VersionCheckSocket socket;
        // Only the refusal ends it, however slow the machine.
        socket.setTimeLimit(10 * 60 * 1000);
        QList<Result> *results = record(socket);
        socket.CheckVersion(address.contains(QLatin1String("%1")) ? address.arg(listener.serverPort()) : address,
                            QStringLiteral("26.1.0"));
        // Not yet delivered when CheckVersion returns, unlike the argument failures, which are
        // synchronous.
        QCOMPARE(results->size(), 0);
        QTRY_COMPARE(results->size(), 1);
        QCOMPARE(results->at(0).code, 2);
        QCOMPARE(results->at(0).message,
                 QStringLiteral("Socket error %1").arg(int(QNetworkReply::ProtocolUnknownError)));
        QVERIFY(!results->at(0).runningInHandler);
        // No connection was attempted.
        QVERIFY(!listener.hasPendingConnections());
    }

    void certificateNotTrustedEndsTheCheck_data()
    {
        QTest::addColumn<Certificate>("certificate");
        QTest::addColumn<bool>("trustTheTestAuthority");
        QTest::newRow("signed by itself") << Certificate::Untrusted << true;
        QTest::newRow("for another host") << Certificate::OtherHost << true;
        QTest::newRow("expired") << Certificate::Expired << true;
        // The program trusts the system's authorities only.
        QTest::newRow("by an authority the system does not know") << Certificate::Trusted << false;
    }
    void certificateNotTrustedEndsTheCheck()
    {
        QFETCH(Certificate, certificate);
        QFETCH(bool, trustTheTestAuthority);
        FeedServer server(certificate);
        // An empty QSslConfiguration replaces the socket's TLS settings.
        if (!trustTheTestAuthority)
            VersionCheckSocket::overrideTlsConfiguration(QSslConfiguration());
        VersionCheckSocket socket;
        const Result result = checkAgainst(server, FeedServer::response(200, feed(product("27"))), socket);
        QCOMPARE(result.code, 2);
        QCOMPARE(result.message, QStringLiteral("Socket error %1").arg(int(QNetworkReply::SslHandshakeFailedError)));
        // The handshake fails before any request is sent.
        QCOMPARE(server.requests, QStringList());
    }

    void entityReferencesAreNotExpanded()
    {
        // One 4,096-character entity named as often as the reply's cap allows: some 84 million
        // characters once expanded. The feed needs no entities; such a document is not read.
        const QByteArray head = "<?xml version=\"1.0\"?><!DOCTYPE p [<!ENTITY e \"" + QByteArray(4096, 'x')
                                + "\">]><p><productData pVersion=\"27\" pReleaseNotesEN=\"";
        const QByteArray tail = "\"/></p>";
        QByteArray body = head;
        // Adds references while the whole body still fits within the cap, tail included.
        while (body.size() + 3 + tail.size() <= VersionCheckSocket::kMaxReplyBytes)
            body += "&e;";
        body += tail;
        FeedServer server;
        VersionCheckSocket socket;
        testsupport::resetPeak();
        const long peakBefore = testsupport::peakKiB();
        // The resident size is taken too, to measure what stays after the check, apart from the
        // peak during it.
        const long before = testsupport::residentKiB();

        const Result result = checkAgainst(server, FeedServer::response(200, body), socket);

        QCOMPARE(result.code, 3);
        // The socket starts without a record and gets none from a refused document.
        QVERIFY(!socket.UClass);
        // The default socket shows its XML error in a message box.
        QCOMPARE(dialogs.messages, QStringList{QStringLiteral("XML error: ") + kEntitiesRefused});
        const long peak = testsupport::peakKiB() - peakBefore;
        const long kept = testsupport::residentKiB() - before;
        // Peak may grow by less than 16 MiB and resident memory by less than 8 MiB.
        QVERIFY2(peak < 16 * 1024, qPrintable(QStringLiteral("peak grew by %1 KiB").arg(peak)));
        QVERIFY2(kept < 8 * 1024, qPrintable(QStringLiteral("%1 KiB kept").arg(kept)));
    }

    void redirectionsAreFollowedUpToTheBound_data()
    {
        QTest::addColumn<int>("redirections");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("message");
        QTest::newRow("one") << 1 << 5 << "New version found";
        // Exactly kMaxRedirects redirections are still followed; one more fails.
        QTest::newRow("as many as the bound") << VersionCheckSocket::kMaxRedirects << 5 << "New version found";
        QTest::newRow("one beyond the bound")
            << VersionCheckSocket::kMaxRedirects + 1 << 2
            << QStringLiteral("Socket error %1").arg(int(QNetworkReply::TooManyRedirectsError));
    }
    void redirectionsAreFollowedUpToTheBound()
    {
        // A chain of redirections, each of another kind, before the feed.
        QFETCH(int, redirections);
        QFETCH(int, code);
        QFETCH(QString, message);
        FeedServer server;
        // Hop 0 is the feed path the check starts from; later hops are /hop1, /hop2 and so on.
        const auto path = [](int hop) {
            return hop == 0 ? QByteArray(FeedServer::kFeedPath) : "/hop" + QByteArray::number(hop);
        };
        // Each hop uses the next redirection status in turn, wrapping after five.
        const int kinds[] = {301, 302, 303, 307, 308};
        for (int hop = 0; hop < redirections; ++hop) {
            const QByteArray next = server.url(QString::fromLatin1(path(hop + 1))).toLatin1();
            server.route(path(hop), FeedServer::response(kinds[hop % 5], "", {{"Location", next}}));
        }
        // The final hop answers with a newer feed.
        server.route(path(redirections), FeedServer::response(200, feed(product("27"))));
        VersionCheckSocket socket;
        // An empty fallback, used for any path without a route.
        const Result result = checkAgainst(server, QByteArray(), socket);
        QCOMPARE(result.code, code);
        QCOMPARE(result.message, message);
        // Refused without asking for the next hop.
        QCOMPARE(server.requests.size(), qMin(redirections, VersionCheckSocket::kMaxRedirects) + 1);
    }

    void unreachableServerIsSocketError()
    {
        quint16 port;
        {
            QTcpServer probe;
            QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
            // Takes a free port and closes the probe when the scope ends, so nothing listens there
            // afterwards.
            port = probe.serverPort();
        }
        VersionCheckSocket socket;
        QList<Result> *results = record(socket);
        socket.CheckVersion(QStringLiteral("https://127.0.0.1:%1/updates/ubrelapp2.plist").arg(port),
                            QStringLiteral("26.1.0"));
        QTRY_COMPARE(results->size(), 1);
        QCOMPARE(results->at(0).code, 2);
        QCOMPARE(results->at(0).message, QStringLiteral("Socket error 1")); // connection refused
    }

    void silentServerHitsTheTimeLimit_data()
    {
        QTest::addColumn<bool>("startsTls");
        QTest::newRow("request never answered") << true;
        QTest::newRow("connection accepted, TLS never started") << false;
    }
    void silentServerHitsTheTimeLimit()
    {
        QFETCH(bool, startsTls);
        // The limit must come after the request (after the connection, where TLS never starts): a run in
        // which a slow machine reached it sooner is tried again with twice the limit.
        for (int limitMs = 300;; limitMs *= 2) {
            FeedServer server;
            server.hangUp();
            // Accepts TCP connections but never starts TLS.
            QTcpServer plain;
            QVERIFY(plain.listen(QHostAddress::LocalHost, 0));
            int plainClosed = 0;
            // Counts closes of accepted connections, so the test can tell the client closed its
            // end.
            connect(&plain, &QTcpServer::newConnection, this, [&] {
                while (QTcpSocket *accepted = plain.nextPendingConnection())
                    connect(accepted, &QTcpSocket::disconnected, this, [&] { ++plainClosed; });
            });
            VersionCheckSocket socket;
            socket.setTimeLimit(limitMs);
            QList<Result> *results = record(socket);
            socket.CheckVersion(startsTls ? server.url()
                                          : QStringLiteral("https://127.0.0.1:%1/updates/ubrelapp2.plist").arg(plain.serverPort()),
                                QStringLiteral("26.1.0"));
            QTRY_COMPARE(results->size(), 1);
            QCOMPARE(results->at(0).code, 2);
            QCOMPARE(results->at(0).message, QStringLiteral("Socket error 4"));
            // The connection is closed, not left open; by then the server has read all that came.
            const bool closed = QTest::qWaitFor([&] { return (startsTls ? server.clientClosed : plainClosed) == 1; },
                                                testsupport::kPatienceMs);
            // With TLS, the request must have arrived, showing the limit ran during the wait for
            // an answer and not before it.
            const bool limitCameAfter = closed && (!startsTls || server.requests.size() == 1);
            // A run that hit the limit too early is retried with a doubled limit until 20 seconds.
            if (!limitCameAfter && limitMs < 20000)
                continue;
            QVERIFY2(limitCameAfter, "the limit came before the request every time");
            QCOMPARE(results->size(), 1);
            break;
        }
    }

    void drippingServerHitsTheTimeLimit()
    {
        // Bytes keep coming (far longer than any wait here), but the whole request is bounded. The limit
        // must come after the first byte: a run in which a slow machine reached it sooner is tried again
        // with twice the limit.
        for (int limitMs = 500;; limitMs *= 2) {
            FeedServer server;
            // The server drips a 1 MB reply.
            server.drip(FeedServer::response(200, QByteArray(1000000, 'x')), 20);
            VersionCheckSocket socket;
            socket.setTimeLimit(limitMs);
            QList<Result> *results = record(socket);
            socket.CheckVersion(server.url(), QStringLiteral("26.1.0"));
            // Waits for the time limit plus the patience.
            QTRY_COMPARE_WITH_TIMEOUT(results->size(), 1, limitMs + testsupport::kPatienceMs);
            // No byte came before the limit: retried with a doubled limit.
            if (server.dripped == 0 && limitMs < 20000)
                continue;
            QVERIFY2(server.dripped > 0, "the limit came before the first byte every time");
            QCOMPARE(results->at(0).code, 2);
            QCOMPARE(results->at(0).message, QStringLiteral("Socket error 4"));
            QTRY_COMPARE(server.clientClosed, 1);
            break;
        }
    }

    void secondCheckDropsTheFirst()
    {
        FeedServer server;
        server.hangUp();
        VersionCheckSocket socket;
        QList<Result> *results = record(socket);
        socket.CheckVersion(server.url(), QStringLiteral("26.1.0"));
        // The first check's request has arrived and will never be answered.
        QTRY_COMPARE(server.requests.size(), 1);

        server.setFallback(FeedServer::response(200, feed(product("26.1.0"))));
        // A second check while the first runs: the first ends without a Finished of its own; only
        // the second reports, with 0, since 26.1.0 is not newer than 27.0.0.
        socket.CheckVersion(server.url(), QStringLiteral("27.0.0"));
        QTRY_COMPARE(results->size(), 1);
        QTest::qWait(100);
        QCOMPARE(results->size(), 1);
        QCOMPARE(results->at(0).code, 0);
        QCOMPARE(server.requests.size(), 2);
        // The abandoned connection is closed.
        QTRY_COMPARE(server.clientClosed, 1); // the first connection was closed, not left open
    }

    void emptyArgumentEndsARunningCheck()
    {
        FeedServer server;
        server.hangUp();
        VersionCheckSocket socket;
        QList<Result> *results = record(socket);
        socket.CheckVersion(server.url(), QStringLiteral("26.1.0"));
        QTRY_COMPARE(server.requests.size(), 1);
        // An empty version during a running check ends it at once with code 1, before CheckVersion
        // returns.
        socket.CheckVersion(server.url(), QString());
        QCOMPARE(results->size(), 1);
        QCOMPARE(results->at(0).code, 1);
        QTRY_COMPARE(server.clientClosed, 1);
        QTest::qWait(100);
        QCOMPARE(results->size(), 1);
    }

    void handlerMayStartTheNextCheck()
    {
        FeedServer server;
        server.setFallback(FeedServer::response(404, ""));
        VersionCheckSocket socket;
        QList<int> codes;
        connect(&socket, &VersionCheckSocket::Finished, this, [&](VersionCheckSocket *s, int code) {
            codes << code;
            // Starts a second check from inside the first one's handler; the first has already
            // ended, so it is not treated as a restart.
            if (codes.size() == 1) {
                server.setFallback(FeedServer::response(200, feed(product("30"))));
                s->CheckVersion(server.url(), QStringLiteral("26.1.0"));
            }
        });
        socket.CheckVersion(server.url(), QStringLiteral("26.1.0"));
        QTRY_COMPARE(codes.size(), 2);
        // 404 gives 3; the second check sees version 30 and gives 5.
        QCOMPARE(codes, (QList<int>{3, 5}));
        QCOMPARE(server.requests.size(), 2);
    }

    void failuresKeepTheLastRecord()
    {
        FeedServer server;
        VersionCheckSocket socket;
        QCOMPARE(checkAgainst(server, FeedServer::response(200, feed(product("27"))), socket).code, 5);
        // Kept to show that later failures leave this record in place.
        const std::shared_ptr<UpdateClass> read = socket.UClass;
        QVERIFY(read);
        QCOMPARE(checkAgainst(server, FeedServer::response(404, ""), socket).code, 3);
        QCOMPARE(checkAgainst(server, FeedServer::response(200, "<?xml version=\"1.0\"?><x/>"), socket).code, 4);
        // An empty fallback: the connection closes without an answer, a socket error.
        QCOMPARE(checkAgainst(server, QByteArray(), socket).code, 2);
        socket.CheckVersion(QString(), QStringLiteral("26.1.0"));
        QCOMPARE(socket.UClass, read);
        // Still true from the successful check: failures leave the flag alone.
        QCOMPARE(socket.NewVersionAvailable, true);
    }

    void socketGoneWhileRequestRuns()
    {
        FeedServer server;
        server.hangUp();
        int finished = 0;
        {
            VersionCheckSocket socket;
            connect(&socket, &VersionCheckSocket::Finished, this, [&] { ++finished; });
            socket.CheckVersion(server.url(), QStringLiteral("26.1.0"));
            // The request has arrived and is never answered; leaving the scope destroys the socket
            // mid-request.
            QTRY_COMPARE(server.requests.size(), 1);
        }
        // Destroying the socket closes its connection.
        QTRY_COMPARE(server.clientClosed, 1);
        QTest::qWait(100);
        // A destroyed socket never emits Finished.
        QCOMPARE(finished, 0);
    }

    void socketClosedWhileTheXmlErrorIsShown()
    {
        // The message box runs an event loop in which the socket's owner may go away.
        auto *socket = new VersionCheckSocket;
        socket->pCurrentVersion = QStringLiteral("26.1.0");
        int finished = 0;
        connect(socket, &VersionCheckSocket::Finished, this, [&] { ++finished; });
        // Deletes the socket from inside the message box.
        dialogs.onMessage = [&](const QString &) { delete socket; };
        // The document lacks its closing tag, so the reader reports an XML error and the box is
        // shown.
        socket->PageReceived(200, "<?xml version=\"1.0\"?><p><productData pVersion=\"27\"/>");
        QCOMPARE(dialogs.messages.size(), 1);
        // Finished is never emitted for a socket deleted while its box was up.
        QCOMPARE(finished, 0);
    }

    // --- updater state ---

    void initUpdateValues()
    {
        // Both are empty until InitUpdateValues has run.
        QCOMPARE(ModuleUpdater::CurAppVersion, QString());
        QCOMPARE(ModuleUpdater::AppUpdateURL, QString());
        // Calling it twice gives the same values.
        for (int i = 0; i < 2; ++i) {
            ModuleUpdater::InitUpdateValues();
            QCOMPARE(ModuleUpdater::CurAppVersion, QStringLiteral("26.1.0"));
            QCOMPARE(ModuleUpdater::AppUpdateURL, QStringLiteral("https://www.kelvado.example/updates/ubrelapp2.plist"));
        }
        // An override replaces the feed address even with a plain http address.
        ModuleUpdater::overrideFeedAddress(QStringLiteral("http://127.0.0.1:9/x"));
        ModuleUpdater::InitUpdateValues();
        QCOMPARE(ModuleUpdater::AppUpdateURL, QStringLiteral("http://127.0.0.1:9/x"));
        // An empty override goes back to the default feedAddress().
        ModuleUpdater::overrideFeedAddress(QString());
        ModuleUpdater::InitUpdateValues();
        QCOMPARE(ModuleUpdater::AppUpdateURL, ModuleUpdater::feedAddress());
    }

    // A feed named by a host name: the name is looked up (here in the hosts file), the connection made
    // to its address, and the certificate checked for the name, not for the address.
    void aHostNameIsLookedUpAndItsCertificateCheckedForIt_data()
    {
        QTest::addColumn<Certificate>("certificate");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("message");
        QTest::newRow("for that name") << Certificate::Trusted << 5 << "New version found";
        QTest::newRow("for another name")
            << Certificate::OtherHost << 2 << QStringLiteral("Socket error %1").arg(int(QNetworkReply::SslHandshakeFailedError));
    }
    void aHostNameIsLookedUpAndItsCertificateCheckedForIt()
    {
        QFETCH(Certificate, certificate);
        FeedServer server(certificate);
        server.setFallback(FeedServer::response(200, feed(product("27"))));
        VersionCheckSocket socket;
        QList<Result> *results = record(socket);
        // The host name is used here in place of 127.0.0.1.
        socket.CheckVersion(QStringLiteral("https://localhost:%1%2").arg(server.port()).arg(QLatin1String(FeedServer::kFeedPath)),
                            QStringLiteral("26.1.0"));
        // Twenty seconds, to leave time for the name lookup.
        QTRY_COMPARE_WITH_TIMEOUT(results->size(), 1, 20000);
        // QTEST compares against the row's column of that name.
        QTEST(results->at(0).code, "code");
        QTEST(results->at(0).message, "message");
    }
};

// Runs the tests under a QCoreApplication without a GUI; the moc include supplies the Q_OBJECT
// code of a class defined in this .cpp file.
QTEST_GUILESS_MAIN(TestUpdateSocket)
#include "tst_update_socket.moc"

#pragma once
// One GET over HTTPS and HTTP/1.1, read with bounded memory: the status line with the header lines, the
// body with its chunk framing and what is taken from the connection at a time each have a bound, and a
// reply beyond one ends the request at once. (Qt's own HTTP client keeps a reply's header lines without a
// bound until the header ends.) The server's certificate is verified for the address's host, with the
// authorities of the TLS settings it is given. The host's name is looked up on a thread that nobody
// waits for, so that the program's end never waits on a name server; its addresses are tried in turn. Nothing is unpacked; redirections are the caller's. The
// outcome arrives from the event loop, never while start() runs.

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QSslConfiguration>
#include <QUrl>

#include <memory>
#include <utility>

class QSslSocket;

class HttpsGet : public QObject
{
    Q_OBJECT
public:
    struct Bounds
    {
        // Status lines, header lines and trailers of one reply together (interim answers and blank lines
        // before a status line included), each line with its line end.
        qint64 headBytes;
        int headLines;
        qint64 bodyBytes; // after the transfer coding is undone
        // What the body may take from the connection beyond bodyBytes: chunk-size lines with their
        // extensions and line ends, the line end after each chunk's data. Data and framing together stay
        // within bodyBytes + framingBytes, so endless tiny chunks end the request as a large body does.
        qint64 framingBytes;
    };
    enum class Outcome {
        Running,
        Answered,     // a whole reply: status, location and body
        Failed,       // error() tells why
        HeadTooLarge, // beyond Bounds::headBytes or Bounds::headLines
        BodyTooLarge, // beyond Bounds::bodyBytes (or framingBytes), or announced so
        Aborted,
    };

    HttpsGet(const QUrl &url, const QSslConfiguration &tls, Bounds bounds, QObject *parent = nullptr);
    ~HttpsGet() override;

    // Connects, from the event loop, and sends the request; finished follows once.
    void start();
    // Ends the connection at once; finished is not raised.
    void abort();

    Outcome outcome() const { return outcome_; }
    // The failure as a QNetworkReply::NetworkError code, with Outcome::Failed.
    int error() const { return error_; }
    int status() const { return status_; }
    const QUrl &url() const { return url_; }
    const QByteArray &location() const { return location_; }
    QByteArray takeBody() { return std::exchange(body_, QByteArray()); }

signals:
    void finished();

private:
    enum class State { Head, ChunkSize, ChunkData, ChunkEnd, Trailer, Body, UntilClose };

    struct Lookup;

    void connectToServer();
    void lookedUp(const QList<QHostAddress> &addresses);
    void connectToNextAddress();
    void sendRequest();
    void read();
    void serverClosed();
    void socketFailed(int socketError);
    // Parses what has arrived; stops when it needs more or the request has ended.
    void parse();
    // One line of the head, without its line end; false when the request has ended.
    bool headLine(const QByteArray &line);
    // The head has ended: how its body is framed.
    void headEnded();
    // Counts bytes of the body as taken from the connection, framing included; false when beyond the bound.
    bool takeBody(qint64 bytes);
    bool appendBody(qsizetype bytes);
    void finish(Outcome outcome, int error = 0);
    void closeSocket();

    QUrl url_;
    QSslConfiguration tls_;
    Bounds bounds_;
    std::shared_ptr<Lookup> lookup_; // while the host's name is looked up
    QList<QHostAddress> addresses_;   // not yet tried
    bool connected_ = false;          // to the address tried
    QSslSocket *socket_ = nullptr;
    Outcome outcome_ = Outcome::Running;
    int error_ = 0;
    State state_ = State::Head;
    // Arrived, not yet parsed: at most one unfinished line besides the last piece read.
    QByteArray pending_;
    qint64 headBytes_ = 0;
    int headLines_ = 0;
    // Of the head being read: its status (0 before its status line) and the fields that frame the body.
    int status_ = 0;
    QByteArray location_;
    QByteArray transferEncoding_;
    QByteArray contentLength_;
    bool lengthConflict_ = false;
    QByteArray lastField_;
    qint64 left_ = 0; // of the body or of the current chunk
    qint64 bodyTaken_ = 0; // data and chunk framing
    QByteArray body_;
};

#pragma once
// One GET over plain http, read by hand so that what is taken from the connection stays bounded. The
// platform's client reads a chunk that a server announces as endless into memory as fast as the server
// sends it, before a byte of it is handed on; here a chunk or a length beyond the bound ends the read at
// once, and the connection is read only as far as the bound.

#include <QByteArray>
#include <QObject>
#include <QUrl>

#include <functional>
#include <utility>

class QTcpSocket;

class PlainHttpGet : public QObject
{
public:
    enum class Outcome { Running, Answer, TooLarge, Failed };

    // Starts the request at once; onDone runs once, later, from the event loop, unless the request is
    // cancelled first. maxBody: the most body bytes taken.
    PlainHttpGet(const QUrl &url, qint64 maxBody, std::function<void(PlainHttpGet *)> onDone,
                 QObject *parent = nullptr);
    ~PlainHttpGet() override;

    // Closes the connection; onDone does not run.
    void cancel();

    Outcome outcome() const { return outcome_; }
    QUrl url() const { return url_; }
    // With Answer: the status, the Location header and the whole body.
    int status() const { return status_; }
    QByteArray location() const { return location_; }
    QByteArray takeBody() { return std::exchange(body_, QByteArray()); }
    // With Failed: the failure as a QNetworkReply error code.
    int error() const { return error_; }

private:
    enum class Stage { Head, ChunkSize, ChunkData, ChunkEnd, Trailer, Body, UntilClose, Done };

    void read();
    void parse();
    void closed();
    bool parseHead(const QByteArray &head);
    void finish(Outcome outcome, int error = 0);

    QUrl url_;
    qint64 maxBody_;
    std::function<void(PlainHttpGet *)> onDone_;
    QTcpSocket *socket_;
    Outcome outcome_ = Outcome::Running;
    Stage stage_ = Stage::Head;
    // Received, not yet parsed: a head, a chunk line or a part of the body.
    QByteArray pending_;
    qint64 remaining_ = 0;
    int status_ = 0;
    QByteArray location_;
    QByteArray body_;
    int error_ = 0;
};

#pragma once
// A small HTTP server on 127.0.0.1 for tests of the update check: answers every request with what the
// test set for its path (or the fallback), and records the requests it saw. Never leaves the machine.

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QStringList>

class QTcpServer;
class QTcpSocket;

namespace testsupport {

class FeedServer : public QObject
{
    Q_OBJECT
public:
    static constexpr char kFeedPath[] = "/updates/ubrelapp2.plist";

    FeedServer();
    ~FeedServer() override;

    // Port of the listening server (chosen by the system).
    quint16 port() const;
    // http://127.0.0.1:<port><path>
    QString url(const QString &path = QString::fromLatin1(kFeedPath)) const;

    // A whole HTTP/1.1 response with Content-Length and "Connection: close".
    static QByteArray response(int status, const QByteArray &body,
                               const QList<QPair<QByteArray, QByteArray>> &headers = {});

    // The same answer with a chunked body (no length announced), in chunks of chunkBytes.
    static QByteArray chunked(int status, const QByteArray &body, int chunkBytes = 4096);

    // What every request gets unless a route says otherwise: raw bytes, written as they stand, after
    // which the server closes the connection.
    void setFallback(const QByteArray &raw) { fallback_ = raw; hang_ = false; }
    void route(const QByteArray &path, const QByteArray &raw) { routes_.insert(path, raw); }
    // Requests are read and then never answered (nor closed).
    void hangUp() { hang_ = true; }
    // Every request gets raw one byte at a time, a byte every intervalMs.
    void drip(const QByteArray &raw, int intervalMs)
    {
        fallback_ = raw;
        hang_ = false;
        dripMs_ = intervalMs;
    }

    // Request lines seen so far, e.g. "GET /updates/ubrelapp2.plist HTTP/1.1".
    QStringList requests;
    // Connections accepted so far.
    int connections = 0;
    // Connections the client closed before the server did.
    int clientClosed = 0;

private:
    void serve(QTcpSocket *socket);

    QTcpServer *server_;
    QByteArray fallback_;
    QHash<QByteArray, QByteArray> routes_;
    bool hang_ = false;
    int dripMs_ = 0;
};

} // namespace testsupport

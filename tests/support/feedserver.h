#pragma once
// A small HTTPS server on 127.0.0.1 for tests of the update check: answers every request with what the
// test set for its path (or the fallback), and records the requests it saw. Never leaves the machine.
// While one lives, update checks trust the tests' own authority that signed its certificate.

#include "support/testtls.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QStringList>

class QTcpSocket;

namespace testsupport {

class FeedServer : public QObject
{
    Q_OBJECT
public:
    static constexpr char kFeedPath[] = "/updates/ubrelapp2.plist";

    explicit FeedServer(Certificate certificate = Certificate::Trusted);
    ~FeedServer() override;

    // Port of the listening server (chosen by the system).
    quint16 port() const;
    // https://127.0.0.1:<port><path>
    QString url(const QString &path = QString::fromLatin1(kFeedPath)) const;

    // A whole HTTP/1.1 response with Content-Length and "Connection: close".
    static QByteArray response(int status, const QByteArray &body,
                               const QList<QPair<QByteArray, QByteArray>> &headers = {});

    // The same answer with a chunked body (no length announced), in chunks of chunkBytes.
    static QByteArray chunked(int status, const QByteArray &body, int chunkBytes = 4096);

    // body in the gzip format.
    static QByteArray gzip(const QByteArray &body);
    // That many MiB of zeros in the gzip format, some 1,000 times smaller: a gzip bomb, made at once.
    static QByteArray gzipZeros(qint64 mebibytes);

    // What every request gets unless a route says otherwise: raw bytes, written as they stand, after
    // which the server closes the connection.
    void setFallback(const QByteArray &raw) { fallback_ = raw; hang_ = false; compressible_.clear(); }
    void route(const QByteArray &path, const QByteArray &raw) { routes_.insert(path, raw); }
    // Every request gets a 200 answer with body, gzipped when the request accepts gzip, as web servers
    // do with text.
    void setCompressible(const QByteArray &body) { compressible_ = body; hang_ = false; }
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
    // Bytes written so far by drip().
    qint64 dripped = 0;

private:
    void serve(QTcpSocket *socket, const QByteArray &head);

    TrustTestAuthority trust_;
    TlsServer *server_;
    QByteArray fallback_;
    QHash<QByteArray, QByteArray> routes_;
    QByteArray compressible_;
    bool hang_ = false;
    int dripMs_ = 0;
};

} // namespace testsupport

/*
 * Serves canned HTTP answers over TLS on the loopback interface for tests. The constructor listens
 * on a port the system picks. For each accepted socket it gathers bytes into a heap buffer until
 * the header block ends, records the request line, and then calls serve once for that connection.
 * serve chooses the bytes from the request path (a route, else the fallback, with the compressible
 * body taking precedence over both). It then either writes nothing (hung up), drips one byte per
 * timer tick, or writes in pieces paced by the TLS backlog and closes. The socket properties
 * "served" and "closing" link the handlers, and the static helpers build the raw bytes that tests
 * pass to route, setFallback or drip.
 */
#include "support/feedserver.h"

#include <QHostAddress>
#include <QPointer>
#include <QRegularExpression>
#include <QSslSocket>
#include <QTcpSocket>
#include <QTimer>

#include <zlib.h>

namespace testsupport {

FeedServer::FeedServer(Certificate certificate) : server_(new TlsServer(certificate, this))
{
    // Port 0 lets the system choose a free port, which port() reads back later. Failing to listen
    // aborts the run, because no test here can proceed without the server.
    if (!server_->listen(QHostAddress::LocalHost, 0))
        qFatal("FeedServer: cannot listen on 127.0.0.1: %s", qPrintable(server_->errorString()));
    connect(server_, &QTcpServer::newConnection, this, [this] {
        // One newConnection signal can stand for several sockets, so the loop drains all of them.
        while (QTcpSocket *socket = server_->nextPendingConnection()) {
            ++connections;
            // Parenting to the server means a socket whose client never disconnects is still
            // destroyed along with the server.
            socket->setParent(this);
            // The request buffer is owned by no QObject; the destroyed connection frees it,
            // whether the socket goes through deleteLater on disconnect or with its parent.
            auto *buffer = new QByteArray;
            connect(socket, &QObject::destroyed, [buffer] { delete buffer; });
            connect(socket, &QTcpSocket::readyRead, this, [this, socket, buffer] {
                buffer->append(socket->readAll());
                // A request counts as complete at its first blank line. Any body, and every later
                // byte on the same connection, is ignored once "served" is set, so a second
                // request on one connection gets no answer.
                if (!buffer->contains("\r\n\r\n") || socket->property("served").toBool())
                    return;
                socket->setProperty("served", true);
                // The request line is everything before the first CRLF. serve reads it back
                // through requests.last(), and receives the header block without the final blank
                // line.
                requests << QString::fromLatin1(buffer->left(buffer->indexOf("\r\n")));
                serve(socket, buffer->left(buffer->indexOf("\r\n\r\n")));
            });
            connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
                // The disconnect is counted as the client's only if serve did not set "closing"
                // before calling disconnectFromHost itself.
                if (!socket->property("closing").toBool())
                    ++clientClosed;
                socket->deleteLater();
            });
        }
    });
}

FeedServer::~FeedServer() = default;

quint16 FeedServer::port() const
{
    return server_->serverPort();
}

QString FeedServer::url(const QString &path) const
{
    return QStringLiteral("https://127.0.0.1:%1%2").arg(port()).arg(path);
}

QByteArray FeedServer::response(int status, const QByteArray &body,
                                const QList<QPair<QByteArray, QByteArray>> &headers)
{
    // The reason phrase is the fixed word Status for every status code.
    QByteArray raw = "HTTP/1.1 " + QByteArray::number(status) + " Status\r\n";
    // Content-Length is the byte count of the body exactly as passed, so a gzipped body announces
    // its packed size. Extra headers follow Connection: close and are written as given, duplicates
    // included.
    raw += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    raw += "Connection: close\r\n";
    for (const auto &header : headers)
        raw += header.first + ": " + header.second + "\r\n";
    raw += "\r\n" + body;
    return raw;
}

QByteArray FeedServer::chunked(int status, const QByteArray &body, int chunkBytes)
{
    // There is no Content-Length and no Connection header; only the zero-size chunk marks the end.
    QByteArray raw = "HTTP/1.1 " + QByteArray::number(status) + " Status\r\nTransfer-Encoding: chunked\r\n\r\n";
    for (qsizetype at = 0; at < body.size(); at += chunkBytes) {
        const QByteArray chunk = body.mid(at, chunkBytes);
        // Chunk sizes are written in hex. With chunkBytes 4096 and a 10000-byte body, the size
        // lines read 1000, 1000 and 710, followed by 0. An empty body yields only the final "0"
        // chunk.
        raw += QByteArray::number(chunk.size(), 16) + "\r\n" + chunk + "\r\n";
    }
    return raw + "0\r\n\r\n";
}

QByteArray FeedServer::gzip(const QByteArray &body)
{
    // compressBound covers zlib's worst case, and the extra 32 bytes leave room for gzip's larger
    // header and trailer, so one Z_FINISH call can finish the stream.
    QByteArray packed(qsizetype(compressBound(uLong(body.size()))) + 32, Qt::Uninitialized);
    z_stream stream{};
    // windowBits 15 + 16 asks zlib for a gzip wrapper instead of a zlib one, and memLevel 9 is the
    // largest.
    if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY) != Z_OK)
        qFatal("FeedServer: deflateInit2 failed");
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(body.data()));
    stream.avail_in = uInt(body.size());
    stream.next_out = reinterpret_cast<Bytef *>(packed.data());
    stream.avail_out = uInt(packed.size());
    // Any result other than Z_STREAM_END means the single pass did not complete, and the run
    // aborts.
    if (deflate(&stream, Z_FINISH) != Z_STREAM_END)
        qFatal("FeedServer: deflate failed");
    packed.truncate(qsizetype(stream.total_out));
    deflateEnd(&stream);
    return packed;
}

QByteArray FeedServer::gzipZeros(qint64 mebibytes)
{
    // Packed once, then repeated: after a full flush a piece of the stream starts afresh, so every MiB
    // of zeros packs into the same bytes. The stream ends with an empty last block and the trailer.
    constexpr qsizetype kMiB = 1024 * 1024;
    const QByteArray zeros(kMiB, '\0');
    z_stream stream{};
    if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY) != Z_OK)
        qFatal("FeedServer: deflateInit2 failed");
    // Each call feeds one MiB of zeros and does a full flush, which byte-aligns the output and
    // resets the history. That is why the second call's bytes can stand for every later MiB.
    const auto pack = [&] {
        QByteArray out(kMiB, Qt::Uninitialized);
        stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(zeros.data()));
        stream.avail_in = uInt(zeros.size());
        stream.next_out = reinterpret_cast<Bytef *>(out.data());
        stream.avail_out = uInt(out.size());
        deflate(&stream, Z_FULL_FLUSH);
        // The bytes produced are the buffer size minus what deflate left unused in it.
        out.truncate(out.size() - qsizetype(stream.avail_out));
        return out;
    };
    const QByteArray first = pack(); // with the gzip header
    const QByteArray piece = pack();
    // The stream is dropped without Z_FINISH; the last block and the trailer are appended by hand
    // below.
    deflateEnd(&stream);
    QByteArray packed = first;
    // The reservation is the first piece, plus mebibytes - 1 repeats, plus 2 bytes of empty block
    // and 8 of trailer.
    packed.reserve(first.size() + piece.size() * (mebibytes - 1) + 10);
    // The CRC of one MiB is computed once and folded in per repeat instead of being run over
    // gigabytes. For 4 MiB, three crc32_combine calls each add the same one-MiB CRC.
    uLong crc = crc32(0, reinterpret_cast<const Bytef *>(zeros.data()), uInt(kMiB));
    const uLong crcOfOne = crc;
    for (qint64 i = 1; i < mebibytes; ++i) {
        packed += piece;
        crc = crc32_combine(crc, crcOfOne, kMiB);
    }
    packed += QByteArrayView("\x03\x00", 2); // an empty last block of fixed codes
    // The gzip size field holds the length modulo 2^32, which the quint32 cast gives. For example,
    // 4096 MiB is written as 0.
    const quint32 size = quint32(mebibytes * kMiB);
    // The CRC comes first and then the size, each as four little-endian bytes, in gzip trailer
    // order.
    for (const quint32 word : {quint32(crc), size})
        for (int shift = 0; shift < 32; shift += 8)
            packed += char((word >> shift) & 0xff);
    return packed;
}

void FeedServer::serve(QTcpSocket *socket, const QByteArray &head)
{
    // A hung request has nothing written and its socket stays open, so only the client's own close
    // ends it, and that close counts in clientClosed.
    if (hang_)
        return;
    const QString line = requests.last();
    // The path is the second space-separated field, query included, and route lookup matches it
    // exactly: "/x?y" does not find the route "/x".
    const QByteArray path = line.section(QLatin1Char(' '), 1, 1).toLatin1();
    QByteArray raw = routes_.value(path, fallback_);
    // While a compressible body is set, it replaces whatever the route or fallback chose, for
    // every path.
    if (!compressible_.isEmpty()) {
        // MultilineOption lets ^ match at the start of each header line, and \b finds gzip inside
        // a list such as "deflate, gzip".
        static const QRegularExpression acceptsGzip(QStringLiteral("^accept-encoding:[^\\r\\n]*\\bgzip\\b"),
                                                    QRegularExpression::CaseInsensitiveOption
                                                        | QRegularExpression::MultilineOption);
        raw = acceptsGzip.match(QString::fromLatin1(head)).hasMatch()
            ? response(200, gzip(compressible_), {{"Content-Encoding", "gzip"}})
            : response(200, compressible_);
    }
    // The timer is a child of the socket, so it dies with it. The shared counter keeps the
    // position across timer calls. After the last byte the timer stops, but the connection is left
    // open.
    if (dripMs_ > 0) {
        auto *timer = new QTimer(socket);
        auto sent = std::make_shared<qsizetype>(0);
        connect(timer, &QTimer::timeout, socket, [this, socket, timer, raw, sent] {
            if (*sent < raw.size()) {
                // (*sent)++ takes the byte at the current index and then moves past it.
                socket->write(raw.mid((*sent)++, 1));
                ++dripped;
            } else
                timer->stop();
        });
        timer->start(dripMs_);
        return;
    }
    // Handed on as the connection takes it, so that the server holds little of a large answer and what a
    // test measures is the client's memory.
    auto *tls = static_cast<QSslSocket *>(socket);
    // The counter is shared so that every call of more, direct or from the signal, continues where
    // the previous one stopped. The code treats the socket from the TLS server as a QSslSocket.
    const auto handed = std::make_shared<qsizetype>(0);
    const auto more = [tls, raw, handed] {
        constexpr qsizetype kPiece = 64 * 1024;
        // Writing pauses once plaintext plus encrypted backlog reaches 128 KiB, so only about two
        // 64 KiB pieces wait at a time. encryptedBytesWritten resumes it as the socket drains.
        while (*handed < raw.size() && tls->bytesToWrite() + tls->encryptedBytesToWrite() < 2 * kPiece) {
            tls->write(raw.mid(*handed, kPiece));
            *handed += qMin(kPiece, raw.size() - *handed);
        }
        // "closing" is set before disconnecting, so the disconnected handler does not blame the
        // client, and later encryptedBytesWritten signals do not call disconnectFromHost a second
        // time.
        if (*handed == raw.size() && !tls->property("closing").toBool()) {
            tls->setProperty("closing", true);
            tls->disconnectFromHost();
        }
    };
    // The connection is made before the first call, so every drain after the first batch triggers
    // another round.
    connect(tls, &QSslSocket::encryptedBytesWritten, tls, more);
    more();
}

} // namespace testsupport

#include "update/httpsget.h"

#include "ui/guard.h"

#include <QNetworkProxy>
#include <QNetworkReply>
#include <QSslSocket>

#include <limits>

namespace {

// What the socket buffers and what is taken from it at a time: a server that sends faster than the
// event loop reads is held back by the connection itself.
constexpr qint64 kReadBytes = 16 * 1024;
// A chunk-size line with its extensions.
constexpr qsizetype kMaxChunkLine = 1024;

int networkError(QAbstractSocket::SocketError error)
{
    switch (error) {
    case QAbstractSocket::ConnectionRefusedError:
        return QNetworkReply::ConnectionRefusedError;
    case QAbstractSocket::RemoteHostClosedError:
        return QNetworkReply::RemoteHostClosedError;
    case QAbstractSocket::HostNotFoundError:
        return QNetworkReply::HostNotFoundError;
    case QAbstractSocket::SocketTimeoutError:
        return QNetworkReply::TimeoutError;
    case QAbstractSocket::SslHandshakeFailedError:
    case QAbstractSocket::SslInternalError:
    case QAbstractSocket::SslInvalidUserDataError:
        return QNetworkReply::SslHandshakeFailedError;
    default:
        return QNetworkReply::UnknownNetworkError;
    }
}

// "HTTP/1.x NNN[ reason]": the status, or 0.
int statusOf(const QByteArray &line)
{
    if (line.size() < 12 || !line.startsWith("HTTP/1.") || !isdigit(uchar(line[7])) || line[8] != ' ')
        return 0;
    for (int i = 9; i < 12; ++i)
        if (!isdigit(uchar(line[i])))
            return 0;
    if (line.size() > 12 && line[12] != ' ')
        return 0;
    const int status = line.mid(9, 3).toInt();
    return status >= 100 ? status : 0;
}

// Digits of the base (10 or 16) only, within qint64; -1 otherwise. (Qt's own conversion would take a
// sign, blanks or "0x".)
qint64 number(const QByteArray &text, int base)
{
    for (const char c : text)
        if (!(base == 16 ? isxdigit(uchar(c)) : isdigit(uchar(c))))
            return -1;
    bool ok = false;
    const qint64 value = text.toLongLong(&ok, base);
    return ok ? value : -1;
}

} // namespace

HttpsGet::HttpsGet(const QUrl &url, const QSslConfiguration &tls, Bounds bounds, QObject *parent)
    : QObject(parent), url_(url), tls_(tls), bounds_(bounds)
{
}

HttpsGet::~HttpsGet()
{
    closeSocket();
}

void HttpsGet::start()
{
    // A connection can fail while it is being made; its outcome still comes from the event loop.
    QMetaObject::invokeMethod(this, &HttpsGet::connectToServer, Qt::QueuedConnection);
}

void HttpsGet::abort()
{
    if (outcome_ == Outcome::Running)
        outcome_ = Outcome::Aborted;
    closeSocket();
}

void HttpsGet::connectToServer()
{
    if (outcome_ != Outcome::Running)
        return;
    const QString host = url_.host(QUrl::FullyEncoded);
    if (url_.scheme() != QLatin1String("https") || host.isEmpty()) {
        finish(Outcome::Failed, url_.scheme() != QLatin1String("https") ? QNetworkReply::ProtocolUnknownError
                                                                         : QNetworkReply::HostNotFoundError);
        return;
    }
    socket_ = new QSslSocket(this);
    socket_->setProxy(QNetworkProxy::NoProxy);
    socket_->setReadBufferSize(kReadBytes);
    QSslConfiguration tls = tls_;
    tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
    tls.setAllowedNextProtocols({QByteArrayLiteral("http/1.1")});
    socket_->setSslConfiguration(tls);
    connect(socket_, &QSslSocket::encrypted, this, [this] {
        ui::guarded("HttpsGet.Encrypted", [this] { sendRequest(); });
    });
    connect(socket_, &QSslSocket::readyRead, this, [this] { ui::guarded("HttpsGet.Read", [this] { read(); }); });
    connect(socket_, &QAbstractSocket::disconnected, this, [this] {
        ui::guarded("HttpsGet.Disconnected", [this] { serverClosed(); });
    });
    connect(socket_, &QAbstractSocket::errorOccurred, this, [this](QAbstractSocket::SocketError error) {
        ui::guarded("HttpsGet.Error", [&] { socketFailed(error); });
    });
    // The host name is the name the certificate must carry, and the name sent with the handshake.
    socket_->connectToHostEncrypted(host, quint16(url_.port(443)));
}

void HttpsGet::sendRequest()
{
    QByteArray target = url_.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority | QUrl::RemoveFragment);
    if (!target.startsWith('/'))
        target.prepend('/');
    QByteArray host = url_.host(QUrl::FullyEncoded).toLatin1();
    if (host.contains(':'))
        host = '[' + host + ']';
    if (url_.port(443) != 443)
        host += ':' + QByteArray::number(url_.port());
    // Asked for as it stands: nothing is unpacked, so what a reply costs is what arrives.
    socket_->write("GET " + target + " HTTP/1.1\r\nHost: " + host
                   + "\r\nUser-Agent: Mozilla/5.0\r\nAccept-Encoding: identity\r\nConnection: close\r\n\r\n");
}

void HttpsGet::read()
{
    while (outcome_ == Outcome::Running && socket_ && socket_->bytesAvailable() > 0) {
        // parse() leaves at most one unfinished line, shorter than the head's bound or a chunk line.
        pending_ += socket_->read(qMax(bounds_.headBytes, qint64(kMaxChunkLine)) + kReadBytes - pending_.size());
        parse();
    }
}

void HttpsGet::serverClosed()
{
    if (outcome_ != Outcome::Running)
        return;
    read();
    if (outcome_ != Outcome::Running)
        return;
    if (state_ == State::UntilClose)
        finish(Outcome::Answered);
    else
        // Cut off: a reply that is not whole is not read as if it were.
        finish(Outcome::Failed, QNetworkReply::RemoteHostClosedError);
}

void HttpsGet::socketFailed(int socketError)
{
    if (socketError == QAbstractSocket::RemoteHostClosedError)
        serverClosed();
    else if (outcome_ == Outcome::Running)
        finish(Outcome::Failed, networkError(QAbstractSocket::SocketError(socketError)));
}

void HttpsGet::parse()
{
    while (outcome_ == Outcome::Running) {
        switch (state_) {
        case State::Head:
        case State::Trailer: {
            const qsizetype end = pending_.indexOf('\n');
            const qint64 bytes = headBytes_ + (end < 0 ? pending_.size() : end + 1);
            if (bytes > bounds_.headBytes || (end >= 0 && headLines_ + 1 > bounds_.headLines)) {
                finish(Outcome::HeadTooLarge);
                return;
            }
            if (end < 0)
                return;
            headBytes_ = bytes;
            ++headLines_;
            QByteArray line = pending_.left(end);
            pending_.remove(0, end + 1);
            if (line.endsWith('\r'))
                line.chop(1);
            if (state_ == State::Trailer) {
                if (line.isEmpty())
                    finish(Outcome::Answered);
                continue;
            }
            if (!headLine(line))
                return;
            continue;
        }
        case State::ChunkSize: {
            const qsizetype end = pending_.indexOf('\n');
            if (end < 0 || end > kMaxChunkLine) {
                if (end > kMaxChunkLine || pending_.size() > kMaxChunkLine)
                    finish(Outcome::Failed, QNetworkReply::ProtocolFailure);
                return;
            }
            if (!takeBody(end + 1))
                return;
            QByteArray size = pending_.left(end).trimmed();
            pending_.remove(0, end + 1);
            if (const qsizetype extensions = size.indexOf(';'); extensions >= 0)
                size = size.left(extensions).trimmed();
            // At most 2^63 - 1; the body's bound counts what arrives, not what is announced.
            left_ = size.size() <= 16 ? number(size, 16) : -1;
            if (left_ < 0) {
                finish(Outcome::Failed, QNetworkReply::ProtocolFailure);
                return;
            }
            state_ = left_ == 0 ? State::Trailer : State::ChunkData;
            continue;
        }
        case State::ChunkData:
            if (!appendBody(qsizetype(qMin<qint64>(left_, pending_.size()))))
                return;
            if (left_ > 0)
                return;
            state_ = State::ChunkEnd;
            continue;
        case State::ChunkEnd:
            if (pending_.startsWith('\n')) {
                if (!takeBody(1))
                    return;
                pending_.remove(0, 1);
            } else if (pending_.startsWith("\r\n")) {
                if (!takeBody(2))
                    return;
                pending_.remove(0, 2);
            } else {
                if (pending_.size() >= 2 || (pending_.size() == 1 && pending_[0] != '\r'))
                    finish(Outcome::Failed, QNetworkReply::ProtocolFailure);
                return;
            }
            state_ = State::ChunkSize;
            continue;
        case State::Body:
            if (!appendBody(qsizetype(qMin<qint64>(left_, pending_.size()))))
                return;
            if (left_ == 0)
                finish(Outcome::Answered);
            return;
        case State::UntilClose:
            left_ = std::numeric_limits<qint64>::max();
            appendBody(pending_.size());
            return;
        }
    }
}

bool HttpsGet::headLine(const QByteArray &line)
{
    if (status_ == 0) {
        // Blank lines before the status line are stepped over.
        if (line.isEmpty())
            return true;
        status_ = statusOf(line);
        if (status_ == 0) {
            finish(Outcome::Failed, QNetworkReply::ProtocolFailure);
            return false;
        }
        return true;
    }
    if (line.isEmpty()) {
        headEnded();
        return outcome_ == Outcome::Running;
    }
    QByteArray name;
    QByteArray value;
    if (line.startsWith(' ') || line.startsWith('\t')) {
        // A folded line goes on with the field before it.
        name = lastField_;
        value = ' ' + line.trimmed();
    } else {
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0)
            return true;
        name = line.left(colon).trimmed().toLower();
        value = line.mid(colon + 1).trimmed();
    }
    lastField_ = name;
    if (name == "transfer-encoding") {
        transferEncoding_ += ',' + value;
    } else if (name == "content-length") {
        if (!contentLength_.isEmpty() && contentLength_ != value)
            lengthConflict_ = true;
        contentLength_ = value;
    } else if (name == "location" && location_.isEmpty()) {
        location_ = value.trimmed();
    }
    return true;
}

void HttpsGet::headEnded()
{
    if (status_ < 200) {
        // An interim answer: the real one follows, within the same bound of the head.
        status_ = 0;
        location_.clear();
        transferEncoding_.clear();
        contentLength_.clear();
        lengthConflict_ = false;
        lastField_.clear();
        return;
    }
    if (status_ == 204 || status_ == 304) {
        finish(Outcome::Answered);
        return;
    }
    QList<QByteArray> codings;
    for (const QByteArray &coding : transferEncoding_.split(','))
        if (const QByteArray c = coding.trimmed().toLower(); !c.isEmpty() && c != "identity")
            codings << c;
    if (!codings.isEmpty()) {
        // Chunked last: chunks; any other coding last: the body ends with the connection.
        state_ = codings.last() == "chunked" ? State::ChunkSize : State::UntilClose;
        return;
    }
    if (contentLength_.isEmpty()) {
        state_ = State::UntilClose;
        return;
    }
    left_ = number(contentLength_, 10);
    if (lengthConflict_ || left_ < 0) {
        // A length that cannot be read or two that differ: where this body ends is anybody's guess.
        finish(Outcome::Failed, QNetworkReply::ProtocolFailure);
        return;
    }
    if (left_ > bounds_.bodyBytes) {
        finish(Outcome::BodyTooLarge);
        return;
    }
    state_ = State::Body;
    if (left_ == 0)
        finish(Outcome::Answered);
}

bool HttpsGet::takeBody(qint64 bytes)
{
    bodyTaken_ += bytes;
    if (bodyTaken_ <= bounds_.bodyBytes + bounds_.framingBytes)
        return true;
    finish(Outcome::BodyTooLarge);
    return false;
}

bool HttpsGet::appendBody(qsizetype bytes)
{
    if (body_.size() + bytes > bounds_.bodyBytes) {
        finish(Outcome::BodyTooLarge);
        return false;
    }
    if (!takeBody(bytes))
        return false;
    body_.append(pending_.constData(), bytes);
    pending_.remove(0, bytes);
    left_ -= bytes;
    return true;
}

void HttpsGet::finish(Outcome outcome, int error)
{
    outcome_ = outcome;
    error_ = error;
    pending_.clear();
    pending_.squeeze();
    closeSocket();
    // From the event loop: whoever hears it may delete this at once, while none of its parsing is on the
    // stack. A request deleted before then reports nothing.
    QMetaObject::invokeMethod(this, [this] { emit finished(); }, Qt::QueuedConnection);
}

void HttpsGet::closeSocket()
{
    if (!socket_)
        return;
    QSslSocket *socket = std::exchange(socket_, nullptr);
    socket->disconnect(this);
    socket->abort();
    socket->deleteLater();
}

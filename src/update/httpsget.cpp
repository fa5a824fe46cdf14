#include "update/httpsget.h"

#include "ui/guard.h"

#include <QHostAddress>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QSslSocket>

#include <atomic>
#include <limits>
#include <mutex>
#include <system_error>
#include <thread>

#include <netdb.h>
#include <sys/socket.h>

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

// Lookups whose thread still runs: a name server that never answers holds each as long as the resolver's
// settings say. Beyond this many a request fails at once rather than add one more.
constexpr int kMaxLookups = 8;
std::atomic<int> lookups{0};

// The addresses of a host for a TCP connection, in the resolver's order of preference, as Qt's own
// lookup asks for them; none when it has none.
QList<QHostAddress> addressesOf(const QByteArray &host)
{
    addrinfo hints {};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_ADDRCONFIG;
    addrinfo *found = nullptr;
    QList<QHostAddress> addresses;
    if (::getaddrinfo(host.constData(), nullptr, &hints, &found) != 0)
        return addresses;
    for (const addrinfo *one = found; one; one = one->ai_next)
        if (one->ai_family == AF_INET || one->ai_family == AF_INET6)
            if (const QHostAddress address(one->ai_addr); !address.isNull() && !addresses.contains(address))
                addresses << address;
    ::freeaddrinfo(found);
    return addresses;
}

} // namespace

// A name lookup on a thread of its own that nobody waits for. The resolver cannot be interrupted, and
// Qt's own lookups (QSslSocket's by host name) run on a pool that the application object's teardown
// waits for: the program's end would wait on a name server that never answers. The addresses go to the
// request that asked, while it is still there; a request that goes first lets the lookup go on alone.
struct HttpsGet::Lookup
{
    std::mutex mutex;
    HttpsGet *requester = nullptr; // under mutex

    // False when no lookup could be started.
    static bool start(const std::shared_ptr<Lookup> &lookup, const QByteArray &host)
    {
        if (++lookups > kMaxLookups) {
            --lookups;
            return false;
        }
        try {
            std::thread([lookup, host] {
                const QList<QHostAddress> addresses = addressesOf(host);
                {
                    const std::lock_guard<std::mutex> held(lookup->mutex);
                    // Posted while the requester cannot go: it takes the mutex to leave.
                    if (HttpsGet *requester = lookup->requester)
                        QMetaObject::invokeMethod(
                            requester, [requester, addresses] { requester->lookedUp(addresses); },
                            Qt::QueuedConnection);
                }
                --lookups;
            }).detach();
        } catch (const std::system_error &) {
            --lookups;
            return false;
        }
        return true;
    }
};

namespace {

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
    // An address needs no lookup.
    if (const QHostAddress address(url_.host()); !address.isNull()) {
        lookedUp({address});
        return;
    }
    lookup_ = std::make_shared<Lookup>();
    lookup_->requester = this;
    if (!Lookup::start(lookup_, host.toLatin1())) {
        lookup_.reset();
        finish(Outcome::Failed, QNetworkReply::HostNotFoundError);
    }
}

void HttpsGet::lookedUp(const QList<QHostAddress> &addresses)
{
    lookup_.reset();
    if (outcome_ != Outcome::Running)
        return;
    if (addresses.isEmpty()) {
        finish(Outcome::Failed, QNetworkReply::HostNotFoundError);
        return;
    }
    addresses_ = addresses;
    connectToNextAddress();
}

void HttpsGet::connectToNextAddress()
{
    closeSocket();
    connected_ = false;
    const QHostAddress address = addresses_.takeFirst();
    socket_ = new QSslSocket(this);
    socket_->setProxy(QNetworkProxy::NoProxy);
    socket_->setReadBufferSize(kReadBytes);
    QSslConfiguration tls = tls_;
    tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
    tls.setAllowedNextProtocols({QByteArrayLiteral("http/1.1")});
    socket_->setSslConfiguration(tls);
    connect(socket_, &QAbstractSocket::connected, this, [this] { connected_ = true; });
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
    // The host's name is the name the certificate must carry, and the name sent with the handshake.
    socket_->connectToHostEncrypted(address.toString(), quint16(url_.port(443)), url_.host(QUrl::FullyEncoded));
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
    // Not connected: the host's next address, as Qt's own lookup would have it tried.
    if (outcome_ == Outcome::Running && !connected_ && !addresses_.isEmpty()) {
        // From the event loop: the failing socket is not closed within its own signal.
        QMetaObject::invokeMethod(this, [this] {
            if (outcome_ == Outcome::Running && !connected_ && !addresses_.isEmpty())
                ui::guarded("HttpsGet.NextAddress", [this] { connectToNextAddress(); });
        }, Qt::QueuedConnection);
        return;
    }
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
    if (lookup_) {
        const std::lock_guard<std::mutex> held(lookup_->mutex);
        lookup_->requester = nullptr;
    }
    lookup_.reset();
    if (!socket_)
        return;
    QSslSocket *socket = std::exchange(socket_, nullptr);
    socket->disconnect(this);
    socket->abort();
    socket->deleteLater();
}

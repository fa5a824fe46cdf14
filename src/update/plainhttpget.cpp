/*
 * Sends one GET over a direct TCP connection and parses the reply by hand as it arrives. The
 * constructor connects at once and writes the request when the socket reports the connection. Each
 * readyRead moves at most kSocketBuffer bytes into pending_ and runs parse(), a state machine over
 * stage_ that consumes the head, the chunk framing and the body, keeping remaining_ and body_
 * between calls. finish() records the first outcome, cuts the socket's signals, aborts it and
 * calls onDone; closed() decides whether the server's close ended the reply or cut it short.
 */
#include "update/plainhttpget.h"

#include <QNetworkProxy>
#include <QNetworkReply>
#include <QScopeGuard>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>
#include <cctype>

namespace {

// A head, a chunk line or a trailer longer than this is no HTTP a feed server sends.
constexpr qsizetype kMaxHeadBytes = 16 * 1024;
// Bounds a chunk-size line, its extensions included, while its line end has not arrived.
constexpr qsizetype kMaxLineBytes = 1024;
// What the socket takes from the connection ahead of the parser.
constexpr qint64 kSocketBuffer = 16 * 1024;

// Where the first line of text ends (before its "\r\n" or "\n") and the next one starts; -1 while the
// line is incomplete.
qsizetype lineEnd(QByteArrayView text, qsizetype &next)
{
    const qsizetype at = text.indexOf('\n');
    if (at < 0)
        return -1;
    next = at + 1;
    // For "5\r\nhello", the line feed is at 2, next becomes 3 and 1 is returned, so the line is
    // "5"; a bare "\n" at 0 gives an empty line.
    return at > 0 && text.at(at - 1) == '\r' ? at - 1 : at;
}

} // namespace

PlainHttpGet::PlainHttpGet(const QUrl &url, qint64 maxBody, std::function<void(PlainHttpGet *)> onDone,
                           QObject *parent)
    : QObject(parent), url_(url), maxBody_(maxBody), onDone_(std::move(onDone)), socket_(new QTcpSocket(this))
{
    // The connection goes straight to the host, whatever application proxy is set.
    socket_->setProxy(QNetworkProxy::NoProxy);
    // Once this much is buffered the socket stops taking data from the connection until read()
    // drains it.
    socket_->setReadBufferSize(kSocketBuffer);
    connect(socket_, &QTcpSocket::connected, this, [this] {
        QByteArray target = url_.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority | QUrl::RemoveFragment);
        if (!target.startsWith('/'))
            target.prepend('/');
        QByteArray host = url_.toEncoded(QUrl::RemoveScheme | QUrl::RemoveUserInfo | QUrl::RemovePath
                                         | QUrl::RemoveQuery | QUrl::RemoveFragment);
        while (host.startsWith('/'))
            host.remove(0, 1);
        // "Connection: close" lets a reply without length or chunking end with the close; no
        // Accept-Encoding is sent.
        socket_->write("GET " + target + " HTTP/1.1\r\nHost: " + host
                       + "\r\nAccept: */*\r\nConnection: close\r\n\r\n");
    });
    connect(socket_, &QTcpSocket::readyRead, this, &PlainHttpGet::read);
    connect(socket_, &QTcpSocket::disconnected, this, &PlainHttpGet::closed);
    connect(socket_, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError error) {
        switch (error) {
        // A close by the server goes through closed(), because it may end a body that runs until
        // close.
        case QAbstractSocket::RemoteHostClosedError:
            closed();
            break;
        case QAbstractSocket::ConnectionRefusedError:
            finish(Outcome::Failed, QNetworkReply::ConnectionRefusedError);
            break;
        case QAbstractSocket::HostNotFoundError:
            finish(Outcome::Failed, QNetworkReply::HostNotFoundError);
            break;
        case QAbstractSocket::SocketTimeoutError:
            finish(Outcome::Failed, QNetworkReply::TimeoutError);
            break;
        default:
            finish(Outcome::Failed, QNetworkReply::UnknownNetworkError);
            break;
        }
    });
    // Deferred with a zero timer so that onDone never runs inside the constructor.
    if (url_.host().isEmpty()) {
        // Reported from the event loop, as every other outcome.
        QTimer::singleShot(0, this, [this] { finish(Outcome::Failed, QNetworkReply::HostNotFoundError); });
        return;
    }
    socket_->connectToHost(url_.host(), quint16(url_.port(80)));
}

PlainHttpGet::~PlainHttpGet()
{
    // Cancelling first clears onDone_ and cuts the socket's signals before the members are
    // destroyed.
    cancel();
}

void PlainHttpGet::cancel()
{
    // Cleared first, so that no later path can run the callback; the disconnect keeps any signal
    // raised by abort from reaching closed() or finish().
    onDone_ = nullptr;
    socket_->disconnect(this);
    socket_->abort();
}

void PlainHttpGet::read()
{
    // Stops as soon as an outcome is set, so nothing more is taken from the connection after it;
    // each pass adds at most kSocketBuffer bytes.
    while (outcome_ == Outcome::Running && socket_->bytesAvailable() > 0) {
        pending_ += socket_->read(kSocketBuffer);
        parse();
    }
}

void PlainHttpGet::closed()
{
    if (outcome_ != Outcome::Running)
        return;
    // Picks up whatever the socket still buffers when the server closes.
    pending_ += socket_->readAll();
    parse();
    if (outcome_ != Outcome::Running)
        return;
    // Only a body that runs until the server closes ends with the close; anything else was cut short.
    if (stage_ == Stage::UntilClose)
        finish(Outcome::Answer);
    else
        finish(Outcome::Failed, QNetworkReply::RemoteHostClosedError);
}

void PlainHttpGet::parse()
{
    // What has been parsed is dropped once, at the end: many small chunks cost no more than one large one.
    qsizetype used = 0;
    // Runs on every return, finish() included, so each parse removes the consumed prefix exactly
    // once.
    const auto drop = qScopeGuard([&] { pending_.remove(0, used); });
    while (outcome_ == Outcome::Running) {
        // The unparsed part; each stage moves used past what it consumed.
        const QByteArrayView rest = QByteArrayView(pending_).sliced(used);
        qsizetype next = 0;
        switch (stage_) {
        case Stage::Head: {
            // The first up to five bytes must be a prefix of "HTTP/": "HT" waits for more, while
            // "<html" fails at once.
            if (!rest.isEmpty() && !QByteArray("HTTP/").startsWith(rest.first(qMin<qsizetype>(5, rest.size()))))
                return finish(Outcome::Failed, QNetworkReply::ProtocolFailure);
            qsizetype end = rest.indexOf("\r\n\r\n");
            qsizetype skip = 4;
            // Whichever blank line comes first ends the head: "HTTP/1.1 200 OK\n\nx" has the bare
            // form at 15, so the head is 15 bytes and 2 are skipped.
            if (const qsizetype bare = rest.indexOf("\n\n"); bare >= 0 && (end < 0 || bare < end)) {
                end = bare;
                skip = 2;
            }
            if (end < 0) {
                // No blank line yet: more than kMaxHeadBytes waiting fails the read instead of
                // buffering further.
                if (rest.size() > kMaxHeadBytes)
                    return finish(Outcome::Failed, QNetworkReply::ProtocolFailure);
                return;
            }
            const QByteArray head = rest.first(end).toByteArray();
            used += end + skip;
            // false means parseHead already finished; an interim 1xx head leaves stage_ at Head,
            // so the next head is read.
            if (!parseHead(head))
                return;
            break;
        }
        case Stage::ChunkSize: {
            const qsizetype end = lineEnd(rest, next);
            if (end < 0) {
                if (rest.size() > kMaxLineBytes)
                    return finish(Outcome::Failed, QNetworkReply::ProtocolFailure);
                return;
            }
            QByteArray digits = rest.first(end).toByteArray();
            // Consumed whether or not the size proves valid, since any failure ends the read
            // anyway.
            used += next;
            if (const qsizetype extension = digits.indexOf(';'); extension >= 0)
                digits.truncate(extension);
            // Blanks may stand before an extension; the size itself is hex digits alone (no "0x", no sign).
            while (digits.endsWith(' ') || digits.endsWith('\t'))
                digits.chop(1);
            // At most 16 hex digits always fit in 64 bits; "1A" gives 26, while "0x1A" and "+1A"
            // fail.
            bool ok = !digits.isEmpty() && digits.size() <= 16
                && std::all_of(digits.cbegin(), digits.cend(), [](char c) { return std::isxdigit(uchar(c)); });
            const qulonglong size = ok ? digits.toULongLong(&ok, 16) : 0;
            if (!ok)
                return finish(Outcome::Failed, QNetworkReply::ProtocolFailure);
            // A chunk beyond what may still be taken ends the read before any of it is.
            if (size > qulonglong(maxBody_ - body_.size()))
                return finish(Outcome::TooLarge);
            // A zero size marks the last chunk, after which only trailer lines remain.
            remaining_ = qint64(size);
            stage_ = size == 0 ? Stage::Trailer : Stage::ChunkData;
            break;
        }
        case Stage::ChunkData:
        case Stage::Body: {
            // Takes what has arrived, up to what the body or chunk still owes.
            const qint64 take = qMin<qint64>(remaining_, rest.size());
            body_.append(rest.first(take));
            used += take;
            remaining_ -= take;
            if (remaining_ > 0)
                return;
            // A Content-Length body is complete here; chunk data must be followed by its own line
            // end.
            stage_ = stage_ == Stage::Body ? Stage::Done : Stage::ChunkEnd;
            break;
        }
        case Stage::ChunkEnd: {
            const qsizetype end = lineEnd(rest, next);
            if (end < 0) {
                // Only "\r\n" or "\n" may follow chunk data, so more than two bytes without a line
                // feed cannot be it.
                if (rest.size() > 2)
                    return finish(Outcome::Failed, QNetworkReply::ProtocolFailure);
                return;
            }
            if (end != 0)
                return finish(Outcome::Failed, QNetworkReply::ProtocolFailure);
            used += next;
            stage_ = Stage::ChunkSize;
            break;
        }
        case Stage::Trailer: {
            // Trailer lines are stepped over unread until the empty line; a single incomplete one
            // beyond kMaxHeadBytes fails.
            const qsizetype end = lineEnd(rest, next);
            if (end < 0) {
                if (rest.size() > kMaxHeadBytes)
                    return finish(Outcome::Failed, QNetworkReply::ProtocolFailure);
                return;
            }
            used += next;
            if (end == 0)
                stage_ = Stage::Done;
            break;
        }
        case Stage::UntilClose:
            // The bound is checked after the append, so body_ may hold up to one read beyond
            // maxBody_ before TooLarge.
            body_.append(rest);
            used += rest.size();
            if (body_.size() > maxBody_)
                return finish(Outcome::TooLarge);
            return;
        case Stage::Done:
            // Bytes after the reply are dropped with pending_ in finish().
            return finish(Outcome::Answer);
        }
    }
}

bool PlainHttpGet::parseHead(const QByteArray &head)
{
    // Lines are split on "\n" alone; trimming removes a trailing "\r".
    const QList<QByteArray> lines = head.split('\n');
    // "HTTP/1.1 200 OK"
    const QList<QByteArray> statusLine = lines.value(0).trimmed().split(' ');
    // "HTTP/1.1 200 OK" gives the version, "200" and "OK"; the reason phrase may be missing, but
    // the code must have three characters.
    bool ok = statusLine.size() >= 2 && statusLine.at(0).startsWith("HTTP/1.") && statusLine.at(1).size() == 3;
    const int status = ok ? statusLine.at(1).toInt(&ok) : 0;
    if (!ok || status < 100) {
        finish(Outcome::Failed, QNetworkReply::ProtocolFailure);
        return false;
    }
    // An interim answer: the real one follows.
    if (status < 200)
        return true;
    // status_ holds the final answer only; interim answers never set it.
    status_ = status;
    bool chunked = false;
    qint64 length = -1;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray &line = lines.at(i);
        const qsizetype colon = line.indexOf(':');
        // Lines without a colon, or starting with one, are skipped.
        if (colon <= 0)
            continue;
        const QByteArray name = line.left(colon).trimmed().toLower();
        const QByteArray value = line.mid(colon + 1).trimmed();
        // Only the last coding counts: "gzip, chunked" is chunked; a later header of the same name
        // replaces an earlier one.
        if (name == "transfer-encoding")
            chunked = value.mid(value.lastIndexOf(',') + 1).trimmed().toLower() == "chunked"; // the last coding
        else if (name == "content-length")
            length = value.toLongLong(&ok);
        else if (name == "location")
            location_ = value;
        // Each Content-Length is checked as soon as it is read: a non-number or a negative value
        // fails.
        if (name == "content-length" && (!ok || length < 0)) {
            finish(Outcome::Failed, QNetworkReply::ProtocolFailure);
            return false;
        }
    }
    // These answers carry no body whatever their headers say.
    if (status == 204 || status == 304)
        length = 0;
    // Chunked framing wins over any Content-Length.
    if (chunked) {
        stage_ = Stage::ChunkSize;
    } else if (length >= 0) {
        // A length beyond the bound ends the read before the body is taken.
        if (length > maxBody_) {
            finish(Outcome::TooLarge);
            return false;
        }
        remaining_ = length;
        // A length of 0 goes straight to Done, which the next loop pass reports.
        stage_ = length == 0 ? Stage::Done : Stage::Body;
    } else {
        // Neither chunked nor a length: the body runs until the server closes.
        stage_ = Stage::UntilClose;
    }
    return true;
}

void PlainHttpGet::finish(Outcome outcome, int error)
{
    // Only the first outcome counts; later calls do nothing.
    if (outcome_ != Outcome::Running)
        return;
    outcome_ = outcome;
    error_ = error;
    pending_.clear();
    socket_->disconnect(this);
    socket_->abort();
    // A body holding more than maxBody_ turns any outcome into TooLarge.
    if (body_.size() > maxBody_)
        outcome_ = Outcome::TooLarge;
    // Null after cancel(), so no callback runs then.
    if (onDone_)
        onDone_(this);
}

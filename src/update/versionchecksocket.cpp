#include "update/versionchecksocket.h"

#include "platform/dialogs.h"
#include "ui/guard.h"
#include "ui/plaintext.h"
#include "update/httpsget.h"

#include <QNetworkReply>
#include <QSslConfiguration>
#include <QTimer>
#include <QRegularExpression>
#include <QXmlStreamReader>

#include <optional>
#include <utility>

namespace {

// Null: the platform's TLS settings.
QSslConfiguration &tlsOverride()
{
    static QSslConfiguration configuration;
    return configuration;
}

// What the reader says about a malformed feed may quote the feed (a name, an encoding): a few lines of
// sane length, so the message box stays on the screen.
QString shortMessage(const QString &text)
{
    constexpr int kMaxLines = 3;
    constexpr int kMaxLineChars = 80;
    QStringList lines = text.split(QRegularExpression(QStringLiteral("\\r\\n|[\\r\\n\\x{2028}\\x{2029}]")));
    const bool more = lines.size() > kMaxLines;
    lines = lines.mid(0, kMaxLines);
    for (QString &line : lines)
        line = ui::oneLine(line, kMaxLineChars);
    if (more)
        lines.last() += QChar(0x2026);
    return lines.join(QLatin1Char('\n'));
}

// Where the markup of document first goes beyond the bounds of the read (kMaxElements elements,
// kMaxAttributes attributes in one element), with the reason; npos when it stays within them. A plain
// byte scan: comments, CDATA, declarations and quoted values are stepped over, every other "<" opens an
// element and every "=" inside a tag belongs to an attribute. The XML reader stays the judge of the
// markup; this only bounds what it is given.
struct Overrun
{
    qsizetype at = -1;
    QString reason;
};

Overrun firstOverrun(const QByteArray &document)
{
    const qsizetype n = document.size();
    const char *d = document.constData();
    const auto skipPast = [&](qsizetype from, const char *end) {
        const qsizetype found = document.indexOf(end, from);
        return found < 0 ? n : found + qsizetype(qstrlen(end));
    };
    const auto opensWith = [&](qsizetype at, QByteArrayView text) {
        return QByteArrayView(d + at, qMin(text.size(), n - at)) == text;
    };
    // Steps through a tag from `from` on, over quoted texts; every other byte goes to ends, and the scan
    // stops past the first one for which it says so.
    const auto scanTag = [&](qsizetype from, auto &&ends) {
        char quote = 0;
        for (qsizetype at = from; at < n; ++at) {
            const char c = d[at];
            if (quote)
                quote = c == quote ? 0 : quote;
            else if (c == '"' || c == '\'')
                quote = c;
            else if (ends(c))
                return at + 1;
        }
        return n;
    };
    int elements = 0;
    qsizetype i = 0;
    while (i < n) {
        if (d[i] != '<') {
            ++i;
            continue;
        }
        const qsizetype tag = i;
        if (opensWith(i, "<!--")) {
            i = skipPast(i + 4, "-->");
            continue;
        }
        if (i + 1 < n && (d[i + 1] == '?' || d[i + 1] == '!' || d[i + 1] == '/')) {
            if (opensWith(i, "<![CDATA[")) {
                i = skipPast(i + 9, "]]>");
                continue;
            }
            // A declaration may hold an internal subset in brackets and quoted texts.
            int depth = 0;
            i = scanTag(i + 1, [&](char c) {
                depth += (c == '[') - (c == ']');
                return c == '>' && depth <= 0;
            });
            continue;
        }
        if (++elements > VersionCheckSocket::kMaxElements)
            return {tag, QStringLiteral("more than %1 elements").arg(VersionCheckSocket::kMaxElements)};
        int attributes = 0;
        i = scanTag(i + 1, [&](char c) {
            attributes += c == '=';
            return c == '>' || attributes > VersionCheckSocket::kMaxAttributes;
        });
        if (attributes > VersionCheckSocket::kMaxAttributes)
            return {tag, QStringLiteral("more than %1 attributes in one element")
                             .arg(VersionCheckSocket::kMaxAttributes)};
    }
    return {};
}

// Sets all thirteen text fields from one productData element; a missing attribute gives empty text.
// Names are matched exactly: "BundleID" is not "bundleid".
void fill(UpdateClass &record, const QXmlStreamAttributes &attributes)
{
    const auto value = [&](const char *name) { return attributes.value(QLatin1String(name)).toString(); };
    record.BundleID = value("bundleid");
    record.pCreator = value("pCreator");
    record.pVersion = value("pVersion");
    record.productPageURLde = value("productPageURLde");
    record.productPageURLen = value("productPageURLen");
    record.productDownloadURLwindows = value("productDownloadURLwindows");
    record.productDownloadURLlinux = value("productDownloadURLlinux");
    record.productDownloadURLlinux_ARM = value("productDownloadURLlinux_ARM");
    record.productDownloadURLmacOS = value("productDownloadURLmacOS");
    record.productDownloadURLmacOS_ARM = value("productDownloadURLmacOS_ARM");
    record.pReleaseDateString = value("pReleaseDateString");
    record.pReleaseNotesDE = value("pReleaseNotesDE");
    record.pReleaseNotesEN = value("pReleaseNotesEN");
}

} // namespace

VersionCheckSocket::VersionCheckSocket(QObject *parent) : QObject(parent), deadline_(new QTimer(this))
{
    // A bound on the whole request, not only on silence: a server that drips its reply is given up too.
    deadline_->setSingleShot(true);
    connect(deadline_, &QTimer::timeout, this, [this] {
        // Stopped whenever a check ends, so it fires only within one.
        ui::guarded("VersionCheckSocket.TimeLimit", [this] { Error(failure_); });
    });
}

// A request still running reports nothing once its socket is gone: it goes with it.
VersionCheckSocket::~VersionCheckSocket() = default;

bool VersionCheckSocket::isRunning() const
{
    return !request_.isNull() || deadline_->isActive();
}

void VersionCheckSocket::overrideTlsConfiguration(const QSslConfiguration &configuration)
{
    tlsOverride() = configuration;
}

void VersionCheckSocket::CheckVersion(const QString &url, const QString &currentVersion)
{
    pCurrentVersion = currentVersion.toLower();
    pErrorMessage.clear();
    if (url.isEmpty()) {
        returnError(1, QStringLiteral("URL was not given"));
        return;
    }
    if (currentVersion.isEmpty()) {
        returnError(1, QStringLiteral("Current version was not given"));
        return;
    }
    // A request still on its way is dropped: only the new one reports.
    close();
    redirects_ = 0;
    failure_ = QNetworkReply::TimeoutError;
    deadline_->start(timeLimitMs_);
    get(QUrl(url));
}

void VersionCheckSocket::failLater(int code)
{
    failure_ = code;
    deadline_->start(0);
}

void VersionCheckSocket::get(const QUrl &url)
{
    // The feed is read over TLS only, with the system's authorities.
    if (url.scheme() != QLatin1String("https")) {
        failLater(QNetworkReply::ProtocolUnknownError);
        return;
    }
    // Every part of a reply has a bound, its header included; nothing is unpacked, and redirections are
    // followed here.
    auto *request = new HttpsGet(url,
                                 tlsOverride().isNull() ? QSslConfiguration::defaultConfiguration() : tlsOverride(),
                                 {kMaxHeaderBytes, kMaxHeaderLines, kMaxReplyBytes, kMaxFramingBytes}, this);
    request_ = request;
    connect(request, &HttpsGet::finished, this, [this, request] {
        ui::guarded("VersionCheckSocket.PageReceived", [&] { requestFinished(request); });
    });
    request->start();
}

void VersionCheckSocket::close()
{
    deadline_->stop();
    if (!request_)
        return;
    HttpsGet *request = request_;
    request_.clear();
    request->disconnect(this);
    request->abort();
    request->deleteLater();
}

void VersionCheckSocket::returnError(int code, const QString &message)
{
    pErrorMessage = message;
    close();
    emit Finished(this, code);
}

void VersionCheckSocket::requestFinished(HttpsGet *request)
{
    if (request != request_)
        return;
    request_.clear();
    request->deleteLater();
    switch (request->outcome()) {
    case HttpsGet::Outcome::Answered:
        answered(request->url(), request->status(), request->location(), request->takeBody());
        return;
    case HttpsGet::Outcome::BodyTooLarge:
        returnError(2, QStringLiteral("Reply larger than %1 bytes").arg(kMaxReplyBytes));
        return;
    case HttpsGet::Outcome::HeadTooLarge:
        returnError(2, QStringLiteral("Reply header larger than %1 bytes or %2 lines")
                           .arg(kMaxHeaderBytes)
                           .arg(kMaxHeaderLines));
        return;
    default:
        // A connection that breaks before the reply is complete is a failure too: a cut-off feed is
        // not read as if it were whole.
        Error(request->error());
        return;
    }
}

void VersionCheckSocket::answered(const QUrl &url, int status, const QByteArray &location, QByteArray body)
{
    if (status >= 300 && status <= 399 && !location.isEmpty()) {
        // Only to https, a few at most, all within the time limit of the check.
        const QUrl target = url.resolved(QUrl::fromEncoded(location, QUrl::TolerantMode));
        if (!target.isValid() || target.scheme() != QLatin1String("https")) {
            deadline_->stop();
            Error(QNetworkReply::InsecureRedirectError);
            return;
        }
        if (++redirects_ > kMaxRedirects) {
            deadline_->stop();
            Error(QNetworkReply::TooManyRedirectsError);
            return;
        }
        get(target);
        return;
    }
    deadline_->stop();
    PageReceived(status, body);
}

void VersionCheckSocket::Error(int code)
{
    returnError(2, QStringLiteral("Socket error ") + QString::number(code));
}

void VersionCheckSocket::PageReceived(int httpStatus, const QByteArray &body)
{
    if (httpStatus == 404) {
        returnError(3, QStringLiteral("404 error returned from server"));
        return;
    }
    const qsizetype start = body.indexOf("<?xml");
    if (start < 0) {
        returnError(3, QStringLiteral("File was not valid XML"));
        return;
    }
    const QByteArray document = body.mid(start);
    if (!document.contains("<productData")) {
        returnError(4, QStringLiteral("productVersion tag was not found"));
        return;
    }

    // One pass over the document, within the bounds of the read; what lies beyond them is not read and
    // counts as malformed. The reader takes the encoding from the XML declaration, refuses entity-expansion
    // bombs and never loads external entities. The last productData element at any depth wins, whole.
    const Overrun overrun = firstOverrun(document);
    QXmlStreamReader xml(overrun.at < 0 ? document : document.left(overrun.at));
    std::optional<QXmlStreamAttributes> last;
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::StartElement && xml.qualifiedName() == QLatin1String("productData"))
            last = xml.attributes();
        // The reader bounds each entity's expansion but not how often one is named: a few kilobytes of
        // references to one entity would expand to hundreds of megabytes. The feed needs no entities of
        // its own, so the document is not read past such a declaration.
        if (token == QXmlStreamReader::DTD && !xml.entityDeclarations().isEmpty())
            xml.raiseError(QStringLiteral("A document type declaration with entities is not read."));
    }
    if (xml.hasError() || overrun.at >= 0) {
        const QString message =
            QStringLiteral("XML error: ") + shortMessage(overrun.at >= 0 ? overrun.reason : xml.errorString());
        if (ShowsXmlErrors) {
            // The message box runs an event loop; the socket's window may be closed meanwhile.
            const QPointer<VersionCheckSocket> self(this);
            platform::message(message);
            if (!self)
                return;
        }
        // Nothing of a feed that is not whole is taken for the newest release.
        returnError(3, message);
        return;
    }
    // Without a version nothing can be compared: "no newer version" would claim what was not read.
    if (!last || last->value(QLatin1String("pVersion")).trimmed().isEmpty()) {
        returnError(4, QStringLiteral("No version in the product data"));
        return;
    }

    auto record = std::make_shared<UpdateClass>();
    fill(*record, *last);
    record->ReleaseDate = readReleaseDate(record->pReleaseDateString);
    UClass = record;

    if (compareVersion(record->pVersion, pCurrentVersion)) {
        NewVersionAvailable = true;
        returnError(5, QStringLiteral("New version found"));
    } else {
        NewVersionAvailable = false;
        returnError(0, QStringLiteral("No new version"));
    }
}

std::optional<QDateTime> VersionCheckSocket::readReleaseDate(const QString &text)
{
    // "yyyy-M-d H:m[:s]"; a date alone means 01:00.
    const QString t = text.trimmed();
    const qsizetype blank = t.indexOf(QLatin1Char(' '));
    const QDate date = QDate::fromString(t.left(blank), QStringLiteral("yyyy-M-d"));
    QTime time(1, 0);
    if (blank >= 0) {
        const QString clock = t.mid(blank + 1);
        time = QTime::fromString(clock, QStringLiteral("H:m:s"));
        if (!time.isValid())
            time = QTime::fromString(clock, QStringLiteral("H:m"));
    }
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    const QDateTime when(date, time);
    if (when.isValid())
        return when;
    // A time the clocks skip when they are put forward: read it on the clock of the day before, which
    // names the moment the skipped hour stands for.
    const int before = QDateTime(date.addDays(-1), QTime(12, 0)).offsetFromUtc();
    const QDateTime moved = QDateTime(date, time, Qt::OffsetFromUTC, before).toLocalTime();
    if (moved.isValid())
        return moved;
    return std::nullopt;
}

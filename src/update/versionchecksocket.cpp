#include "update/versionchecksocket.h"

#include "platform/dialogs.h"
#include "ui/guard.h"

#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QXmlStreamReader>

namespace {

// Whether the reply carries an HTTP answer whose body is to be read: a complete reply, or one whose
// status the client reports as an error (404, 500, ...). Failures of the connection itself are not.
bool isAnswer(const QNetworkReply *reply)
{
    if (!reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid())
        return false;
    const int error = reply->error();
    return error == QNetworkReply::NoError || (error >= 201 && error <= 299) || (error >= 401 && error <= 499);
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

VersionCheckSocket::VersionCheckSocket(QObject *parent)
    : QObject(parent), http_(new QNetworkAccessManager(this)), deadline_(new QTimer(this))
{
    // Straight to the address each check names; no proxy.
    http_->setProxy(QNetworkProxy::NoProxy);
    // A bound on the whole request, not only on silence: a server that drips its reply is given up too.
    deadline_->setSingleShot(true);
    connect(deadline_, &QTimer::timeout, this, [this] {
        ui::guarded("VersionCheckSocket.TimeLimit", [this] {
            if (reply_)
                Error(QNetworkReply::TimeoutError);
        });
    });
}

VersionCheckSocket::~VersionCheckSocket()
{
    // A request still running reports nothing once its socket is gone.
    if (reply_) {
        reply_->disconnect(this);
        reply_->abort();
    }
}

bool VersionCheckSocket::isRunning() const
{
    return !reply_.isNull();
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

    QNetworkRequest request{QUrl(url)};
    // Only safe redirects (no https to http).
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    QNetworkReply *reply = http_->get(request);
    reply_ = reply;
    connect(reply, &QNetworkReply::finished, this, [this, reply] {
        ui::guarded("VersionCheckSocket.PageReceived", [&] { replyFinished(reply); });
    });
    connect(reply, &QNetworkReply::downloadProgress, this, [this, reply](qint64 received, qint64 total) {
        ui::guarded("VersionCheckSocket.Progress", [&] { replyProgress(reply, received, total); });
    });
    deadline_->start(timeLimitMs_);
}

void VersionCheckSocket::close()
{
    deadline_->stop();
    if (!reply_)
        return;
    QNetworkReply *reply = reply_;
    reply_.clear();
    // Aborting raises finished at once: disconnect first so the dropped request reports nothing.
    reply->disconnect(this);
    reply->abort();
    reply->deleteLater();
}

void VersionCheckSocket::returnError(int code, const QString &message)
{
    pErrorMessage = message;
    close();
    emit Finished(this, code);
}

void VersionCheckSocket::replyProgress(QNetworkReply *reply, qint64 received, qint64 total)
{
    if (reply != reply_)
        return;
    if (received > kMaxReplyBytes || total > kMaxReplyBytes)
        returnError(2, QStringLiteral("Reply larger than %1 bytes").arg(kMaxReplyBytes));
}

void VersionCheckSocket::replyFinished(QNetworkReply *reply)
{
    if (reply != reply_)
        return;
    reply_.clear();
    deadline_->stop();
    reply->deleteLater();
    if (isAnswer(reply)) {
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        const QByteArray body = reply->read(kMaxReplyBytes + 1);
        if (body.size() > kMaxReplyBytes) {
            returnError(2, QStringLiteral("Reply larger than %1 bytes").arg(kMaxReplyBytes));
            return;
        }
        PageReceived(status, body);
    } else {
        // A connection that breaks before the reply is complete is a failure too: a cut-off feed is
        // not read as if it were whole.
        Error(reply->error());
    }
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

    // Every productData element at any depth, in document order. The reader takes the encoding from
    // the XML declaration, refuses entity-expansion bombs and never loads external entities.
    QXmlStreamReader xml(document);
    QList<QXmlStreamAttributes> elements;
    while (!xml.atEnd()) {
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.qualifiedName() == QLatin1String("productData"))
            elements << xml.attributes();
    }
    if (xml.hasError()) {
        // The message box runs an event loop; the socket's window may be closed meanwhile.
        const QPointer<VersionCheckSocket> self(this);
        platform::message(QStringLiteral("XML error: ") + xml.errorString());
        if (!self)
            return;
    }

    // Elements read before a malformed part still count; the last one wins, whole.
    auto record = std::make_shared<UpdateClass>();
    UClass = record;
    for (const QXmlStreamAttributes &attributes : std::as_const(elements))
        fill(*record, attributes);
    record->ReleaseDate = readReleaseDate(record->pReleaseDateString);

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
    const QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    for (const QString &candidate : {t, t + QStringLiteral(" 01:00")}) {
        for (const char *format : {"yyyy-M-d H:m:s", "yyyy-M-d H:m"}) {
            const QDateTime when = QDateTime::fromString(candidate, QLatin1String(format));
            if (when.isValid())
                return when;
        }
    }
    return std::nullopt;
}

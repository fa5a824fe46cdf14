#pragma once
// The update-check client. CheckVersion fetches the product-data feed, reads the newest release from
// it, compares its version with the running one and reports the outcome as one result code through
// Finished:
//   0 no newer version, 1 address or running version missing, 2 the connection failed or the address
//   is not https, 3 status 404, a reply without XML or malformed XML, 4 no product data or no version
//   in the reply, 5 a newer version.
// Results 0 and 5 come only from a feed that was read whole and names a version.
// Every check that ends raises Finished exactly once, after the connection has been closed; a handler
// may start the next check at once. Everything runs on the event loop's thread.

#include "update/updateclass.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <memory>

class HttpsGet;
class QSslConfiguration;
class QTimer;

class VersionCheckSocket : public QObject
{
    Q_OBJECT
public:
    // Classes of a character or token in a version text.
    enum CharType { Number = 1, Text = 2, Point = 3 };

    // A request that has not ended after this long is given up (result 2, "Socket error 4").
    static constexpr int kDefaultTimeLimitMs = 30000;
    // The feed is one short element of a few kilobytes; a reply beyond this is not read (result 2),
    // whatever its transfer form. Replies are asked for unpacked, so this bounds what a reply costs.
    static constexpr qint64 kMaxReplyBytes = 64 * 1024;
    // The chunk framing of a body (size lines with extensions, line ends): data and framing together are
    // read up to kMaxReplyBytes + this, beyond which the check ends as beyond the cap. Servers send chunks
    // of kilobytes with a few bytes of framing each; endless tiny chunks are not read to the cap.
    static constexpr qint64 kMaxFramingBytes = 16 * 1024;
    // The status line and header lines of a reply, trailers included: a reply whose header goes beyond
    // either ends the check at once (result 2). Web servers send a few dozen lines of 1 to 2 KiB together.
    static constexpr qint64 kMaxHeaderBytes = 16 * 1024;
    static constexpr int kMaxHeaderLines = 100;
    // Bounds of the XML read: the real feed has a handful of elements with thirteen attributes. The
    // XML reader checks attributes for duplicates pairwise, so their number per element is bounded
    // before the reader sees them.
    static constexpr int kMaxElements = 1000;
    static constexpr int kMaxAttributes = 64;
    // Redirections followed within one check.
    static constexpr int kMaxRedirects = 5;

    explicit VersionCheckSocket(QObject *parent = nullptr);
    ~VersionCheckSocket() override;

    // --- state of the last check ---
    // The running version of the current check, in lower case.
    QString pCurrentVersion;
    // The message of the last result; emptied when a check starts.
    QString pErrorMessage;
    // True with result 5, false with result 0; other results leave it.
    bool NewVersionAvailable = false;
    // The product data of the last reply that was read as such (results 0 and 5); none before.
    // A check that fails leaves it as it is.
    std::shared_ptr<UpdateClass> UClass;
    // Whether a malformed feed is shown in a message box ("XML error: ") before its result. Off where
    // another check of the same command reads the same feed and shows it: one action, one message.
    bool ShowsXmlErrors = true;

    // Starts a check of the feed at url against the running version. Result 1 is raised before this
    // returns; every other result arrives later from the event loop. A check still running is dropped
    // without a result.
    void CheckVersion(const QString &url, const QString &currentVersion);
    // Ends the check: stores message, closes the connection, raises Finished with code.
    void returnError(int code, const QString &message);
    // Whether a check is on its way: its result is still to come.
    bool isRunning() const;

    // --- replies of the HTTP client ---
    // A connection failure of the running request; code is the client's error code.
    void Error(int code);
    // A reply of the running request: its HTTP status and its body. Reads the body as product data.
    void PageReceived(int httpStatus, const QByteArray &body);

    // --- version comparison ---
    // True when newVersion counts as newer than currentVersion.
    static bool compareVersion(const QString &newVersion, const QString &currentVersion);
    // Cuts a version text into runs of digits, runs of other characters and single points; tokens is
    // emptied first. The empty text gives one empty token.
    static void splitVersion(const QString &version, QStringList &tokens);
    // Class of one character or one token: "." a point; "0" and digit runs with a non-zero digit a number;
    // everything else (00 included) text.
    static int getCharType(const QString &text);

    // The release date of the feed: "yyyy-M-d H:m[:s]" in the local time zone; a date alone means 01:00.
    // A time the clocks skip in spring is the moment after the skip, on the same day.
    static std::optional<QDateTime> readReleaseDate(const QString &text);

    void setTimeLimit(int milliseconds) { timeLimitMs_ = milliseconds; }
    int timeLimit() const { return timeLimitMs_; }

    // --- seam for tests ---
    // The TLS settings of every request from now on, in place of the platform's (which trust the
    // system's authorities): a local test server is signed by an authority of the test's own. A null
    // configuration restores the platform's.
    static void overrideTlsConfiguration(const QSslConfiguration &configuration);

signals:
    // The result of a check; sender is this socket.
    void Finished(VersionCheckSocket *sender, int code);

private:
    void close();
    void get(const QUrl &url);
    void requestFinished(HttpsGet *request);
    // A complete answer: follows a redirection or reads the body.
    void answered(const QUrl &url, int status, const QByteArray &location, QByteArray body);
    // Ends the running check with the client's error code, later, from the event loop.
    void failLater(int code);

    QPointer<HttpsGet> request_;
    int redirects_ = 0;
    // Runs while a check does; when it fires, the check ends with failure_.
    QTimer *deadline_ = nullptr;
    int failure_ = 0;
    int timeLimitMs_ = kDefaultTimeLimitMs;
};

/*
 * Keeps the starting values of an update check in namespace globals: InitUpdateValues builds the
 * version text and picks the feed address, which a test may replace beforehand through
 * overrideFeedAddress.
 */
#include "update/moduleupdater.h"

#include "identity.h"
#include "version.h"

namespace ModuleUpdater {

QString CurAppVersion;
QString AppUpdateURL;
bool UpdateWindowShown = false;

namespace {
QString &feedOverride()
{
    // A function-local static, so it is built on first use and an override can be set from
    // anywhere before InitUpdateValues runs.
    static QString address;
    return address;
}
} // namespace

QString feedAddress()
{
    return QStringLiteral("https://") + QString::fromLatin1(identity::kMakerHost)
        + QStringLiteral("/updates/ubrelapp2.plist");
}

void InitUpdateValues()
{
    // Plain decimal digits, never locale-formatted.
    CurAppVersion = QString::number(version::kMajor) + QLatin1Char('.') + QString::number(version::kMinor)
        + QLatin1Char('.') + QString::number(version::kBug);
    // The override is read only here, so it takes effect only if it is set before InitUpdateValues
    // is called.
    AppUpdateURL = feedOverride().isEmpty() ? feedAddress() : feedOverride();
}

void overrideFeedAddress(const QString &address)
{
    feedOverride() = address;
}

} // namespace ModuleUpdater

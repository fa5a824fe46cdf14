#pragma once
// What every update check starts from: the running version and the address of the product-data feed.

#include <QString>

namespace ModuleUpdater {

// The running version, "major.minor.patch"; empty until InitUpdateValues.
extern QString CurAppVersion;
// The address of the product-data feed; empty until InitUpdateValues.
extern QString AppUpdateURL;
// Set when the update window opens; nothing reads it.
extern bool UpdateWindowShown;

// Sets CurAppVersion from the application's version numbers and AppUpdateURL to the feed address.
void InitUpdateValues();

// The feed on the maker's web server: https://<maker host>/updates/ubrelapp2.plist.
QString feedAddress();

// --- seam for tests ---
// Makes InitUpdateValues use address (a local test server) instead of the maker's feed; empty restores it.
void overrideFeedAddress(const QString &address);

} // namespace ModuleUpdater

#pragma once
// Interface texts of the update check, looked up under "UpdateLanguage.<name>" in the localization table
// of the language (empty: the current interface language), with the default fixed here.

#include <QString>

namespace UpdateLanguage {

QString langVinfoNewVersionsInfo(const QString &language = QString());
QString langVinfoCurrent(const QString &language = QString());
QString langVinfoDownload(const QString &language = QString());
QString langVinfoNewVersion(const QString &language = QString());
QString langVinfoProductInfo(const QString &language = QString());
QString langCheckForUpdate(const QString &language = QString());
QString langCloseButton(const QString &language = QString());
QString langVersionsCheck1(const QString &language = QString());
QString langError(const QString &language = QString());
QString langVersionsCheck0(const QString &language = QString());
QString langVersionsCheck2(const QString &language = QString());
QString langVersionsCheck3(const QString &language = QString());
QString langVersionsCheck4(const QString &language = QString());
QString langVersionsCheck5(const QString &language = QString());
QString langReleased(const QString &language = QString());
// The message when an address is not a web address and is not opened; the address follows on its own line.
QString langAddressRefused(const QString &language = QString());
// Not shown: the language of the release notes ("de" picks the German ones).
QString langUpaterLANG(const QString &language = QString());

} // namespace UpdateLanguage

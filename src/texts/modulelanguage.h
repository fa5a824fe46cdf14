/*
 * Declares the accessors of the ModuleLanguage text module, one per interface text, each returning
 * a single QString. Without an argument a call answers in the current interface language. A tag
 * such as "de-AT" picks its table by the rules of texts::lookup, falling back to "de" and then to
 * the English table. A table value replaces the default even when it is empty, so a table can
 * blank a text. The first call for a language reads that language's table files, and later calls
 * answer from the kept table.
 */
#pragma once
// Interface texts of the program. Each one is looked up under "ModuleLanguage.<name>" in the
// localization table of the language (empty: the current interface language), with the default
// fixed here when the table has no value for it.

#include <QString>

namespace ModuleLanguage {

// The function's name is the second part of the key in the table files: an entry reaches this text
// only when it is spelt exactly "ModuleLanguage.langStartApp", and an entry under any other
// spelling is never used.
QString langStartApp(const QString &language = QString());
QString langAppName(const QString &language = QString());
QString langDetectedLanguages(const QString &language = QString());
QString langAvailableRegions(const QString &language = QString());
QString langDropAppHere(const QString &language = QString());
QString langDoubleClick(const QString &language = QString());
QString langSystemLocale(const QString &language = QString());
QString langAbout(const QString &language = QString());
QString langMnuCopy(const QString &language = QString());
QString langMnuEdit(const QString &language = QString());
QString langMnuHilfe(const QString &language = QString());
QString langMnuNewInThisRelease(const QString &language = QString());
QString langMnuReportProblem(const QString &language = QString());
QString langMnuRequestFeature(const QString &language = QString());
QString langOpenTervikHomepage(const QString &language = QString());
QString langProductPage(const QString &language = QString());
// The address texts here and below go through the same tables as the rest, so a language's table
// can give them a value of its own.
QString langProductPageURL(const QString &language = QString());
QString langAppInfoTextString(const QString &language = QString());
QString langDropAppsOnly(const QString &language = QString());
QString langMnuUndo(const QString &language = QString());
QString langMnuCut(const QString &language = QString());
QString langMnuPaste(const QString &language = QString());
QString langMnuDelete(const QString &language = QString());
QString langMnuSelectAll(const QString &language = QString());
QString langMnuFile(const QString &language = QString());
QString langMnuOpenApp(const QString &language = QString());
QString langSelectApplication(const QString &language = QString());
QString langCheckUpdate(const QString &language = QString());
QString langMnuClearApp(const QString &language = QString());
QString langOpenRecent(const QString &language = QString());
QString langKelvadoEmail(const QString &language = QString());
QString langKelvadoURLShort(const QString &language = QString());
QString langNoDarkMode(const QString &language = QString());
QString LANG(const QString &language = QString());
QString langSearchRegion(const QString &language = QString());
// Its default is texts::defaultReleaseNotes(), 108 lines without a final line feed; a table entry
// replaces that whole text at once.
QString langNewInThisReleaseText(const QString &language = QString());
QString langApptitle(const QString &language = QString());
QString langClearMenu(const QString &language = QString());
QString langUnableToOpenFile(const QString &language = QString());
QString langView(const QString &language = QString());
QString langAppInfoHT(const QString &language = QString());
QString langClickToClose(const QString &language = QString());
QString langSendEMail(const QString &language = QString());
QString langPrivacyPolicyURL(const QString &language = QString());
QString langPrivacyPolicy(const QString &language = QString());
QString langNewsURL(const QString &language = QString());
QString langNews(const QString &language = QString());
QString langAnzahlRegionen(const QString &language = QString());
QString langAppNotExists(const QString &language = QString());
QString langShowAppInFinder(const QString &language = QString());
QString langStart(const QString &language = QString());
QString langRecentSearches(const QString &language = QString());
QString langRecentSearchesCount(const QString &language = QString());
QString langDefaultValue(const QString &language = QString());
QString langClose(const QString &language = QString());
QString langSettings(const QString &language = QString());
QString langClear(const QString &language = QString());
// "##" stands for the program's name.
QString langNotResponding(const QString &language = QString());
// "##" stands for the item's name as far as it can be shown.
QString langNameNotText(const QString &language = QString());

} // namespace ModuleLanguage

/*
 * Each function returns one interface text of the update check by passing the module name
 * "UpdateLanguage", its own name as key, the English default and the language to
 * texts::moduleText.
 */
#include "update/updatelanguage.h"

#include "texts/textlookup.h"

namespace UpdateLanguage {

namespace {
QString text(const char *name, const QString &defaultText, const QString &language)
{
    // The key is the function's own name, so renaming a function here changes which localized text
    // is found.
    return texts::moduleText("UpdateLanguage", name, defaultText, language);
}
} // namespace

QString langVinfoNewVersionsInfo(const QString &language)
{
    // The heading above the new release's details.
    return text("langVinfoNewVersionsInfo", QStringLiteral("Information about the new release:"), language);
}

QString langVinfoCurrent(const QString &language)
{
    // The label for the running version, next to the label of the newest release.
    return text("langVinfoCurrent", QStringLiteral("Your version:"), language);
}

QString langVinfoDownload(const QString &language)
{
    return text("langVinfoDownload", QStringLiteral("Download new release"), language);
}

QString langVinfoNewVersion(const QString &language)
{
    // Despite its name, this labels the newest release read from the feed, not the running one.
    return text("langVinfoNewVersion", QStringLiteral("Current release:"), language);
}

QString langVinfoProductInfo(const QString &language)
{
    return text("langVinfoProductInfo", QStringLiteral("Information about the app"), language);
}

QString langCheckForUpdate(const QString &language)
{
    return text("langCheckForUpdate", QStringLiteral("Check for update"), language);
}

QString langCloseButton(const QString &language)
{
    return text("langCloseButton", QStringLiteral("Close"), language);
}

// The texts of codes 1 to 4 begin with a blank: they follow langError directly.
QString langVersionsCheck1(const QString &language)
{
    return text("langVersionsCheck1", QStringLiteral(" Not enough paretemers for function CheckVersion()"), language);
}

QString langError(const QString &language)
{
    return text("langError", QStringLiteral("Error:"), language);
}

QString langVersionsCheck0(const QString &language)
{
    // The text for code 0 has no leading blank, as it is shown without langError.
    return text("langVersionsCheck0", QStringLiteral("You have the current release"), language);
}

QString langVersionsCheck2(const QString &language)
{
    return text("langVersionsCheck2", QStringLiteral(" CheckVersion(): incorrect URL or server not available"),
                language);
}

QString langVersionsCheck3(const QString &language)
{
    return text("langVersionsCheck3",
                QStringLiteral(" CheckUpdate(): incorrect XML format in plist or file not available"), language);
}

QString langVersionsCheck4(const QString &language)
{
    return text("langVersionsCheck4",
                QStringLiteral(" CheckUpdate(): syntax error in plist. File cannot read or versions information not "
                               "available"),
                language);
}

QString langVersionsCheck5(const QString &language)
{
    // Code 5, like code 0, is a plain message rather than an error, so it has no leading blank.
    return text("langVersionsCheck5", QStringLiteral("Your app needs to be updated"), language);
}

QString langReleased(const QString &language)
{
    return text("langReleased", QStringLiteral("Released on:"), language);
}

QString langUpaterLANG(const QString &language)
{
    // Not an interface text: the value only chooses the release notes, with English as the default
    // unless a table gives "de".
    return text("langUpaterLANG", QStringLiteral("en"), language);
}

QString langAddressRefused(const QString &language)
{
    // The refused address is shown after this text on its own line.
    return text("langAddressRefused", QStringLiteral("This is not a web address, so it was not opened:"), language);
}

} // namespace UpdateLanguage

/*
 * Supplies each interface text as its own function, which passes a key name, a built-in default
 * and the requested language to texts::moduleText under the "ModuleLanguage" section. The result
 * of that lookup is returned unchanged. Nothing here caches a text, and no function depends on
 * another, so any function can be added or removed on its own. Most defaults are English; some are
 * built from the identity constants.
 */
#include "texts/modulelanguage.h"

#include "identity.h"
#include "texts/releasenotes.h"
#include "texts/textlookup.h"

namespace ModuleLanguage {
namespace {

// Each caller passes a string literal as name, and that literal, not the C++ function name, is the
// key a table must use; renaming a function leaves its key unchanged.
QString text(const char *name, const QString &defaultText, const QString &language)
{
    return texts::moduleText("ModuleLanguage", name, defaultText, language);
}

} // namespace

// One function per text; every call asks the lookup again, so a text follows the table it finds.

QString langStartApp(const QString &language)
{
    return text("langStartApp", QStringLiteral("Start Application"), language);
}

QString langAppName(const QString &language)
{
    // Shares its default with langApptitle, but the two keys are looked up separately, so a table
    // can give them different texts.
    return text("langAppName", QStringLiteral("Ubrel Parlomat"), language);
}

QString langDetectedLanguages(const QString &language)
{
    return text("langDetectedLanguages", QStringLiteral("Detected Languages"), language);
}

QString langAvailableRegions(const QString &language)
{
    return text("langAvailableRegions", QStringLiteral("Available Regions"), language);
}

QString langDropAppHere(const QString &language)
{
    // The default carries its own line breaks and two leading spaces per line, and this layout is
    // part of the text.
    return text("langDropAppHere", QStringLiteral("  Drop\n  App\n  here"), language);
}

QString langDoubleClick(const QString &language)
{
    // The default ends in "Context menu " with a trailing space, which is kept as part of the
    // text.
    return text("langDoubleClick",
                QStringLiteral("Double click to start application\nor adds an application\n\nContext menu "), language);
}

QString langSystemLocale(const QString &language)
{
    return text("langSystemLocale", QStringLiteral("System locale"), language);
}

QString langAbout(const QString &language)
{
    return text("langAbout", QStringLiteral("About"), language);
}

QString langMnuCopy(const QString &language)
{
    // In Qt menu texts, a & before a letter marks that letter as the keyboard accelerator, and
    // "&&" shows a literal ampersand.
    return text("langMnuCopy", QStringLiteral("&Copy"), language);
}

QString langMnuEdit(const QString &language)
{
    return text("langMnuEdit", QStringLiteral("&Edit"), language);
}

QString langMnuHilfe(const QString &language)
{
    // This menu title carries no & accelerator, unlike the File and Edit titles.
    return text("langMnuHilfe", QStringLiteral("Help"), language);
}

QString langMnuNewInThisRelease(const QString &language)
{
    return text("langMnuNewInThisRelease", QStringLiteral("New in this release"), language);
}

QString langMnuReportProblem(const QString &language)
{
    return text("langMnuReportProblem", QStringLiteral("Report Problem"), language);
}

QString langMnuRequestFeature(const QString &language)
{
    return text("langMnuRequestFeature", QStringLiteral("Feature Request"), language);
}

QString langOpenTervikHomepage(const QString &language)
{
    return text("langOpenTervikHomepage", QStringLiteral("Open Kelvado homepage"), language);
}

QString langProductPage(const QString &language)
{
    return text("langProductPage", QStringLiteral("Product information"), language);
}

QString langProductPageURL(const QString &language)
{
    // Built on every call from the homepage constant plus a path that ends in "v"; the
    // concatenated URL is the whole default.
    return text("langProductPageURL",
                QString::fromLatin1(identity::kMakerHomepage) + QStringLiteral("/apps/ubrelapp/v"), language);
}

QString langAppInfoTextString(const QString &language)
{
    return text("langAppInfoTextString",
                QStringLiteral("With «Ubrel Parlomat» you can start your app in different Languages and different locale"), language);
}

QString langDropAppsOnly(const QString &language)
{
    return text("langDropAppsOnly", QStringLiteral("You can only drop applications"), language);
}

QString langMnuUndo(const QString &language)
{
    return text("langMnuUndo", QStringLiteral("&Undo"), language);
}

QString langMnuCut(const QString &language)
{
    return text("langMnuCut", QStringLiteral("&Cut"), language);
}

QString langMnuPaste(const QString &language)
{
    return text("langMnuPaste", QStringLiteral("&Paste"), language);
}

QString langMnuDelete(const QString &language)
{
    return text("langMnuDelete", QStringLiteral("&Delete"), language);
}

QString langMnuSelectAll(const QString &language)
{
    return text("langMnuSelectAll", QStringLiteral("Select &All"), language);
}

QString langMnuFile(const QString &language)
{
    return text("langMnuFile", QStringLiteral("&File"), language);
}

QString langMnuOpenApp(const QString &language)
{
    return text("langMnuOpenApp", QStringLiteral("Add Application"), language);
}

QString langSelectApplication(const QString &language)
{
    return text("langSelectApplication", QStringLiteral("Select an Application"), language);
}

QString langCheckUpdate(const QString &language)
{
    return text("langCheckUpdate", QStringLiteral("Check for update"), language);
}

QString langMnuClearApp(const QString &language)
{
    return text("langMnuClearApp", QStringLiteral("Clear Application"), language);
}

QString langOpenRecent(const QString &language)
{
    return text("langOpenRecent", QStringLiteral("Open Recent Apps"), language);
}

QString langKelvadoEmail(const QString &language)
{
    // Defaults taken from identity constants go through fromLatin1, so those constants must hold
    // Latin-1 bytes.
    return text("langKelvadoEmail", QString::fromLatin1(identity::kSupportMail), language);
}

QString langKelvadoURLShort(const QString &language)
{
    return text("langKelvadoURLShort", QString::fromLatin1(identity::kMakerHost), language);
}

QString langNoDarkMode(const QString &language)
{
    return text("langNoDarkMode", QStringLiteral("No Dark Mode"), language);
}

QString LANG(const QString &language)
{
    // Yields a language code, "en" by default, rather than readable text.
    return text("LANG", QStringLiteral("en"), language);
}

QString langSearchRegion(const QString &language)
{
    return text("langSearchRegion", QStringLiteral("Search Region"), language);
}

QString langNewInThisReleaseText(const QString &language)
{
    // texts::defaultReleaseNotes runs on every call, because the default argument is evaluated
    // before the lookup, even when a table has an entry.
    return text("langNewInThisReleaseText", texts::defaultReleaseNotes(), language);
}

QString langApptitle(const QString &language)
{
    return text("langApptitle", QStringLiteral("Ubrel Parlomat"), language);
}

QString langClearMenu(const QString &language)
{
    return text("langClearMenu", QStringLiteral("Clear Menu"), language);
}

QString langUnableToOpenFile(const QString &language)
{
    // The ## in the default is kept as it is; nothing in this function substitutes it.
    return text("langUnableToOpenFile", QStringLiteral("Unable to open the file «##»"), language);
}

QString langView(const QString &language)
{
    return text("langView", QStringLiteral("View"), language);
}

QString langAppInfoHT(const QString &language)
{
    return text("langAppInfoHT", QStringLiteral("Click for more information"), language);
}

QString langClickToClose(const QString &language)
{
    return text("langClickToClose", QStringLiteral("Press ESC or click to close window"), language);
}

QString langSendEMail(const QString &language)
{
    return text("langSendEMail", QStringLiteral("Send e-mail"), language);
}

QString langPrivacyPolicyURL(const QString &language)
{
    return text("langPrivacyPolicyURL",
                QStringLiteral("https://") + QString::fromLatin1(identity::kMakerHost) + QStringLiteral("/security/"), language);
}

QString langPrivacyPolicy(const QString &language)
{
    return text("langPrivacyPolicy", QStringLiteral("Privacy Policy"), language);
}

QString langNewsURL(const QString &language)
{
    return text("langNewsURL",
                QStringLiteral("https://") + QString::fromLatin1(identity::kMakerHost) + QStringLiteral("/news/"), language);
}

QString langNews(const QString &language)
{
    return text("langNews", QStringLiteral("Kelvado News"), language);
}

QString langAnzahlRegionen(const QString &language)
{
    return text("langAnzahlRegionen", QStringLiteral("Number of regions"), language);
}

QString langAppNotExists(const QString &language)
{
    return text("langAppNotExists", QStringLiteral("The application is not available"), language);
}

QString langShowAppInFinder(const QString &language)
{
    return text("langShowAppInFinder", QStringLiteral("Show application in Finder"), language);
}

QString langStart(const QString &language)
{
    return text("langStart", QStringLiteral("Start"), language);
}

QString langRecentSearches(const QString &language)
{
    return text("langRecentSearches", QStringLiteral("Recent searches"), language);
}

QString langRecentSearchesCount(const QString &language)
{
    // The settings window titles its group box with this text and calls it without a language.
    return text("langRecentSearchesCount", QStringLiteral("Count of recent searches"), language);
}

QString langDefaultValue(const QString &language)
{
    // The label of the settings window's button that resets the slider.
    return text("langDefaultValue", QStringLiteral("Default value"), language);
}

QString langClose(const QString &language)
{
    // The text of the settings window's default button, which Return, Enter and Escape also press.
    return text("langClose", QStringLiteral("Close"), language);
}

QString langSettings(const QString &language)
{
    // Its default is German text, while the neighbouring defaults are English.
    return text("langSettings", QStringLiteral("Einstellungen"), language);
}

QString langClear(const QString &language)
{
    return text("langClear", QStringLiteral("Clear"), language);
}

QString langNotResponding(const QString &language)
{
    // The ## here is also returned as it stands.
    return text("langNotResponding",
                QStringLiteral("## is already running but does not respond, so nothing was opened. Try again when it responds."),
                language);
}

QString langNameNotText(const QString &language)
{
    // The \" escapes put plain double quotes around ##, which reaches callers unreplaced, like the
    // other ## texts.
    return text("langNameNotText",
                QStringLiteral("The name of \"##\" is not valid UTF-8 text, so it cannot be opened. Rename it and try again."),
                language);
}

} // namespace ModuleLanguage

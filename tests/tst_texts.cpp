/*
 * Checks the text lookup layer: each interface text function must return its literal default, be
 * looked up under its own key, and pass its language argument to a replaceable source. The bundled
 * German and English tables are checked for completeness and shape, and the language is chosen
 * from lists of interface languages or environment variables. The environment cases rerun this
 * same executable as a child with --print-current-texts, which prints one pipe-separated line of
 * the texts it sees. The source and the forced language are global, so cleanup resets both after
 * each test function.
 */
#include "about/moduleerrorandfeature_texts.h"
#include "identity.h"
#include "mainwindow/mainmenubar.h"
#include "support/childprocess.h"
#include "texts/modulelanguage.h"
#include "texts/qttranslations.h"
#include "texts/textlookup.h"

#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QSet>
#include <QTest>

#include <cstdio>
#include <memory>

namespace {

using TextFn = QString (*)(const QString &);

// One entry per interface text: the key it is looked up under, the function that returns it, and
// its expected default.
struct Text
{
    // The key must be exactly what fn asks the source for; everyText proves this by answering only
    // that key.
    const char *key;
    // fn takes a language code and returns the looked-up or default text for it.
    TextFn fn;
    // The default as the program fixes it; null for the release notes, whose prose is ours (their
    // shape is checked on its own).
    QString expected;
};

// Built once at static initialisation from the identity constant, and used in every address
// default so the expected values follow it.
const QString kHost = QString::fromLatin1(identity::kMakerHost);

// The key is made by stringizing the function name. The key and the function therefore cannot name
// different texts.
#define ML(name, expected) Text{"ModuleLanguage." #name, &ModuleLanguage::name, expected}

// Every interface text with its key and literal default, in the module's order.
const Text kTexts[] = {
    ML(langStartApp, "Start Application"),
    ML(langAppName, "Ubrel Parlomat"),
    ML(langDetectedLanguages, "Detected Languages"),
    ML(langAvailableRegions, "Available Regions"),
    ML(langDropAppHere, "  Drop\n  App\n  here"),
    ML(langDoubleClick, "Double click to start application\nor adds an application\n\nContext menu "),
    ML(langSystemLocale, "System locale"),
    ML(langAbout, "About"),
    ML(langMnuCopy, "&Copy"),
    ML(langMnuEdit, "&Edit"),
    ML(langMnuHilfe, "Help"),
    ML(langMnuNewInThisRelease, "New in this release"),
    ML(langMnuReportProblem, "Report Problem"),
    ML(langMnuRequestFeature, "Feature Request"),
    ML(langOpenTervikHomepage, "Open Kelvado homepage"),
    ML(langProductPage, "Product information"),
    ML(langProductPageURL, "http://" + kHost + "/apps/ubrelapp/v"),
    ML(langAppInfoTextString,
       QString::fromUtf8("With \u00abUbrel Parlomat\u00bb you can start your app in different Languages and "
                         "different locale")),
    ML(langDropAppsOnly, "You can only drop applications"),
    ML(langMnuUndo, "&Undo"),
    ML(langMnuCut, "&Cut"),
    ML(langMnuPaste, "&Paste"),
    ML(langMnuDelete, "&Delete"),
    ML(langMnuSelectAll, "Select &All"),
    ML(langMnuFile, "&File"),
    ML(langMnuOpenApp, "Add Application"),
    ML(langSelectApplication, "Select an Application"),
    ML(langCheckUpdate, "Check for update"),
    ML(langMnuClearApp, "Clear Application"),
    ML(langOpenRecent, "Open Recent Apps"),
    ML(langKelvadoEmail, QString::fromLatin1(identity::kSupportMail)),
    ML(langKelvadoURLShort, kHost),
    ML(langNoDarkMode, "No Dark Mode"),
    ML(LANG, "en"),
    ML(langSearchRegion, "Search Region"),
    ML(langNewInThisReleaseText, QString()),
    ML(langApptitle, "Ubrel Parlomat"),
    ML(langClearMenu, "Clear Menu"),
    ML(langUnableToOpenFile, QString::fromUtf8("Unable to open the file \u00ab##\u00bb")),
    ML(langView, "View"),
    ML(langAppInfoHT, "Click for more information"),
    ML(langClickToClose, "Press ESC or click to close window"),
    ML(langSendEMail, "Send e-mail"),
    ML(langPrivacyPolicyURL, "https://" + kHost + "/security/"),
    ML(langPrivacyPolicy, "Privacy Policy"),
    ML(langNewsURL, "https://" + kHost + "/news/"),
    ML(langNews, "Kelvado News"),
    ML(langAnzahlRegionen, "Number of regions"),
    ML(langAppNotExists, "The application is not available"),
    ML(langShowAppInFinder, "Show application in Finder"),
    ML(langStart, "Start"),
    ML(langRecentSearches, "Recent searches"),
    ML(langRecentSearchesCount, "Count of recent searches"),
    ML(langDefaultValue, "Default value"),
    ML(langClose, "Close"),
    ML(langSettings, "Einstellungen"),
    ML(langClear, "Clear"),
    ML(langNotResponding, "## is already running but does not respond, so nothing was opened. Try again when it responds."),
    ML(langNameNotText, "The name of \"##\" is not valid UTF-8 text, so it cannot be opened. Rename it and try again."),
    Text{"ModuleErrorAndFeature.langAppQuestion", &ModuleErrorAndFeature::langAppQuestion,
         "Question about the application"},
};
#undef ML

// Searches linearly. qFatal ends the whole run on an unknown key, because that means a data row or
// table key matches no entry in kTexts.
const Text &textByKey(const QString &key)
{
    for (const Text &t : kTexts)
        if (key == QLatin1String(t.key))
            return t;
    qFatal("unknown text %s", qPrintable(key));
}

// The defaults, read with a source that holds nothing.
QString defaultOf(const Text &t)
{
    // A source that returns nullopt for every key forces fn back to its literal default. Resetting
    // to an empty source afterwards, as cleanup does, keeps this probe from leaking into later
    // lookups.
    texts::setSource([](const QString &, const QString &) { return std::optional<QString>(); });
    const QString value = t.fn(QString());
    texts::setSource({});
    return value;
}

// Texts whose values are addresses: the same in every language, and the same as the defaults.
const QSet<QString> kAddresses = {
    "ModuleLanguage.langProductPageURL", "ModuleLanguage.langKelvadoEmail",
    "ModuleLanguage.langKelvadoURLShort", "ModuleLanguage.langPrivacyPolicyURL", "ModuleLanguage.langNewsURL"};

} // namespace

class TstTexts : public QObject
{
    Q_OBJECT

private slots:
    // QtTest calls this after every test function, so a forced language or a custom source never
    // carries into the next test.
    void cleanup()
    {
        texts::setSource({});
        texts::followSystemLanguage();
    }

    // Checks three things about lookup. The source is asked exactly once per lookup, and an empty
    // string counts as a found value, while only nullopt falls back to the default. A forced
    // "de-AT" reaches the source as "de".
    void lookupAsksSourceAndFallsBack()
    {
        QStringList asked;
        texts::setSource([&](const QString &key, const QString &language) -> std::optional<QString> {
            asked << language + QLatin1Char(':') + key;
            if (key == QLatin1String("K.known"))
                return QStringLiteral("value");
            if (key == QLatin1String("K.empty"))
                return QString(); // an empty value is a value
            return std::nullopt;
        });
        QCOMPARE(texts::lookup("K.known", "default", "de"), QStringLiteral("value"));
        QCOMPARE(texts::lookup("K.other", "default", "de"), QStringLiteral("default"));
        // Even though the key is known, the result must be the empty string and not "default",
        // because only nullopt triggers the fallback.
        QCOMPARE(texts::lookup("K.empty", "default", "de"), QString());
        texts::forceCurrentLanguage("de-AT");
        QCOMPARE(texts::lookup("K.known", "default"), QStringLiteral("value"));
        // The last entry proves the lookup without a language asked for "de" after "de-AT" was
        // forced, so the region is dropped before the source is asked.
        QCOMPARE(asked, (QStringList{"de:K.known", "de:K.other", "de:K.empty", "de:K.known"}));
    }

    // One row per text: its literal default, and its key as the one thing that changes it.
    void everyText_data()
    {
        // The row name is the key itself, so a failing row names the text directly.
        QTest::addColumn<QString>("key");
        for (const Text &t : kTexts)
            QTest::newRow(t.key) << QString::fromLatin1(t.key);
    }
    void everyText()
    {
        QFETCH(QString, key);
        const Text &t = textByKey(key);
        const QString fallback = defaultOf(t);
        // Only the release notes have a null expected value; their default is checked in
        // releaseNotesDefault.
        if (!t.expected.isNull())
            QCOMPARE(fallback, t.expected);
        // A value for another key, or none at all, leaves this text at its default.
        texts::setSource([](const QString &k, const QString &) -> std::optional<QString> {
            if (k == QLatin1String("ModuleLanguage.other"))
                return QStringLiteral("other");
            return std::nullopt;
        });
        QCOMPARE(t.fn(QString()), fallback);
        QString askedLanguage;
        texts::setSource([&](const QString &k, const QString &language) -> std::optional<QString> {
            askedLanguage = language;
            if (k == key)
                return QStringLiteral("localized ") + k;
            return std::nullopt;
        });
        // The function must return the source's value unchanged and must pass "de" on as given.
        // This also shows the key in kTexts is the one the function really uses.
        QCOMPARE(t.fn("de"), QStringLiteral("localized ") + key);
        QCOMPARE(askedLanguage, QStringLiteral("de"));
    }

    void releaseNotesDefault()
    {
        // Checks only the shape of the release notes, not their prose.
        const QString notes = defaultOf(textByKey("ModuleLanguage.langNewInThisReleaseText"));
        const QStringList lines = notes.split(QLatin1Char('\n'));
        // The exact count of 108 lines, with no trailing newline and no carriage returns, means an
        // extra blank line or a CRLF edit shows up here.
        QCOMPARE(lines.size(), 108);
        QVERIFY(!notes.endsWith(QLatin1Char('\n')));
        QVERIFY(!notes.contains(QLatin1Char('\r')));
        QCOMPARE(lines.first(), QStringLiteral("Release 26.1.0"));
        QCOMPARE(lines.at(1), QStringLiteral("October 2026"));
        QCOMPARE(lines.last(), QStringLiteral("- Adaptation to the light and dark appearance of macOS"));
        QStringList heads;
        for (int i = 0; i < lines.size(); ++i)
            if (i == 0 || (i >= 2 && lines.at(i - 1).isEmpty() && lines.at(i - 2).isEmpty()))
                heads << lines.at(i) + QLatin1Char('/') + lines.at(i + 1);
        QCOMPARE(heads, (QStringList{"Release 26.1.0/October 2026", "Version 26.0.0/August 2026",
                                     "Release 2.1.0/November 2024", "Release 2.0.0/Janurary 2023",
                                     "Release 1.9.0/June 2022", "Release 1.8.0/January 2022",
                                     "Release 1.7.0/March 2021"}));
    }

    // "de_DE" reaches the German table just as "de" does. Forcing "de-AT" makes the current
    // language "de", which then applies to ModuleErrorAndFeature texts as well.
    void germanTable()
    {
        QCOMPARE(ModuleLanguage::LANG("de"), QStringLiteral("de"));
        QCOMPARE(ModuleLanguage::langStartApp("de_DE"), QStringLiteral("Programm starten"));
        // The German value equals the literal default, because the default of langSettings is
        // itself German; the English table overrides it.
        QCOMPARE(ModuleLanguage::langSettings("de"), QStringLiteral("Einstellungen"));
        texts::forceCurrentLanguage("de-AT");
        QCOMPARE(texts::currentLanguage(), QStringLiteral("de"));
        QCOMPARE(ModuleLanguage::LANG(), QStringLiteral("de"));
        QCOMPARE(ModuleErrorAndFeature::langAppQuestion(), QStringLiteral("Frage zum Programm"));
    }

    // A language without a table reads the English one, as a bundle falls back to its development
    // language: English throughout, "Settings" included, never the German default among English texts.
    void languageWithoutTableFallsBackToEnglish_data()
    {
        QTest::addColumn<QString>("language");
        QTest::newRow("French") << "fr-FR";
        QTest::newRow("C locale") << "C";
        QTest::newRow("none") << "";
    }
    // A language with no table, the C locale and an empty string all give "en". An explicit "it"
    // argument is served by the English table too.
    void languageWithoutTableFallsBackToEnglish()
    {
        QFETCH(QString, language);
        texts::forceCurrentLanguage(language);
        QCOMPARE(texts::currentLanguage(), QStringLiteral("en"));
        QCOMPARE(ModuleLanguage::LANG(), QStringLiteral("en"));
        // "Settings" can only come from the English table, since the literal default is
        // "Einstellungen". This is the case that proves the English table is read rather than the
        // defaults.
        QCOMPARE(ModuleLanguage::langSettings(), QStringLiteral("Settings"));
        QCOMPARE(ModuleLanguage::langStartApp(), QStringLiteral("Start Application"));
        QCOMPARE(ModuleLanguage::langSettings("it"), QStringLiteral("Settings"));
    }

    // Every known key must be in the German table with a non-blank value. Address texts must equal
    // their defaults, newline counts must match the defaults, and no value may end in a newline.
    void germanTableIsComplete()
    {
        QVERIFY(texts::availableLanguages().contains("de"));
        const QHash<QString, QString> table = texts::table("de");
        QSet<QString> known;
        for (const Text &t : kTexts) {
            const QString key = QString::fromLatin1(t.key);
            known << key;
            QVERIFY2(table.contains(key), qPrintable(key));
            const QString value = table.value(key);
            QVERIFY2(!value.trimmed().isEmpty(), qPrintable(key));
            const QString fallback = defaultOf(t);
            if (kAddresses.contains(key))
                QCOMPARE(value, fallback);
            // Multi-line texts keep their shape: callers draw or extend them line by line.
            QCOMPARE(value.count(QLatin1Char('\n')), fallback.count(QLatin1Char('\n')));
            // A trailing newline would add an empty last line for callers that split the text.
            QVERIFY2(!value.endsWith(QLatin1Char('\n')), qPrintable(key));
        }
        // A misspelt key in the table would never be asked for.
        for (auto it = table.cbegin(); it != table.cend(); ++it)
            if (it.key().startsWith(QLatin1String("ModuleLanguage.")))
                QVERIFY2(known.contains(it.key()), qPrintable("unknown key " + it.key()));

        // The German drop hint must indent every line by exactly two spaces, like the default.
        const QStringList drop = table.value("ModuleLanguage.langDropAppHere").split(QLatin1Char('\n'));
        for (const QString &line : drop)
            QVERIFY(line.startsWith(QLatin1String("  ")) && line.at(2) != QLatin1Char(' '));
        // Mirrors the default's layout: an empty third line, and a fourth line ending in a space
        // so more text can be appended.
        const QStringList dbl = table.value("ModuleLanguage.langDoubleClick").split(QLatin1Char('\n'));
        QVERIFY(dbl.at(2).isEmpty());
        QVERIFY(dbl.at(3).endsWith(QLatin1Char(' ')));
        QCOMPARE(table.value("ModuleLanguage.LANG"), QStringLiteral("de"));
    }

    // The defaults are English: the English table holds only what differs from them, so there is no
    // second copy to keep in step.
    void englishTableHoldsOnlyWhatDiffers()
    {
        // Each entry must be a ModuleLanguage key known to kTexts and must differ from its
        // default. textByKey aborts the run on a key that is not in kTexts.
        QVERIFY(texts::availableLanguages().contains("en"));
        const QHash<QString, QString> table = texts::table("en");
        for (auto it = table.cbegin(); it != table.cend(); ++it) {
            QVERIFY2(it.key().startsWith(QLatin1String("ModuleLanguage.")), qPrintable(it.key()));
            const Text &t = textByKey(it.key());
            QVERIFY2(it.value() != defaultOf(t), qPrintable("repeats its default: " + it.key()));
        }
        QCOMPARE(table.value("ModuleLanguage.langSettings"), QStringLiteral("Settings"));
    }

    // Each row lists interface languages in order of preference. The first entry whose base
    // language has a table wins, so "en" counts as a table and wins in "english first". Case and
    // the - or _ separator do not matter, and entries too short to name a language are skipped,
    // falling back to "en".
    void languageFromUiLanguages_data()
    {
        QTest::addColumn<QStringList>("uiLanguages");
        QTest::addColumn<QString>("expected");
        QTest::newRow("de-DE") << QStringList{"de-DE"} << "de";
        QTest::newRow("de_AT") << QStringList{"de_AT"} << "de";
        QTest::newRow("upper case") << QStringList{"DE"} << "de";
        QTest::newRow("first with table") << QStringList{"fr-FR", "de-CH", "en"} << "de";
        QTest::newRow("english first") << QStringList{"en-GB", "de"} << "en";
        QTest::newRow("no table") << QStringList{"fr", "it-IT"} << "en";
        QTest::newRow("none") << QStringList{} << "en";
        QTest::newRow("garbage") << QStringList{"", "-", "d"} << "en";
    }
    void languageFromUiLanguages()
    {
        QFETCH(QStringList, uiLanguages);
        QFETCH(QString, expected);
        QCOMPARE(texts::languageFor(uiLanguages), expected);
    }

    // The real system settings, read by a fresh process of this test: the interface language, its
    // texts, and Qt's own texts (a text field's context menu, the open dialog) loaded for it. The
    // quit item's fixed English text stays as it is.
    void systemLanguage_data()
    {
        QTest::addColumn<QString>("variable");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("expected");
        // The fields in order: current language, LANG, start text, settings text, the first
        // context-menu item, the dialog's look-in label, and the quit item. The quit item stays
        // "&Quit" in both languages.
        const QString german = QString::fromUtf8("de|de|Programm starten|Einstellungen|&R\u00fcckg\u00e4ngig|"
                                                 "Suchen in:|&Quit");
        const QString english = "en|en|Start Application|Settings|&Undo|Look in:|&Quit";
        QTest::newRow("LANGUAGE de_DE") << "LANGUAGE" << "de_DE:en" << german;
        QTest::newRow("LANGUAGE fr then de") << "LANGUAGE" << "fr:de" << german;
        QTest::newRow("LC_ALL de_AT") << "LC_ALL" << "de_AT.UTF-8" << german;
        QTest::newRow("LANGUAGE en") << "LANGUAGE" << "en_US" << english;
        QTest::newRow("LANGUAGE fr") << "LANGUAGE" << "fr_FR" << english;
        QTest::newRow("LC_ALL C") << "LC_ALL" << "C" << english;
    }
    // All four locale variables are removed before the row's own variable is set, so only that
    // variable decides the language. The offscreen platform lets the child's widgets run without a
    // display.
    void systemLanguage()
    {
        QFETCH(QString, variable);
        QFETCH(QString, value);
        QFETCH(QString, expected);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char *name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"})
            env.remove(QString::fromLatin1(name));
        env.insert(variable, value);
        env.insert("QT_QPA_PLATFORM", "offscreen");
        QProcess child;
        child.setProcessEnvironment(env);
        testsupport::endWithThisTest(child);
        child.start(QCoreApplication::applicationFilePath(), {"--print-current-texts"});
        // The child gets 30 seconds. Its output is trimmed to remove the newline printf adds.
        QVERIFY(child.waitForFinished(30000));
        QCOMPARE(child.exitCode(), 0);
        QCOMPARE(QString::fromUtf8(child.readAllStandardOutput()).trimmed(), expected);
    }
};

// The texts a user of this system sees, on one line.
int printCurrentTexts(int argc, char **argv)
{
    // installQtTranslations runs before any widget is built, so the context menu and the dialog
    // take their texts from the installed translations.
    QApplication app(argc, argv);
    texts::installQtTranslations();
    QLineEdit field;
    // The caller owns the menu that createStandardContextMenu returns, so unique_ptr deletes it.
    // The section call drops the shortcut text after a tab from the first item's label.
    std::unique_ptr<QMenu> menu(field.createStandardContextMenu());
    QFileDialog dialog;
    // The non-native dialog builds Qt's own widgets, so the lookInLabel child can be found. A
    // missing label prints a marker that can never match the expected line.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    auto *lookIn = dialog.findChild<QLabel *>(QStringLiteral("lookInLabel"));
    const QStringList line{texts::currentLanguage(),
                           ModuleLanguage::LANG(),
                           ModuleLanguage::langStartApp(),
                           ModuleLanguage::langSettings(),
                           menu->actions().value(0)->text().section(QLatin1Char('\t'), 0, 0),
                           lookIn ? lookIn->text() : QStringLiteral("(no label)"),
                           MainMenuBar::instance()->entry(QStringLiteral("FileQuit"))->text()};
    // Written as UTF-8 because the parent decodes the child's output with fromUtf8, as umlauts in
    // the German row need.
    std::printf("%s\n", line.join(QLatin1Char('|')).toUtf8().constData());
    return 0;
}

int main(int argc, char **argv)
{
    // Dispatches before any application object exists, because printCurrentTexts builds its own
    // QApplication and only one may exist per process.
    if (argc > 1 && qstrcmp(argv[1], "--print-current-texts") == 0)
        return printCurrentTexts(argc, argv);
    // The test runner only needs QCoreApplication, since all widget work happens in the child
    // process.
    QCoreApplication app(argc, argv);
    TstTexts test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_texts.moc"

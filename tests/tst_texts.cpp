#include "about/moduleerrorandfeature_texts.h"
#include "app/identity.h"
#include "texts/modulelanguage.h"
#include "texts/textlookup.h"

#include <QCoreApplication>
#include <QProcess>
#include <QSet>
#include <QTest>

#include <cstdio>

namespace {

using TextFn = QString (*)(const QString &);

struct Text
{
    const char *key;
    TextFn fn;
};

#define ML(name) Text{"ModuleLanguage." #name, &ModuleLanguage::name}

// Every interface text with its key, in the module's order.
const Text kTexts[] = {
    ML(langStartApp), ML(langAppName), ML(langDetectedLanguages), ML(langAvailableRegions),
    ML(langDropAppHere), ML(langDoubleClick), ML(langSystemLocale), ML(langAbout), ML(langMnuCopy),
    ML(langMnuEdit), ML(langMnuHilfe), ML(langMnuNewInThisRelease), ML(langMnuReportProblem),
    ML(langMnuRequestFeature), ML(langOpenTervikHomepage), ML(langProductPage), ML(langProductPageURL),
    ML(langAppInfoTextString), ML(langDropAppsOnly), ML(langMnuUndo), ML(langMnuCut), ML(langMnuPaste),
    ML(langMnuDelete), ML(langMnuSelectAll), ML(langMnuFile), ML(langMnuOpenApp), ML(langSelectApplication),
    ML(langCheckUpdate), ML(langMnuClearApp), ML(langOpenRecent), ML(langKelvadoEmail),
    ML(langKelvadoURLShort), ML(langNoDarkMode), ML(LANG), ML(langSearchRegion),
    ML(langNewInThisReleaseText), ML(langApptitle), ML(langClearMenu), ML(langUnableToOpenFile), ML(langView),
    ML(langAppInfoHT), ML(langClickToClose), ML(langSendEMail), ML(langPrivacyPolicyURL), ML(langPrivacyPolicy),
    ML(langNewsURL), ML(langNews), ML(langAnzahlRegionen), ML(langAppNotExists), ML(langShowAppInFinder),
    ML(langStart), ML(langRecentSearches), ML(langRecentSearchesCount), ML(langDefaultValue), ML(langClose),
    ML(langSettings), ML(langClear),
    Text{"ModuleErrorAndFeature.langAppQuestion", &ModuleErrorAndFeature::langAppQuestion},
};
#undef ML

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
    void cleanup()
    {
        texts::setSource({});
        texts::followSystemLanguage();
    }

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
        QCOMPARE(texts::lookup("K.empty", "default", "de"), QString());
        texts::forceCurrentLanguage("de-AT");
        QCOMPARE(texts::lookup("K.known", "default"), QStringLiteral("value"));
        QCOMPARE(asked, (QStringList{"de:K.known", "de:K.other", "de:K.empty", "de:K.known"}));
    }

    void everyTextHasItsKey_data()
    {
        QTest::addColumn<QString>("key");
        for (const Text &t : kTexts)
            QTest::newRow(t.key) << QString::fromLatin1(t.key);
    }
    void everyTextHasItsKey()
    {
        QFETCH(QString, key);
        const Text &t = textByKey(key);
        // A value for another key, or none at all, leaves this text at its default.
        texts::setSource([](const QString &k, const QString &) -> std::optional<QString> {
            if (k == QLatin1String("ModuleLanguage.other"))
                return QStringLiteral("other");
            return std::nullopt;
        });
        const QString fallback = t.fn(QString());
        QVERIFY(!fallback.isEmpty());
        QString askedLanguage;
        texts::setSource([&](const QString &k, const QString &language) -> std::optional<QString> {
            askedLanguage = language;
            if (k == key)
                return QStringLiteral("localized ") + k;
            return std::nullopt;
        });
        QCOMPARE(t.fn("de"), QStringLiteral("localized ") + key);
        QCOMPARE(askedLanguage, QStringLiteral("de"));
    }

    void exactDefaults_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("expected");
        QTest::newRow("drop here") << "ModuleLanguage.langDropAppHere" << "  Drop\n  App\n  here";
        QTest::newRow("double click")
            << "ModuleLanguage.langDoubleClick"
            << "Double click to start application\nor adds an application\n\nContext menu ";
        QTest::newRow("settings") << "ModuleLanguage.langSettings" << "Einstellungen";
        QTest::newRow("LANG") << "ModuleLanguage.LANG" << "en";
        QTest::newRow("menu access letter") << "ModuleLanguage.langMnuSelectAll" << "Select &All";
        QTest::newRow("guillemets") << "ModuleLanguage.langUnableToOpenFile"
                                    << QString::fromUtf8("Unable to open the file \u00ab##\u00bb");
        QTest::newRow("product page") << "ModuleLanguage.langProductPageURL"
                                      << "http://www.kelvado.example/apps/ubrelapp/v";
        QTest::newRow("privacy") << "ModuleLanguage.langPrivacyPolicyURL" << "https://www.kelvado.example/security/";
        QTest::newRow("news") << "ModuleLanguage.langNewsURL" << "https://www.kelvado.example/news/";
        QTest::newRow("host") << "ModuleLanguage.langKelvadoURLShort" << QString::fromLatin1(identity::kMakerHost);
        QTest::newRow("mail") << "ModuleLanguage.langKelvadoEmail" << QString::fromLatin1(identity::kSupportMail);
        QTest::newRow("question") << "ModuleErrorAndFeature.langAppQuestion" << "Question about the application";
    }
    void exactDefaults()
    {
        QFETCH(QString, key);
        QFETCH(QString, expected);
        QCOMPARE(defaultOf(textByKey(key)), expected);
    }

    void releaseNotesDefault()
    {
        const QString notes = defaultOf(textByKey("ModuleLanguage.langNewInThisReleaseText"));
        const QStringList lines = notes.split(QLatin1Char('\n'));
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

    void germanTable()
    {
        QCOMPARE(ModuleLanguage::LANG("de"), QStringLiteral("de"));
        QCOMPARE(ModuleLanguage::langStartApp("de_DE"), QStringLiteral("Programm starten"));
        QCOMPARE(ModuleLanguage::langSettings("de"), QStringLiteral("Einstellungen"));
        texts::forceCurrentLanguage("de-AT");
        QCOMPARE(texts::currentLanguage(), QStringLiteral("de"));
        QCOMPARE(ModuleLanguage::LANG(), QStringLiteral("de"));
        QCOMPARE(ModuleErrorAndFeature::langAppQuestion(), QStringLiteral("Frage zum Programm"));
        // A language without a table shows the defaults.
        texts::forceCurrentLanguage("fr-FR");
        QCOMPARE(texts::currentLanguage(), QString());
        QCOMPARE(ModuleLanguage::LANG(), QStringLiteral("en"));
        QCOMPARE(ModuleLanguage::langSettings(), QStringLiteral("Einstellungen"));
        QCOMPARE(ModuleLanguage::langStartApp("fr"), QStringLiteral("Start Application"));
    }

    void tableIsComplete_data()
    {
        QTest::addColumn<QString>("language");
        QTest::newRow("en") << "en";
        QTest::newRow("de") << "de";
    }
    void tableIsComplete()
    {
        QFETCH(QString, language);
        QVERIFY(texts::availableLanguages().contains(language));
        const QHash<QString, QString> table = texts::table(language);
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
            QVERIFY2(!value.endsWith(QLatin1Char('\n')), qPrintable(key));
        }
        // A misspelt key in the table would never be asked for.
        for (auto it = table.cbegin(); it != table.cend(); ++it)
            if (it.key().startsWith(QLatin1String("ModuleLanguage.")))
                QVERIFY2(known.contains(it.key()), qPrintable("unknown key " + it.key()));

        const QStringList drop = table.value("ModuleLanguage.langDropAppHere").split(QLatin1Char('\n'));
        for (const QString &line : drop)
            QVERIFY(line.startsWith(QLatin1String("  ")) && line.at(2) != QLatin1Char(' '));
        const QStringList dbl = table.value("ModuleLanguage.langDoubleClick").split(QLatin1Char('\n'));
        QVERIFY(dbl.at(2).isEmpty());
        QVERIFY(dbl.at(3).endsWith(QLatin1Char(' ')));
        QCOMPARE(table.value("ModuleLanguage.LANG"), language);
    }

    void englishTableMatchesDefaults()
    {
        const QHash<QString, QString> table = texts::table("en");
        for (const Text &t : kTexts) {
            const QString key = QString::fromLatin1(t.key);
            // The one German default gets its English word in the English table.
            const QString expected =
                key == QLatin1String("ModuleLanguage.langSettings") ? QStringLiteral("Settings") : defaultOf(t);
            QCOMPARE(table.value(key), expected);
        }
    }

    void languageFromUiLanguages_data()
    {
        QTest::addColumn<QStringList>("uiLanguages");
        QTest::addColumn<QString>("expected");
        QTest::newRow("de-DE") << QStringList{"de-DE"} << "de";
        QTest::newRow("de_AT") << QStringList{"de_AT"} << "de";
        QTest::newRow("upper case") << QStringList{"DE"} << "de";
        QTest::newRow("first with table") << QStringList{"fr-FR", "de-CH", "en"} << "de";
        QTest::newRow("english first") << QStringList{"en-GB", "de"} << "en";
        QTest::newRow("no table") << QStringList{"fr", "it-IT"} << QString();
        QTest::newRow("none") << QStringList{} << QString();
        QTest::newRow("garbage") << QStringList{"", "-", "d"} << QString();
    }
    void languageFromUiLanguages()
    {
        QFETCH(QStringList, uiLanguages);
        QFETCH(QString, expected);
        QCOMPARE(texts::languageFor(uiLanguages), expected);
    }

    // The real system settings, read by a fresh process of this test.
    void systemLanguage_data()
    {
        QTest::addColumn<QString>("variable");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("expected");
        QTest::newRow("LANGUAGE de_DE") << "LANGUAGE" << "de_DE:en" << "de|de|Programm starten";
        QTest::newRow("LANGUAGE fr then de") << "LANGUAGE" << "fr:de" << "de|de|Programm starten";
        QTest::newRow("LANGUAGE en") << "LANGUAGE" << "en_US" << "en|en|Start Application";
        QTest::newRow("LC_ALL de_AT") << "LC_ALL" << "de_AT.UTF-8" << "de|de|Programm starten";
        QTest::newRow("LANGUAGE fr") << "LANGUAGE" << "fr_FR" << "|en|Start Application";
    }
    void systemLanguage()
    {
        QFETCH(QString, variable);
        QFETCH(QString, value);
        QFETCH(QString, expected);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char *name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"})
            env.remove(QString::fromLatin1(name));
        env.insert(variable, value);
        QProcess child;
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(), {"--print-current-texts"});
        QVERIFY(child.waitForFinished(30000));
        QCOMPARE(child.exitCode(), 0);
        QCOMPARE(QString::fromUtf8(child.readAllStandardOutput()).trimmed(), expected);
    }
};

int main(int argc, char **argv)
{
    if (argc > 1 && qstrcmp(argv[1], "--print-current-texts") == 0) {
        QCoreApplication app(argc, argv);
        const QString line = texts::currentLanguage() + QLatin1Char('|') + ModuleLanguage::LANG() + QLatin1Char('|') +
                             ModuleLanguage::langStartApp();
        std::printf("%s\n", line.toUtf8().constData());
        return 0;
    }
    QCoreApplication app(argc, argv);
    TstTexts test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_texts.moc"

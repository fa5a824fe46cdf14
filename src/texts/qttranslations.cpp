/*
 * Installs Qt's own "qtbase" translations for the current interface language on the running
 * application. It skips English, a language with no table, and a program without an application
 * object.
 */
#include "texts/qttranslations.h"

#include "texts/textlookup.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <cstdio>

namespace texts {

bool installQtTranslations()
{
    const QString language = currentLanguage();
    if (language.isEmpty() || language == QLatin1String("en") || !QCoreApplication::instance())
        return false;
    // Parented to the application, so an installed translator lives as long as it does; one that
    // fails to load is deleted here.
    auto *translator = new QTranslator(QCoreApplication::instance());
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    if (!translator->load(QLocale(language), QStringLiteral("qtbase"), QStringLiteral("_"), folder)) {
        std::fprintf(stderr, "texts: no Qt translations for %s in %s\n", qPrintable(language), qPrintable(folder));
        delete translator;
        return false;
    }
    QCoreApplication::installTranslator(translator);
    return true;
}

} // namespace texts

/*
 * Resolves interface languages to the table folders under ":/texts" and answers text lookups from
 * JSON tables read lazily into one process-wide State. Every public function takes the State's
 * mutex and then calls the ...Locked helpers, which assume the mutex is held and may fill the
 * caches: the folder list, each table and the system language. lookup either reads the cached
 * table or, when a test has set a Source, asks that function outside the lock.
 */
#include "texts/textlookup.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QMutex>
#include <QMutexLocker>

#include <cstdio>
#include <map>

namespace texts {
namespace {

constexpr char kRoot[] = ":/texts";
// The language the program is written in: its table stands in for a language without one.
constexpr char kDevelopmentLanguage[] = "en";

struct State
{
    QMutex mutex;
    bool languagesRead = false;
    QStringList languages;                          // tables in the resources
    std::map<QString, QHash<QString, QString>> tables; // read on first use
    bool systemLanguageKnown = false;
    QString systemLanguage;
    std::optional<QString> forcedLanguage;
    Source source;
};

State &state()
{
    // Built on the first call, which C++ static initialisation makes thread-safe; after that every
    // member is read and written only with mutex held.
    static State s;
    return s;
}

const QStringList &languagesLocked(State &s)
{
    if (!s.languagesRead) {
        s.languagesRead = true;
        // Read once and kept, even when empty; the subfolder names, sorted by name, are the table
        // names.
        s.languages = QDir(QString::fromLatin1(kRoot)).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    }
    return s.languages;
}

// Table name for one language tag: the exact name, else its language part; empty when neither exists.
QString resolveLocked(State &s, const QString &tag)
{
    const QStringList &names = languagesLocked(s);
    QString t = tag.trimmed();
    // Example: " de_AT " becomes "de-AT"; with no table of that name, the part before the first
    // "-" gives "de". Both comparisons ignore case, but the folder's own spelling is returned.
    t.replace(QLatin1Char('_'), QLatin1Char('-'));
    if (t.isEmpty())
        return {};
    for (const QString &name : names)
        if (name.compare(t, Qt::CaseInsensitive) == 0)
            return name;
    const QString primary = t.section(QLatin1Char('-'), 0, 0);
    for (const QString &name : names)
        if (name.compare(primary, Qt::CaseInsensitive) == 0)
            return name;
    return {};
}

QString languageForLocked(State &s, const QStringList &uiLanguages)
{
    for (const QString &tag : uiLanguages) {
        const QString name = resolveLocked(s, tag);
        if (!name.isEmpty())
            return name;
    }
    // No tag matched: the English table, or empty when even that folder is absent.
    return resolveLocked(s, QString::fromLatin1(kDevelopmentLanguage));
}

const QHash<QString, QString> &tableLocked(State &s, const QString &language)
{
    auto it = s.tables.find(language);
    if (it != s.tables.end())
        return it->second;
    QHash<QString, QString> values;
    const QDir dir(QString::fromLatin1(kRoot) + QLatin1Char('/') + language);
    const QStringList files = dir.entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name);
    for (const QString &fileName : files) {
        QFile file(dir.filePath(fileName));
        if (!file.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "texts: cannot read %s\n", qPrintable(file.fileName()));
            continue;
        }
        QJsonParseError error{};
        const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &error);
        if (!doc.isObject()) {
            std::fprintf(stderr, "texts: %s is not a JSON object: %s\n", qPrintable(file.fileName()),
                         qPrintable(error.errorString()));
            continue;
        }
        const QJsonObject object = doc.object();
        // Files are read in name order and QHash::insert replaces, so a key repeated in a later
        // file wins; non-string values are skipped.
        for (auto v = object.begin(); v != object.end(); ++v)
            if (v.value().isString())
                values.insert(v.key(), v.value().toString());
    }
    // Cached even when some files failed, so a broken file is reported once and not retried.
    // std::map does not move its elements on insertion, so references returned earlier stay valid.
    return s.tables.emplace(language, std::move(values)).first->second;
}

QString currentLocked(State &s)
{
    // A forced language is resolved on every call and never cached; the system's UI languages are
    // resolved once, so a later change of the system locale is not seen.
    if (s.forcedLanguage)
        return languageForLocked(s, {*s.forcedLanguage});
    if (!s.systemLanguageKnown) {
        s.systemLanguageKnown = true;
        s.systemLanguage = languageForLocked(s, QLocale::system().uiLanguages());
    }
    return s.systemLanguage;
}

} // namespace

QString lookup(const QString &key, const QString &defaultText, const QString &language)
{
    State &s = state();
    Source source;
    QString resolved;
    {
        QMutexLocker lock(&s.mutex);
        resolved = language.isEmpty() ? currentLocked(s) : languageForLocked(s, {language});
        if (!s.source) {
            if (resolved.isEmpty())
                return defaultText;
            const QHash<QString, QString> &values = tableLocked(s, resolved);
            const auto it = values.constFind(key);
            return it == values.constEnd() ? defaultText : it.value();
        }
        // Copied, so a setSource during the call cannot destroy the function that is running.
        source = s.source;
        // Empty only when no table resolved; the source then gets the language as passed, which is
        // empty for the current language.
        if (resolved.isEmpty())
            resolved = language;
    }
    // Outside the lock: a test's source may ask for texts itself.
    const std::optional<QString> value = source(key, resolved);
    return value ? *value : defaultText;
}

QString currentLanguage()
{
    State &s = state();
    QMutexLocker lock(&s.mutex);
    return currentLocked(s);
}

QString languageFor(const QStringList &uiLanguages)
{
    State &s = state();
    QMutexLocker lock(&s.mutex);
    return languageForLocked(s, uiLanguages);
}

QStringList availableLanguages()
{
    State &s = state();
    QMutexLocker lock(&s.mutex);
    return languagesLocked(s);
}

QHash<QString, QString> table(const QString &language)
{
    State &s = state();
    QMutexLocker lock(&s.mutex);
    // Exact folder names only: "de-AT" or "DE" give an empty table, and nothing is cached for
    // them.
    if (!languagesLocked(s).contains(language))
        return {};
    return tableLocked(s, language);
}

void setSource(Source source)
{
    State &s = state();
    QMutexLocker lock(&s.mutex);
    s.source = std::move(source);
}

void forceCurrentLanguage(const QString &language)
{
    State &s = state();
    QMutexLocker lock(&s.mutex);
    // Only stored; the choice is made at each later currentLanguage or lookup.
    s.forcedLanguage = language;
}

void followSystemLanguage()
{
    State &s = state();
    QMutexLocker lock(&s.mutex);
    s.forcedLanguage.reset();
}

QString moduleText(const char *module, const char *name, const QString &defaultText, const QString &language)
{
    return lookup(QLatin1String(module) + QLatin1Char('.') + QLatin1String(name), defaultText, language);
}

} // namespace texts

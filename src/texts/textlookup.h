#pragma once
// Localized text lookup: a text is asked for by key with a default, and the localization table of the
// interface language answers, or the default stands.
//
// Tables are resources of the program: every JSON object (string keys, string values) in the resource
// folder ":/texts/<language>/" belongs to that language's table, so each text module has its own file
// (resources/texts/<language>/<Module>.json, picked up by resources/texts/resources.cmake). Tables are
// read once, on first use, and kept.

#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace texts {

// The value stored under key in the table of language, as stored (an empty value too), or the default
// when that table lacks the key. Empty language: the current interface language. A language with a
// region ("de-DE", "de_AT") uses the table of its own name if there is one, else the table of its
// language ("de"); a language without a table uses the English one, the program's own language, which
// holds only the texts whose default is not English.
QString lookup(const QString &key, const QString &defaultText, const QString &language = QString());

// The text of a text module: the key is the module's name, a point and the text's name
// ("ModuleLanguage.langStartApp").
QString moduleText(const char *module, const char *name, const QString &defaultText, const QString &language);

// The current interface language: the first of the system's UI languages (as Qt reports them) that
// has a table, as the table's name ("de"); "en" when none has one (a French or a C locale).
QString currentLanguage();

// Pure form of the choice above, for a given list of UI languages.
QString languageFor(const QStringList &uiLanguages);

// Languages that have a table in the resources, sorted ("de", "en").
QStringList availableLanguages();

// The whole table of one language (exact table name) as read from the resources; empty when none.
// Used to check the shipped tables.
QHash<QString, QString> table(const QString &language);

// --- seams for tests ---

// A replacement for the resource tables: asked with the key and the resolved language (the table name,
// as chosen above; the language as passed, or empty, only when not even the English table exists).
// std::nullopt means "no value", and the default is used. An empty function restores the tables.
using Source = std::function<std::optional<QString>(const QString &key, const QString &language)>;
void setSource(Source source);

// Forces the current interface language, chosen as if the system reported only this one ("de-AT" gives
// "de"; an empty string or a language without table gives "en").
void forceCurrentLanguage(const QString &language);
// Undoes forceCurrentLanguage: the current language follows the system again.
void followSystemLanguage();

} // namespace texts

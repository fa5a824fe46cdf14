#include "platform/preferencestore.h"

#include "identity.h"
#include "platform/errors.h"
#include "platform/safewrite.h"

#include <QJsonDocument>
#include <QStandardPaths>
#include <cmath>
#include <limits>

namespace platform {

template <>
PreferenceStore &Registry<PreferenceStore>::real()
{
    static JsonPreferenceStore store(JsonPreferenceStore::defaultFilePath());
    return store;
}

JsonPreferenceStore::JsonPreferenceStore(QString filePath) : path_(std::move(filePath)) {}

QString JsonPreferenceStore::defaultFilePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QLatin1Char('/')
        + QLatin1String(identity::kBundleIdentifier) + QLatin1String("/preferences.json");
}

void JsonPreferenceStore::load()
{
    if (loaded_)
        return;
    loaded_ = true;
    // A file far larger than two short preferences can only be damage; it is not read.
    const FileRead file = readWholeFile(path_, 16 * 1024 * 1024);
    readOnly_ = file.state == FileRead::Refused;
    const QJsonDocument doc = QJsonDocument::fromJson(file.content);
    if (doc.isObject())
        values_ = doc.object();
}

void JsonPreferenceStore::save()
{
    if (readOnly_)
        throw Error("preferences in " + path_.toStdString() + " could not be read; the file is left as it is");
    QString error;
    if (!writeWholeFile(path_, QJsonDocument(values_).toJson(QJsonDocument::Indented), &error))
        throw Error("cannot write preferences: " + error.toStdString());
}

std::optional<QString> JsonPreferenceStore::text(const QString &key)
{
    load();
    const QJsonValue v = values_.value(key);
    if (!v.isString())
        return std::nullopt;
    return v.toString();
}

std::optional<qint64> JsonPreferenceStore::integer(const QString &key)
{
    load();
    const QJsonValue v = values_.value(key);
    if (!v.isDouble())
        return std::nullopt;
    // Fractions are cut towards zero; values beyond the 64-bit range are clamped.
    const double d = v.toDouble();
    if (std::isnan(d))
        return std::nullopt;
    if (d >= 9.2233720368547758e18)
        return std::numeric_limits<qint64>::max();
    if (d <= -9.2233720368547758e18)
        return std::numeric_limits<qint64>::min();
    return v.toInteger(static_cast<qint64>(std::trunc(d)));
}

void JsonPreferenceStore::setText(const QString &key, const QString &value)
{
    load();
    values_.insert(key, value);
    save();
}

void JsonPreferenceStore::setInteger(const QString &key, qint64 value)
{
    load();
    values_.insert(key, QJsonValue(value));
    save();
}

} // namespace platform

#include "platform/preferencestore.h"

#include "identity.h"
#include "platform/errors.h"
#include "platform/userfolders.h"

#include <QJsonDocument>
#include <cmath>
#include <string>
#include <limits>

namespace platform {

template <>
PreferenceStore &Registry<PreferenceStore>::real()
{
    static JsonPreferenceStore store(JsonPreferenceStore::defaultFilePath());
    return store;
}

JsonPreferenceStore::JsonPreferenceStore(QString filePath) : file_(std::move(filePath), kMaxFileSize) {}

QString JsonPreferenceStore::defaultFilePath()
{
    const QString config = configHome();
    if (config.isEmpty())
        return {};
    return config + QLatin1Char('/') + QLatin1String(identity::kBundleIdentifier) + QLatin1String("/preferences.json");
}

void JsonPreferenceStore::load()
{
    if (loaded_)
        return;
    loaded_ = true;
    // A file far larger than two short preferences can only be damage; it is not read.
    if (file_.read() != StoredFile::State::Read)
        return;
    const QByteArray content = file_.takeContent();
    if (content.trimmed().isEmpty())
        return;
    const QJsonDocument doc = QJsonDocument::fromJson(content);
    if (doc.isObject())
        values_ = doc.object();
    else
        file_.markDamaged();
}

QJsonValue JsonPreferenceStore::lookup(const QString &key)
{
    load();
    return values_.value(key);
}

void JsonPreferenceStore::set(const QList<std::pair<QString, QJsonValue>> &values)
{
    load();
    const QJsonObject before = values_;
    for (const auto &[key, value] : values)
        values_.insert(key, value);
    QByteArray text = QJsonDocument(values_).toJson(QJsonDocument::Indented);
    // Never more than the next start reads back: the compact form, or no save at all.
    if (text.size() > kMaxFileSize)
        text = QJsonDocument(values_).toJson(QJsonDocument::Compact);
    if (text.size() > kMaxFileSize) {
        values_ = before;
        throw Error("preferences would grow past " + std::to_string(kMaxFileSize) + " bytes; not saved");
    }
    // No configuration folder: the values hold for this run only (the user was told once why).
    if (file_.path().isEmpty())
        return;
    QString error;
    // The values stay for this run; a refusal already said on standard error is not said at every change.
    if (!file_.write(text, &error) && !error.isEmpty())
        throw Error("cannot write preferences: " + error.toStdString());
}

void JsonPreferenceStore::dropNotUnderstood(const QString &key, const QJsonValue &value)
{
    if (value.isUndefined())
        return;
    // It leaves the values the store saves; the file that holds it, be it the one read or one this
    // store wrote before the value was asked for, goes aside before the next save.
    values_.remove(key);
    file_.markDamaged();
}

std::optional<QString> JsonPreferenceStore::text(const QString &key)
{
    const QJsonValue v = lookup(key);
    if (!v.isString()) {
        dropNotUnderstood(key, v);
        return std::nullopt;
    }
    return v.toString();
}

std::optional<qint64> JsonPreferenceStore::integer(const QString &key)
{
    const QJsonValue v = lookup(key);
    if (!v.isDouble()) {
        dropNotUnderstood(key, v);
        return std::nullopt;
    }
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
    set({{key, value}});
}

void JsonPreferenceStore::setInteger(const QString &key, qint64 value)
{
    set({{key, QJsonValue(value)}});
}

void JsonPreferenceStore::setValues(const QList<std::pair<QString, Value>> &values)
{
    QList<std::pair<QString, QJsonValue>> json;
    for (const auto &[key, value] : values)
        json.append({key, std::visit([](const auto &v) { return QJsonValue(v); }, value)});
    set(json);
}

void PreferenceStore::setValues(const QList<std::pair<QString, Value>> &values)
{
    for (const auto &[key, value] : values) {
        if (const auto *text = std::get_if<QString>(&value))
            setText(key, *text);
        else
            setInteger(key, std::get<qint64>(value));
    }
}

} // namespace platform

#include "prefs/ow_sandbox_kit.h"

#include "identity.h"
#include "platform/safewrite.h"
#include "texts/textlookup.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QStandardPaths>

#include <algorithm>

namespace OW_Sandbox_Kit {

QString appSupport()
{
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (data.isEmpty())
        return {};
    return data + QLatin1Char('/') + QLatin1String(identity::kBundleIdentifier);
}

namespace {
bool isJsonSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}
} // namespace

std::optional<QJsonValue> JSONItemFromFile(const QString &file, bool *refused)
{
    const platform::FileRead read = platform::readWholeFile(file, kMaxJsonFileSize);
    if (refused)
        *refused = read.state == platform::FileRead::Refused;
    if (read.state != platform::FileRead::Read)
        return std::nullopt;
    return JSONItemFromText(read.content);
}

std::optional<QJsonValue> JSONItemFromText(const QByteArray &text)
{
    if (std::all_of(text.cbegin(), text.cend(), isJsonSpace))
        return QJsonValue(QJsonObject());
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(text, &error);
    if (error.error != QJsonParseError::NoError)
        return std::nullopt;
    if (doc.isObject())
        return QJsonValue(doc.object());
    if (doc.isArray())
        return QJsonValue(doc.array());
    return std::nullopt;
}

bool writeToFile(const QJsonObject &object, const QString &file)
{
    return platform::writeWholeFile(file, QJsonDocument(object).toJson(QJsonDocument::Compact));
}

QString pathSeperator(const QString &language)
{
    const QString separator = texts::lookup(QStringLiteral("OW_Sandbox_Kit.pathSeperator"), QStringLiteral("/"), language);
    return separator.isEmpty() ? QStringLiteral("/") : separator;
}

} // namespace OW_Sandbox_Kit

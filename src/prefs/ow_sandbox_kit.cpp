#include "prefs/ow_sandbox_kit.h"

#include "app/identity.h"
#include "texts/textlookup.h"

#include <QFile>
#include <QJsonArray>
#include <QFileInfo>
#include <QJsonDocument>
#include <QSaveFile>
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

std::optional<QJsonValue> JSONItemFromFile(const QString &file)
{
    if (file.isEmpty())
        return std::nullopt;
    const QFileInfo info(file);
    // Only a regular file (also behind a link): opening a pipe or a device would wait forever.
    if (!info.isFile())
        return std::nullopt;
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly) || f.size() > kMaxJsonFileSize)
        return std::nullopt;
    // Read one byte past the limit: a file that grows while it is read is still refused.
    const QByteArray text = f.read(kMaxJsonFileSize + 1);
    if (f.error() != QFileDevice::NoError || text.size() > kMaxJsonFileSize)
        return std::nullopt;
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
    if (file.isEmpty())
        return false;
    QSaveFile f(file);
    // Unbuffered: a short write (disk full, size limit) shows in write()'s count. Through the buffer
    // Qt 6.4 drops it at commit and would put a cut-off list in place of the old one.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return false;
    const QByteArray text = QJsonDocument(object).toJson(QJsonDocument::Compact);
    if (f.write(text) != text.size()) {
        f.cancelWriting();
        return false;
    }
    return f.commit();
}

QString pathSeperator(const QString &language)
{
    const QString separator = texts::lookup(QStringLiteral("OW_Sandbox_Kit.pathSeperator"), QStringLiteral("/"), language);
    return separator.isEmpty() ? QStringLiteral("/") : separator;
}

} // namespace OW_Sandbox_Kit

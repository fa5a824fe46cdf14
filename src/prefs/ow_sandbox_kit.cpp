/*
 * Builds the program's data folder path and reads or writes whole JSON files through
 * platform::StoredFile, capped at kMaxJsonFileSize. A read goes from file to bytes to
 * JSONItemFromText, which keeps only an object or an array; listText assembles a list's object
 * text by hand and stops at a byte limit.
 */
#include "prefs/ow_sandbox_kit.h"

#include "identity.h"
#include "platform/storedfile.h"
#include "platform/userfolders.h"
#include "texts/textlookup.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>

namespace OW_Sandbox_Kit {

// Empty when dataHome is empty, rather than a relative path made from the identifier alone.
QString appSupport()
{
    const QString data = platform::dataHome();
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
    platform::StoredFile stored(file, kMaxJsonFileSize);
    const platform::StoredFile::State state = stored.read();
    // Set for any state besides Read and Missing, so an absent file never counts as refused.
    if (refused)
        *refused = state != platform::StoredFile::State::Read && state != platform::StoredFile::State::Missing;
    if (state != platform::StoredFile::State::Read)
        return std::nullopt;
    return JSONItemFromText(stored.takeContent());
}

std::optional<QJsonValue> JSONItemFromText(const QByteArray &text)
{
    // Blank text, the empty text included, is taken as an empty object here rather than handed to
    // the parser.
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
    return writeToFile(QJsonDocument(object).toJson(QJsonDocument::Compact), file);
}

bool writeToFile(const QByteArray &json, const QString &file)
{
    return platform::StoredFile(file, kMaxJsonFileSize).write(json);
}

QByteArray listText(const QStringList &paths, qint64 maxSize, qsizetype *kept)
{
    // Written by hand: a QJsonObject keeps its keys sorted as text, and filling one with "0", "1", …
    // moves members at nearly every insertion, which made a long list's save quadratic.
    QByteArray text("{");
    QByteArray member;
    qsizetype count = 0;
    for (const QString &path : paths) {
        member.resize(0);
        if (count > 0)
            member += ',';
        member += '"';
        member += QByteArray::number(count);
        member += "\":";
        // Qt's own writer escapes the string; only the brackets of its one-element array go.
        const QByteArray string = QJsonDocument(QJsonArray{path}).toJson(QJsonDocument::Compact);
        // For the path ab the array text ["ab"] loses its first and last bytes, leaving "ab" with
        // its quotes.
        member += QByteArrayView(string).sliced(1, string.size() - 2);
        // One byte stays for the closing brace.
        if (text.size() + member.size() + 1 > maxSize)
            break;
        text += member;
        ++count;
    }
    text += '}';
    if (kept)
        *kept = count;
    return text;
}

QString pathSeperator(const QString &language)
{
    const QString separator = texts::lookup(QStringLiteral("OW_Sandbox_Kit.pathSeperator"), QStringLiteral("/"), language);
    // A localization that gives an empty text gets the "/" default too.
    return separator.isEmpty() ? QStringLiteral("/") : separator;
}

} // namespace OW_Sandbox_Kit

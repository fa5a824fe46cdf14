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
        *refused = read.state == platform::FileRead::Refused || read.state == platform::FileRead::Unreadable;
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
    return writeToFile(QJsonDocument(object).toJson(QJsonDocument::Compact), file);
}

bool writeToFile(const QByteArray &json, const QString &file)
{
    return platform::writeWholeFile(file, json, nullptr, platform::Writer::Ours);
}

namespace {

char hexDigit(uint value)
{
    return "0123456789abcdef"[value & 0xF];
}

void appendEscape(QByteArray &out, uint unit)
{
    out += "\\u";
    for (int shift = 12; shift >= 0; shift -= 4)
        out += hexDigit(unit >> shift);
}

// A JSON string as Qt's own writer escapes it: quote, backslash and control characters escaped, the
// rest as UTF-8, a lone surrogate as an escape.
void appendJsonString(QByteArray &out, const QString &text)
{
    out += '"';
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t u = text.at(i).unicode();
        if (u < 0x80) {
            switch (u) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\b': out += "\\b"; break;
            case '\f': out += "\\f"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                if (u < 0x20)
                    appendEscape(out, u);
                else
                    out += char(u);
            }
        } else if (u < 0x800) {
            out += char(0xC0 | (u >> 6));
            out += char(0x80 | (u & 0x3F));
        } else if (QChar::isHighSurrogate(u) && i + 1 < n && QChar::isLowSurrogate(text.at(i + 1).unicode())) {
            const char32_t c = QChar::surrogateToUcs4(u, text.at(++i).unicode());
            out += char(0xF0 | (c >> 18));
            out += char(0x80 | ((c >> 12) & 0x3F));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        } else if (QChar::isSurrogate(u)) {
            appendEscape(out, u);
        } else {
            out += char(0xE0 | (u >> 12));
            out += char(0x80 | ((u >> 6) & 0x3F));
            out += char(0x80 | (u & 0x3F));
        }
    }
    out += '"';
}

} // namespace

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
        appendJsonString(member, path);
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
    return separator.isEmpty() ? QStringLiteral("/") : separator;
}

} // namespace OW_Sandbox_Kit

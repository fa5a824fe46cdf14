#include "platform/fileaddress.h"

#include <QString>
#include <QSysInfo>

#include <glib.h>

#include <memory>

namespace platform {

namespace {

bool isAsciiLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// The length of the scheme an address begins with (a letter, then letters, digits, "+", "-" or ".",
// up to a ":"); -1 when the text begins with none.
qsizetype schemeLength(const QByteArray &text)
{
    if (text.isEmpty() || !isAsciiLetter(text.front()))
        return -1;
    for (qsizetype i = 1; i < text.size(); ++i) {
        const char c = text.at(i);
        if (c == ':')
            return i;
        if (!isAsciiLetter(c) && !(c >= '0' && c <= '9') && c != '+' && c != '-' && c != '.')
            return -1;
    }
    return -1;
}

bool isThisMachine(const char *host)
{
    if (!host || !*host || g_ascii_strcasecmp(host, "localhost") == 0)
        return true;
    const QByteArray own = QSysInfo::machineHostName().toUtf8();
    return !own.isEmpty() && g_ascii_strcasecmp(host, own.constData()) == 0;
}

} // namespace

std::optional<QByteArray> localFileOf(const QByteArray &argument)
{
    const qsizetype scheme = schemeLength(argument);
    if (scheme < 0)
        return argument;
    if (g_ascii_strncasecmp(argument.constData(), "file", 4) != 0 || scheme != 4) {
        // A relative path may hold a colon; an address of another kind goes on with "//".
        if (argument.mid(scheme + 1).startsWith("//"))
            return std::nullopt;
        return argument;
    }
    // GLib's reading is the inverse of how the desktop's recent list writes file addresses: it refuses
    // malformed escapes, escaped "/" and NUL, and fragments, where a lenient decoding would name
    // another file.
    if (argument.contains('\0'))
        return std::nullopt;
    gchar *host = nullptr;
    std::unique_ptr<gchar, decltype(&g_free)> file(g_filename_from_uri(argument.constData(), &host, nullptr), &g_free);
    const std::unique_ptr<gchar, decltype(&g_free)> hostOwner(host, &g_free);
    if (!file || !isThisMachine(host))
        return std::nullopt;
    return QByteArray(file.get());
}

} // namespace platform

#include "platform/userfolders.h"

#include "identity.h"
#include "platform/errors.h"

#include <QFile>

#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

constexpr const char *kFolderVariables[] = {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR",
                                            "TMPDIR"};

// The one rule for a variable that names a folder: a path from the root, or nothing. (Not
// QDir::isAbsolutePath, which also takes Qt's ":/" resource names.)
bool countsAsSet(const QByteArray &value)
{
    return value.startsWith('/');
}

QByteArray absoluteBytes(const char *variable)
{
    const QByteArray value = qgetenv(variable);
    return countsAsSet(value) ? value : QByteArray();
}

QString absoluteOrNothing(const char *variable)
{
    return pathText(absoluteBytes(variable));
}

// The lone surrogate that stands for a byte that is no part of UTF-8 text.
constexpr char16_t kByteMark = 0xdc00;

bool isByteMark(QStringView text, qsizetype i)
{
    const char16_t unit = text.at(i).unicode();
    return unit >= kByteMark + 0x80 && unit <= kByteMark + 0xff && (i == 0 || !text.at(i - 1).isHighSurrogate());
}

// The length of the UTF-8 sequence that begins at bytes[i], or 0 when none does there (a stray byte,
// a cut or overlong sequence, an encoded surrogate, past U+10FFFF); its letter in code.
int utf8Sequence(const QByteArray &bytes, qsizetype i, char32_t *code)
{
    const auto byte = [&bytes](qsizetype k) { return uchar(bytes.at(k)); };
    const uchar lead = byte(i);
    int length = 0;
    char32_t least = 0;
    if (lead < 0x80) {
        *code = lead;
        return 1;
    } else if (lead >= 0xc2 && lead <= 0xdf) {
        length = 2;
        *code = lead & 0x1f;
        least = 0x80;
    } else if (lead >= 0xe0 && lead <= 0xef) {
        length = 3;
        *code = lead & 0x0f;
        least = 0x800;
    } else if (lead >= 0xf0 && lead <= 0xf4) {
        length = 4;
        *code = lead & 0x07;
        least = 0x10000;
    } else {
        return 0;
    }
    if (i + length > bytes.size())
        return 0;
    for (int k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xc0) != 0x80)
            return 0;
        *code = (*code << 6) | (byte(i + k) & 0x3f);
    }
    if (*code < least || *code > 0x10ffff || (*code >= 0xd800 && *code <= 0xdfff))
        return 0;
    return length;
}

// Asked from the desktop list's own thread too.
void sayOnce(const QString &key, const QByteArray &text)
{
    platform::sayOnce(key, QLatin1String(identity::kApplicationName) + QStringLiteral(": ") + QFile::decodeName(text));
}

// stored: the program keeps files there, and the user hears when it cannot (the cache only holds a
// socket's folder, which has other places).
QString underHome(const char *variable, const char *inside, bool stored)
{
    if (const QString value = absoluteOrNothing(variable); !value.isEmpty())
        return value;
    const QString home = absoluteOrNothing("HOME");
    if (home.isEmpty()) {
        if (stored)
            sayOnce(QStringLiteral("HOME"), "HOME (\"" + qgetenv("HOME")
                              + "\") is no absolute path: the settings and recent lists that belong under it are not stored");
        return {};
    }
    return home + QLatin1Char('/') + QLatin1String(inside);
}

} // namespace

QString configHome()
{
    return underHome("XDG_CONFIG_HOME", ".config", true);
}

QString dataHome()
{
    return underHome("XDG_DATA_HOME", ".local/share", true);
}

QString cacheHome()
{
    return underHome("XDG_CACHE_HOME", ".cache", false);
}

Way runtimeDir()
{
    Way way;
    way.kind = Way::Missing;
    const QString runtime = absoluteOrNothing("XDG_RUNTIME_DIR");
    if (runtime.isEmpty())
        return way;
    // A socket's path is text to Qt: a folder whose name is not cannot hold the program's.
    if (!isExactText(runtime)) {
        sayOnce(QStringLiteral("XDG_RUNTIME_DIR"), "XDG_RUNTIME_DIR (" + absoluteBytes("XDG_RUNTIME_DIR")
                          + ") is no UTF-8 text; the program listens elsewhere");
        way.kind = Way::Refused;
        return way;
    }
    // Walked as the way to any of our files is (root enters no user's runtime folder), and judged on the
    // folder reached: anyone who can write into it could put a socket of theirs where the program's is
    // looked for.
    way = followWay(runtime);
    struct stat info {};
    if (way.kind == Way::Ours && ::fstat(way.open->fd(), &info) == 0 && info.st_uid == ::geteuid()
        && (info.st_mode & 022) == 0)
        return way;
    if (!way.told)
        sayOnce(QStringLiteral("XDG_RUNTIME_DIR"), "XDG_RUNTIME_DIR (" + QFile::encodeName(runtime)
                          + ") is no folder of this user's that only this user can write into; the program listens elsewhere");
    way.kind = Way::Refused;
    way.open.reset();
    return way;
}

QString pathText(const QByteArray &bytes)
{
    QString text;
    text.reserve(bytes.size());
    for (qsizetype i = 0; i < bytes.size();) {
        char32_t code = 0;
        const int length = utf8Sequence(bytes, i, &code);
        if (length == 0) {
            text += QChar(char16_t(kByteMark + uchar(bytes.at(i))));
            ++i;
            continue;
        }
        if (QChar::requiresSurrogates(code)) {
            text += QChar(QChar::highSurrogate(code));
            text += QChar(QChar::lowSurrogate(code));
        } else {
            text += QChar(char16_t(code));
        }
        i += length;
    }
    return text;
}

QByteArray pathBytes(const QString &path)
{
    QByteArray bytes;
    qsizetype from = 0;
    for (qsizetype i = 0; i < path.size(); ++i) {
        if (!isByteMark(path, i))
            continue;
        bytes += QFile::encodeName(path.mid(from, i - from));
        bytes += char(path.at(i).unicode() - kByteMark);
        from = i + 1;
    }
    return bytes + QFile::encodeName(path.mid(from));
}

bool isExactText(const QString &path)
{
    return QFile::encodeName(path) == pathBytes(path);
}

void dropUnsetFolders()
{
    for (const char *variable : kFolderVariables)
        if (qEnvironmentVariableIsSet(variable) && !countsAsSet(qgetenv(variable)))
            qunsetenv(variable);
    // Qt takes the temporary folder by its name as text, and one that is not there as none at all: it
    // would make its runtime folder at the root of the file system. One the way rules refuse (root in
    // another user's folder) is no place for anything of the program's either.
    if (const QByteArray temporary = qgetenv("TMPDIR"); !temporary.isEmpty()) {
        const QString text = pathText(temporary);
        if (!isExactText(text) || followWay(text).kind != Way::Ours)
            qunsetenv("TMPDIR");
    }
    // Qt makes a runtime folder that is not there, under its name as text, and uses another user's as
    // its own: it is shown only the program's own runtime folder, and otherwise takes its default, a
    // folder of this user's in the temporary folder.
    if (qEnvironmentVariableIsSet("XDG_RUNTIME_DIR") && runtimeDir().kind != Way::Ours)
        qunsetenv("XDG_RUNTIME_DIR");
}

} // namespace platform

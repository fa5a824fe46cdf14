/*
 * Keeps the three drop types both in the public p-variables and in a private registry, and answers
 * whether a drag's files hold one of them. _Initialize fills both. accepts walks the registry,
 * keeps only the types named in the type list, and tests each file against them: special/any
 * matches every path, and the others match by extension.
 */
#include "mainwindow/filetypesdrop.h"

#include "platform/bundles.h"

namespace FileTypesDrop {

namespace {
// Types known to the drop handling, by name.
QList<FileType> &registered()
{
    static QList<FileType> types;
    return types;
}

void registerType(const FileType &type)
{
    auto &types = registered();
    // Names compare without letter case, and a type whose name is already known is dropped. A
    // second _Initialize therefore adds nothing to the registry, although it clears and refills
    // pAllFileTypes.
    for (const FileType &known : std::as_const(types))
        if (known.Name.compare(type.Name, Qt::CaseInsensitive) == 0)
            return;
    types << type;
}

bool matches(const FileType &type, const QString &path)
{
    if (type.Name.compare(QLatin1String("special/any"), Qt::CaseInsensitive) == 0)
        return true;
    // Four-character type codes do not exist here; a type matches by its extension, if it has one.
    const QByteArray extension = type.Extensions.toLatin1();
    // An empty extension never matches, so application/applefile accepts no file, while
    // application/macbinary accepts paths ending in ".bin".
    return !extension.isEmpty() && platform::endsWithAsciiNoCase(path, QLatin1String(extension));
}
} // namespace

void _Initialize()
{
    pAllFileTypes.clear();

    FileType applefile;
    applefile.Name = QStringLiteral("application/applefile");
    applefile.Extensions = QString();
    applefile.MacType = QStringLiteral("BINA");
    applefile.MacCreator = QStringLiteral("TIGR");
    applefile.MIMEType = QString();
    applefile.Imported = true;
    applefile.ConformsTo = QString();
    pApplicationApplefile = applefile;
    pAllFileTypes << applefile;
    registerType(applefile);

    FileType macbinary;
    macbinary.Name = QStringLiteral("application/macbinary");
    macbinary.Extensions = QStringLiteral(".bin");
    macbinary.MacType = QStringLiteral("BINA");
    macbinary.MacCreator = QStringLiteral("SITx");
    macbinary.MIMEType = QString();
    macbinary.Imported = true;
    macbinary.ConformsTo = QString();
    macbinary.UTI = QStringLiteral("com.apple.macbinary-archive");
    pApplicationMacbinary = macbinary;
    pAllFileTypes << macbinary;
    registerType(macbinary);

    FileType any;
    any.Name = QStringLiteral("special/any");
    any.Extensions = QString();
    any.MacType = QStringLiteral("????");
    any.MacCreator = QStringLiteral("????");
    any.MIMEType = QString();
    any.Imported = true;
    any.ConformsTo = QString();
    pAny = any;
    pAllFileTypes << any;
    registerType(any);
}

const std::optional<FileType> &ApplicationApplefile()
{
    return pApplicationApplefile;
}

const std::optional<FileType> &ApplicationMacbinary()
{
    return pApplicationMacbinary;
}

const std::optional<FileType> &Any()
{
    return pAny;
}

QString All()
{
    return QStringLiteral("application/applefile;application/macbinary;special/any");
}

bool accepts(const QString &typeList, const QStringList &files)
{
    // An empty drag is refused even when special/any is named.
    if (files.isEmpty())
        return false;
    const QStringList names = typeList.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (const FileType &type : std::as_const(registered())) {
        bool named = false;
        // Each listed name is trimmed, so "special/any ; application/macbinary" names both types.
        for (const QString &name : names)
            named = named || name.trimmed().compare(type.Name, Qt::CaseInsensitive) == 0;
        if (!named)
            continue;
        for (const QString &file : files)
            if (matches(type, file))
                return true;
    }
    return false;
}

std::function<bool(const QStringList &files)> acceptor(const QString &typeList)
{
    // The lambda holds its own copy of typeList, so the filter stays valid after the caller's
    // string is gone.
    return [typeList](const QStringList &files) { return accepts(typeList, files); };
}

} // namespace FileTypesDrop

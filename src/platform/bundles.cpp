#include "platform/bundles.h"

#include "platform/errors.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QImageReader>
#include <QPainter>
#include <QStyle>
#include <QUrl>
#include <QXmlStreamReader>

#include <cstdio>

namespace platform {

template <>
Bundles &Registry<Bundles>::real()
{
    static DesktopBundles bundles;
    return bundles;
}

namespace {

QChar asciiLower(QChar c)
{
    return (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ? QChar(c.unicode() + 32) : c;
}

// Name of the icon file that the bundle's XML Info.plist gives under CFBundleIconFile, or empty.
QString iconFileName(const QString &bundlePath)
{
    const QString path = bundlePath + QStringLiteral("/Contents/Info.plist");
    // Only a regular file (also behind a link): opening a pipe or a device would wait forever.
    if (!QFileInfo(path).isFile())
        return {};
    QFile plist(path);
    if (plist.size() > 1024 * 1024 || !plist.open(QIODevice::ReadOnly))
        return {};
    QXmlStreamReader xml(&plist);
    bool nextIsIcon = false;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == QLatin1String("key")) {
            nextIsIcon = xml.readElementText() == QLatin1String("CFBundleIconFile");
        } else if (nextIsIcon) {
            if (xml.name() == QLatin1String("string"))
                return xml.readElementText().trimmed();
            nextIsIcon = false;
        }
    }
    return {};
}

// The largest image of the file (icon files hold several sizes), or a null image.
QImage largestImage(const QString &file)
{
    QImageReader reader(file);
    QImage best;
    do {
        const QImage image = reader.read();
        if (!image.isNull() && image.width() * image.height() > best.width() * best.height())
            best = image;
    } while (reader.jumpToNextImage());
    return best;
}

// The picture scaled into a square of pixels, centred on transparency.
QPixmap square(const QPixmap &picture, int pixels)
{
    QPixmap out(pixels, pixels);
    out.fill(Qt::transparent);
    if (picture.isNull())
        return out;
    const QPixmap scaled = picture.scaled(pixels, pixels, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    QPainter painter(&out);
    painter.drawPixmap((pixels - scaled.width()) / 2, (pixels - scaled.height()) / 2, scaled);
    return out;
}

} // namespace

bool endsWithAsciiNoCase(const QString &name, QLatin1String suffix)
{
    if (name.size() < suffix.size())
        return false;
    const qsizetype offset = name.size() - suffix.size();
    for (qsizetype i = 0; i < suffix.size(); ++i)
        if (asciiLower(name.at(offset + i)) != asciiLower(QLatin1Char(suffix.at(i))))
            return false;
    return true;
}

bool nameIsNoText(const QString &path)
{
    if (!path.contains(QChar::ReplacementCharacter))
        return false;
    const QFileInfo info(path);
    return !info.exists() && !info.isSymLink();
}

bool DesktopBundles::isApplication(const QString &path)
{
    if (path.isEmpty())
        return false;
    const QFileInfo info(QDir::cleanPath(path));
    return info.isDir() && endsWithAsciiNoCase(info.fileName(), QLatin1String(".app"))
        && QFileInfo(info.filePath() + QStringLiteral("/Contents")).isDir();
}

QString DesktopBundles::displayName(const QString &path)
{
    QString name = QFileInfo(QDir::cleanPath(path)).fileName();
    if (endsWithAsciiNoCase(name, QLatin1String(".app")) && name.size() > 4)
        name.chop(4);
    return name;
}

QPixmap DesktopBundles::bundleIcon(const QString &path, int pixels)
{
    const QString named = iconFileName(path);
    if (named.isEmpty())
        return {};
    // Only the file name counts: the icon must lie inside the bundle's own resources.
    const QString base = QDir::cleanPath(path) + QStringLiteral("/Contents/Resources/") + QFileInfo(named).fileName();
    for (const QString &candidate : {base, base + QStringLiteral(".icns"), base + QStringLiteral(".png")}) {
        if (!QFileInfo(candidate).isFile())
            continue;
        const QImage image = largestImage(candidate);
        if (!image.isNull())
            return square(QPixmap::fromImage(image), pixels);
    }
    return {};
}

QPixmap DesktopBundles::fileIcon(const QString &path, int pixels)
{
    const QString clean = QDir::cleanPath(path);
    const QFileInfo info(clean);
    if (isApplication(clean)) {
        const QPixmap own = bundleIcon(clean, pixels);
        if (!own.isNull())
            return own;
    }
    QIcon icon;
    if (info.exists())
        icon = QFileIconProvider().icon(info);
    if (icon.isNull() || icon.availableSizes().isEmpty()) {
        // No icon theme (a bare session): the style's own pictures.
        if (QStyle *style = QApplication::style())
            icon = style->standardIcon(info.isDir() ? QStyle::SP_DirIcon : QStyle::SP_FileIcon);
    }
    // Exactly that many pixels: at the screen's own ratio (2 at scale 2) the picture would come twice
    // as large and marked to draw at half its size, a quarter of the square.
    return square(icon.pixmap(QSize(pixels, pixels), 1.0), pixels);
}

bool DesktopBundles::reveal(const QString &path)
{
    const QFileInfo info(QDir::cleanPath(path));
    if (path.isEmpty() || !info.exists())
        return false;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected()) {
        QDBusMessage call = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
            QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
        call << QStringList{QUrl::fromLocalFile(info.absoluteFilePath()).toString()} << QString();
        const QDBusMessage reply = bus.call(call, QDBus::Block, 5000);
        if (reply.type() == QDBusMessage::ReplyMessage)
            return true;
    }
    // No file-manager service: at least show the folder that holds the item.
    return QDesktopServices::openUrl(QUrl::fromLocalFile(info.absolutePath()));
}

bool DesktopBundles::openApplication(const QString &path)
{
    if (path.isEmpty() || !QFileInfo::exists(path))
        return false;
    return QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()));
}

QString DesktopBundles::applicationsFolder()
{
    const QString own = QDir::home().filePath(QStringLiteral("Applications"));
    return QFileInfo(own).isDir() ? own : QDir::homePath();
}

std::optional<QStringList> DesktopBundles::resourceEntries(const QString &path)
{
    if (path.isEmpty())
        return std::nullopt;
    // QFileInfo follows symbolic links, as the file manager follows aliases.
    const QFileInfo resources(QDir::cleanPath(path) + QStringLiteral("/Contents/Resources"));
    if (!resources.exists())
        return std::nullopt;
    if (!resources.isDir())
        return QStringList();
    // QDir lists an unreadable folder as empty: ask first, so that "cannot list" is never "no entries".
    if (!resources.isReadable() || !resources.isExecutable())
        throw Error("Cannot list the folder " + resources.filePath().toStdString());
    return QDir(resources.filePath())
        .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted);
}

} // namespace platform

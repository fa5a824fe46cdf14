#pragma once
#include "platform/registry.h"

#include <QPixmap>
#include <QString>
#include <QStringList>

#include <optional>

namespace platform {

// What the desktop knows about files and application bundles: the application test, names and icons
// as the file manager shows them, revealing an item and opening an application.
class Bundles
{
public:
    virtual ~Bundles() = default;
    // Whether the item is an application bundle.
    virtual bool isApplication(const QString &path) = 0;
    // The name the file manager shows: the file name, without the ".app" of a bundle.
    virtual QString displayName(const QString &path) = 0;
    // The item's icon rendered at pixels × pixels; never null.
    virtual QPixmap fileIcon(const QString &path, int pixels) = 0;
    // Shows the item selected in a file-manager window; false when it is gone or nothing could show it.
    virtual bool reveal(const QString &path) = 0;
    // Opens the application with the desktop and brings it to the front.
    virtual bool openApplication(const QString &path) = 0;
    // Where the user keeps applications; the open dialog starts there.
    virtual QString applicationsFolder() = 0;
    // The names of the entries of the item's Contents/Resources (links followed), in the order the file
    // system lists them; empty when Resources is no folder. std::nullopt when there is no Resources (no
    // Contents, or the item is no folder). Throws platform::Error when the folder cannot be listed.
    virtual std::optional<QStringList> resourceEntries(const QString &path) = 0;
};

// On Linux a bundle is a folder whose name ends in ".app" (letter case ignored) holding "Contents".
class DesktopBundles : public Bundles
{
public:
    bool isApplication(const QString &path) override;
    QString displayName(const QString &path) override;
    QPixmap fileIcon(const QString &path, int pixels) override;
    bool reveal(const QString &path) override;
    bool openApplication(const QString &path) override;
    QString applicationsFolder() override;
    std::optional<QStringList> resourceEntries(const QString &path) override;

    // The bundle's own icon file in Contents/Resources (named by Info.plist), read and scaled; null
    // when there is none or it cannot be read.
    static QPixmap bundleIcon(const QString &path, int pixels);
};

// True when the path stands for a name that is no valid UTF-8: the system's bytes were read with
// replacement characters, so the path names nothing. Such an item cannot be opened by its name.
bool nameIsNoText(const QString &path);

// True when name ends in suffix, with only A-Z and a-z folded.
bool endsWithAsciiNoCase(const QString &name, QLatin1String suffix);

inline Bundles &bundles()
{
    return get<Bundles>();
}

} // namespace platform

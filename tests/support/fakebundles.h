#pragma once
#include "platform/bundles.h"
#include "platform/errors.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

namespace testsupport {

// The real bundle tests, names and icons on real files; revealing and opening are only recorded.
class FakeBundles : public platform::DesktopBundles
{
public:
    QStringList revealed;
    QStringList opened;
    QString applications; // what applicationsFolder() answers
    // Bundles whose Contents/Resources cannot be listed, as for a user without permission (also as root).
    QStringList unlistable;
    // Every bundle whose languages were read, in order.
    QStringList listed;
    // Bundles the desktop fails to open, as without any program that opens folders.
    QStringList unopenable;

    bool reveal(const QString &path) override
    {
        revealed << path;
        return QFileInfo::exists(path);
    }
    bool openApplication(const QString &path) override
    {
        opened << path;
        return QFileInfo::exists(path) && !unopenable.contains(path);
    }
    QString applicationsFolder() override { return applications; }
    std::optional<QStringList> resourceEntries(const QString &path) override
    {
        listed << QDir::cleanPath(path);
        if (unlistable.contains(QDir::cleanPath(path)))
            throw platform::Error("Cannot list the folder " + path.toStdString() + "/Contents/Resources");
        return DesktopBundles::resourceEntries(path);
    }
};

} // namespace testsupport

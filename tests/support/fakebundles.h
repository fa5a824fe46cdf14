#pragma once
#include "platform/bundles.h"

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

    bool reveal(const QString &path) override
    {
        revealed << path;
        return QFileInfo::exists(path);
    }
    bool openApplication(const QString &path) override
    {
        opened << path;
        return QFileInfo::exists(path);
    }
    QString applicationsFolder() override { return applications; }
};

} // namespace testsupport

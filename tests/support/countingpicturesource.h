#pragma once
// A picture source for tests: counts every load by name, and can make names missing or failing.
// Present pictures come from the real resources.

#include "flags/picturesource.h"
#include "platform/errors.h"

#include <QHash>
#include <QSet>
#include <QString>

namespace testsupport {

class CountingPictureSource : public flags::PictureSource
{
public:
    Picture load(const QString &name) override
    {
        ++loads[name];
        ++totalLoads;
        if (failing.contains(name))
            throw platform::Error("cannot read picture " + name.toStdString());
        if (missing.contains(name) || (allFlagsMissing && name.endsWith(QLatin1String("70"))
                                       && name.size() == 5 && name.at(0).isUpper()))
            return nullptr;
        return real.load(name);
    }

    int count(const QString &name) const { return loads.value(name); }

    QHash<QString, int> loads;
    int totalLoads = 0;
    QSet<QString> missing;
    QSet<QString> failing;
    bool allFlagsMissing = false;
    flags::ResourcePictureSource real;
};

} // namespace testsupport

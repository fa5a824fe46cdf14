#pragma once
#include "platform/recentdocuments.h"

#include <QStringList>

namespace testsupport {

// The desktop's recent list as a plain list: records what the program registers and clears.
class FakeRecentDocuments : public platform::RecentDocuments
{
public:
    QStringList noted; // every registration, in order
    QStringList items; // the program's items as they stand
    int updates = 0;   // rewrites of the list
    int clears = 0;

    bool noteNewRecentDocuments(const QStringList &paths) override
    {
        ++updates;
        for (const QString &path : paths) {
            noted << path;
            if (!items.contains(path))
                items << path;
        }
        return true;
    }
    bool clearRecentDocuments() override
    {
        ++clears;
        items.clear();
        return true;
    }
};

} // namespace testsupport

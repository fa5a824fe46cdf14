#pragma once
#include "flags/picture.h"

#include <QList>
#include <QString>
#include <memory>

// One entry of the region catalogue. Shared by reference: the catalogue and the region list's rows
// hold the same objects.
struct Region
{
    QString ISO3166_Code;
    QString German;
    QString English;
    Picture Flagge;
};

namespace Module1 {

// The region catalogue; filled by Window1::AddRegion (regions::addRegions), read by the region list.
inline QList<std::shared_ptr<Region>> Regionen;

} // namespace Module1

/*
 * Empties Module1::Regionen in place, so the same shared list object stays in use.
 */
#include "regions/catalogue.h"

#include "flags/getflag.h"
#include "regions/region.h"

namespace regions {

void addRegions()
{
    Module1::Regionen.clear();
}

} // namespace regions

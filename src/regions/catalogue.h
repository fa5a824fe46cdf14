#pragma once

namespace regions {

// Empties Module1::Regionen (the same list object) and appends the 256 regions in their fixed order,
// each a new Region with its flag from Module1::GetFlag. Window1::AddRegion calls this.
void addRegions();

} // namespace regions

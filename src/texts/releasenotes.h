#pragma once
#include <QString>

namespace texts {
// Default of ModuleLanguage::langNewInThisReleaseText: 108 lines, no line feed at the end.
QString defaultReleaseNotes();
}

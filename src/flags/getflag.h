#pragma once
#include "flags/picture.h"

#include <QString>

namespace Module1 {

// The flag for a region, language or locale code (ASCII letter case ignored, whole text only).
// Codes it does not list give DEF70; SJM, GLP and MTQ give none. Calls at most one picture accessor.
Picture GetFlag(const QString &code);

} // namespace Module1

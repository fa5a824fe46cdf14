#pragma once
// The chosen application and its icon, shared by the intake roads, the drop zone and the launcher.

#include "flags/picture.h"

#include <QString>

namespace Module1 {
// The chosen application's path; empty while none is chosen.
inline QString DropedApp;
// Its icon (128 × 128 points, drawn from 128 and 256 pixel renders); none while none is chosen.
inline Picture DropPicture;
} // namespace Module1

#pragma once
#include <QString>

namespace testsupport {
// Folder of the build tree (for helper programs and screenshots), from PARLOMAT_BUILD_DIR.
QString buildDir();
}

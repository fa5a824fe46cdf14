/*
 * Empty when PARLOMAT_BUILD_DIR is unset; screenshots then go to the temporary folder.
 */
#include "testhome.h"

#include <QtGlobal>

namespace testsupport {
QString buildDir()
{
    return qEnvironmentVariable("PARLOMAT_BUILD_DIR");
}
}

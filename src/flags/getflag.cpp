#include "flags/getflag.h"

#include "flags/pictures.h"

namespace Module1 {

Picture GetFlag(const QString &)
{
    return Pictures::DEF70();
}

} // namespace Module1

#include "flags/pictures.h"

#include "flags/picturesource.h"

namespace {

// One cache per accessor: filled by the first load that finds the picture, never emptied. A failed
// or throwing load leaves it none, so the next call asks again.
Picture fetch(Picture &cache, const char *name)
{
    if (!cache)
        cache = flags::pictureSource().load(QLatin1String(name));
    return cache;
}

} // namespace

namespace Pictures {

#define PARLOMAT_DEFINE_PICTURE(name) \
    Picture name() \
    { \
        static Picture pic; \
        return fetch(pic, #name); \
    }
PARLOMAT_INTERFACE_PICTURES(PARLOMAT_DEFINE_PICTURE)
PARLOMAT_FLAG_PICTURES(PARLOMAT_DEFINE_PICTURE)
#undef PARLOMAT_DEFINE_PICTURE

} // namespace Pictures

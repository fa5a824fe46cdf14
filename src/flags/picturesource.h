#pragma once
// Where the named pictures come from: the program's compiled-in resources. Tests swap it through
// platform::ScopedFake<flags::PictureSource> to count loads or to make a picture missing.

#include "flags/picture.h"
#include "platform/registry.h"

#include <QString>

namespace flags {

class PictureSource
{
public:
    virtual ~PictureSource() = default;
    // The picture under name, or none when there is no such resource. May throw platform::Error.
    virtual Picture load(const QString &name) = 0;
};

// The real source: ":/pictures/<name>" for interface pictures, ":/flags/<name>" for flags. Only checks
// that the resource exists; the SVG is parsed when the picture is first measured or drawn.
class ResourcePictureSource : public PictureSource
{
public:
    Picture load(const QString &name) override;
};

} // namespace flags

#pragma once
// Where the named pictures come from: the program's compiled-in resources. Tests put a source of their
// own in place with ScopedPictureSource to count loads or to make a picture missing.

#include "flags/picture.h"

#include <QString>

namespace flags {

class PictureSource
{
public:
    virtual ~PictureSource() = default;
    // The picture under name, or none when there is no such resource. May throw when it cannot be read.
    virtual Picture load(const QString &name) = 0;
};

// The real source: ":/pictures/<name>" for interface pictures, ":/flags/<name>" for flags. Only checks
// that the resource exists; the SVG is parsed when the picture is first measured or drawn.
class ResourcePictureSource : public PictureSource
{
public:
    Picture load(const QString &name) override;
};

// The source the picture accessors load from: the resources unless a ScopedPictureSource is in place.
PictureSource &pictureSource();

// Puts source in place of the current one for the guard's lifetime, then restores what was there.
class ScopedPictureSource
{
public:
    explicit ScopedPictureSource(PictureSource &source);
    ~ScopedPictureSource();
    ScopedPictureSource(const ScopedPictureSource &) = delete;
    ScopedPictureSource &operator=(const ScopedPictureSource &) = delete;

private:
    PictureSource *previous_;
};

} // namespace flags

#include "flags/picturesource.h"

#include <QFile>

namespace flags {

namespace {
// Flags are shown 70 points high whatever the drawing's own size; only the aspect ratio comes from it.
constexpr int kFlagHeight = 70;

PictureSource *replacement = nullptr;
} // namespace

Picture ResourcePictureSource::load(const QString &name)
{
    const QString interfacePath = QStringLiteral(":/pictures/") + name;
    if (QFile::exists(interfacePath))
        return pictures::fromSvg(interfacePath);
    const QString flagPath = QStringLiteral(":/flags/") + name;
    if (QFile::exists(flagPath))
        return pictures::fromSvg(flagPath, kFlagHeight,
                                 QStringLiteral(":/flags/thumbs/") + name + QStringLiteral(".png"));
    return nullptr;
}

PictureSource &pictureSource()
{
    static ResourcePictureSource resources;
    return replacement ? *replacement : resources;
}

ScopedPictureSource::ScopedPictureSource(PictureSource &source) : previous_(replacement)
{
    replacement = &source;
}

ScopedPictureSource::~ScopedPictureSource()
{
    replacement = previous_;
}

} // namespace flags

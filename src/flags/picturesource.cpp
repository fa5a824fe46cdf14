#include "flags/picturesource.h"

#include <QFile>

namespace flags {

namespace {
// Flags are shown 70 points high whatever the drawing's own size; only the aspect ratio comes from it.
constexpr int kFlagHeight = 70;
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

} // namespace flags

template <>
flags::PictureSource &platform::Registry<flags::PictureSource>::real()
{
    static flags::ResourcePictureSource source;
    return source;
}

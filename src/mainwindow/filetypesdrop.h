#pragma once
// The file types that the drop zone and the main window accept as drops. "special/any" stands for any
// file or folder, so every dropped item is accepted and the drop handlers do the filtering.

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace FileTypesDrop {

struct FileType
{
    QString Name;
    QString Extensions;
    QString MacType;
    QString MacCreator;
    QString MIMEType;
    bool Imported = false;
    QString ConformsTo;
    std::optional<QString> UTI;
};

inline std::optional<FileType> pApplicationApplefile;
inline std::optional<FileType> pApplicationMacbinary;
inline std::optional<FileType> pAny;
inline QList<FileType> pAllFileTypes;

// Sets up the three types and registers them; once, at start-up, before any window exists.
void _Initialize();

const std::optional<FileType> &ApplicationApplefile();
const std::optional<FileType> &ApplicationMacbinary();
const std::optional<FileType> &Any();
// "application/applefile;application/macbinary;special/any"
QString All();

// Whether the local files and folders of a drag hold at least one of a registered type named in
// typeList (names joined by ";", letter case ignored).
bool accepts(const QString &typeList, const QStringList &files);

// accepts() bound to typeList, as a control's drop filter.
std::function<bool(const QStringList &files)> acceptor(const QString &typeList);

} // namespace FileTypesDrop

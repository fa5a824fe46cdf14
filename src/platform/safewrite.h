#pragma once
// Whole-file reading and writing for every file the program keeps. A save never replaces what is not
// a plain file (a pipe, a device, a folder, also behind a link), and a reader tells apart a file that
// is missing from one that is there but could not be read, so that its owner can keep it.

#include <QByteArray>
#include <QString>

namespace platform {

struct FileRead
{
    enum State {
        Missing,    // nothing at the path (also a link to nothing): a save loses nothing
        Read,       // content holds the whole file
        Unreadable, // a regular file that was not read whole: no permission, larger than the limit, a
                    // read error; a save would drop what it holds unless it is kept aside first
        Refused,    // not a regular file (pipe, device, socket, folder, also behind a link): never written
    };
    State state = Missing;
    QByteArray content;
};

// Reads the file at path, through links, when it is a regular file of at most maxSize bytes. Memory is
// taken by the file's own size, not by the limit.
FileRead readWholeFile(const QString &path, qint64 maxSize);

// Puts content in place of the file at path; the old content stays until the new one is complete, and
// the folder is created when missing (not through a link: a link's target folder must exist). A link is
// written through: its target gets the content and the link stays. When the path is, or links to,
// anything but a regular file, nothing is written. False on any failure, with the reason in error when
// given.
// The content goes into ".<name>.parlomat-XXXXXX" beside the file, on disk before it is renamed over
// the file. Ours: the file is the program's own, written by no other program. After a successful
// write, such files that earlier saves of it left behind when they were cut off are removed; nothing
// else is. A shared file (another copy of the program may be saving it right now) keeps them.
enum class Writer { Shared, Ours };
bool writeWholeFile(const QString &path, const QByteArray &content, QString *error = nullptr,
                    Writer writer = Writer::Shared);

// The name under which keepAside() puts a file: "<name>.unreadable" beside it.
QString keptAsidePath(const QString &file);

// Moves the regular file at path (through links: the file itself, the link stays) to keptAsidePath()
// of it, replacing an earlier copy. Needs no permission to read the file. True when there was nothing
// at the path or the file now stands aside; false, with the reason in error, when nothing was moved.
bool keepAside(const QString &path, QString *error = nullptr);

} // namespace platform

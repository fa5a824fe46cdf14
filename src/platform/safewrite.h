#pragma once
// Whole-file reading and writing for every file the program keeps. A save never replaces what is not
// a plain file (a pipe, a device, a folder, also behind a link), and a reader tells apart a file that
// is missing from one that is there but could not be read, so that its owner can leave it alone.

#include <QByteArray>
#include <QString>

namespace platform {

struct FileRead
{
    enum State {
        Missing, // nothing at the path (also a link to nothing): a save loses nothing
        Read,    // content holds the whole file
        Refused, // something is there that was not read whole: not a regular file, no permission,
                 // larger than the limit, a read error; a save would drop what it holds
    };
    State state = Missing;
    QByteArray content;
};

// Reads the file at path, through links, when it is a regular file of at most maxSize bytes.
FileRead readWholeFile(const QString &path, qint64 maxSize);

// Puts content in place of the file at path; the old content stays until the new one is complete, and
// the folder is created when missing. A link is written through: its target gets the content and the
// link stays. When the path is, or links to, anything but a regular file, nothing is written. False on
// any failure, with the reason in error when given.
bool writeWholeFile(const QString &path, const QByteArray &content, QString *error = nullptr);

} // namespace platform

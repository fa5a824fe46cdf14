#pragma once
#include <QByteArray>
#include <QString>

namespace testsupport {
// A named pipe at path (whatever stood there is removed): opening it for reading waits until a writer comes.
bool makePipe(const QString &path);
// True when path itself (not what a link at it leads to) is a named pipe.
bool isPipe(const QString &path);

// Puts one kind of thing in a file's place: "pipe", "link to a pipe", "link to a file", "no permission to
// read", or any other kind as a plain file. content goes into the file or the linked file; linkText is what
// a link holds, read from the file's folder. False when a step fails.
bool plantInPlace(const QString &kind, const QString &file, const QString &linkText, const QByteArray &content);
} // namespace testsupport

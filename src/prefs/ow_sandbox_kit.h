#pragma once
// The program's own folder in the user's data folder and whole-file JSON reading and writing. The file
// helpers never report a failure beyond an absent result or false.

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <optional>

namespace OW_Sandbox_Kit {

// Files larger than this are not read (a runaway file must not take the program's memory); such a
// file is reported as refused and left alone.
inline constexpr qint64 kMaxJsonFileSize = 16 * 1024 * 1024;

// <user data folder>/<bundle identifier>, whether or not it exists; empty when the platform names no
// user data folder. Nothing is created.
QString appSupport();

// The JSON content of the file: an object, or an array when the file holds one (callers that want an
// object check). An empty or blank file reads as an empty object. Nothing when the path is empty, the
// file is missing, a folder, unreadable, too large or not valid JSON. refused, when given, tells
// whether something stands at the path that could not be read whole (see platform::readWholeFile).
std::optional<QJsonValue> JSONItemFromFile(const QString &file, bool *refused = nullptr);
// The same for a file's content already read.
std::optional<QJsonValue> JSONItemFromText(const QByteArray &text);

// Writes the object's compact text, without a line end, as the whole file through
// platform::writeWholeFile (never in place of anything but a regular file). False on any failure.
bool writeToFile(const QJsonObject &object, const QString &file);

// The separator of the parts of a path ("/" unless a localization says otherwise).
QString pathSeperator(const QString &language = QString());

} // namespace OW_Sandbox_Kit

#pragma once
// The program's own folder in the user's data folder and whole-file JSON reading and writing. The file
// helpers never report a failure beyond an absent result or false.

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>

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
// whether something stands at the path that could not be read whole (see platform::StoredFile).
std::optional<QJsonValue> JSONItemFromFile(const QString &file, bool *refused = nullptr);
// The same for a file's content already read.
std::optional<QJsonValue> JSONItemFromText(const QByteArray &text);

// Writes the object's compact text, without a line end, as the whole file through
// platform::StoredFile (never in place of anything but a regular file of ours). False on any failure.
bool writeToFile(const QJsonObject &object, const QString &file);
// The same for a text already made.
bool writeToFile(const QByteArray &json, const QString &file);

// The compact text of a list's object: members "0", "1", … holding the paths in their order, as many
// of the first ones as fit in maxSize bytes. kept, when given, tells how many that is. The time taken
// follows the length of the list.
QByteArray listText(const QStringList &paths, qint64 maxSize, qsizetype *kept = nullptr);

// The separator of the parts of a path ("/" unless a localization says otherwise).
QString pathSeperator(const QString &language = QString());

} // namespace OW_Sandbox_Kit

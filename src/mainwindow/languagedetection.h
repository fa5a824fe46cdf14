#pragma once
// The languages an application bundle is localized for: the entries of Contents/Resources whose names
// end in ".lproj" (letter case ignored; files count as well as folders), without that ending and in
// lower case.

#include <QString>
#include <QStringList>

namespace languages {

// The sort key of one entry name ending in ".lproj": the name without the ending in lower case, "|",
// then the same name in its own letter case.
QString sortKey(const QString &entryName);

// Sorts keys as the language popup lists them: letter case ignored, character by character, so that
// "|" ranks after letters, digits, "-" and "_" (en-GB and en_AU before en).
void sortKeys(QStringList &keys);

// The popup rows of the bundle, sorted, duplicates kept; none when the item has no Contents/Resources.
// Throws platform::Error when Resources exists but cannot be listed.
QStringList detect(const QString &bundlePath);

} // namespace languages

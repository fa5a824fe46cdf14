#pragma once
// Process-wide state of the program and the operations on its stored preferences.
// Other parts of the state live beside the code that owns them (flags/, regions/, mainwindow/).

#include <QColor>
#include <QString>

namespace Module1 {

inline QColor RowColorOdd{0xEE, 0xFF, 0xEE};
inline QColor RowColorEven{0xFF, 0xFF, 0xFF};
inline bool wAboutOpen = false;
// The search field's recent terms, joined with a bare ",".
inline QString RecentSearches;
// How many recent search terms a fresh home keeps, and what the settings' "Default value" puts back.
inline constexpr qint64 kDefaultMaximumRecentSearchItems = 20;
inline qint64 MaximumRecentSearchItems = kDefaultMaximumRecentSearchItems;

// Stores RecentSearches and MaximumRecentSearchItems; a failure to store throws platform::Error.
void PrefsWrite();
// Loads both; a missing key or a value of the other type leaves the current value.
void PrefsRead();
// Takes the system's alternating row colours when it offers exactly two, else FFFFFF and EEFFEE.
void QueryRowColors();

} // namespace Module1

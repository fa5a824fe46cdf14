/*
 * Moves the recent-search settings between the process-wide variables and the preference store,
 * and sets the alternating row colours from the system's appearance or from fixed defaults.
 */
#include "prefs/module1.h"

#include "platform/appearance.h"
#include "platform/preferencestore.h"

namespace Module1 {

namespace {
const QString kRecentSearches = QStringLiteral("RecentSearches");
const QString kMaximumRecentSearchItems = QStringLiteral("MaximumRecentSearchItems");
} // namespace

void PrefsWrite()
{
    // Both in one save of the file.
    platform::preferences().setValues(
        {{kRecentSearches, RecentSearches}, {kMaximumRecentSearchItems, MaximumRecentSearchItems}});
}

void PrefsRead()
{
    auto &store = platform::preferences();
    if (const auto terms = store.text(kRecentSearches))
        RecentSearches = *terms;
    if (const auto maximum = store.integer(kMaximumRecentSearchItems))
        MaximumRecentSearchItems = *maximum;
}

void QueryRowColors()
{
    // The defaults are set first, so a system offering other than two colours leaves them in
    // place.
    RowColorEven = QColor(0xFF, 0xFF, 0xFF);
    RowColorOdd = QColor(0xEE, 0xFF, 0xEE);
    const QList<QColor> colors = platform::appearance().alternatingContentBackgroundColors();
    if (colors.size() == 2) {
        RowColorEven = colors[0].toRgb();
        RowColorOdd = colors[1].toRgb();
        // Alpha forced to 255, so the stored colours are opaque whatever the system's carry.
        RowColorEven.setAlpha(255);
        RowColorOdd.setAlpha(255);
    }
}

} // namespace Module1

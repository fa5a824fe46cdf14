#include "mainwindow/languagedetection.h"

#include "platform/bundles.h"

#include <algorithm>

namespace languages {

namespace {
constexpr QLatin1String kEnding(".lproj");
}

QString sortKey(const QString &entryName)
{
    const QString name = entryName.chopped(kEnding.size());
    return name.toLower() + QLatin1Char('|') + name;
}

void sortKeys(QStringList &keys)
{
    std::stable_sort(keys.begin(), keys.end(), [](const QString &a, const QString &b) {
        return QString::compare(a, b, Qt::CaseInsensitive) < 0;
    });
}

QStringList detect(const QString &bundlePath)
{
    const std::optional<QStringList> entries = platform::bundles().resourceEntries(bundlePath);
    // Nothing to list is no language: the rows of an application chosen before must not stay, or the
    // run button would pass one of them to this one.
    if (!entries)
        return {};
    QStringList keys;
    for (const QString &entry : *entries)
        if (entry.size() >= kEnding.size() && platform::endsWithAsciiNoCase(entry, kEnding))
            keys << sortKey(entry);
    sortKeys(keys);
    QStringList rows;
    rows.reserve(keys.size());
    for (const QString &key : std::as_const(keys))
        rows << key.section(QLatin1Char('|'), 0, 0);
    return rows;
}

} // namespace languages

#include "mainwindow/languagedetection.h"

#include "platform/bundles.h"
#include "platform/errors.h"

#include <QDir>
#include <QFileInfo>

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

std::optional<QStringList> detect(const QString &bundlePath)
{
    if (bundlePath.isEmpty())
        return std::nullopt;
    // QFileInfo follows symbolic links, as the file manager follows aliases.
    const QFileInfo resources(QDir::cleanPath(bundlePath) + QStringLiteral("/Contents/Resources"));
    if (!resources.exists())
        return std::nullopt;
    QStringList keys;
    if (resources.isDir()) {
        if (!resources.isReadable() || !resources.isExecutable())
            throw platform::Error("Cannot list the folder " + resources.filePath().toStdString());
        const QDir dir(resources.filePath());
        const QStringList entries =
            dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted);
        for (const QString &entry : entries)
            if (entry.size() >= kEnding.size() && platform::endsWithAsciiNoCase(entry, kEnding))
                keys << sortKey(entry);
    }
    sortKeys(keys);
    QStringList rows;
    rows.reserve(keys.size());
    for (const QString &key : std::as_const(keys))
        rows << key.section(QLatin1Char('|'), 0, 0);
    return rows;
}

} // namespace languages

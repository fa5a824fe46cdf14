#pragma once
#include <QDateTime>
#include <QString>

#include <optional>

// One release's product data, as read from a productData element of the feed. A new record has every
// text empty and no release date. Records are shared: the check client keeps the last one it read, and
// a window may still hold it while a later check replaces it.
struct UpdateClass
{
    QString BundleID;
    QString pCreator;
    QString productPageURLde;
    QString pReleaseNotesDE;
    QString pReleaseNotesEN;
    QString pVersion;
    std::optional<QDateTime> ReleaseDate;
    QString pReleaseDateString;
    QString productPageURLen;
    QString productDownloadURLlinux;
    QString productDownloadURLwindows;
    QString productDownloadURLlinux_ARM;
    QString productDownloadURLmacOS;
    QString productDownloadURLmacOS_ARM;
};

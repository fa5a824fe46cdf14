#pragma once
#include "platform/registry.h"

#include <QString>
#include <QStringList>

#include <memory>

namespace platform {

// The desktop's list of recently used documents, as far as this program takes part in it: it adds its
// own items and clears them again. Items that other programs registered are never changed.
class RecentDocuments
{
public:
    virtual ~RecentDocuments() = default;
    // Registers the files at the absolute paths as recently used by this program, the last one as the
    // most recent, in one update of the list. False when the list could not be updated or a path is
    // unusable (nothing is reported beyond that).
    virtual bool noteNewRecentDocuments(const QStringList &paths) = 0;
    bool noteNewRecentDocument(const QString &path) { return noteNewRecentDocuments(QStringList{path}); }
    // Takes this program off every item of the list; items nobody else registered go with it.
    virtual bool clearRecentDocuments() = 0;
};

// The freedesktop list (recently-used.xbel), kept through GLib's bookmark-file API and written whole as a
// platform::StoredFile; a file that cannot be read or parsed, or is another user's, is left as it is
// rather than replaced or moved, so other programs' items are never lost.
class XbelRecentDocuments : public RecentDocuments
{
public:
    // xbelPath: the list's file; appName: the name under which this program registers its items;
    // appExec: the command line recorded with them ("%u" stands for the item's address). An empty
    // xbelPath: there is no list to take part in (no data folder); calls change nothing and succeed.
    XbelRecentDocuments(QString xbelPath, QString appName, QString appExec);
    bool noteNewRecentDocuments(const QStringList &paths) override;
    bool clearRecentDocuments() override;

    QString filePath() const { return path_; }
    // recently-used.xbel in the user's data folder (platform::dataHome), the file the desktop's own
    // recent lists read; empty when there is no data folder.
    static QString defaultFilePath();

private:
    QString path_;
    QString appName_;
    QString appExec_;
};

// Updates another list from a thread of its own. The desktop's list is one file shared with every
// program, loaded and written whole at each update: at 30,000 items that takes about a second, which
// the window must not wait for. Calls return at once, true (what fails is reported on standard error);
// the updates run in the order they were asked for, registrations asked for in a row as one update.
class BackgroundRecentDocuments : public RecentDocuments
{
public:
    explicit BackgroundRecentDocuments(std::unique_ptr<RecentDocuments> list);
    // Waits for the updates asked for.
    ~BackgroundRecentDocuments() override;
    BackgroundRecentDocuments(const BackgroundRecentDocuments &) = delete;
    BackgroundRecentDocuments &operator=(const BackgroundRecentDocuments &) = delete;

    bool noteNewRecentDocuments(const QStringList &paths) override;
    bool clearRecentDocuments() override;
    // Returns once every update asked for so far is done.
    void waitForDone();

private:
    struct Worker;
    std::unique_ptr<Worker> worker_;
};

// Returns once every update of the desktop's list asked for so far is written (the real list's own
// thread): the program waits for it before it gives up its files.
void waitForDesktopList();

inline RecentDocuments &recentDocuments()
{
    return get<RecentDocuments>();
}

} // namespace platform

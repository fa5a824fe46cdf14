#pragma once
// The recently used applications as a list held in memory, newest first, and the file it is kept in
// (OWRecentItems.json): read when the first menu of it is installed, taken apart at the list's first
// use, and rewritten whole from the list. The desktop's recent-documents list is told of each addition
// and of clearing. Nothing here knows a menu: the menus (OWRecentItems) show the list and change it only
// through this class, which tells them when a save let the oldest entries go.

#include "platform/storedfile.h"
#include "prefs/ow_sandbox_kit.h"

#include <QJsonValue>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>

class RecentList
{
public:
    static RecentList &instance();

    // Reads the file afresh; its content becomes the list at the list's first use. Until then the list
    // is not loaded.
    void read(const QString &file);
    bool loaded() const { return loaded_; }
    // The list, newest first; takes the file's content apart at its first use.
    const QStringList &paths();
    // Whether the list holds path, letter case ignored.
    bool contains(const QString &path);
    // Puts a path the list does not hold on top: the desktop's list is told and the file rewritten (when
    // the outermost batch ends).
    void prepend(const QString &path);
    // Empties the list, takes the program's items off the desktop's list and rewrites the file.
    void clear();

    // Rewrites the file from the list, as many entries as the file's size limit takes: the oldest
    // beyond it leave the list first (onDropped is told). See OWRecentItems::saveMenu.
    bool save();
    // Called when a save let the oldest entries go; kept is how many stayed.
    std::function<void(qsizetype kept)> onDropped;

    // While a batch is open, additions and clearing change the list at once, but the file is rewritten
    // and the desktop's list told of additions only when the outermost batch ends.
    void beginBatch();
    void endBatch();

    // See OWRecentItems::pathsFromJson.
    static QStringList pathsFromJson(const QJsonValue &content);
    // Whether a stored path can name an application: absolute, without NUL.
    static bool isUsablePath(const QString &path);

private:
    QStringList paths_;
    QSet<QString> folded_; // the paths without regard to letter case, for the duplicate check
    // The file as read when the first menu was installed. It decides what a save may replace: what is no
    // regular file or is another user's is never replaced (the additions of this run stay in memory
    // only), and a file that held what the list did not take is kept aside whole before the first save
    // over it.
    platform::StoredFile file_{QString(), OW_Sandbox_Kit::kMaxJsonFileSize};
    bool loaded_ = false;
    // Work put off while a batch is open.
    int depth_ = 0;
    QStringList noted_; // for the desktop's recent list, oldest first
    bool saveDue_ = false;
};

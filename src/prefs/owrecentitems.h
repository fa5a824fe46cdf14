#pragma once
// The recently used applications: a submenu whose entries carry an application's path, kept in
// OWRecentItems.json (newest first) and announced to the desktop's recent-documents list. Every
// installed copy of the submenu shows one list held in memory (RecentList, with the file); the file is
// read once, when the first copy is installed, and rewritten from that list. This class is how a menu
// shows the list: its rows, their icons and their shortened texts.
//
// Submenu layout: the entries, then a separator, then the "Clear Menu" item. What an item is follows
// from its kind, never from its text: an entry is an OWRecentItems holding a path (its tag), the
// "Clear Menu" item is an OWRecentItems without one, the separator is a plain separator action.

#include <QAction>
#include <QJsonValue>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>

class QMenu;

class OWRecentItems : public QAction
{
    Q_OBJECT
public:
    // An entry; give it a path and then updateDisplayName(false).
    explicit OWRecentItems(QObject *parent = nullptr);
    // The "Clear Menu" item: a text and no path.
    explicit OWRecentItems(const QString &text, QObject *parent = nullptr);

    // The application's path as stored (no normalisation); empty for the "Clear Menu" item.
    QString path() const;
    void setPath(const QString &path);
    // Whether the tag holds a path: true for entries only.
    bool hasPath() const;

    // Before the menu shows: "Clear Menu" is enabled exactly while its submenu lists an entry.
    void Event_MenuBarSelected();
    // The item was chosen: an entry hands its application to platform::documentOpener() (or says it is
    // gone), "Clear Menu" clears.
    // Always false.
    bool Event_MenuItemSelected();
    // Sets the text from the file name, without its extension unless showExtension. In a menu the
    // text is shortened with "…" to a width that fits the screen; the whole path is the tooltip.
    void updateDisplayName(bool showExtension);
    // The whole text that updateDisplayName set, before any shortening.
    QString displayName() const;
    // The last part of the path; a closing separator is ignored.
    QString fileName() const;

    // --- shared operations ---

    // Takes the application at path: unless an entry already holds that path (letter case ignored),
    // the desktop's recent list is told, a new entry goes on top of every installed submenu and the
    // file is rewritten. Does nothing before a submenu has been installed.
    static void addToRecentMenu(const QString &path);
    // The same for several applications in one go, the last one on top: one rewrite of each file.
    static void addToRecentMenu(const QStringList &paths);
    // Inserts a submenu of the list into parent at index (appended when index is past the end); its
    // entries are made when it is about to show or asked for. It becomes the shared submenu. The file
    // menu's copy is installed once at start-up; the drop zone's contextual menu installs a new copy each
    // time it opens. When no other copy is shown, the list is read from the file first.
    static void InstallRecentMenu(QMenu *parent, int index);
    // Empties every installed submenu and the file (see saveMenu) and takes the program's items off the
    // desktop list.
    static void clearMenu();
    // Shows the extension on every entry of the shared submenu whose name reads like another entry's
    // (letter case ignored).
    static void displayExtensions();
    // Rewrites the file from the list, newest first, as many entries as the file's size limit takes: the
    // oldest beyond it leave the list. A file that was there but could not be read or understood is
    // first kept aside whole (platform::StoredFile); what is no regular file or is another user's is never
    // replaced. False, with the reason on standard error, when it was not written.
    static bool saveMenu();

    // While a batch lives, additions and clearing change the menus at once, but the file is rewritten
    // and the desktop's list told of additions only when the outermost batch ends: a hand-over of many
    // applications costs one rewrite of each.
    class Batch
    {
    public:
        Batch();
        ~Batch();
        Batch(const Batch &) = delete;
        Batch &operator=(const Batch &) = delete;
    };

    // The shared submenu: the last installed one that still exists; nullptr before the first install.
    static QMenu *myMenu();
    // The file: <appSupport>/OWRecentItems.json; empty when there is no data folder.
    static QString recentItemsFile();

    // The paths a file's JSON content names, in menu order: members keyed "0", "1", … in numeric order,
    // skipping members that are no usable path (not a string, empty, relative, holding NUL) and keys
    // that are no plain decimal number. Anything but an object gives none.
    static QStringList pathsFromJson(const QJsonValue &content);
    // The entry's text for a file name (see updateDisplayName); the text the menu shows reads with
    // each "&&" as one "&".
    static QString displayText(const QString &fileName, bool showExtension);
    // The text a menu item's text stands for: each "&&" read as "&".
    static QString shownText(const QString &menuText);

    // Kinds of the submenu's children.
    static bool isEntry(const QAction *action);
    static bool isClearItem(const QAction *action);
    static QList<OWRecentItems *> entries(const QMenu *menu);
    // Whether icons asked for by a menu's drawing are still being looked up: a shown menu draws them
    // as they arrive.
    static bool iconsArriving();

private:
    // Reads the file afresh; its content becomes the list at the list's first use.
    static void readList();
    // A copy's entry for a row of the list, made when first asked for.
    static OWRecentItems *entryAt(QMenu *menu, qsizetype row);
    // The list kept only its first keep entries: so does every copy.
    static void dropOldest(qsizetype keep);
    // Takes a copy's entries from keep on out of it.
    static void forgetEntries(QMenu *menu, qsizetype keep);
    static void refreshEnabling(QMenu *menu);
    static void updateSeparator(QMenu *menu);
    // Gives a copy that was installed without them its entries from the live list.
    static void build(QMenu *menu);
    // Whether the copy lists an entry, built or not.
    static bool listsEntries(const QMenu *menu);
    // Shows the extension where entries of the copy read alike.
    static void showExtensions(QMenu *menu);
    // Shortens the entries' texts again where the menu's font or screen changed since they were set.
    static void fitTexts(QMenu *menu);
    // The entries a copy made so far take their texts again.
    static void refitEntries(QMenu *menu);
    // The copy's entries changed: which shortened texts read alike is looked at again.
    static void textsChanged(QMenu *menu);
    // Goes on finding entries of different names whose shortened texts read alike, for about the time
    // given, and tells them apart once every entry was seen.
    static void findAlike(QMenu *menu, int milliseconds);
    // The same from the event loop, once for any number of asks.
    static void findAlikeSoon(QMenu *menu);
    void fitText();

    QString displayName_;
};

#include "prefs/owrecentitems.h"

#include "flags/pictures.h"
#include "platform/bundles.h"
#include "platform/dialogs.h"
#include "platform/documentopener.h"
#include "platform/recentdocuments.h"
#include "platform/storedfile.h"
#include "prefs/ow_sandbox_kit.h"
#include "texts/modulelanguage.h"
#include "ui/guard.h"
#include "ui/menus.h"
#include "ui/plaintext.h"

#include <QDir>
#include <QFileInfo>
#include <QFontMetrics>
#include <QApplication>
#include <QGuiApplication>
#include <QHash>
#include <QIcon>
#include <QIconEngine>
#include <QJsonObject>
#include <QMenu>
#include <QPainter>
#include <QScreen>
#include <QSet>
#include <QTimer>
#include <QtMath>

#include <algorithm>
#include <exception>
#include <utility>

namespace {

const QString kFileName = QStringLiteral("OWRecentItems.json");

// Every submenu installed so far.
QList<QPointer<QMenu>> &installed()
{
    static QList<QPointer<QMenu>> menus;
    return menus;
}

// The one list every installed copy shows, newest first. It is read from the file when the first copy
// is installed and changed only through the shared operations, so no copy can write an older list.
struct LiveList
{
    QStringList paths;
    QSet<QString> folded; // the paths without regard to letter case, for the duplicate check
    // The file as read when the first copy was installed; its content is taken apart at the list's
    // first use. It decides what a save may replace: what is no regular file or is another user's is
    // never replaced (the additions of this run stay in memory only), and a file that held what the
    // list did not take is kept aside whole before the first save over it.
    platform::StoredFile file{QString(), OW_Sandbox_Kit::kMaxJsonFileSize};
    bool loaded = false;
};

void foldPaths(LiveList &list)
{
    list.folded.clear();
    list.folded.reserve(list.paths.size());
    for (const QString &path : std::as_const(list.paths))
        list.folded.insert(path.toCaseFolded());
}

LiveList &storedList()
{
    static LiveList list;
    return list;
}

// The list, taken from the file's content at its first use after forgetList().
LiveList &live()
{
    LiveList &list = storedList();
    if (list.loaded)
        return list;
    list.loaded = true;
    if (list.file.state() == platform::StoredFile::State::Read) {
        const auto json = OW_Sandbox_Kit::JSONItemFromText(list.file.takeContent());
        if (json)
            list.paths = OWRecentItems::pathsFromJson(*json);
        if (!json || !json->isObject() || json->toObject().size() != list.paths.size())
            list.file.markDamaged();
    }
    foldPaths(list);
    return list;
}

// Work put off while a batch is open.
struct Pending
{
    int depth = 0;
    QStringList noted; // for the desktop's recent list, oldest first
    bool save = false;
};

Pending &pending()
{
    static Pending work;
    return work;
}

// The installed submenus still shown somewhere: a menu that was deleted or taken out of its parent
// (a contextual menu cleared for its next opening) is let go.
QList<QMenu *> liveCopies()
{
    auto &menus = installed();
    menus.removeIf([](const QPointer<QMenu> &menu) {
        return !menu || menu->menuAction()->associatedObjects().isEmpty();
    });
    QList<QMenu *> live;
    for (const QPointer<QMenu> &menu : menus)
        live << menu.data();
    return live;
}

bool isPlainDecimal(const QString &key)
{
    if (key.isEmpty() || (key.size() > 1 && key.front() == QLatin1Char('0')))
        return false;
    return std::all_of(key.cbegin(), key.cend(), [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); });
}

bool isUsablePath(const QString &path)
{
    return path.startsWith(QLatin1Char('/')) && !path.contains(QChar(0));
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Percent escapes to bytes, read as UTF-8. A "%" without two hex digits stays as it is; bytes that are
// no UTF-8 become U+FFFD. "+" is no escape.
QString decodeComponent(const QString &text)
{
    if (!text.contains(QLatin1Char('%')))
        return text;
    const QByteArray in = text.toUtf8();
    QByteArray out;
    out.reserve(in.size());
    for (qsizetype i = 0; i < in.size(); ++i) {
        if (in[i] == '%' && i + 2 < in.size() && hexValue(in[i + 1]) >= 0 && hexValue(in[i + 2]) >= 0) {
            out += char(hexValue(in[i + 1]) * 16 + hexValue(in[i + 2]));
            i += 2;
        } else {
            out += in[i];
        }
    }
    return QString::fromUtf8(out);
}

// Control characters and line breaks would garble a menu line (a tab even splits it into a shortcut
// column); they show as U+FFFD.
QString withoutControls(QString text)
{
    for (QChar &c : text) {
        const QChar::Category category = c.category();
        if (category == QChar::Other_Control || category == QChar::Separator_Line
            || category == QChar::Separator_Paragraph)
            c = QChar(QChar::ReplacementCharacter);
    }
    return text;
}

QString fileNameOf(const QString &path)
{
    const QString separator = OW_Sandbox_Kit::pathSeperator();
    const QStringList fields = path.split(separator);
    if (fields.size() >= 2 && path.endsWith(separator, Qt::CaseInsensitive))
        return fields.at(fields.size() - 2);
    return fields.constLast();
}

// The file's icon as the desktop shows it, at 16 and at 32 pixels in one icon: each size is looked up
// once per path, when it is first needed (a screen at scale 1 never needs the larger one), and kept for
// every copy of the menu.
struct EntryPictures
{
    QIcon icon;
    bool looked16 = false;
    bool looked32 = false;
};

QHash<QString, EntryPictures> &iconCache()
{
    static QHash<QString, EntryPictures> icons;
    return icons;
}

// Lookups asked for while a menu draws: they wait until the menu is on the screen, and run a few at a
// time from the event loop, each drawn as it arrives. A menu's first opening would otherwise wait for
// the icons of every row it shows.
struct DeferredLookups
{
    int drawing = 0; // menus painting now
    QList<QPair<QString, bool>> queue; // path, whether the larger picture
    QSet<QPair<QString, bool>> queued;
    bool scheduled = false;
};

DeferredLookups &deferred()
{
    static DeferredLookups lookups;
    return lookups;
}

void lookUp(const QString &path, bool large, EntryPictures &pictures)
{
    (large ? pictures.looked32 : pictures.looked16) = true;
    try {
        const QPixmap pixmap = platform::bundles().fileIcon(path, large ? 32 : 16);
        if (!pixmap.isNull())
            pictures.icon.addPixmap(pixmap);
    } catch (const std::exception &e) {
        qWarning("recent applications: no icon for %s: %s", qPrintable(path), e.what());
    }
}

void runDeferredLookups()
{
    auto &d = deferred();
    d.scheduled = false;
    // A few per turn: input and drawing go on between them.
    const int perTurn = 4;
    for (int i = 0; i < perTurn && !d.queue.isEmpty(); ++i) {
        const auto next = d.queue.takeFirst();
        d.queued.remove(next);
        EntryPictures &pictures = iconCache()[next.first];
        if (!(next.second ? pictures.looked32 : pictures.looked16))
            lookUp(next.first, next.second, pictures);
    }
    for (QMenu *menu : liveCopies())
        if (menu->isVisible())
            menu->update();
    if (!d.queue.isEmpty()) {
        d.scheduled = true;
        QTimer::singleShot(0, qApp, runDeferredLookups);
    }
}

void forgetDeferredLookups()
{
    deferred().queue.clear();
    deferred().queued.clear();
}

// The icon with at least the picture for a slot of pixels device pixels; while a menu draws, the icon as
// it stands, the picture to come.
const QIcon &cachedIcon(const QString &path, int pixels)
{
    EntryPictures &pictures = iconCache()[path];
    const bool large = pixels > 16;
    if (!(large ? pictures.looked32 : pictures.looked16)) {
        auto &d = deferred();
        if (d.drawing == 0) {
            lookUp(path, large, pictures);
        } else if (!d.queued.contains({path, large})) {
            d.queue.append({path, large});
            d.queued.insert({path, large});
            if (!d.scheduled) {
                d.scheduled = true;
                QTimer::singleShot(0, qApp, runDeferredLookups);
            }
        }
    }
    return pictures.icon;
}

// Marks the time a menu copy draws: its entries' icons are looked up after it is shown.
class DrawingMark final : public QObject
{
public:
    using QObject::QObject;
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Paint)
            return false;
        ++deferred().drawing;
        const bool done = static_cast<QObject *>(watched)->event(event);
        --deferred().drawing;
        return done;
    }
};

// An entry's icon that looks the file's icon up only when it is first drawn or asked for: a menu of
// thousands of entries costs only the lookups of the rows that show.
class EntryIconEngine final : public QIconEngine
{
public:
    explicit EntryIconEngine(QString path) : path_(std::move(path)) {}

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override
    {
        const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        const int pixels = qCeil(std::max(rect.width(), rect.height()) * ratio);
        cachedIcon(path_, pixels).paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    // size is in device pixels here: the picture that many pixels wide, whatever the screen's scale
    // (the icon's own pixmap() would scale it once more by the application's ratio).
    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return cachedIcon(path_, std::max(size.width(), size.height())).pixmap(size, 1.0, mode, state);
    }
    // A screen at scale 1.5 or 2 asks for the picture at its own resolution, 24 or 32 pixels for a
    // 16-point slot.
    QPixmap scaledPixmap(const QSize &size, QIcon::Mode mode, QIcon::State state, qreal) override
    {
        return pixmap(size, mode, state);
    }
    void virtual_hook(int id, void *data) override
    {
        if (id == QIconEngine::ScaledPixmapHook) {
            auto &arg = *static_cast<QIconEngine::ScaledPixmapArgument *>(data);
            arg.pixmap = scaledPixmap(arg.size, arg.mode, arg.state, arg.scale);
            return;
        }
        QIconEngine::virtual_hook(id, data);
    }
    // Asked for every row when a menu lays itself out, in device pixels: the pictures are square, at
    // most 32 pixels, and scaled down to fit, so this needs no lookup of the picture.
    QSize actualSize(const QSize &size, QIcon::Mode, QIcon::State) override
    {
        int largest = 32;
        if (const auto it = iconCache().constFind(path_); it != iconCache().constEnd() && it->looked16 && it->looked32) {
            largest = 0;
            const auto sizes = it->icon.availableSizes();
            for (const QSize &available : sizes)
                largest = std::max(largest, std::min(available.width(), available.height()));
        }
        const int side = std::min({size.width(), size.height(), largest});
        return side > 0 ? QSize(side, side) : QSize();
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override
    {
        cachedIcon(path_, 16);
        return cachedIcon(path_, 32).availableSizes(mode, state);
    }
    QString key() const override { return QStringLiteral("parlomat-recent-entry"); }
    QIconEngine *clone() const override { return new EntryIconEngine(path_); }
    // Not null before the lookup: the menu keeps the icon column without asking for the picture.
    bool isNull() override { return false; }

private:
    QString path_;
};

QIcon entryIcon(const QString &path)
{
    return QIcon(new EntryIconEngine(path));
}

// An installed copy gets its entries only when it is about to show or is asked for them: a start with
// thousands of recent applications builds no menu line it does not show.
const char kUnbuilt[] = "parlomatRecentUnbuilt";

bool isUnbuilt(const QMenu *menu)
{
    return menu && menu->property(kUnbuilt).toBool();
}

// The widest an entry's text may be: a third of the screen the menu opens on, so that the submenu
// and the menu it hangs from fit side by side on a small screen with a large desktop font.
int textBudget(const QMenu *menu)
{
    const QWidget *anchor = menu->parentWidget() ? menu->parentWidget() : menu;
    const QScreen *screen = anchor->screen() ? anchor->screen() : QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry().width() / 3 : 0;
}

// What the menus were fitted for last: their font and the width the screen gives.
const char kFittedFor[] = "parlomatRecentFittedFor";

QString fitKey(const QMenu *menu)
{
    return menu->font().key() + QLatin1Char('/') + QString::number(textBudget(menu));
}

// Shortened texts by whole text, for the fit they were made for: each opening of the contextual menu
// builds its copy anew, and measuring thousands of texts every time would show.
struct FittedTexts
{
    QString key; // see fitKey
    QHash<QString, QString> byText;
};

FittedTexts &fittedTexts()
{
    static FittedTexts texts;
    return texts;
}

// The separator and "Clear Menu" are the last two items: found from the end, whatever the entries.
QAction *separatorOf(const QMenu *menu)
{
    const auto actions = menu->actions();
    for (auto it = actions.crbegin(); it != actions.crend() && it - actions.crbegin() < 2; ++it)
        if ((*it)->isSeparator() && !qobject_cast<OWRecentItems *>(*it))
            return *it;
    return nullptr;
}

OWRecentItems *clearItemOf(const QMenu *menu)
{
    const auto actions = menu->actions();
    return actions.isEmpty() || !OWRecentItems::isClearItem(actions.constLast())
        ? nullptr
        : static_cast<OWRecentItems *>(actions.constLast());
}

// Shortens text to budget around the characters from..to, where it differs from names that shorten
// alike: a few characters either side stay with them, and the room left goes to the text's beginning and
// end, each cut where needed. Empty when the differing part leaves no room.
QString shortenAround(const QFontMetrics &metrics, const QString &text, qsizetype from, qsizetype to, int budget)
{
    const qsizetype context = 4;
    from = std::max<qsizetype>(0, from - context);
    to = std::min(text.size(), to + context);
    if (from > 0 && text.at(from).isLowSurrogate())
        --from;
    if (to < text.size() && text.at(to).isLowSurrogate())
        ++to;
    const QString middle = text.mid(from, to - from);
    const QString head = text.left(from);
    const QString tail = text.mid(to);
    // A little room for the joins, where the pieces are measured apart.
    const int room = budget - metrics.horizontalAdvance(middle) - 2;
    if (room < 2 * metrics.horizontalAdvance(QChar(0x2026)))
        return {};
    int headRoom = room / 2;
    int tailRoom = room - headRoom;
    const int headWidth = metrics.horizontalAdvance(head);
    const int tailWidth = metrics.horizontalAdvance(tail);
    if (headWidth < headRoom) {
        tailRoom += headRoom - headWidth;
        headRoom = headWidth;
    } else if (tailWidth < tailRoom) {
        headRoom += tailRoom - tailWidth;
        tailRoom = tailWidth;
    }
    return metrics.elidedText(head, Qt::ElideRight, headRoom) + middle
        + metrics.elidedText(tail, Qt::ElideLeft, tailRoom);
}

qsizetype commonPrefix(const QString &a, const QString &b)
{
    qsizetype n = 0;
    while (n < a.size() && n < b.size() && a.at(n) == b.at(n))
        ++n;
    return n;
}

qsizetype commonSuffix(const QString &a, const QString &b)
{
    qsizetype n = 0;
    while (n < a.size() && n < b.size() && a.at(a.size() - 1 - n) == b.at(b.size() - 1 - n))
        ++n;
    return n;
}

// Entries of different names whose shortened texts read alike are shortened again, each keeping the
// part where the names differ.
void separateAlike(const QList<OWRecentItems *> &entries, const QFontMetrics &metrics, int budget)
{
    QHash<QString, QList<OWRecentItems *>> byText;
    for (OWRecentItems *entry : entries)
        if (entry->text() != entry->displayName())
            byText[entry->text()] << entry;
    for (const QList<OWRecentItems *> &alike : std::as_const(byText)) {
        if (alike.size() < 2)
            continue;
        QStringList names;
        for (const OWRecentItems *entry : alike)
            names << OWRecentItems::shownText(entry->displayName());
        qsizetype prefix = names.constFirst().size();
        qsizetype suffix = prefix;
        for (const QString &name : std::as_const(names)) {
            prefix = std::min(prefix, commonPrefix(names.constFirst(), name));
            suffix = std::min(suffix, commonSuffix(names.constFirst(), name));
        }
        // Namesakes alone: no text tells them apart (the tooltip does).
        if (std::all_of(names.cbegin(), names.cend(), [&](const QString &name) { return name == names.constFirst(); }))
            continue;
        for (qsizetype i = 0; i < alike.size(); ++i) {
            const QString &name = names.at(i);
            const QString shortened
                = shortenAround(metrics, name, prefix, std::max(prefix, name.size() - suffix), budget);
            if (!shortened.isEmpty())
                alike.at(i)->setText(ui::literalMenuText(shortened));
        }
    }
}

} // namespace

OWRecentItems::OWRecentItems(QObject *parent) : QAction(parent)
{
    connect(this, &QAction::triggered, this,
            [this] { ui::guarded("recent applications", [this] { Event_MenuItemSelected(); }); });
}

OWRecentItems::OWRecentItems(const QString &text, QObject *parent) : OWRecentItems(parent)
{
    setText(text);
}

QString OWRecentItems::path() const
{
    return data().toString();
}

void OWRecentItems::setPath(const QString &path)
{
    setData(path);
    setToolTip(ui::plainToolTip(path)); // a path may hold what a tooltip would take for markup
}

bool OWRecentItems::hasPath() const
{
    return data().isValid();
}

QString OWRecentItems::fileName() const
{
    return fileNameOf(path());
}

QString OWRecentItems::displayText(const QString &fileName, bool showExtension)
{
    QString name = fileName;
    if (!showExtension) {
        const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
        if (dot >= 0)
            name.truncate(dot);
    }
    name = withoutControls(decodeComponent(name));
    name.replace(QLatin1Char('&'), QStringLiteral("&&"));
    return name;
}

QString OWRecentItems::shownText(const QString &menuText)
{
    QString text = menuText;
    text.replace(QStringLiteral("&&"), QStringLiteral("&"));
    return text;
}

void OWRecentItems::updateDisplayName(bool showExtension)
{
    displayName_ = displayText(fileName(), showExtension);
    fitText();
}

QString OWRecentItems::displayName() const
{
    return displayName_;
}

void OWRecentItems::fitText()
{
    const auto *menu = qobject_cast<const QMenu *>(parent());
    if (!menu) {
        setText(displayName_);
        return;
    }
    FittedTexts &fitted = fittedTexts();
    if (const QString key = fitKey(menu); key != fitted.key) {
        fitted.key = key;
        fitted.byText.clear();
    }
    auto it = fitted.byText.constFind(displayName_);
    if (it == fitted.byText.constEnd()) {
        const QString whole = shownText(displayName_);
        const QString shortened = menu->fontMetrics().elidedText(whole, Qt::ElideMiddle, textBudget(menu));
        it = fitted.byText.insert(displayName_, shortened == whole ? displayName_ : ui::literalMenuText(shortened));
    }
    setText(*it);
}

void OWRecentItems::fitTexts(QMenu *menu)
{
    const QString key = fitKey(menu);
    if (menu->property(kFittedFor).toString() == key)
        return;
    menu->setProperty(kFittedFor, key);
    const auto listed = entries(menu);
    for (OWRecentItems *entry : listed)
        entry->fitText();
    separateAlike(listed, menu->fontMetrics(), textBudget(menu));
}

bool OWRecentItems::isEntry(const QAction *action)
{
    const auto *item = qobject_cast<const OWRecentItems *>(action);
    return item && item->hasPath();
}

bool OWRecentItems::isClearItem(const QAction *action)
{
    const auto *item = qobject_cast<const OWRecentItems *>(action);
    return item && !item->hasPath();
}

QList<OWRecentItems *> OWRecentItems::entries(const QMenu *menu)
{
    QList<OWRecentItems *> list;
    if (!menu)
        return list;
    build(const_cast<QMenu *>(menu));
    const auto actions = menu->actions();
    for (QAction *action : actions)
        if (isEntry(action))
            list << static_cast<OWRecentItems *>(action);
    return list;
}

QMenu *OWRecentItems::myMenu()
{
    const QList<QMenu *> live = liveCopies();
    return live.isEmpty() ? nullptr : live.constLast();
}

QString OWRecentItems::recentItemsFile()
{
    const QString folder = OW_Sandbox_Kit::appSupport();
    return folder.isEmpty() ? QString() : folder + QLatin1Char('/') + kFileName;
}

QStringList OWRecentItems::pathsFromJson(const QJsonValue &content)
{
    if (!content.isObject())
        return {};
    const QJsonObject object = content.toObject();
    QList<std::pair<QString, QString>> members;
    for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
        if (!isPlainDecimal(it.key()) || !it.value().isString())
            continue;
        const QString path = it.value().toString();
        if (isUsablePath(path))
            members.append({it.key(), path});
    }
    // Plain decimals order numerically by length first, then by their digits.
    std::sort(members.begin(), members.end(), [](const auto &a, const auto &b) {
        return a.first.size() != b.first.size() ? a.first.size() < b.first.size() : a.first < b.first;
    });
    QStringList paths;
    paths.reserve(members.size());
    for (const auto &member : members)
        paths << member.second;
    return paths;
}

OWRecentItems *OWRecentItems::newEntry(QMenu *menu, const QString &path)
{
    auto *entry = new OWRecentItems(menu);
    entry->setPath(path);
    entry->updateDisplayName(false);
    entry->setIcon(entryIcon(path));
    return entry;
}

bool OWRecentItems::listsEntries(const QMenu *menu)
{
    if (isUnbuilt(menu))
        return !live().paths.isEmpty();
    const auto actions = menu->actions();
    return std::any_of(actions.cbegin(), actions.cend(), [](const QAction *action) { return isEntry(action); });
}

void OWRecentItems::build(QMenu *menu)
{
    if (!isUnbuilt(menu))
        return;
    menu->setProperty(kUnbuilt, false);
    QList<QAction *> items;
    items.reserve(live().paths.size());
    for (const QString &path : std::as_const(live().paths))
        items << newEntry(menu, path);
    // Oldest first, each on top: the menu looks up the item to insert before from its top, and the
    // separator at the bottom would be looked for through every entry already in.
    for (auto it = items.crbegin(); it != items.crend(); ++it) {
        // No copy of the item list may be held while inserting: the insertion would copy it whole.
        QAction *top = menu->actions().constFirst();
        menu->insertAction(top, *it);
    }
    // Each entry was fitted as it was made.
    menu->setProperty(kFittedFor, fitKey(menu));
    showExtensions(menu);
    separateAlike(entries(menu), menu->fontMetrics(), textBudget(menu));
    updateSeparator(menu);
}

void OWRecentItems::updateSeparator(QMenu *menu)
{
    if (QAction *separator = separatorOf(menu))
        separator->setVisible(listsEntries(menu));
}

void OWRecentItems::refreshEnabling(QMenu *menu)
{
    // Entries are enabled from the start and stay so: only "Clear Menu" follows the list.
    if (OWRecentItems *clear = menu ? clearItemOf(menu) : nullptr)
        clear->Event_MenuBarSelected();
}

bool OWRecentItems::iconsArriving()
{
    return !deferred().queue.isEmpty();
}

void OWRecentItems::readList()
{
    LiveList &list = storedList();
    list = LiveList();
    iconCache().clear();
    forgetDeferredLookups();
    list.file = platform::StoredFile(recentItemsFile(), OW_Sandbox_Kit::kMaxJsonFileSize);
    list.file.read();
}

void OWRecentItems::InstallRecentMenu(QMenu *parent, int index)
{
    if (!parent)
        return;
    // The first copy of a run reads the file, taken apart when the list is first needed; every later one
    // shows the list as it stands.
    if (liveCopies().isEmpty())
        readList();

    auto *menu = new QMenu(ModuleLanguage::langOpenRecent(), parent);
    menu->setIcon(toIcon(Pictures::Apps16()));
    // Each entry's tooltip is its whole path: the text may be shortened.
    menu->setToolTipsVisible(true);
    // However long the list, every entry and "Clear Menu" stay within the screen's reach.
    ui::makeScrollable(menu);
    menu->installEventFilter(new DrawingMark(menu));
    const auto siblings = parent->actions();
    parent->insertMenu(index < siblings.size() ? siblings.at(std::max(index, 0)) : nullptr, menu);
    installed().append(menu);

    auto *separator = new QAction(menu);
    separator->setSeparator(true);
    auto *clear = new OWRecentItems(ModuleLanguage::langClearMenu(), menu);
    clear->setIcon(toIcon(Pictures::Delete16()));
    menu->addActions({separator, clear});
    // An empty list leaves nothing to put off; one not taken apart yet waits until the copy opens.
    const LiveList &list = storedList();
    menu->setProperty(kUnbuilt, !list.loaded || !list.paths.isEmpty());
    if (list.loaded)
        updateSeparator(menu);

    // The moment before the menu shows stands for the menu bar's selection. The parent showing only
    // refreshes: the entries wait until the submenu itself opens.
    connect(menu, &QMenu::aboutToShow, menu, [menu] {
        ui::guarded("recent applications", [menu] {
            build(menu);
            fitTexts(menu);
            refreshEnabling(menu);
        });
    });
    connect(parent, &QMenu::aboutToShow, menu,
            [menu] { ui::guarded("recent applications", [menu] { refreshEnabling(menu); }); });
    if (list.loaded)
        refreshEnabling(menu);
}

void OWRecentItems::addToRecentMenu(const QString &file)
{
    addToRecentMenu(QStringList{file});
}

void OWRecentItems::addToRecentMenu(const QStringList &files)
{
    if (liveCopies().isEmpty())
        return;
    Batch batch;
    for (const QString &file : files) {
        if (file.isEmpty() || file.contains(QChar(0)))
            continue;
        // Only absolute paths survive a restart.
        const QString path = file.startsWith(QLatin1Char('/')) ? file : QFileInfo(file).absoluteFilePath();
        LiveList &list = live();
        const QString folded = path.toCaseFolded();
        if (list.folded.contains(folded))
            continue;
        // Copies put off while the list was empty would get nothing: they are built now.
        if (list.paths.isEmpty())
            for (QMenu *menu : liveCopies())
                build(menu);
        list.paths.prepend(path);
        list.folded.insert(folded);
        pending().noted << path;
        // Every installed copy shows the same list, so the file menu never lags behind the contextual one.
        const auto copies = liveCopies();
        for (QMenu *menu : copies) {
            // A copy not built yet takes the entry from the list when it is.
            if (!isUnbuilt(menu)) {
                // No copy of the item list may be held while inserting: the insertion would copy it whole.
                QAction *top = menu->actions().value(0);
                menu->insertAction(top, newEntry(menu, path));
                // Its text may read like another's: the texts are looked at again before the next showing.
                menu->setProperty(kFittedFor, QVariant());
            }
            updateSeparator(menu);
            refreshEnabling(menu);
        }
        pending().save = true;
    }
}

void OWRecentItems::clearMenu()
{
    Batch batch;
    // What waits for the desktop's list goes with the rest.
    pending().noted.clear();
    platform::recentDocuments().clearRecentDocuments();
    live().paths.clear();
    live().folded.clear();
    iconCache().clear();
    forgetDeferredLookups();
    fittedTexts().byText.clear();
    const auto copies = liveCopies();
    for (QMenu *menu : copies) {
        // An unbuilt copy has no entries to take off; the empty list leaves it none.
        const auto listed = isUnbuilt(menu) ? QList<OWRecentItems *>() : entries(menu);
        for (OWRecentItems *entry : listed) {
            menu->removeAction(entry);
            // Later: the clear item's own activation may still be on the stack.
            entry->deleteLater();
        }
        updateSeparator(menu);
        refreshEnabling(menu);
    }
    pending().save = true;
}

bool OWRecentItems::saveMenu()
{
    if (pending().depth > 0) {
        pending().save = true;
        return true;
    }
    LiveList &list = live();
    if (list.file.path().isEmpty())
        return false;
    // The file never grows past what the next start reads: the oldest entries go first.
    qsizetype kept = 0;
    const QByteArray text = OW_Sandbox_Kit::listText(list.paths, OW_Sandbox_Kit::kMaxJsonFileSize, &kept);
    if (kept < list.paths.size())
        dropOldest(kept);
    QString error;
    if (list.file.write(text, &error))
        return true;
    qWarning("recent applications: %s", qPrintable(error));
    return false;
}

void OWRecentItems::dropOldest(qsizetype keep)
{
    LiveList &list = live();
    list.paths.resize(keep);
    foldPaths(list);
    const auto copies = liveCopies();
    for (QMenu *menu : copies) {
        if (isUnbuilt(menu))
            continue;
        const auto listed = entries(menu);
        for (qsizetype i = listed.size() - 1; i >= keep; --i) {
            menu->removeAction(listed.at(i));
            listed.at(i)->deleteLater();
        }
        updateSeparator(menu);
    }
}

OWRecentItems::Batch::Batch()
{
    ++pending().depth;
}

OWRecentItems::Batch::~Batch()
{
    Pending &work = pending();
    if (--work.depth > 0)
        return;
    const QStringList noted = std::exchange(work.noted, {});
    const bool save = std::exchange(work.save, false);
    try {
        if (!noted.isEmpty())
            platform::recentDocuments().noteNewRecentDocuments(noted);
        if (save)
            saveMenu();
    } catch (const std::exception &e) {
        qWarning("recent applications: %s", e.what());
    }
}

void OWRecentItems::displayExtensions()
{
    if (QMenu *menu = myMenu())
        showExtensions(menu);
}

void OWRecentItems::showExtensions(QMenu *menu)
{
    // Building applies it.
    if (isUnbuilt(menu))
        return;
    // Only entries take part: the separator and "Clear Menu" never change their text.
    QHash<QString, OWRecentItems *> byText;
    const auto listed = entries(menu);
    byText.reserve(listed.size());
    for (OWRecentItems *entry : listed) {
        const QString key = entry->displayName().toCaseFolded();
        if (OWRecentItems *earlier = byText.value(key)) {
            earlier->updateDisplayName(true);
            entry->updateDisplayName(true);
        }
        byText.insert(key, entry);
    }
}

void OWRecentItems::Event_MenuBarSelected()
{
    if (isClearItem(this)) {
        const auto *menu = qobject_cast<QMenu *>(parent());
        setEnabled(menu && listsEntries(menu));
    } else {
        setEnabled(true);
    }
}

bool OWRecentItems::Event_MenuItemSelected()
{
    if (hasPath()) {
        const QString file = path();
        if (isUsablePath(file) && QFileInfo::exists(file)) {
            platform::documentOpener().open(file);
        } else {
            QString message = ModuleLanguage::langUnableToOpenFile();
            const qsizetype at = message.indexOf(QStringLiteral("##"));
            if (at >= 0)
                message.replace(at, 2, shownText(displayName()));
            platform::message(message);
        }
    } else if (isClearItem(this)) {
        clearMenu();
    }
    return false;
}

#include "prefs/owrecentitems.h"

#include "flags/pictures.h"
#include "platform/bundles.h"
#include "platform/dialogs.h"
#include "platform/documentopener.h"
#include "prefs/ow_sandbox_kit.h"
#include "prefs/recentlist.h"
#include "texts/modulelanguage.h"
#include "ui/guard.h"
#include "ui/menus.h"
#include "ui/plaintext.h"
#include "ui/windowedmenu.h"

#include <QDir>
#include <QElapsedTimer>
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
#include <limits>
#include <utility>

namespace {

// Every submenu installed so far.
QList<QPointer<QMenu>> &installed()
{
    static QList<QPointer<QMenu>> menus;
    return menus;
}

// The list every installed copy shows (RecentList), newest first.
const QStringList &listPaths()
{
    return RecentList::instance().paths();
}

QString plainNameOf(const QString &path);

// Each entry's name as an entry shows it without extension, row for row with the list, and how often
// each name occurs (letter case ignored): what the copies need to find names that read alike without
// going over every path.
struct ShownNames
{
    QStringList names;
    QHash<QString, int> count;
    bool indexed = false;
    // The widest text of the list when a copy last looked through it whole, and the fit it was for;
    // any change leaves it unknown.
    int widest = 0;
    QString widestFor;
};

ShownNames &storedNames()
{
    static ShownNames names;
    return names;
}

void countName(ShownNames &shown, const QString &name, int by)
{
    const QString key = name.toCaseFolded();
    if (int &count = shown.count[key]; (count += by) <= 0)
        shown.count.remove(key);
}

// The names, taken from the list at their first use after the list was read.
ShownNames &shown()
{
    ShownNames &shown = storedNames();
    if (shown.indexed)
        return shown;
    shown.indexed = true;
    const QStringList &paths = listPaths();
    shown.names.reserve(paths.size());
    for (const QString &path : paths) {
        shown.names << plainNameOf(path);
        countName(shown, shown.names.constLast(), 1);
    }
    return shown;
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

QString plainNameOf(const QString &path)
{
    return OWRecentItems::displayText(fileNameOf(path), false);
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

// The widest an entry's text may be: a third of the screen the menu opens on, so that the submenu
// and the menu it hangs from fit side by side on a small screen with a large desktop font.
int textBudget(const QMenu *menu)
{
    const QWidget *anchor = menu->parentWidget() ? menu->parentWidget() : menu;
    const QScreen *screen = anchor->screen() ? anchor->screen() : QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry().width() / 3 : 0;
}

// What texts are fitted for: the menu's font and the width the screen gives.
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
    QHash<QString, int> widths; // of shortened texts, as the menu measures a row's text
};

FittedTexts &fittedTexts()
{
    static FittedTexts texts;
    return texts;
}

// Shortens whole texts (as an entry's text reads, "&&" for "&") for one menu.
class Fitting
{
    // How much of either end of a text is measured at most.
    static constexpr qsizetype kMeasuredEnd = 1000;

public:
    explicit Fitting(const QMenu *menu) : metrics_(menu->fontMetrics()), budget_(textBudget(menu))
    {
        FittedTexts &fitted = fittedTexts();
        if (const QString key = fitKey(menu); key != fitted.key) {
            fitted.key = key;
            fitted.byText.clear();
            fitted.widths.clear();
        }
    }
    QString operator()(const QString &text) const
    {
        auto &byText = fittedTexts().byText;
        auto it = byText.constFind(text);
        if (it == byText.constEnd()) {
            const QString whole = OWRecentItems::shownText(text);
            QString shortened;
            if (whole.size() > 2 * kMeasuredEnd) {
                // No row shows more than the ends of a name this long; laying out all of it would take
                // seconds (and past Qt's limit the text comes back whole).
                qsizetype head = kMeasuredEnd;
                if (whole.at(head).isLowSurrogate())
                    --head;
                qsizetype tail = kMeasuredEnd;
                if (whole.at(whole.size() - tail).isLowSurrogate())
                    --tail;
                shortened = metrics_.elidedText(whole.left(head) + QChar(0x2026) + whole.right(tail),
                                                Qt::ElideMiddle, budget_);
            } else {
                shortened = metrics_.elidedText(whole, Qt::ElideMiddle, budget_);
            }
            it = byText.insert(text, shortened == whole ? text : ui::literalMenuText(shortened));
        }
        return *it;
    }
    // The width of a shortened text as the menu measures its row's text.
    int width(const QString &shortened) const
    {
        auto &widths = fittedTexts().widths;
        auto it = widths.constFind(shortened);
        if (it == widths.constEnd())
            it = widths.insert(shortened, ui::WindowedMenu::textWidth(metrics_, shortened));
        return *it;
    }
    const QFontMetrics &metrics() const { return metrics_; }
    int budget() const { return budget_; }

private:
    QFontMetrics metrics_;
    int budget_;
};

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

// Whole texts of different names that shorten alike, each with a text that keeps the part where they
// differ. Namesakes alone are left as they are: no text tells them apart (the tooltip does).
QHash<QString, QString> textsApart(const QSet<QString> &alike, const Fitting &fitting)
{
    QHash<QString, QString> apart;
    if (alike.size() < 2)
        return apart;
    QStringList names;
    for (const QString &text : alike)
        names << OWRecentItems::shownText(text);
    qsizetype prefix = names.constFirst().size();
    qsizetype suffix = prefix;
    for (const QString &name : std::as_const(names)) {
        prefix = std::min(prefix, commonPrefix(names.constFirst(), name));
        suffix = std::min(suffix, commonSuffix(names.constFirst(), name));
    }
    qsizetype i = 0;
    for (const QString &text : alike) {
        const QString &name = names.at(i++);
        const QString shortened = shortenAround(fitting.metrics(), name, prefix,
                                                std::max(prefix, name.size() - suffix), fitting.budget());
        if (!shortened.isEmpty())
            apart.insert(text, ui::literalMenuText(shortened));
    }
    return apart;
}

// An installed copy of the submenu. It holds only the rows that fit on its screen (ui::WindowedMenu),
// and makes an entry when its row first shows: opening a list of a hundred thousand costs what a screenful
// does. It gets its entries from the list only when it is about to show or is asked for them.
class RecentMenu final : public ui::WindowedMenu
{
public:
    using ui::WindowedMenu::WindowedMenu;

    std::function<void()> onLay;
    QAction *separator = nullptr;
    OWRecentItems *clear = nullptr;
    bool unbuilt = true;
    // One per entry of the list, newest first; null until its row shows or is asked for.
    QList<OWRecentItems *> made;
    // Names (letter case ignored) that read alike when the copy was built: those entries show their
    // extension. The `added` entries on top came later and keep the plain name.
    QSet<QString> namesakes;
    qsizetype added = 0;
    QString fittedFor; // see fitKey
    // Whole texts that shorten like another's, with the text that tells them apart.
    QHash<QString, QString> apart;
    // The pass over every entry that finds texts shortened alike: a part before the menu shows, the
    // rest a part at a time after, so a long list never holds the opening up.
    struct AlikePass
    {
        bool stale = true; // to start again from the top
        bool queued = false; // a part waits for the event loop
        qsizetype at = 0;
        QHash<QString, QSet<QString>> byShortened;
        int widest = 0; // of the texts met: the row the menu keeps room for
    } pass;
    // Whether the pass has entries left to look at.
    bool lookingThrough() const { return pass.stale || pass.at < made.size(); }

protected:
    void aboutToLay() override
    {
        if (onLay)
            onLay();
    }
};

RecentMenu *copyOf(const QObject *menu)
{
    return dynamic_cast<RecentMenu *>(const_cast<QObject *>(menu));
}

// Time for the pass before a menu shows, and for each later part.
constexpr int kFirstPassMs = 40;
constexpr int kLaterPassMs = 20;

bool showsExtension(const RecentMenu *menu, qsizetype row)
{
    return row >= menu->added && !menu->namesakes.isEmpty()
        && menu->namesakes.contains(shown().names.at(row).toCaseFolded());
}

QString displayNameAt(const RecentMenu *menu, qsizetype row)
{
    return showsExtension(menu, row) ? OWRecentItems::displayText(fileNameOf(listPaths().at(row)), true)
                                     : shown().names.at(row);
}

void takeNamesakes(RecentMenu *menu)
{
    menu->namesakes.clear();
    menu->added = 0;
    const auto &counts = shown().count;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > 1)
            menu->namesakes.insert(it.key());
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
    const RecentMenu *menu = copyOf(parent());
    if (!menu) {
        setText(displayName_);
        return;
    }
    const auto apart = menu->apart.constFind(displayName_);
    setText(apart != menu->apart.constEnd() ? *apart : Fitting(menu)(displayName_));
}

void OWRecentItems::fitTexts(QMenu *menu)
{
    RecentMenu *copy = copyOf(menu);
    const QString key = fitKey(menu);
    if (!copy || copy->fittedFor == key)
        return;
    copy->fittedFor = key;
    copy->apart.clear();
    refitEntries(copy);
    textsChanged(menu);
}

void OWRecentItems::refitEntries(QMenu *menu)
{
    for (OWRecentItems *entry : std::as_const(copyOf(menu)->made))
        if (entry)
            entry->fitText();
}

void OWRecentItems::textsChanged(QMenu *menu)
{
    RecentMenu *copy = copyOf(menu);
    if (!copy)
        return;
    copy->pass.stale = true;
    // A copy that shows looks again once the changes at hand are made; any other when it next opens.
    if (copy->isVisible())
        findAlikeSoon(copy);
}

void OWRecentItems::findAlikeSoon(QMenu *menu)
{
    RecentMenu *copy = copyOf(menu);
    if (std::exchange(copy->pass.queued, true))
        return;
    QTimer::singleShot(0, copy, [copy] {
        copy->pass.queued = false;
        // What was looked through meanwhile (all entries asked for) leaves nothing to do.
        if (copy->lookingThrough())
            ui::guarded("recent applications", [copy] { findAlike(copy, kLaterPassMs); });
    });
}

void OWRecentItems::findAlike(QMenu *menu, int milliseconds)
{
    RecentMenu *copy = copyOf(menu);
    if (!copy || copy->unbuilt)
        return;
    auto &pass = copy->pass;
    if (pass.stale) {
        RecentMenu::AlikePass fresh;
        fresh.stale = false;
        fresh.queued = pass.queued;
        pass = std::move(fresh);
    }
    const Fitting fitting(copy);
    const qsizetype total = copy->made.size();
    QElapsedTimer clock;
    clock.start();
    while (pass.at < total) {
        for (const qsizetype end = std::min(total, pass.at + 256); pass.at < end; ++pass.at) {
            const QString name = displayNameAt(copy, pass.at);
            const QString shortened = fitting(name);
            pass.widest = std::max(pass.widest, fitting.width(shortened));
            if (shortened != name)
                pass.byShortened[shortened].insert(name);
        }
        if (clock.elapsed() >= milliseconds)
            break;
    }
    if (pass.at < total) {
        findAlikeSoon(copy);
        return;
    }
    QHash<QString, QString> apart;
    for (const QSet<QString> &alike : std::as_const(pass.byShortened))
        apart.insert(textsApart(alike, fitting));
    int widest = pass.widest;
    for (const QString &text : std::as_const(apart))
        widest = std::max(widest, fitting.width(text));
    pass.byShortened.clear();
    shown().widest = widest;
    shown().widestFor = fitKey(copy);
    copy->setTextWidthHint(widest);
    if (apart != copy->apart) {
        copy->apart = std::move(apart);
        refitEntries(copy);
    }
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
    RecentMenu *copy = copyOf(menu);
    if (!copy)
        return list;
    // Asked for, every entry is made and reads as it will show.
    build(copy);
    for (qsizetype row = 0; row < copy->made.size(); ++row)
        list << entryAt(copy, row);
    if (copy->lookingThrough())
        findAlike(copy, std::numeric_limits<int>::max());
    return list;
}

QMenu *OWRecentItems::myMenu()
{
    const QList<QMenu *> live = liveCopies();
    return live.isEmpty() ? nullptr : live.constLast();
}

OWRecentItems *OWRecentItems::entryAt(QMenu *menu, qsizetype row)
{
    RecentMenu *copy = copyOf(menu);
    OWRecentItems *&entry = copy->made[row];
    if (!entry) {
        const QString &path = listPaths().at(row);
        entry = new OWRecentItems(copy);
        entry->setPath(path);
        entry->updateDisplayName(showsExtension(copy, row));
        entry->setIcon(entryIcon(path));
    }
    return entry;
}

bool OWRecentItems::listsEntries(const QMenu *)
{
    // Every built copy shows the whole list; an unbuilt one will.
    return !listPaths().isEmpty();
}

void OWRecentItems::build(QMenu *menu)
{
    RecentMenu *copy = copyOf(menu);
    if (!copy || !copy->unbuilt)
        return;
    copy->unbuilt = false;
    copy->made = QList<OWRecentItems *>(listPaths().size(), nullptr);
    takeNamesakes(copy);
    copy->fittedFor = fitKey(copy);
    textsChanged(copy);
    updateSeparator(copy);
}

void OWRecentItems::updateSeparator(QMenu *menu)
{
    if (RecentMenu *copy = copyOf(menu))
        copy->separator->setVisible(listsEntries(copy));
}

void OWRecentItems::refreshEnabling(QMenu *menu)
{
    // Entries are enabled from the start and stay so: only "Clear Menu" follows the list.
    if (RecentMenu *copy = copyOf(menu))
        copy->clear->Event_MenuBarSelected();
}

bool OWRecentItems::iconsArriving()
{
    return !deferred().queue.isEmpty();
}

void OWRecentItems::readList()
{
    storedNames() = ShownNames();
    iconCache().clear();
    forgetDeferredLookups();
    RecentList &list = RecentList::instance();
    list.onDropped = [](qsizetype kept) { dropOldest(kept); };
    list.read(recentItemsFile());
}

void OWRecentItems::InstallRecentMenu(QMenu *parent, int index)
{
    if (!parent)
        return;
    // The first copy of a run reads the file, taken apart when the list is first needed; every later one
    // shows the list as it stands.
    if (liveCopies().isEmpty())
        readList();

    auto *menu = new RecentMenu(ModuleLanguage::langOpenRecent(), parent);
    menu->setIcon(toIcon(Pictures::Apps16()));
    // Each entry's tooltip is its whole path: the text may be shortened.
    menu->setToolTipsVisible(true);
    menu->installEventFilter(new DrawingMark(menu));
    const auto siblings = parent->actions();
    parent->insertMenu(index < siblings.size() ? siblings.at(std::max(index, 0)) : nullptr, menu);
    installed().append(menu);

    menu->separator = new QAction(menu);
    menu->separator->setSeparator(true);
    menu->clear = new OWRecentItems(ModuleLanguage::langClearMenu(), menu);
    menu->clear->setIcon(toIcon(Pictures::Delete16()));
    menu->addActions({menu->separator, menu->clear});
    // The rows: the entries, then the separator and "Clear Menu".
    menu->setRows([menu] { return menu->made.size() + 2; },
                  [menu](qsizetype row) -> QAction * {
                      const qsizetype entries = menu->made.size();
                      if (row < 0 || row > entries + 1)
                          return nullptr;
                      return row < entries ? entryAt(menu, row) : row == entries ? menu->separator : menu->clear;
                  });
    // An empty list leaves nothing to put off; one not taken apart yet waits until the copy opens.
    RecentList &list = RecentList::instance();
    menu->unbuilt = !list.loaded() || !list.paths().isEmpty();
    if (list.loaded())
        updateSeparator(menu);

    // The moment before the menu shows stands for the menu bar's selection. The parent showing only
    // refreshes: the entries wait until the submenu itself opens.
    menu->onLay = [menu] {
        ui::guarded("recent applications", [menu] {
            build(menu);
            fitTexts(menu);
            refreshEnabling(menu);
            if (menu->pass.stale) {
                findAlike(menu, kFirstPassMs);
                // Not through yet: room for the widest the list had when last looked through, or for
                // the widest any text may be, so that the menu does not widen as it shows.
                if (menu->lookingThrough())
                    menu->setTextWidthHint(shown().widestFor == fitKey(menu) ? shown().widest : textBudget(menu));
            }
        });
    };
    connect(parent, &QMenu::aboutToShow, menu,
            [menu] { ui::guarded("recent applications", [menu] { refreshEnabling(menu); }); });
    if (list.loaded())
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
        RecentList &list = RecentList::instance();
        if (list.contains(path))
            continue;
        // Copies put off while the list was empty would get nothing: they are built now.
        if (list.paths().isEmpty())
            for (QMenu *menu : liveCopies())
                build(menu);
        ShownNames &names = shown();
        list.prepend(path);
        names.widestFor.clear();
        names.names.prepend(plainNameOf(path));
        countName(names, names.names.constFirst(), 1);
        // Every installed copy shows the same list, so the file menu never lags behind the contextual one.
        const auto copies = liveCopies();
        for (QMenu *menu : copies) {
            RecentMenu *copy = copyOf(menu);
            // A copy not built yet takes the entry from the list when it is.
            if (!copy->unbuilt) {
                copy->made.prepend(nullptr);
                ++copy->added;
                // Its text may read like another's: the texts are looked at again.
                textsChanged(copy);
                if (copy->isVisible())
                    copy->layRowsSoon();
            }
            updateSeparator(menu);
            refreshEnabling(menu);
        }
    }
}

void OWRecentItems::clearMenu()
{
    Batch batch;
    RecentList::instance().clear();
    ShownNames &names = shown();
    names.names.clear();
    names.count.clear();
    names.widestFor.clear();
    iconCache().clear();
    forgetDeferredLookups();
    fittedTexts() = FittedTexts();
    const auto copies = liveCopies();
    for (QMenu *menu : copies) {
        RecentMenu *copy = copyOf(menu);
        // An unbuilt copy has no entries to take off; the empty list leaves it none.
        forgetEntries(copy, 0);
        copy->namesakes.clear();
        updateSeparator(menu);
        refreshEnabling(menu);
    }
}

void OWRecentItems::forgetEntries(QMenu *menu, qsizetype keep)
{
    RecentMenu *copy = copyOf(menu);
    if (copy->unbuilt || keep >= copy->made.size())
        return;
    const auto shown = copy->actions();
    for (QAction *action : shown)
        if (isEntry(action) && copy->made.indexOf(static_cast<OWRecentItems *>(action), keep) >= 0)
            copy->removeAction(action);
    for (qsizetype row = keep; row < copy->made.size(); ++row)
        // Later: the clear item's own activation may still be on the stack.
        if (OWRecentItems *entry = copy->made.at(row))
            entry->deleteLater();
    copy->made.resize(keep);
    copy->added = std::min(copy->added, keep);
    textsChanged(copy);
    // At once: the rows held may be gone.
    if (copy->isVisible())
        copy->layRows();
}

void OWRecentItems::dropOldest(qsizetype keep)
{
    ShownNames &names = shown();
    for (qsizetype row = keep; row < names.names.size(); ++row)
        countName(names, names.names.at(row), -1);
    names.names.resize(std::min(keep, names.names.size()));
    names.widestFor.clear();
    const auto copies = liveCopies();
    for (QMenu *menu : copies) {
        forgetEntries(menu, keep);
        updateSeparator(menu);
    }
}

void OWRecentItems::displayExtensions()
{
    if (QMenu *menu = myMenu())
        showExtensions(menu);
}

void OWRecentItems::showExtensions(QMenu *menu)
{
    RecentMenu *copy = copyOf(menu);
    // Building applies it.
    if (!copy || copy->unbuilt)
        return;
    takeNamesakes(copy);
    for (qsizetype row = 0; row < copy->made.size(); ++row)
        if (OWRecentItems *entry = copy->made.at(row))
            entry->updateDisplayName(showsExtension(copy, row));
    textsChanged(copy);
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
        if (RecentList::isUsablePath(file) && QFileInfo::exists(file)) {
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

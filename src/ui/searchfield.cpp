/*
 * Submitted text goes through record into the list of recent terms; each change to that list or to
 * the menu's texts marks the cached menu stale, and recentMenu builds the menu again only then.
 * Return, a chosen recent term and emptying the field all end in pressed, while focusLost is held
 * back for popups and window switches. append splits stored terms only as far as it needs them and
 * skips duplicates through a set of views onto the list's own strings.
 */
#include "ui/searchfield.h"

#include "ui/menus.h"

#include <QAction>
#include <QFocusEvent>
#include <QIcon>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QSet>

namespace ui {

namespace {

QIcon magnifierIcon(const QPalette &palette)
{
    QIcon icon = QIcon::fromTheme(QStringLiteral("edit-find"));
    if (!icon.isNull())
        return icon;
    // No icon theme: draw the glass.
    QPixmap pixmap(32, 32);
    // 32 by 32 pixels at ratio 2 make a 16 by 16 logical icon, the coordinate space of the drawing
    // below.
    pixmap.setDevicePixelRatio(2.0);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    QPen pen(palette.color(QPalette::PlaceholderText), 1.6);
    pen.setCapStyle(Qt::RoundCap);
    p.setPen(pen);
    p.drawEllipse(QRectF(2.5, 2.5, 8, 8));
    p.drawLine(QPointF(9.5, 9.5), QPointF(13.5, 13.5));
    return QIcon(pixmap);
}

// Both overloads give append an owning QString, whether a term comes from a QStringList or as a
// view from tokenize.
QString ownedCopy(const QString &text)
{
    return text;
}

QString ownedCopy(QStringView text)
{
    return text.toString();
}

} // namespace

SearchField::SearchField(QWidget *parent) : QLineEdit(parent)
{
    setClearButtonEnabled(true);
    QAction *magnifier = addAction(magnifierIcon(palette()), QLineEdit::LeadingPosition);
    magnifier->setObjectName(QStringLiteral("recentSearchesButton"));
    connect(magnifier, &QAction::triggered, this, [this] { showRecentMenu(); });
    connect(this, &QLineEdit::returnPressed, this, &SearchField::submit);
    // Emptying the field (its clear button, or deleting the text) shows everything again.
    connect(this, &QLineEdit::textEdited, this, [this](const QString &text) {
        if (text.isEmpty())
            emit pressed();
    });
}

void SearchField::setMaximumRecentItems(int maximum)
{
    maximum_ = maximum;
    trim();
}

void SearchField::clearRecentItems()
{
    recent_.clear();
    termsChanged();
}

void SearchField::setRecentsHeading(const QString &text)
{
    heading_ = text;
    termsChanged();
}

void SearchField::setRecentsClearText(const QString &text)
{
    clearText_ = text;
    termsChanged();
}

void SearchField::trim()
{
    // A negative maximum sets no limit; maximum 2 with three terms drops the last, oldest one.
    if (maximum_ >= 0 && recent_.size() > maximum_) {
        recent_.resize(maximum_);
        termsChanged();
    }
}

template <class Terms>
void SearchField::append(const Terms &terms)
{
    // A full list takes nothing, however new the terms are.
    if (maximum_ >= 0 && recent_.size() >= maximum_)
        return;
    // Marked stale before the loop, even when no term turns out to be new.
    termsChanged();
    QSet<QStringView> listed;
    listed.reserve(recent_.size());
    for (const QString &term : std::as_const(recent_))
        listed.insert(term);
    for (const auto &term : terms) {
        // Repeats within terms are skipped too, since each appended term joins the set.
        if (term.isEmpty() || listed.contains(term))
            continue;
        recent_.append(ownedCopy(term));
        // The set views the list's own copy, which stays put while the list grows (implicit sharing).
        listed.insert(recent_.constLast());
        // Leaving here stops tokenize, so the rest of a joined text is never split.
        if (maximum_ >= 0 && recent_.size() >= maximum_)
            break;
    }
}

void SearchField::addRecentItems(const QStringList &terms)
{
    append(terms);
}

void SearchField::addRecentItems(QStringView joined, QChar separator)
{
    if (!joined.isEmpty())
        append(joined.tokenize(separator));
}

void SearchField::record(const QString &term)
{
    // An empty text is never recorded, and a maximum of 0 keeps no terms at all.
    if (term.isEmpty() || maximum_ == 0)
        return;
    // Example: submitting "b" with [a, b, c] gives [b, a, c].
    recent_.removeAll(term);
    recent_.prepend(term);
    termsChanged();
    // The newest term is already on top, so trim drops only the oldest.
    trim();
}

void SearchField::submit()
{
    record(text());
    emit pressed();
}

void SearchField::buildRecentMenu(QMenu *menu)
{
    QAction *heading = menu->addAction(heading_);
    heading->setObjectName(QStringLiteral("recentSearchesHeading"));
    // Disabled, so the heading shows but cannot be chosen.
    heading->setEnabled(false);
    for (const QString &term : QStringList(recent_.mid(0, kMaxMenuTerms))) {
        QAction *item = menu->addAction(literalMenuText(term));
        item->setObjectName(QStringLiteral("recentSearch"));
        // The term is captured by value; choosing it submits it again, which moves it to the top
        // and marks the menu stale.
        connect(item, &QAction::triggered, this, [this, term] {
            setText(term);
            submit();
        });
    }
    menu->addSeparator();
    QAction *clear = menu->addAction(clearText_);
    clear->setObjectName(QStringLiteral("recentSearchesClear"));
    // Nothing to clear: the item shows but cannot be chosen.
    clear->setEnabled(!recent_.isEmpty());
    connect(clear, &QAction::triggered, this, [this] { clearRecentItems(); });
}

QMenu *SearchField::recentMenu()
{
    // menu_ is null before the first use, so the menu is built then whatever menuStale_ says.
    if (menuStale_ || !menu_) {
        menuStale_ = false;
        // Its actions go with it; a new menu is quicker than taking each line off the old one.
        delete menu_;
        menu_ = new QMenu(this);
        buildRecentMenu(menu_);
    }
    return menu_;
}

void SearchField::showRecentMenu()
{
    // Opens at the field's lower-left corner; exec returns only when the menu closes.
    recentMenu()->exec(mapToGlobal(QPoint(0, height())));
}

void SearchField::focusOutEvent(QFocusEvent *event)
{
    QLineEdit::focusOutEvent(event);
    // Its own menu popping up, or another application coming to the front, leaves the field in charge.
    if (event->reason() == Qt::PopupFocusReason || event->reason() == Qt::ActiveWindowFocusReason)
        return;
    emit focusLost();
}

} // namespace ui

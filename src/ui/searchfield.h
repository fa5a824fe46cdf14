#pragma once
#include <QLineEdit>
#include <QStringList>

class QMenu;

namespace ui {

// A search field with a recent-searches menu behind its magnifier: a heading, the recent terms (newest
// first), a separator and a clear item. A submitted text is recorded at the top of the terms (an equal
// term moves there); a negative maximum keeps any number of terms, 0 keeps none. The menu lists the
// newest kMaxMenuTerms of them: all are kept and stored, but each menu line costs time to make and lay
// out, and a menu of more lines runs far off the screen.
class SearchField : public QLineEdit
{
    Q_OBJECT
public:
    static constexpr int kMaxMenuTerms = 1000;

    explicit SearchField(QWidget *parent = nullptr);

    QStringList recentItems() const { return recent_; }
    // Appends the terms that are not listed yet, in their order, up to the maximum; empty terms are
    // skipped. Reading stops once the list is full, and each term costs the same however many are listed.
    void addRecentItems(const QStringList &terms);
    // The same for terms joined by separator: a long stored history is split only as far as needed.
    void addRecentItems(QStringView joined, QChar separator);
    void clearRecentItems();
    int maximumRecentItems() const { return maximum_; }
    // A smaller maximum drops the oldest terms beyond it.
    void setMaximumRecentItems(int maximum);

    void setRecentsHeading(const QString &text);
    QString recentsHeading() const { return heading_; }
    void setRecentsClearText(const QString &text);
    QString recentsClearText() const { return clearText_; }

    // Fills menu with the heading, the terms, a separator and the clear item.
    void buildRecentMenu(QMenu *menu);
    // The menu the magnifier shows: made at its first use and again only after the terms changed.
    QMenu *recentMenu();
    // Records the current text and raises pressed(): what Return does.
    void submit();

signals:
    // Return, a chosen recent term, or the text emptied by the user.
    void pressed();
    // The keyboard focus moved to another control of the window.
    void focusLost();

protected:
    void focusOutEvent(QFocusEvent *event) override;

private:
    template <class Terms>
    void append(const Terms &terms);
    void record(const QString &term);
    void trim();
    void showRecentMenu();
    void termsChanged() { menuStale_ = true; }

    QStringList recent_;
    int maximum_ = -1;
    QString heading_;
    QString clearText_;
    QMenu *menu_ = nullptr;
    bool menuStale_ = true;
};

} // namespace ui

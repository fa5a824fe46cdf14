#pragma once
#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QPointer>
#include <QWidget>

namespace ui {

// A top-level window that is deleted when it closes; implicitInstance() hands out its single instance.
class Window : public QWidget
{
    Q_OBJECT
public:
    explicit Window(QWidget *parent = nullptr) : QWidget(parent, Qt::Window)
    {
        setAttribute(Qt::WA_DeleteOnClose);
    }
    // True once the window has accepted a close; it is about to be deleted.
    bool isClosed() const { return closed_; }
    // Escape that no control of the window takes closes it: the way out of a small window that works
    // without a title bar too, as on a desktop without a window manager. A modifier held with it
    // (Shift, Ctrl) changes nothing: users reach for Escape without minding what else is down.
    void setClosesOnEscape(bool on) { closesOnEscape_ = on; }

signals:
    void closed();

protected:
    void closeEvent(QCloseEvent *event) override
    {
        QWidget::closeEvent(event);
        if (event->isAccepted()) {
            closed_ = true;
            emit closed();
        }
    }

    void keyPressEvent(QKeyEvent *event) override
    {
        if (closesOnEscape_ && event->key() == Qt::Key_Escape) {
            close();
            return;
        }
        QWidget::keyPressEvent(event);
    }

private:
    bool closed_ = false;
    bool closesOnEscape_ = false;
};

// The single implicit instance of window class W: created (constructor builds the controls and runs the
// opening work) when first asked for, and again when asked for after it has been closed.
template <class W>
W *implicitInstance()
{
    static QPointer<W> instance;
    if (!instance || instance->isClosed())
        instance = new W;
    return instance;
}

// Brings the single instance of W to the front, creating it when there is none.
template <class W>
W *showSingle()
{
    W *window = implicitInstance<W>();
    window->show();
    window->raise();
    window->activateWindow();
    return window;
}

// The instance if one is open, without creating it.
template <class W>
W *existingInstance()
{
    W *w = nullptr;
    const auto widgets = QApplication::topLevelWidgets();
    for (QWidget *widget : widgets)
        if (auto *candidate = qobject_cast<W *>(widget); candidate && !candidate->isClosed())
            w = candidate;
    return w;
}

} // namespace ui

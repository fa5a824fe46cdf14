#include "platform/nativewindow.h"

#include "platform/preferencestore.h"

#include <QCursor>
#include <QEvent>
#include <QGuiApplication>
#include <QHash>
#include <QLayout>
#include <QMenuBar>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <exception>

namespace platform {

template <>
NativeWindows &Registry<NativeWindows>::real()
{
    static QtNativeWindows windows;
    return windows;
}

namespace {

// Anything beyond this is not a frame a screen could show; such a text is damage, not a frame.
constexpr int kMaxCoordinate = 1000000;

qreal primaryBottom()
{
    const QScreen *primary = QGuiApplication::primaryScreen();
    if (!primary)
        return 0;
    const QRect g = primary->geometry();
    return qreal(g.y()) + g.height();
}

qreal primaryLeft()
{
    const QScreen *primary = QGuiApplication::primaryScreen();
    return primary ? primary->geometry().x() : 0;
}

// Keeps one window's frame under its autosave name: saved a moment after it moves or resizes (a drag
// moves it at every pointer step) and at once when it hides or closes, each time only when it is not
// the frame kept already.
class FrameKeeper : public QObject
{
public:
    FrameKeeper(QWidget *window, QString name) : QObject(window), window_(window), name_(std::move(name))
    {
        timer_.setSingleShot(true);
        timer_.setInterval(250);
        connect(&timer_, &QTimer::timeout, this, [this] { save(); });
        window->installEventFilter(this);
    }
    ~FrameKeeper() override
    {
        if (timer_.isActive())
            save();
    }

    const QString &name() const { return name_; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != window_)
            return false;
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
            if (window_->isVisible()) {
                pending_ = geometry();
                timer_.start();
            }
            break;
        case QEvent::Hide:
        case QEvent::Close:
            if (window_->isVisible())
                pending_ = geometry();
            if (timer_.isActive() || !pending_.isNull())
                save();
            break;
        default:
            break;
        }
        return false;
    }

private:
    QRect geometry() const { return QRect(window_->pos(), window_->size()); }

    void save()
    {
        timer_.stop();
        if (pending_.isNull())
            return;
        const QRect r = pending_;
        pending_ = QRect();
        try {
            const QString key = QtNativeWindows::preferenceKey(name_);
            const QString frame = QStringLiteral("%1 %2 %3 %4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
            // Saved when it changed: a window that closes where it was kept writes nothing.
            if (preferences().text(key) != frame)
                preferences().setText(key, frame);
        } catch (const std::exception &e) {
            qWarning("cannot keep the window frame: %s", e.what());
        }
    }

    QPointer<QWidget> window_;
    QString name_;
    QTimer timer_;
    QRect pending_;
};

// The part of a window that must stay on a screen: the top edge as far as the menu bar's entries
// reach, as high as the menu bar; the whole top edge of a window without one.
QSize reachableBand(const QWidget *window)
{
    if (const auto *bar = window->findChild<QMenuBar *>(QString(), Qt::FindDirectChildrenOnly))
        return bar->sizeHint();
    return QSize(window->width(), 1);
}

QList<QRect> availableAreas()
{
    QList<QRect> areas;
    const QScreen *primary = QGuiApplication::primaryScreen();
    if (primary)
        areas << primary->availableGeometry();
    const auto screens = QGuiApplication::screens();
    for (const QScreen *screen : screens)
        if (screen != primary)
            areas << screen->availableGeometry();
    return areas;
}

QHash<QString, QPointer<QWidget>> &namesInUse()
{
    static QHash<QString, QPointer<QWidget>> names;
    return names;
}

} // namespace

QPointF QtNativeWindows::toNative(QPointF qtPoint)
{
    return QPointF(qtPoint.x() - primaryLeft(), primaryBottom() - qtPoint.y());
}

QPointF QtNativeWindows::fromNative(QPointF nativePoint)
{
    return QPointF(nativePoint.x() + primaryLeft(), primaryBottom() - nativePoint.y());
}

QRectF QtNativeWindows::frame(const QWidget *window)
{
    const QRect f = window->frameGeometry();
    // The native origin is the frame's bottom-left corner.
    const QPointF bottomLeft = toNative(QPointF(f.x(), qreal(f.y()) + f.height()));
    return QRectF(bottomLeft, QSizeF(f.size()));
}

void QtNativeWindows::setFrameOrigin(QWidget *window, QPointF origin)
{
    const qreal height = window->frameGeometry().height();
    const QPointF topLeft = fromNative(QPointF(origin.x(), origin.y() + height));
    window->move(qRound(topLeft.x()), qRound(topLeft.y()));
}

QPointF QtNativeWindows::mouseLocation()
{
    return toNative(QCursor::pos());
}

QString QtNativeWindows::preferenceKey(const QString &name)
{
    return QStringLiteral("NSWindow Frame ") + name;
}

bool QtNativeWindows::parseFrame(const QString &text, QRect *geometry)
{
    const QStringList parts = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (parts.size() != 4)
        return false;
    int v[4];
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        v[i] = parts[i].toInt(&ok);
        if (!ok || v[i] < -kMaxCoordinate || v[i] > kMaxCoordinate)
            return false;
    }
    if (v[2] <= 0 || v[3] <= 0)
        return false;
    *geometry = QRect(v[0], v[1], v[2], v[3]);
    return true;
}

QRect QtNativeWindows::placeFrame(const QRect &kept, QSize reach, QSize minimum, const QList<QRect> &areas)
{
    if (areas.isEmpty())
        return QRect(kept.topLeft(), kept.size().expandedTo(minimum));
    for (const QRect &area : areas) {
        const QSize size = kept.size().boundedTo(area.size()).expandedTo(minimum);
        const QRect band(kept.topLeft(), reach.boundedTo(size).expandedTo(QSize(1, 1)));
        if (area.contains(band))
            return QRect(kept.topLeft(), size);
    }
    // Kept on a screen that is gone, or for other screens (another scale): the primary screen's middle,
    // with the top-left corner on the screen even when the window is larger.
    const QRect &primary = areas.first();
    const QSize size = kept.size().boundedTo(primary.size()).expandedTo(minimum);
    const int x = primary.x() + std::max(0, (primary.width() - size.width()) / 2);
    const int y = primary.y() + std::max(0, (primary.height() - size.height()) / 2);
    return QRect(QPoint(x, y), size);
}

bool QtNativeWindows::setFrameAutosaveName(QWidget *window, const QString &name)
{
    auto &names = namesInUse();
    if (const QPointer<QWidget> owner = names.value(name); owner && owner != window && owner->isVisible())
        return false;

    // A window keeps one name: a new name replaces the old one.
    const QObjectList children = window->children();
    for (QObject *child : children)
        if (auto *old = dynamic_cast<FrameKeeper *>(child)) {
            names.remove(old->name());
            delete old;
        }

    if (const auto text = preferences().text(preferenceKey(name))) {
        QRect kept;
        if (parseFrame(*text, &kept)) {
            // The window's own limits (its menu bar included) apply from here on.
            if (QLayout *layout = window->layout())
                layout->activate();
            const QRect placed = placeFrame(kept, reachableBand(window), window->minimumSize(), availableAreas());
            window->resize(placed.size());
            window->move(placed.topLeft());
        }
    }

    names.insert(name, window);
    new FrameKeeper(window, name);
    return true;
}

} // namespace platform

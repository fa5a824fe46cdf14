#include "platform/nativewindow.h"

#include "platform/preferencestore.h"

#include <QCursor>
#include <QEvent>
#include <QGuiApplication>
#include <QHash>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWidget>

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
// moves it at every pointer step) and at once when it hides or closes.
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
            preferences().setText(QtNativeWindows::preferenceKey(name_),
                                  QStringLiteral("%1 %2 %3 %4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()));
        } catch (const std::exception &e) {
            qWarning("cannot keep the window frame: %s", e.what());
        }
    }

    QPointer<QWidget> window_;
    QString name_;
    QTimer timer_;
    QRect pending_;
};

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
        QRect saved;
        if (parseFrame(*text, &saved)) {
            window->resize(saved.size());
            // A frame from a screen that is gone would put the window out of reach: keep only its size.
            bool onScreen = false;
            const auto screens = QGuiApplication::screens();
            for (const QScreen *screen : screens)
                onScreen = onScreen || screen->availableGeometry().intersects(QRect(saved.topLeft(), window->size()));
            if (onScreen)
                window->move(saved.topLeft());
        }
    }

    names.insert(name, window);
    new FrameKeeper(window, name);
    return true;
}

} // namespace platform

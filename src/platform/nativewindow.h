#pragma once
#include "platform/registry.h"

#include <QList>
#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QString>

class QWidget;

namespace platform {

// The native side of a top-level window, in the native screen coordinates of the desktop the program
// was written for: points, origin at the bottom left of the primary screen, y growing upwards.
class NativeWindows
{
public:
    virtual ~NativeWindows() = default;

    // The window's frame (title bar included) in native coordinates.
    virtual QRectF frame(const QWidget *window) = 0;
    // Moves the frame's bottom-left corner to origin; the window keeps its size.
    virtual void setFrameOrigin(QWidget *window, QPointF origin) = 0;
    // The pointer position in native coordinates.
    virtual QPointF mouseLocation() = 0;
    // Restores the frame saved under name, if a readable one is kept, and from then on keeps the
    // window's frame under that name whenever it changes. False when another open window already uses
    // the name; that window's frame stays the one kept.
    virtual bool setFrameAutosaveName(QWidget *window, const QString &name) = 0;
};

// The real windows: Qt's top-level geometry, the cursor position, and frames kept in the preference
// store as text "x y width height" under "NSWindow Frame <name>" (x, y: the frame's top-left corner in
// Qt's screen coordinates; width, height: the window's content size).
class QtNativeWindows : public NativeWindows
{
public:
    QRectF frame(const QWidget *window) override;
    void setFrameOrigin(QWidget *window, QPointF origin) override;
    QPointF mouseLocation() override;
    bool setFrameAutosaveName(QWidget *window, const QString &name) override;

    // The key under which a frame is kept, and the reading of its text (false: unreadable).
    static QString preferenceKey(const QString &name);
    static bool parseFrame(const QString &text, QRect *geometry);

    // Where a window with a kept frame goes. Its size is clamped to the available area of the screen it
    // lands on (never below minimum). It stays where it was kept while its top-left band of size
    // `reach` (the menu bar's entries) lies on the available area of one screen; otherwise it is
    // centred on the primary screen. areas: the screens' available areas, the primary one first.
    static QRect placeFrame(const QRect &kept, QSize reach, QSize minimum, const QList<QRect> &areas);

    // Conversions between Qt's screen coordinates (y down from the top of the virtual desktop) and the
    // native ones (y up from the bottom of the primary screen).
    static QPointF toNative(QPointF qtPoint);
    static QPointF fromNative(QPointF nativePoint);
};

inline NativeWindows &nativeWindows()
{
    return get<NativeWindows>();
}

} // namespace platform

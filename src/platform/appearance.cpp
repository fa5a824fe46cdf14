/*
 * Answers light-or-dark questions from the application palette and reports when that answer flips.
 * The registry makes one SystemAppearance on first request and never deletes it. Its constructor
 * installs it as an event filter on the application, so palette-change events reach eventFilter,
 * which compares with the last answer and emits changed only on a flip. Made before the
 * application object exists, it never starts watching; without a GUI application, isDark gives
 * false and the row colours are empty.
 */
#include "platform/appearance.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QOperatingSystemVersion>
#include <QPalette>

namespace platform {

template <>
Appearance &Registry<Appearance>::real()
{
    static SystemAppearance *appearance = new SystemAppearance; // lives until the process ends
    return *appearance;
}

SystemAppearance::SystemAppearance()
{
    watch();
}

void SystemAppearance::watch()
{
    if (watching_ || !qApp)
        return;
    watching_ = true;
    lastDark_ = isDark();
    qApp->installEventFilter(this);
}

bool SystemAppearance::isDark() const
{
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return false;
    const QPalette palette = QGuiApplication::palette();
    // Dark when the window background is less light than the text, e.g. background 30 against text
    // 220.
    return palette.color(QPalette::Window).lightness() < palette.color(QPalette::WindowText).lightness();
}

bool SystemAppearance::isMacOS26OrLater() const
{
#ifdef Q_OS_MACOS
    return QOperatingSystemVersion::current().majorVersion() >= 26;
#else
    return false;
#endif
}

QList<QColor> SystemAppearance::alternatingContentBackgroundColors() const
{
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return {};
    const QPalette palette = QGuiApplication::palette();
    return {palette.color(QPalette::Base), palette.color(QPalette::AlternateBase)};
}

bool SystemAppearance::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == qApp && event->type() == QEvent::ApplicationPaletteChange) {
        const bool dark = isDark();
        if (dark != lastDark_) {
            lastDark_ = dark;
            emit changed();
        }
    }
    // Always false, so the event still goes on to its receiver.
    return false;
}

} // namespace platform

#pragma once
#include "platform/registry.h"

#include <QColor>
#include <QList>
#include <QObject>

namespace platform {

// The system's light or dark appearance. Every question is answered at the moment it is asked.
class Appearance : public QObject
{
    Q_OBJECT
public:
    virtual bool isDark() const = 0;
    // The look of the newest macOS (a border line under the title bar); false elsewhere.
    virtual bool isMacOS26OrLater() const = 0;
    // The system's alternating row backgrounds; Linux gives the palette's base and alternate base.
    virtual QList<QColor> alternatingContentBackgroundColors() const = 0;

signals:
    // The system switched between light and dark.
    void changed();
};

// Dark is told from the application palette (Qt 6.4 has no colour-scheme API); a palette change that
// flips it raises changed().
class SystemAppearance : public Appearance
{
    Q_OBJECT
public:
    SystemAppearance();
    bool isDark() const override;
    bool isMacOS26OrLater() const override;
    QList<QColor> alternatingContentBackgroundColors() const override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool lastDark_ = false;
    bool watching_ = false;
    void watch();
};

inline Appearance &appearance()
{
    return get<Appearance>();
}

} // namespace platform

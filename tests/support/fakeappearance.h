#pragma once
#include "platform/appearance.h"

namespace testsupport {

// Appearance as a test sets it; setDark() raises changed() like the system would.
class FakeAppearance : public platform::Appearance
{
public:
    bool dark = false;
    bool macOS26 = false;
    QList<QColor> rowColors;

    bool isDark() const override { return dark; }
    bool isMacOS26OrLater() const override { return macOS26; }
    QList<QColor> alternatingContentBackgroundColors() const override { return rowColors; }

    void setDark(bool on)
    {
        if (dark == on)
            return;
        dark = on;
        emit changed();
    }
};

} // namespace testsupport

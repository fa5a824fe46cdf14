#pragma once
#include <QString>

namespace ui {

// A tooltip that shows text as written: Qt renders a tooltip as rich text when it looks like markup, so
// such a text goes out escaped.
QString plainToolTip(const QString &text);

// text on one line of at most maxChars characters: control characters and line breaks become blanks, and
// a longer text is cut and ends with "…".
QString oneLine(const QString &text, int maxChars);

} // namespace ui

/*
 * Shapes text from data for display: escaped tooltips and cut one-line previews.
 */
#include "ui/plaintext.h"

#include <QTextDocument>

namespace ui {

QString plainToolTip(const QString &text)
{
    if (!Qt::mightBeRichText(text))
        return text;
    return QStringLiteral("<p style='white-space:pre'>%1</p>").arg(text.toHtmlEscaped());
}

QString oneLine(const QString &text, int maxChars)
{
    // One extra character tells whether a cut is due: maxChars 3 turns "abcd" into "abc…", while
    // "abc" stays.
    QString line = text.left(maxChars + 1);
    for (QChar &c : line)
        if (c.category() == QChar::Other_Control || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            c = QLatin1Char(' ');
    if (line.size() > maxChars)
        line = line.left(maxChars) + QChar(0x2026);
    return line;
}

} // namespace ui

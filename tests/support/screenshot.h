#pragma once
#include <QImage>
#include <QString>

class QWidget;

namespace testsupport {
// Grabs the window as the screen shows it and writes it as fileName into the build folder (else the
// temporary folder), so the look can be checked by eye; at a scale other than 1 the name gets "@<scale>x".
// Only a window shown from before the grab until after it is read: otherwise (it closed meanwhile, or
// never showed) a null image at once, with the reason on standard error.
QImage screenshot(QWidget *window, const QString &fileName);
} // namespace testsupport

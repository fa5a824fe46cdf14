#pragma once
#include <QString>

namespace app {
// A document opened with the program (from the desktop, a later start's command line or the recent
// applications): an application becomes the chosen one and the main window shows it; anything else
// is ignored without a message.
void documentOpened(const QString &path);
} // namespace app

#pragma once
#include <QString>

namespace app {
// The application's open-document road: the same as a document opened with the program from the
// desktop (App.Event_DocumentOpened). The recent-applications menu hands its files here.
void openDocument(const QString &path);
} // namespace app

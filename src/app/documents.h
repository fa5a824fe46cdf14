#pragma once
#include <QString>
#include <QStringList>

namespace app {
// The application's open-document road: the same as a document opened with the program from the
// desktop (App.Event_DocumentOpened). The recent-applications menu hands its files here through
// platform::documentOpener().
void openDocument(const QString &path);
// Several documents in a row, as a later start hands them over: each is opened in turn, and the
// recent lists are rewritten once for all of them.
void openDocuments(const QStringList &paths);
} // namespace app

#pragma once
#include <QString>
#include <QStringList>

namespace app {
// The application's open-document road: the same as a document opened with the program from the
// desktop (App.Event_DocumentOpened). The recent-applications menu hands its files here through
// platform::documentOpener().
void openDocument(const QString &path);
// Several documents in a row, as a later start hands them over: the last application among them is
// opened; the applications before it only enter the recent lists, which are rewritten once for all.
void openDocuments(const QStringList &paths);
// The same on the event loop, a slice at a time, so that the program keeps answering while it works
// through a long list; each call's paths are one batch, taken after those of earlier calls.
void openDocumentsInTurns(const QStringList &paths);
// The program ends: what openDocumentsInTurns has not come to yet enters the recent lists (not shown),
// within a bound of time, and everything is written (the recent lists' open batch ends).
void finishOpeningDocuments();
} // namespace app

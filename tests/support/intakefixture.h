#pragma once
// What the intake and launcher tests share: application bundles made on disk, and fakes for the
// bundle services, dialogs, shell, sleep and the desktop's recent list, installed for the fixture's life.

#include "mainwindow/chosenapp.h"
#include "platform/registry.h"
#include "support/fakebundles.h"
#include "support/fakedialogs.h"
#include "support/fakerecentdocuments.h"
#include "support/fakeshell.h"
#include "platform/recentdocuments.h"

#include <QColor>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace testsupport {

// Makes folder/name (an application bundle) with Contents/Resources and one "<language>.lproj" folder
// per language; with a valid iconColour, a PNG icon in Resources named by Info.plist.
QString makeBundle(const QString &folder, const QString &name, const QStringList &languages = {},
                   const QColor &iconColour = QColor());

class IntakeFakes
{
public:
    FakeBundles bundles;
    FakeDialogs dialogs;
    FakeShell shell;
    FakeSleep sleep;
    FakeRecentDocuments recent;
    QTemporaryDir dir;

    IntakeFakes();
    ~IntakeFakes();
    IntakeFakes(const IntakeFakes &) = delete;
    IntakeFakes &operator=(const IntakeFakes &) = delete;

    // Forgets what the fakes recorded and the chosen application; commands run nothing and succeed.
    void reset();
    // A bundle in the fixture's folder.
    QString bundle(const QString &name, const QStringList &languages = {}, const QColor &iconColour = QColor())
    {
        return makeBundle(dir.path(), name, languages, iconColour);
    }
    // A plain file in the fixture's folder.
    QString document(const QString &name);
};

} // namespace testsupport

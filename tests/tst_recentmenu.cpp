// The recent applications in the drop zone's contextual menu, through the real roads: a right-click on
// the zone, the submenu, one of its entries, and the application's open-document road.
#include "app/app.h"
#include "app/documents.h"
#include "mainwindow/chosenapp.h"
#include "mainwindow/window1.h"
#include "prefs/owrecentitems.h"
#include "support/intakefixture.h"
#include "support/mainwindowfixture.h"
#include "ui/canvas.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QTimer>
#include <QtTest>

#include <memory>

using testsupport::IntakeFakes;
using testsupport::MainWindowFixture;

class TestRecentMenu : public QObject
{
    Q_OBJECT
    MainWindowFixture mw;
    std::unique_ptr<IntakeFakes> fx;

private slots:
    void initTestCase() { fx = std::make_unique<IntakeFakes>(); }
    void cleanupTestCase()
    {
        mw.closeWindow();
        fx.reset();
    }

    void choosingARecentEntryFromTheRightClickMenuTakesTheApplication()
    {
        const QString first = fx->bundle(QStringLiteral("First.app"), {"de"});
        const QString second = fx->bundle(QStringLiteral("Second.app"), {"fr", "it"});
        // The File menu's copy as start-up installs it, listing two applications taken earlier.
        QMenu fileMenu;
        OWRecentItems::InstallRecentMenu(&fileMenu, 0);
        OWRecentItems::clearMenu();
        OWRecentItems::addToRecentMenu(QStringList{second, first});
        Window1 *w = mw.open();
        QVERIFY(Module1::DropedApp.isEmpty());

        // While the menus are open, the pointer opens the submenu and then clicks its second entry.
        QPointer<QMenu> contextMenu;
        QString clicked;
        QTimer driver;
        driver.setInterval(20);
        QElapsedTimer waited;
        waited.start();
        connect(&driver, &QTimer::timeout, this, [&] {
            auto *popup = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            if (!popup)
                return;
            if (waited.elapsed() > 10000) {
                popup->close(); // never hang the run
                return;
            }
            if (!contextMenu) {
                contextMenu = popup;
                QAction *recent = popup->actions().value(1);
                if (recent && recent->menu())
                    QTest::mouseClick(popup, Qt::LeftButton, {}, popup->actionGeometry(recent).center());
            } else if (popup != contextMenu && clicked.isEmpty()) {
                OWRecentItems *entry = OWRecentItems::entries(popup).value(1);
                if (!entry)
                    return;
                clicked = entry->path();
                QTest::mouseClick(popup, Qt::LeftButton, {}, popup->actionGeometry(entry).center());
            }
        });
        driver.start();
        const QPoint zone = w->Canvas1->mapTo(w, w->Canvas1->rect().center());
        QTest::mouseClick(w->windowHandle(), Qt::RightButton, {}, zone);
        driver.stop();

        QVERIFY(contextMenu.isNull()); // the menu closed with the choice
        QCOMPARE(clicked, second);
        QTRY_COMPARE(Module1::DropedApp, second);
        QVERIFY(w->LabelRunApp->isVisible());
        QCOMPARE(w->LabelRunApp->text(), fx->bundles.displayName(second));
        // A listed application keeps its place in the list.
        QCOMPARE(OWRecentItems::entries(fileMenu.actions().at(0)->menu()).size(), 2);
        QCOMPARE(OWRecentItems::entries(fileMenu.actions().at(0)->menu()).at(0)->path(), first);
    }

    // A later start hands several applications over at once: the last one is chosen, and only its
    // languages are read; every one enters the recent lists, each rewritten once.
    void aHandOverOfManyApplicationsRewritesTheListsOnce()
    {
        QMenu fileMenu;
        OWRecentItems::InstallRecentMenu(&fileMenu, 0);
        OWRecentItems::clearMenu();
        fx->recent = testsupport::FakeRecentDocuments();
        QStringList apps;
        for (int i = 0; i < 5; ++i)
            apps << fx->bundle(QStringLiteral("Handed %1.app").arg(i), {"en"});
        mw.open();
        const QString file = OWRecentItems::recentItemsFile();
        QFile::remove(file);

        fx->bundles.listed.clear();
        app::openDocuments(apps + QStringList{fx->document(QStringLiteral("notes.txt"))});
        QCOMPARE(Module1::DropedApp, apps.constLast());
        QCOMPARE(fx->bundles.listed, QStringList{apps.constLast()});
        QCOMPARE(fx->recent.updates, 1);
        QCOMPARE(fx->recent.noted, apps);
        QStringList newestFirst(apps.crbegin(), apps.crend());
        QStringList listed;
        for (const OWRecentItems *entry : OWRecentItems::entries(fileMenu.actions().at(0)->menu()))
            listed << entry->path();
        QCOMPARE(listed, newestFirst);
        QFile saved(file);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QCOMPARE(OWRecentItems::pathsFromJson(QJsonDocument::fromJson(saved.readAll()).object()), newestFirst);
    }
};

int main(int argc, char **argv)
{
    // The application object: its open-document road is the one a chosen entry takes.
    App app(argc, argv);
    TestRecentMenu test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_recentmenu.moc"

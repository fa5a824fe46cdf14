// Every road of an application into the main window, the drop zone's look, tooltip, contextual menu
// and double click, and clearing the choice.
#include "app/documentopened.h"
#include "flags/pictures.h"
#include "mainwindow/arlistbox.h"
#include "mainwindow/chosenapp.h"
#include "mainwindow/window1.h"
#include "mainwindow/window1_launch.h"
#include "prefs/owrecentitems.h"
#include "support/intakefixture.h"
#include "support/looks.h"
#include "support/mainwindowfixture.h"
#include "support/patience.h"
#include "ui/canvas.h"
#include "ui/searchfield.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDropEvent>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QTimer>
#include <QUrl>
#include <QtTest>

#include <memory>

#include <sys/stat.h>

using testsupport::IntakeFakes;
using testsupport::MainWindowFixture;

namespace {

QStringList rows(QComboBox *popup)
{
    QStringList texts;
    for (int i = 0; i < popup->count(); ++i)
        texts << popup->itemText(i);
    return texts;
}

// The messages shown so far; the drop must not show one while it is still under way.
const QStringList *g_messages = nullptr;

// A real drag-and-drop of local files onto target: enter, then drop, then the event loop's turn. False
// when the target refused, or handled the drop inside the drop event (which holds the other program's
// drag).
bool dragAndDrop(QWidget *target, const QStringList &paths, QPoint pos = QPoint(5, 5))
{
    QMimeData mime;
    QList<QUrl> urls;
    for (const QString &path : paths)
        urls << QUrl::fromLocalFile(path);
    mime.setUrls(urls);
    mime.setText(paths.join(QLatin1Char('\n'))); // as file managers add
    QDragEnterEvent enter(pos, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    if (!enter.isAccepted())
        return false;
    QDropEvent drop(QPointF(pos), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    const QString chosenBefore = Module1::DropedApp;
    const qsizetype messagesBefore = g_messages ? g_messages->size() : 0;
    QApplication::sendEvent(target, &drop);
    if (Module1::DropedApp != chosenBefore || (g_messages && g_messages->size() != messagesBefore)) {
        qWarning("the drop was handled inside the drop event");
        return false;
    }
    QCoreApplication::processEvents();
    return drop.isAccepted();
}

// What the window shows of the choice, to compare before and after an action.
struct Shown
{
    QString app;
    bool picture;
    QStringList languages;
    QString count;
    QString runLabel;
    bool runLabelVisible;
    bool runButtonVisible;
    bool operator==(const Shown &) const = default;
};

Shown shown(Window1 *w)
{
    return {Module1::DropedApp, bool(Module1::DropPicture), rows(w->PopupMenuLanguage), w->LabelLanguageCount->text(),
            w->LabelRunApp->text(), w->LabelRunApp->isVisible(), w->cvRun->isVisible()};
}

// The window's background, where the zone draws nothing.
QColor background(Window1 *w)
{
    return w->palette().color(QPalette::Window);
}

QImage paintedZone(Window1 *w)
{
    return w->Canvas1->grab().toImage().convertToFormat(QImage::Format_ARGB32);
}

} // namespace

class TestDropZone : public QObject
{
    Q_OBJECT
    MainWindowFixture mw;
    std::unique_ptr<IntakeFakes> fx;
    QMenu recentHost; // stands in for the File menu that holds the recent-applications submenu

    // The ways a user hands the window an item: dropped on the zone, dropped on the window, picked in
    // the open dialog, opened with the program.
    static constexpr const char *kRoads[] = {"zone", "window", "dialog", "opened"};
    bool chooseBy(const QString &road, Window1 *w, const QString &item)
    {
        if (road == QLatin1String("zone"))
            return dragAndDrop(w->Canvas1, {item});
        if (road == QLatin1String("window"))
            return dragAndDrop(w->content(), {item}, QPoint(300, 5));
        if (road == QLatin1String("dialog")) {
            fx->dialogs.setNextFileName(item);
            w->ImportApp();
        } else {
            app::documentOpened(item);
        }
        return true;
    }

private slots:
    void initTestCase()
    {
        fx = std::make_unique<IntakeFakes>();
        g_messages = &fx->dialogs.messages;
    }
    void cleanupTestCase()
    {
        mw.closeWindow();
        g_messages = nullptr;
        fx.reset();
    }
    void init()
    {
        mw.resetState();
        fx->reset();
        OWRecentItems::InstallRecentMenu(&recentHost, 0);
        OWRecentItems::clearMenu();
        fx->recent.noted.clear();
    }

    void dropOnTheZoneChoosesTheApplication()
    {
        Window1 *w = mw.open();
        const QString app = fx->bundle(QStringLiteral("Text Edit.app"), {"en", "de", "en-GB"}, Qt::green);
        QVERIFY(dragAndDrop(w->Canvas1, {app}));
        QCOMPARE(Module1::DropedApp, app);
        QVERIFY(Module1::DropPicture);
        QCOMPARE(w->Canvas1->backdrop(), Module1::DropPicture);
        QCOMPARE(pictureSize(Module1::DropPicture), QSize(128, 128));
        // Both renders live in the one picture: the 2x form is the bundle's own icon at 256 pixels.
        QCOMPARE(toPixmap(Module1::DropPicture, QSize(128, 128), 2.0).toImage().pixelColor(200, 200), QColor(Qt::green));
        QCOMPARE(rows(w->PopupMenuLanguage), (QStringList{"de", "en-gb", "en"}));
        QCOMPARE(w->PopupMenuLanguage->currentIndex(), -1);
        QCOMPARE(w->LabelLanguageCount->text(), QStringLiteral("Detected Languages: 3"));
        QCOMPARE(w->LabelRunApp->text(), QStringLiteral("Text Edit"));
        QVERIFY(w->LabelRunApp->isVisible());
        QVERIFY(w->cvRun->isVisible());
        QVERIFY(!w->TimerRunApp->isActive());
        QCOMPARE(fx->recent.noted, QStringList{app});
        QCOMPARE(OWRecentItems::entries(OWRecentItems::myMenu()).size(), 1);
        QVERIFY(fx->dialogs.messages.isEmpty());
    }

    void onlyTheFirstDroppedItemCounts()
    {
        Window1 *w = mw.open();
        const QString first = fx->bundle(QStringLiteral("First.app"), {"fr"});
        const QString second = fx->bundle(QStringLiteral("Second.app"), {"it"});
        QVERIFY(dragAndDrop(w->Canvas1, {first, second}));
        QCOMPARE(Module1::DropedApp, first);
        // A document first: refused, though an application follows it.
        QVERIFY(dragAndDrop(w->Canvas1, {fx->document(QStringLiteral("a.txt")), second}));
        QCOMPARE(Module1::DropedApp, first);
        QCOMPARE(fx->dialogs.messages, QStringList{QStringLiteral("You can only drop applications")});
    }

    void anythingButAnApplicationIsRefused_data()
    {
        QTest::addColumn<bool>("onTheZone");
        QTest::addColumn<QString>("kind");
        for (bool zone : {true, false}) {
            const char *where = zone ? "zone" : "window";
            QTest::addRow("%s: document", where) << zone << "document";
            QTest::addRow("%s: folder", where) << zone << "folder";
            QTest::addRow("%s: .app without Contents", where) << zone << "hollow";
        }
    }

    void anythingButAnApplicationIsRefused()
    {
        QFETCH(bool, onTheZone);
        QFETCH(QString, kind);
        Window1 *w = mw.open();
        QVERIFY(dragAndDrop(w->Canvas1, {fx->bundle(QStringLiteral("Kept.app"), {"nl"})}));
        const Shown before = shown(w);
        const Picture backdrop = w->Canvas1->backdrop();
        fx->recent.noted.clear();

        QString item;
        if (kind == QLatin1String("document")) {
            item = fx->document(QStringLiteral("notes.txt"));
        } else {
            item = fx->dir.filePath(kind == QLatin1String("folder") ? QStringLiteral("Folder") : QStringLiteral("Hollow.app"));
            QDir().mkpath(item);
        }
        QWidget *target = onTheZone ? static_cast<QWidget *>(w->Canvas1) : w->content();
        QVERIFY(dragAndDrop(target, {item}, onTheZone ? QPoint(5, 5) : QPoint(300, 5)));
        QCOMPARE(fx->dialogs.messages, QStringList{QStringLiteral("You can only drop applications")});
        QVERIFY(shown(w) == before);
        QCOMPARE(w->Canvas1->backdrop(), backdrop);
        QVERIFY(fx->recent.noted.isEmpty());
    }

    // A bundle whose folder name is no valid UTF-8 reaches the program with replacement characters in
    // place of its bytes: it cannot be opened by that name, and the user hears why, on every road.
    void aNameThatIsNoTextIsExplained()
    {
        Window1 *w = mw.open();
        QVERIFY(dragAndDrop(w->Canvas1, {fx->bundle(QStringLiteral("Kept.app"), {"nl"})}));
        const Shown before = shown(w);
        const QByteArray native = QFile::encodeName(fx->dir.path()) + "/Odd \xff.app";
        QCOMPARE(::mkdir(native.constData(), 0700), 0);
        QCOMPARE(::mkdir((native + "/Contents").constData(), 0700), 0);
        // What a file manager's file:///…/Odd%20%FF.app becomes.
        const QString item = QUrl::fromEncoded("file://" + QUrl::toPercentEncoding(native, "/")).toLocalFile();
        const QString expected = QStringLiteral("The name of \"%1\" is not valid UTF-8 text, so it cannot be opened. Rename it and try again.").arg(item);
        fx->recent.noted.clear();

        QVERIFY(dragAndDrop(w->Canvas1, {item}));
        QVERIFY(dragAndDrop(w->content(), {item}, QPoint(300, 5)));
        fx->dialogs.setNextFileName(item);
        w->ImportApp();
        QCOMPARE(fx->dialogs.messages, (QStringList{expected, expected, expected}));
        QVERIFY(shown(w) == before);
        QVERIFY(fx->recent.noted.isEmpty());
    }

    void dragsWithoutFilesAreIgnored()
    {
        Window1 *w = mw.open();
        QMimeData text;
        text.setText(QStringLiteral("/Apps/A.app"));
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(w->Canvas1, &enter);
        QVERIFY(!enter.isAccepted());
        w->Canvas1_DropObject({});
        w->Event_DropObject({});
        QVERIFY(fx->dialogs.messages.isEmpty());
        QVERIFY(Module1::DropedApp.isEmpty());
    }

    void aDropIsTakenAsACopy_data()
    {
        QTest::addColumn<bool>("onTheZone");
        QTest::newRow("zone") << true;
        QTest::newRow("window") << false;
    }

    void aDropIsTakenAsACopy()
    {
        QFETCH(bool, onTheZone);
        Window1 *w = mw.open();
        QWidget *target = onTheZone ? static_cast<QWidget *>(w->Canvas1) : w->content();
        const QPoint pos = onTheZone ? QPoint(5, 5) : QPoint(300, 5);
        QMimeData mime;
        mime.setUrls({QUrl::fromLocalFile(fx->bundle(QStringLiteral("Moved.app"), {"de"}))});

        // The source proposes a move (Shift held): the answer is a copy, so it never removes the bundle.
        const Qt::DropActions both = Qt::CopyAction | Qt::MoveAction;
        QDragEnterEvent enter(pos, both, &mime, Qt::LeftButton, Qt::ShiftModifier);
        QCOMPARE(enter.proposedAction(), Qt::MoveAction);
        QApplication::sendEvent(target, &enter);
        QVERIFY(enter.isAccepted());
        QCOMPARE(enter.dropAction(), Qt::CopyAction);
        QDropEvent drop(QPointF(pos), both, &mime, Qt::LeftButton, Qt::ShiftModifier);
        QApplication::sendEvent(target, &drop);
        QVERIFY(drop.isAccepted());
        QCOMPARE(drop.dropAction(), Qt::CopyAction);
        QCoreApplication::processEvents();
        QVERIFY(Module1::DropedApp.endsWith(QStringLiteral("/Moved.app")));

        // A source that offers nothing but a move is refused.
        Module1::DropedApp.clear();
        QDragEnterEvent moveOnly(pos, Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &moveOnly);
        QVERIFY(!moveOnly.isAccepted());
        QDropEvent moveDrop(QPointF(pos), Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &moveDrop);
        QVERIFY(!moveDrop.isAccepted());
        QCoreApplication::processEvents();
        QVERIFY(Module1::DropedApp.isEmpty());
    }

    // A bundle whose Contents/Resources cannot be listed (here through the fake, so also as root).
    void anUnreadableBundleLeavesTheChoiceWhole_data()
    {
        QTest::addColumn<QString>("road");
        QTest::addColumn<bool>("chosenBefore");
        for (const char *road : kRoads) {
            QTest::addRow("%s, after First", road) << QString::fromLatin1(road) << true;
            QTest::addRow("%s, nothing chosen", road) << QString::fromLatin1(road) << false;
        }
    }

    void anUnreadableBundleLeavesTheChoiceWhole()
    {
        QFETCH(QString, road);
        QFETCH(bool, chosenBefore);
        Window1 *w = mw.open();
        const QString first = fx->bundle(QStringLiteral("First.app"), {"de", "fr"});
        if (chosenBefore)
            QVERIFY(dragAndDrop(w->Canvas1, {first}));
        const Shown before = shown(w);
        const Picture backdrop = w->Canvas1->backdrop();
        fx->recent.noted.clear();

        const QString second = fx->bundle(QStringLiteral("Second.app"), {"it"}, Qt::red);
        fx->bundles.unlistable << second;
        QVERIFY(chooseBy(road, w, second));

        QCOMPARE(fx->dialogs.messages, QStringList{QStringLiteral("The application is not available: Second")});
        QVERIFY(shown(w) == before);
        QCOMPARE(w->Canvas1->backdrop(), backdrop);
        QVERIFY(fx->recent.noted.isEmpty());
        if (!chosenBefore)
            return;
        // The run button still starts First, with First's language.
        w->PopupMenuLanguage->setCurrentIndex(0);
        w->cvRun_MouseDown(0, 0);
        QCOMPARE(fx->shell.commands.size(), 1);
        QVERIFY(fx->shell.commands.first().startsWith(QStringLiteral("/usr/bin/open '") + first + QLatin1Char('\'')));
        QVERIFY(fx->shell.commands.first().contains(QStringLiteral("'(de)'")));
    }

    // An application whose Contents has no Resources has no languages to offer: the rows of the one
    // chosen before go, on every road, and the run button passes none of them.
    void anApplicationWithoutResourcesListsNoLanguage_data()
    {
        QTest::addColumn<QString>("road");
        for (const char *road : kRoads)
            QTest::addRow("%s", road) << QString::fromLatin1(road);
    }

    void anApplicationWithoutResourcesListsNoLanguage()
    {
        QFETCH(QString, road);
        Window1 *w = mw.open();
        QVERIFY(dragAndDrop(w->Canvas1, {fx->bundle(QStringLiteral("Three.app"), {"de", "fr", "it"})}));
        QCOMPARE(w->LabelLanguageCount->text(), QStringLiteral("Detected Languages: 3"));
        w->PopupMenuLanguage->setCurrentIndex(1);

        const QString bare = fx->dir.filePath(QStringLiteral("Bare.app"));
        QVERIFY(QDir().mkpath(bare + QStringLiteral("/Contents/MacOS")));
        QVERIFY(chooseBy(road, w, bare));

        QCOMPARE(Module1::DropedApp, bare);
        QCOMPARE(rows(w->PopupMenuLanguage), QStringList());
        QCOMPARE(w->PopupMenuLanguage->currentIndex(), -1);
        QCOMPARE(w->LabelLanguageCount->text(), QStringLiteral("Detected Languages: 0"));
        QVERIFY(fx->dialogs.messages.isEmpty());
        w->cvRun_MouseDown(0, 0);
        QTRY_VERIFY(!launcher::launching());
        for (const QString &command : std::as_const(fx->shell.commands))
            QVERIFY2(!command.contains(QStringLiteral("AppleLanguages")), qPrintable(command));
    }

    // Beside the zone: the languages, the icon and the run label become the dropped application's, as
    // what the run button starts; the run button and the recent list stay as they were.
    void dropOnTheWindowTakesTheApplicationButNotTheRecentList()
    {
        Window1 *w = mw.open();
        const QString chosen = fx->bundle(QStringLiteral("Chosen.app"), {"de"});
        QVERIFY(dragAndDrop(w->Canvas1, {chosen}));
        w->Canvas1_ContextualMenuItemSelected(nullptr); // nothing
        fx->recent.noted.clear();
        const QString other = fx->bundle(QStringLiteral("Other.app"), {"ja", "ko"}, Qt::blue);

        // Beside the controls, on the window's background.
        QVERIFY(dragAndDrop(w->content(), {other}, QPoint(300, 5)));
        QCOMPARE(Module1::DropedApp, other);
        QVERIFY(Module1::DropPicture);
        QCOMPARE(rows(w->PopupMenuLanguage), (QStringList{"ja", "ko"}));
        QCOMPARE(w->LabelLanguageCount->text(), QStringLiteral("Detected Languages: 2"));
        // The run label names what the run button now starts, on the screen too; the run button and the
        // recent list keep their state.
        QCOMPARE(w->LabelRunApp->text(), QStringLiteral("Other"));
        QVERIFY(w->LabelRunApp->isVisible());
        QVERIFY(w->cvRun->isVisible());
        QString why;
        QVERIFY2(testsupport::showsWholeText(w->grab().toImage(), w->LabelRunApp, w, QStringLiteral("Other"), &why),
                 qPrintable(why));
        QVERIFY(fx->recent.noted.isEmpty());
        // The zone frames the icon of the application it now holds.
        QCOMPARE(w->Canvas1->backdrop(), Module1::DropPicture);
        QCOMPARE(toPixmap(Module1::DropPicture, QSize(128, 128)).toImage().pixelColor(64, 64), QColor(Qt::blue));

        // On the search field: the drop passes to the window, no text is taken.
        const QString searched = fx->bundle(QStringLiteral("Searched.app"), {"fi"});
        QVERIFY(dragAndDrop(w->SearchField1, {searched}));
        QCOMPARE(Module1::DropedApp, searched);
        QCOMPARE(rows(w->PopupMenuLanguage), QStringList{"fi"});
        QCOMPARE(w->LabelRunApp->text(), QStringLiteral("Searched"));
        QVERIFY(w->SearchField1->text().isEmpty());

        // From a fresh window: the zone switches to its frame, the run button stays hidden.
        mw.closeWindow();
        Module1::DropPicture = nullptr;
        w = mw.open();
        QVERIFY(dragAndDrop(w->content(), {chosen}, QPoint(300, 5)));
        QVERIFY(!w->cvRun->isVisible());
        QVERIFY(!w->LabelRunApp->isVisible());
        QCOMPARE(rows(w->PopupMenuLanguage), QStringList{"de"});
    }

    void openDialog()
    {
        Window1 *w = mw.open();
        QVERIFY(dragAndDrop(w->Canvas1, {fx->bundle(QStringLiteral("Before.app"), {"sv", "fi"})}));

        // Cancelled: nothing changes.
        const Shown before = shown(w);
        w->ImportApp();
        QCOMPARE(fx->dialogs.openRequests.size(), 1);
        QCOMPARE(fx->dialogs.openRequests.first().title, QStringLiteral("Select an Application"));
        QCOMPARE(fx->dialogs.openRequests.first().folder, fx->bundles.applications);
        QVERIFY(shown(w) == before);

        // No application test on this road: a document is taken as it is.
        const QString doc = fx->document(QStringLiteral("Read Me.txt"));
        fx->dialogs.setNextFileName(doc);
        fx->recent.noted.clear();
        w->ImportApp();
        QCOMPARE(Module1::DropedApp, doc);
        QVERIFY(Module1::DropPicture);
        QCOMPARE(w->LabelRunApp->text(), QStringLiteral("Read Me.txt"));
        QVERIFY(w->cvRun->isVisible());
        QCOMPARE(fx->recent.noted, QStringList{doc});
        // It has no languages: none of the application before stays to be passed to it.
        QCOMPARE(rows(w->PopupMenuLanguage), QStringList());
        QCOMPARE(w->LabelLanguageCount->text(), QStringLiteral("Detected Languages: 0"));
        QVERIFY(fx->dialogs.messages.isEmpty());
    }

    void documentsOpenedWithTheProgram()
    {
        Window1 *w = mw.open();
        const QString first = fx->bundle(QStringLiteral("Opened First.app"), {"pt"});
        app::documentOpened(first + QLatin1Char('/'));
        QCOMPARE(Module1::DropedApp, first);
        QCOMPARE(rows(w->PopupMenuLanguage), QStringList{"pt"});
        QVERIFY(w->cvRun->isVisible());

        // Not an application: nothing happens, and nothing is said.
        const Shown before = shown(w);
        app::documentOpened(fx->document(QStringLiteral("x.txt")));
        app::documentOpened(fx->dir.path());
        app::documentOpened(QString());
        QVERIFY(shown(w) == before);
        QVERIFY(fx->dialogs.messages.isEmpty());

        // Another application replaces the chosen one.
        const QString second = fx->bundle(QStringLiteral("Opened Second.app"), {"ru", "uk"});
        app::documentOpened(second);
        QCOMPARE(Module1::DropedApp, second);
        QCOMPARE(w->LabelRunApp->text(), QStringLiteral("Opened Second"));

        // With the main window closed, a new one opens and shows the application.
        mw.closeWindow();
        QVERIFY(!ui::existingInstance<Window1>());
        app::documentOpened(fx->document(QStringLiteral("y.txt")));
        QVERIFY(!ui::existingInstance<Window1>());
        app::documentOpened(first);
        w = ui::existingInstance<Window1>();
        QVERIFY(w);
        QVERIFY(w->isVisible());
        QCOMPARE(rows(w->PopupMenuLanguage), QStringList{"pt"});
        QCOMPARE(w->LabelRunApp->text(), QStringLiteral("Opened First"));
    }

    void tooltip()
    {
        Window1 *w = mw.open();
        QCOMPARE(w->Canvas1->toolTip(),
                 QStringLiteral("Double click to start application\nor adds an application\n\nContext menu \n"
                                "=> Add Application\n=> Open Recent Apps\n=> Show application in Finder\n"
                                "=> Clear Application"));
        QVERIFY(w->Canvas1->acceptDrops());
    }

    void contextualMenu()
    {
        Window1 *w = mw.open();
        auto entries = [&] {
            auto menu = std::make_unique<QMenu>();
            w->Canvas1_ConstructContextualMenu(menu.get(), QPoint());
            QStringList names;
            for (QAction *a : menu->actions())
                names << (a->menu() ? QStringLiteral("[%1]").arg(a->text()) : a->objectName() + QLatin1Char(':') + a->text());
            return names;
        };
        QCOMPARE(entries(), (QStringList{"OpenApp:Add Application", "[Open Recent Apps]", "Seperator:",
                                          "ClearApp:Clear Application"}));
        Module1::DropedApp = fx->bundle(QStringLiteral("Any.app"));
        QCOMPARE(entries(), (QStringList{"OpenApp:Add Application", "[Open Recent Apps]", "Seperator:",
                                          "ShowAppInFinder:Show application in Finder", "ClearApp:Clear Application"}));
    }

    void contextualEntries()
    {
        Window1 *w = mw.open();
        auto choose = [&](const char *name) {
            QAction item;
            item.setObjectName(QLatin1String(name));
            w->Canvas1_ContextualMenuItemSelected(&item);
        };
        choose("openapp");
        QCOMPARE(fx->dialogs.openRequests.size(), 1);

        const QString app = fx->bundle(QStringLiteral("Shown.app"));
        QVERIFY(dragAndDrop(w->Canvas1, {app}));
        choose("ShowAppInFinder");
        QCOMPARE(fx->bundles.revealed, QStringList{app});
        QVERIFY(fx->dialogs.messages.isEmpty());

        // Gone since it was chosen: said, and it stays chosen.
        QVERIFY(QDir(app).removeRecursively());
        choose("ShowAppInFinder");
        QCOMPARE(fx->dialogs.messages, QStringList{QStringLiteral("The application is not available")});
        QCOMPARE(Module1::DropedApp, app);

        // Other names, such as a recent entry, do nothing here.
        const Shown before = shown(w);
        choose("Clear Menu");
        QVERIFY(shown(w) == before);
    }

    void clearApplication()
    {
        Window1 *w = mw.open();
        QVERIFY(dragAndDrop(w->Canvas1, {fx->bundle(QStringLiteral("Gone Soon.app"), {"de", "fr"})}));
        w->PopupMenuLanguage->setCurrentIndex(1);
        w->SearchField1->setText(QStringLiteral("aus"));
        w->FillRegionValues(QStringLiteral("aus"));
        const int filtered = w->LBRegionen->rowCount();
        w->TimerRunApp->start();
        w->cvFlag->setVisible(true);
        w->CheckBoxDarkMode->setChecked(true);
        fx->recent.noted.clear();

        QAction clear;
        clear.setObjectName(QStringLiteral("ClearApp"));
        w->Canvas1_ContextualMenuItemSelected(&clear);

        QVERIFY(!Module1::DropPicture);
        QVERIFY(!w->Canvas1->backdrop());
        QVERIFY(Module1::DropedApp.isEmpty());
        QCOMPARE(w->LabelRunApp->text(), QString());
        QVERIFY(w->LabelRunApp->isVisible()); // emptied, not hidden
        QVERIFY(!w->TimerRunApp->isActive());
        QCOMPARE(w->LabelLanguageCount->text(), QStringLiteral("Detected Languages"));
        QCOMPARE(w->SearchField1->text(), QString());
        QVERIFY(w->LBRegionen->rowCount() > filtered);
        QCOMPARE(w->PopupMenuLanguage->count(), 0);
        QCOMPARE(w->PopupMenuLanguage->currentIndex(), -1);
        QVERIFY(!w->cvFlag->isVisible());
        QVERIFY(!w->cvRun->isVisible());
        // Left alone: the override and the recent list.
        QVERIFY(w->CheckBoxDarkMode->isChecked());
        QCOMPARE(OWRecentItems::entries(OWRecentItems::myMenu()).size(), 1);

        // With nothing chosen every step still runs.
        w->SearchField1->setText(QStringLiteral("x"));
        w->FillRegionValues(QStringLiteral("x"));
        w->LabelLanguageCount->setText(QStringLiteral("stale"));
        w->Canvas1_ContextualMenuItemSelected(&clear);
        QCOMPARE(w->SearchField1->text(), QString());
        QCOMPARE(w->LBRegionen->rowCount(), int(Module1::Regionen.size()) + 1);
        QCOMPARE(w->LabelLanguageCount->text(), QStringLiteral("Detected Languages"));
    }

    void doubleClick()
    {
        Window1 *w = mw.open();
        // On the empty zone: the open dialog.
        QTest::mouseDClick(w->Canvas1, Qt::LeftButton, Qt::NoModifier, QPoint(64, 64));
        QCOMPARE(fx->dialogs.openRequests.size(), 1);
        QVERIFY(fx->shell.commands.isEmpty());

        // On a chosen application: it starts, and the run label says so, even after a failed start.
        QVERIFY(dragAndDrop(w->Canvas1, {fx->bundle(QStringLiteral("Calc.app"), {"de"})}));
        w->PopupMenuLanguage->setCurrentIndex(0);
        fx->shell.respond = [](const QString &) { return platform::Shell::Result{1, {}, false}; };
        QTest::mouseDClick(w->Canvas1, Qt::LeftButton, Qt::NoModifier, QPoint(64, 64));
        QCOMPARE(fx->shell.commands.size(), 1);
        QVERIFY(fx->shell.commands.first().startsWith(QStringLiteral("/usr/bin/open '")));
        QTRY_COMPARE(fx->dialogs.messages.size(), 1);
        QCOMPARE(w->LabelRunApp->text(), QStringLiteral("Start Application Calc"));
        QVERIFY(w->LabelRunApp->isVisible());
        QVERIFY(w->TimerRunApp->isActive());
        QCOMPARE(fx->dialogs.openRequests.size(), 1);
    }

    void emptyLook_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QColor>("fill");
        QTest::addColumn<QColor>("dash");
        QTest::newRow("light") << false << QColor(0xEA, 0xEA, 0xEA) << QColor(0x99, 0x99, 0x99);
        QTest::newRow("dark") << true << QColor(0x21, 0x21, 0x21) << QColor(0x5E, 0x5E, 0x5E);
    }

    void emptyLook()
    {
        QFETCH(bool, dark);
        QFETCH(QColor, fill);
        QFETCH(QColor, dash);
        mw.appearance.dark = dark;
        Window1 *w = mw.open();
        const QImage image = paintedZone(w);
        QCOMPARE(image.pixelColor(6, 64), fill);
        // Along the straight part of the top edge: dashes of the outline colour with gaps between.
        int dashPixels = 0;
        for (int x = 20; x < 108; ++x)
            dashPixels += image.pixelColor(x, 3) == dash;
        QVERIFY2(dashPixels > 40 && dashPixels < 80, qPrintable(QString::number(dashPixels)));
        // Nothing is drawn above the rounded rectangle.
        QCOMPARE(image.pixelColor(64, 0), background(w));
    }

    void inscription()
    {
        Window1 *w = mw.open();
        auto zoneWith = [&](const QString &text) {
            mw.texts.insert(QStringLiteral("ModuleLanguage.langDropAppHere"), text);
            w->Canvas1->update();
            return paintedZone(w);
        };
        const QImage blank = zoneWith(QStringLiteral("\n\n"));
        const QImage capitals = zoneWith(QStringLiteral("  DROP\n  APP\n  HERE"));
        QVERIFY(capitals != blank);
        QCOMPARE(zoneWith(QStringLiteral("  Drop\n  App\n  here")), capitals);
        // Only the first three lines are drawn; fewer than three draw nothing.
        QCOMPARE(zoneWith(QStringLiteral("  DROP\n  APP\n  HERE\n  NOW")), capitals);
        QCOMPARE(zoneWith(QStringLiteral("  DROP\n  APP")), blank);
        QCOMPARE(zoneWith(QStringLiteral("ONE LINE")), blank);
        // The default is the three-line one.
        mw.texts.clear();
        w->Canvas1->update();
        QCOMPARE(paintedZone(w), capitals);
    }

    void framedLook()
    {
        Window1 *w = mw.open();
        const QString app = fx->bundle(QStringLiteral("Framed.app"));
        QVERIFY(dragAndDrop(w->Canvas1, {app}));
        w->Canvas1->setBackdrop(nullptr); // the frame alone
        const QImage square = paintedZone(w);
        mw.appearance.macOS26 = true;
        const QImage rounded = paintedZone(w);
        // A plain rectangle reaches into the corner; the rounded one leaves it.
        QVERIFY(square.pixelColor(0, 0) != background(w));
        QCOMPARE(rounded.pixelColor(0, 0), background(w));
        QVERIFY(rounded.pixelColor(0, 64) != background(w));
        // Lighter in dark appearance than in light.
        const int lightLine = qGray(square.pixel(0, 64));
        mw.appearance.macOS26 = false;
        mw.appearance.dark = true;
        QVERIFY(qGray(paintedZone(w).pixel(0, 64)) > lightLine);
        // No inscription and no fill over the icon.
        QCOMPARE(square.pixelColor(64, 64), background(w));
    }
};

QTEST_MAIN(TestDropZone)
#include "tst_dropzone.moc"

/*
 * Checks the shared main menu bar when no localized texts exist: the order and names of its menus
 * and items, default texts, shortcuts and icons, plain separators, the typed lookups in ui, and
 * how ui::MenuHandlers picks a handler. The handler tests register closures on throwaway widgets
 * and on the application object. They set the window in front with setFrontmostWindowForTest, then
 * call updateAutoEnabling or trigger items and count which closure ran. cleanup clears that
 * override after every test, so the front window one test sets does not carry into the next.
 */
#include "mainwindow/mainmenubar.h"
#include "support/patience.h"
#include "texts/textlookup.h"
#include "ui/menus.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QtTest>

namespace {
// Items served by a window in the handler tests. Each gets a closure on the window in front, so
// with that window in front all twelve are expected to be enabled.
const QStringList kWindowItems{"MnuReportProblem", "MnuRequestFeature", "MnuOpenTervikHomepage", "MnuProductPage",
                               "MnuAboutWindow", "MnuAddApp", "MnuCheckUpdate", "MnuNewInThisRelease",
                               "MnuPrivacyPolicy", "MnuNews", "MnuAppQuestion", "MnuSettings"};
// Items the application object also serves. With a handler-less window in front, only these four
// of kWindowItems are expected to stay enabled.
const QStringList kAppItems{"MnuOpenTervikHomepage", "MnuProductPage", "MnuReportProblem", "MnuRequestFeature"};

// Collects the object names of a menu's direct actions in menu order, separators included, so
// comparing the list also checks order and separator placement. Submenus are not searched.
QStringList childNames(QMenu *menu)
{
    QStringList names;
    const auto actions = menu->actions();
    for (QAction *a : actions)
        names << a->objectName();
    return names;
}
} // namespace

// bar points to the shared singleton fetched once in initTestCase; the test never creates or
// deletes it.
class TestMenuBar : public QObject
{
    Q_OBJECT
    MainMenuBar *bar = nullptr;

private slots:
    void initTestCase()
    {
        // No localized values: every text shows its default.
        texts::setSource([](const QString &, const QString &) { return std::optional<QString>(); });
        // Fetched after the text source is replaced, so the bar is first reached with no localized
        // values in place.
        bar = MainMenuBar::instance();
    }
    // Runs after every test function, including each data row. Clearing the override keeps later
    // dispatches from reaching a stack widget that a finished test has already destroyed.
    void cleanup() { ui::MenuHandlers::setFrontmostWindowForTest(nullptr); }

    // A later call must return the same pointer cached in initTestCase, because the bar is a
    // singleton.
    void oneInstance() { QCOMPARE(MainMenuBar::instance(), bar); }

    // The bar's top-level actions are the menus' own actions, so their object names give the menu
    // order. ui::menuOf turns such an action into its QMenu so the items can be checked.
    void menusAndItemsInOrder()
    {
        QStringList menus;
        const auto top = bar->actions();
        for (QAction *a : top)
            menus << a->objectName();
        QCOMPARE(menus, (QStringList{"FileMenu", "EditMenu", "MnuView", "MnuHelp"}));
        QCOMPARE(childNames(ui::menuOf(bar->entry("FileMenu"))),
                 (QStringList{"FileQuit", "MnuAboutWindow", "MnuSettings", "MnuAddApp"}));
        QCOMPARE(childNames(ui::menuOf(bar->entry("EditMenu"))),
                 (QStringList{"EditUndo", "EditSeparator1", "EditCut", "EditCopy", "EditPaste", "EditClear",
                              "EditSeparator2", "EditSelectAll"}));
        // The View menu exists but holds no items.
        QVERIFY(ui::menuOf(bar->entry("MnuView"))->actions().isEmpty());
        QCOMPARE(childNames(ui::menuOf(bar->entry("MnuHelp"))),
                 (QStringList{"MnuNewInThisRelease", "MnuCheckUpdate", "UntitledSeparator0", "MnuOpenTervikHomepage",
                              "MnuPrivacyPolicy", "MnuProductPage", "MnuNews", "UntitledSeparator",
                              "MnuAppQuestion", "MnuRequestFeature", "MnuReportProblem"}));
        // entry also finds items nested inside a submenu, not just top-level actions.
        QVERIFY(bar->entry("UntitledSeparator")->isSeparator());
        // findEntry does not throw: an unknown name gives a null result, while ui::entry throws
        // for the same name below.
        QVERIFY(!ui::findEntry(bar, "NoSuchItem"));
    }

    // Each row gives an entry's expected default text (& marks the mnemonic), its shortcut, and
    // whether an icon is set. An empty QKeySequence means no shortcut.
    void textsShortcutsAndIcons_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QKeySequence>("shortcut");
        QTest::addColumn<bool>("icon");
        QTest::newRow("file") << "FileMenu" << "&File" << QKeySequence() << false;
        QTest::newRow("quit") << "FileQuit" << "&Quit" << QKeySequence(Qt::CTRL | Qt::Key_Q) << false;
        QTest::newRow("about") << "MnuAboutWindow" << "About" << QKeySequence(Qt::CTRL | Qt::Key_I) << false;
        QTest::newRow("settings") << "MnuSettings" << "Einstellungen" << QKeySequence(Qt::CTRL | Qt::Key_Comma) << false;
        QTest::newRow("add app") << "MnuAddApp" << "Add Application"
                                 << QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_A) << true;
        QTest::newRow("undo") << "EditUndo" << "&Undo" << QKeySequence(Qt::CTRL | Qt::Key_Z) << false;
        QTest::newRow("delete") << "EditClear" << "&Delete" << QKeySequence() << false;
        QTest::newRow("select all") << "EditSelectAll" << "Select &All" << QKeySequence(Qt::CTRL | Qt::Key_A) << false;
        QTest::newRow("view") << "MnuView" << "View" << QKeySequence() << false;
        QTest::newRow("help") << "MnuHelp" << "Help" << QKeySequence() << false;
        QTest::newRow("homepage") << "MnuOpenTervikHomepage" << "Open Kelvado homepage" << QKeySequence() << true;
        QTest::newRow("question") << "MnuAppQuestion" << "Question about the application" << QKeySequence() << true;
    }
    // QTEST compares a value with the current row's column of the given name. Every listed entry
    // must also be visible and auto-enabled.
    void textsShortcutsAndIcons()
    {
        QFETCH(QString, name);
        QAction *entry = bar->entry(name);
        QTEST(entry->text(), "text");
        QTEST(entry->shortcut(), "shortcut");
        // The icon column is a bool, so only the presence of an icon is checked, not which icon it
        // is.
        QTEST(!entry->icon().isNull(), "icon");
        QVERIFY(entry->isVisible());
        QVERIFY(ui::isAutoEnabled(entry));
    }

    // A separator with a text is drawn as a labelled section ("-" beside a line): ours are plain lines.
    void separatorsArePlainLines_data()
    {
        QTest::addColumn<QString>("name");
        // These are all four separators on the bar: two in the Edit menu and two in the Help menu,
        // as menusAndItemsInOrder lists them.
        for (const char *name : {"EditSeparator1", "EditSeparator2", "UntitledSeparator0", "UntitledSeparator"})
            QTest::newRow(name) << name;
    }
    void separatorsArePlainLines()
    {
        QFETCH(QString, name);
        QAction *separator = bar->entry(name);
        QVERIFY(separator->isSeparator());
        QCOMPARE(separator->text(), QString());
        QVERIFY(separator->isVisible());
    }

    // qobject_cast checks the real class of each item, so Quit and the two application items must
    // be built as those subclasses.
    void entriesTypedByKind()
    {
        QVERIFY(qobject_cast<ui::QuitMenuItem *>(bar->entry("FileQuit")));
        QVERIFY(qobject_cast<ui::ApplicationMenuItem *>(bar->entry("MnuAboutWindow")));
        QVERIFY(qobject_cast<ui::ApplicationMenuItem *>(bar->entry("MnuSettings")));
        // entryAs with a matching type returns the same pointer as the untyped lookup.
        QCOMPARE(ui::entryAs<QAction>(bar, "MnuAddApp"), bar->entry("MnuAddApp"));
        // menuEntry looks up an item by name and returns the submenu attached to it.
        QCOMPARE(ui::menuEntry(bar, "MnuHelp"), ui::menuOf(bar->entry("MnuHelp")));
        // A wrong kind throws instead of giving null: MnuAddApp is not a QuitMenuItem and has no
        // submenu.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, ui::entryAs<ui::QuitMenuItem>(bar, "MnuAddApp"));
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, ui::menuEntry(bar, "MnuAddApp"));
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, ui::entry(bar, "NoSuchItem"));
        // A null bar is reported with the same exception type as an unknown name.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, ui::entry(nullptr, "MnuAddApp"));
    }

    // Both widgets live on the stack. other gets no handlers, so while it is in front only the
    // application's registrations can enable an item.
    void autoEnablingFollowsTheFrontmostWindow()
    {
        QWidget main, other;
        for (const QString &name : kWindowItems)
            ui::MenuHandlers::add(&main, name, [] { return true; });
        // The application's handlers are registered on the application object itself.
        for (const QString &name : kAppItems)
            ui::MenuHandlers::add(QCoreApplication::instance(), name, [] { return true; });

        ui::MenuHandlers::setFrontmostWindowForTest(&main);
        ui::updateAutoEnabling(bar);
        for (const QString &name : kWindowItems)
            QVERIFY2(bar->entry(name)->isEnabled(), qPrintable(name));

        ui::MenuHandlers::setFrontmostWindowForTest(&other);
        ui::updateAutoEnabling(bar);
        // Worked case: MnuProductPage is in kAppItems, so it stays enabled with other in front.
        // MnuAboutWindow has a handler only on main, so it turns disabled.
        for (const QString &name : kWindowItems)
            QCOMPARE(bar->entry(name)->isEnabled(), kAppItems.contains(name));
        // Quit gets no registration here, yet it stays enabled whichever window is in front.
        QVERIFY(bar->entry("FileQuit")->isEnabled());
    }

    // Two handlers are registered for one item. The call counts show that each trigger runs
    // exactly one of them.
    void theFrontmostWindowsHandlerWinsOverTheApplications()
    {
        QWidget main, other;
        int windowCalls = 0, appCalls = 0;
        ui::MenuHandlers::add(&main, "MnuReportProblem", [&] { ++windowCalls; return true; });
        ui::MenuHandlers::add(QCoreApplication::instance(), "MnuReportProblem", [&] { ++appCalls; return true; });

        ui::MenuHandlers::setFrontmostWindowForTest(&main);
        // With main in front, the window's closure runs and the application's does not run as
        // well.
        bar->entry("MnuReportProblem")->trigger();
        QCOMPARE(windowCalls, 1);
        QCOMPARE(appCalls, 0);

        ui::MenuHandlers::setFrontmostWindowForTest(&other);
        // other has no handler for the item, so the trigger falls back to the application's
        // closure.
        bar->entry("MnuReportProblem")->trigger();
        QCOMPARE(windowCalls, 1);
        QCOMPARE(appCalls, 1);
    }

    // The application's handler runs only when the window in front has none for the item: a window
    // handler that reports the item as not handled does not hand it on.
    void theApplicationServesOnlyItemsTheWindowLacks_data()
    {
        QTest::addColumn<bool>("windowHasHandler");
        QTest::addColumn<bool>("windowResult");
        QTest::addColumn<int>("appCalls");
        QTest::addColumn<bool>("handled");
        QTest::newRow("window handles") << true << true << 0 << true;
        // The declining row: the window's closure returns false, dispatch returns false, and the
        // application closure is still called zero times.
        QTest::newRow("window declines") << true << false << 0 << false;
        // windowResult plays no part in this row because no window handler is registered.
        QTest::newRow("window has none") << false << false << 1 << true;
    }
    void theApplicationServesOnlyItemsTheWindowLacks()
    {
        QFETCH(bool, windowHasHandler);
        QFETCH(bool, windowResult);
        QWidget front;
        int windowCalls = 0, appCalls = 0;
        if (windowHasHandler)
            ui::MenuHandlers::add(&front, "MnuProductPage", [&] { ++windowCalls; return windowResult; });
        auto *app = QCoreApplication::instance();
        ui::MenuHandlers::add(app, "MnuProductPage", [&] { ++appCalls; return true; });
        // On scope exit, the application's registration for the item is added again with a closure
        // that captures nothing. It takes the place of the one holding appCalls by reference, so
        // later dispatches do not reach this frame's locals.
        const auto forget = qScopeGuard([app] { ui::MenuHandlers::add(app, "MnuProductPage", [] { return true; }); });
        ui::MenuHandlers::setFrontmostWindowForTest(&front);
        // The expected result is the chosen handler's return value: false when the window
        // declines, and true from the application's closure when the window has none.
        QTEST(ui::MenuHandlers::dispatch("MnuProductPage"), "handled");
        QCOMPARE(windowCalls, windowHasHandler ? 1 : 0);
        QTEST(appCalls, "appCalls");
    }

    // The window is on the heap so it can be deleted mid-test while it is still the front window.
    void registrationsEndWithTheirWindow()
    {
        auto *window = new QWidget;
        ui::MenuHandlers::add(window, "MnuNews", [] { return true; });
        ui::MenuHandlers::setFrontmostWindowForTest(window);
        // reachable is true while the front window holds a handler for the item.
        QVERIFY(ui::MenuHandlers::reachable("MnuNews"));
        delete window;
        // Deleting the window removes its registration. No application handler exists for MnuNews
        // in this test, so dispatch finds nothing to run.
        QVERIFY(!ui::MenuHandlers::has(window, "MnuNews"));
        QVERIFY(!ui::MenuHandlers::dispatch("MnuNews"));
    }

    // The Edit items get no handler registration and act on the focused widget. The field must
    // really hold focus, so it is shown and activated, and QTRY waits for the focus to arrive.
    void editItemsActOnTheFocusedField()
    {
        QLineEdit edit;
        edit.setText("hello");
        edit.show();
        edit.activateWindow();
        edit.setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), &edit);
        bar->entry("EditSelectAll")->trigger();
        QCOMPARE(edit.selectedText(), QStringLiteral("hello"));
        // EditClear removes the selection, which the select-all just made the whole text.
        bar->entry("EditClear")->trigger();
        QCOMPARE(edit.text(), QString());
        // Undo brings the text back, so the clear went through the field's own undo stack.
        bar->entry("EditUndo")->trigger();
        QCOMPARE(edit.text(), QStringLiteral("hello"));
    }

    // On read-only text only selecting and copying may act; every item that would change the text
    // must be disabled.
    void editItemsLeaveReadOnlyTextAlone()
    {
        QPlainTextEdit notes;
        notes.setPlainText("release notes");
        notes.setReadOnly(true);
        notes.show();
        notes.activateWindow();
        notes.setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), &notes);
        bar->entry("EditSelectAll")->trigger();
        QVERIFY(notes.textCursor().hasSelection());
        for (const char *name : {"EditClear", "EditCut", "EditPaste", "EditUndo"}) {
            // aboutToShow is emitted by hand before each check because no menu is really opened.
            // It lets the Edit items refresh their enabled state for the focused read-only field.
            emit ui::menuOf(bar->entry("EditMenu"))->aboutToShow();
            QVERIFY2(!bar->entry(name)->isEnabled(), name);
            // Qt's trigger does nothing on a disabled action, so the text must come out unchanged
            // after all four.
            bar->entry(name)->trigger();
        }
        QCOMPARE(notes.toPlainText(), QStringLiteral("release notes"));
        emit ui::menuOf(bar->entry("EditMenu"))->aboutToShow();
        // Copy stays enabled because a selection exists and copying leaves the read-only text
        // alone.
        QVERIFY(bar->entry("EditCopy")->isEnabled());
    }
};

// QTEST_MAIN creates the QApplication that the widgets need and runs every private slot as a test.
QTEST_MAIN(TestMenuBar)
#include "tst_menubar.moc"

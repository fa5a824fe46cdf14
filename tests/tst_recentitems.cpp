#include "platform/recentdocuments.h"
#include "prefs/ow_sandbox_kit.h"
#include "prefs/owrecentitems.h"
#include "platform/storedfile.h"
#include "support/childprocess.h"
#include "support/fakebundles.h"
#include "support/fakedialogs.h"
#include "support/fakedocumentopener.h"
#include "support/fakerecentdocuments.h"
#include "support/filekinds.h"
#include "support/ordinaryuser.h"
#include "support/standarderror.h"
#include "texts/textlookup.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMenu>
#include <QStandardPaths>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QtTest>

#include <glib.h>
#include <csignal>
#include <memory>
#include <sys/resource.h>
#include <unistd.h>

using testsupport::FakeDialogs;
using testsupport::FakeDocumentOpener;
using testsupport::FakeRecentDocuments;
using testsupport::isPipe;
using testsupport::makePipe;

namespace {

// Each value picks how readingFiles prepares the list file's place before the menu is built:
// Content writes the row's bytes, NoFolder prepares nothing, and the other values plant a folder,
// pipe, link or piped bundle.
enum class Setup { Content, NoFolder, FolderOnly, FolderAtFile, PipeAtFile, LinkToPipe, LinkToFile, PipedBundle };

QString folder()
{
    // initTestCase checks that this folder lies under XDG_DATA_HOME, so every test that removes or
    // writes it stays inside the test's own data.
    return OW_Sandbox_Kit::appSupport();
}

QString file()
{
    return folder() + QStringLiteral("/OWRecentItems.json");
}

void writeFile(const QByteArray &content)
{
    // The folder is created first because init removes it before each test.
    QDir().mkpath(folder());
    QFile f(file());
    // QVERIFY and QCOMPARE return from this helper only, so a failure is recorded but the calling
    // test goes on with whatever was written.
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(content), content.size());
}

// A listed bundle whose Info.plist is a pipe: its icon is looked up when the menu is built.
QString pipedBundle()
{
    // The bundle lies inside the data folder, so init's removal of that folder also removes it
    // between tests.
    return folder() + QStringLiteral("/Piped.app");
}

// Counts the icon lookups; the icons are the real ones.
class CountingBundles : public testsupport::FakeBundles
{
public:
    // Read by iconsAreLookedUpOnceWhenFirstShown to tell when the menu asks for an icon.
    int lookups = 0;
    QPixmap fileIcon(const QString &path, int pixels) override
    {
        ++lookups;
        // Delegating to the real lookup gives non-null pixmaps, so the test can check both the
        // count and that an icon was drawn.
        return DesktopBundles::fileIcon(path, pixels);
    }
};

QByteArray readFile()
{
    QFile f(file());
    // A missing or unopenable file yields the marker text rather than empty bytes, so a comparison
    // against "{}" or any other expected content fails when no file was written.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

QStringList pathsOf(const QMenu *menu)
{
    QStringList paths;
    // Only entry rows are collected, in menu order, so the separator and "Clear Menu" never appear
    // in the compared lists.
    for (const OWRecentItems *entry : OWRecentItems::entries(menu))
        paths << entry->path();
    return paths;
}

QStringList textsOf(const QMenu *menu)
{
    QStringList texts;
    // Texts are the display names, which may differ from the file names (extension dropped, "&"
    // doubled, control characters replaced).
    for (const OWRecentItems *entry : OWRecentItems::entries(menu))
        texts << entry->text();
    return texts;
}

// Entries first, then the separator (shown exactly when there are entries), then "Clear Menu": the
// rows as the copy shows them when it opens.
void checkShape(QMenu *menu)
{
    QVERIFY(menu);
    // The copy builds its rows when it is about to show, so without this signal a copy could still
    // be empty and the shape checks below would fail.
    emit menu->aboutToShow();
    const auto actions = menu->actions();
    // Even an empty copy keeps the separator and the clear item, hence at least two rows.
    QVERIFY(actions.size() >= 2);
    const qsizetype n = actions.size();
    // Every row before the last two must be an entry.
    for (qsizetype i = 0; i < n - 2; ++i)
        QVERIFY2(OWRecentItems::isEntry(actions[i]), qPrintable(QString::number(i)));
    QVERIFY(actions[n - 2]->isSeparator());
    // For example two rows (no entries) mean a hidden separator; five rows (three entries) mean a
    // visible one.
    QCOMPARE(actions[n - 2]->isVisible(), n > 2);
    QVERIFY(OWRecentItems::isClearItem(actions[n - 1]));
    QCOMPARE(actions[n - 1]->text(), QStringLiteral("Clear Menu"));
}

QAction *clearItemOf(const QMenu *menu)
{
    // Relies on the clear item being the last row, as checkShape verifies.
    return menu->actions().constLast();
}

// Files as the reader may find them, and the entries the menu then lists.
void addReadingRows()
{
    // setup chooses what stands in the file's place, content gives its bytes where a file is
    // written, and paths is the list both menu copies are expected to show.
    QTest::addColumn<Setup>("setup");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QStringList>("paths");

    const QStringList none;
    QTest::newRow("no folder") << Setup::NoFolder << QByteArray() << none;
    QTest::newRow("folder without file") << Setup::FolderOnly << QByteArray() << none;
    QTest::newRow("folder in the file's place") << Setup::FolderAtFile << QByteArray() << none;
    QTest::newRow("pipe in the file's place") << Setup::PipeAtFile << QByteArray() << none;
    QTest::newRow("link to a pipe") << Setup::LinkToPipe << QByteArray() << none;
    // The row's bytes become the linked file's content, so the reader follows the link to a
    // regular file and lists its entry.
    QTest::newRow("link to a file") << Setup::LinkToFile << QByteArray(R"({"0":"/a.app"})") << QStringList{"/a.app"};
    // The entry is expected even though the bundle's Info.plist is a pipe, so building the menu
    // has to return without reading it.
    QTest::newRow("bundle whose Info.plist is a pipe") << Setup::PipedBundle << QByteArray() << QStringList{pipedBundle()};
    QTest::newRow("empty file") << Setup::Content << QByteArray() << none;
    QTest::newRow("blank file") << Setup::Content << QByteArray(" \n\t\r\n") << none;
    QTest::newRow("empty object") << Setup::Content << QByteArray("{}") << none;
    QTest::newRow("three entries") << Setup::Content << QByteArray(R"({"0":"/A/One.app","1":"/B/Two.app","2":"/C/Three.app"})")
                                   << QStringList{"/A/One.app", "/B/Two.app", "/C/Three.app"};
    // Order follows the numeric keys, not the members' order in the text.
    QTest::newRow("members out of order") << Setup::Content << QByteArray(R"({"1":"/b.app","0":"/a.app"})")
                                          << QStringList{"/a.app", "/b.app"};
    // A leading byte order mark and white space around the tokens do not stop the object from
    // being read.
    QTest::newRow("white space and BOM") << Setup::Content << QByteArray("\xEF\xBB\xBF {\n \"0\" : \"/a.app\" }\n")
                                         << QStringList{"/a.app"};
    // From here to "deep nesting" the whole file is rejected: no entry is listed even when a valid
    // member precedes the damage.
    QTest::newRow("malformed") << Setup::Content << QByteArray(R"({"0":"/a.app",)") << none;
    QTest::newRow("trailing garbage") << Setup::Content << QByteArray(R"({"0":"/a.app"}x)") << none;
    QTest::newRow("invalid UTF-8") << Setup::Content << QByteArray("{\"0\":\"/\xC3\x28.app\"}") << none;
    QTest::newRow("array") << Setup::Content << QByteArray(R"(["/a.app","/b.app"])") << none;
    QTest::newRow("scalar") << Setup::Content << QByteArray(R"("/a.app")") << none;
    // 100000 opening brackets are nested far deeper than any list; the reader must give an empty
    // list rather than fail.
    QTest::newRow("deep nesting") << Setup::Content << QByteArray(100000, '[') << none;
    // Missing keys leave no holes: the entries close up in key order.
    QTest::newRow("gaps in the keys") << Setup::Content << QByteArray(R"({"0":"/a.app","2":"/c.app","7":"/h.app"})")
                                      << QStringList{"/a.app", "/c.app", "/h.app"};
    // Keys compare as numbers, so "9" comes before "10" although it sorts after it as text.
    QTest::newRow("numeric order past 9") << Setup::Content
                                          << QByteArray(R"({"10":"/k.app","9":"/j.app","1":"/b.app","0":"/a.app"})")
                                          << QStringList{"/a.app", "/b.app", "/j.app", "/k.app"};
    // Only plain decimal keys count: "00", "-1", "a" and " 1" are skipped and only the "0" entry
    // remains.
    QTest::newRow("keys that are no plain number")
        << Setup::Content << QByteArray(R"({"00":"/x.app","-1":"/y.app","a":"/z.app"," 1":"/w.app","0":"/a.app"})")
        << QStringList{"/a.app"};
    // Non-text values are skipped one by one and the text ones stay, unlike an array or scalar at
    // the top, which rejects the whole file.
    QTest::newRow("values that are no text")
        << Setup::Content << QByteArray(R"({"0":5,"1":"/b.app","2":null,"3":{"p":"/x.app"},"4":["/y.app"],"5":true})")
        << QStringList{"/b.app"};
    // Empty, relative and NUL-containing paths are dropped; only the absolute "/ok.app" remains.
    QTest::newRow("unusable paths") << Setup::Content
                                    << QByteArray(R"({"0":"","1":"rel/Tool.app","2":"/ok.app","3":"/nul\u0000.app"})")
                                    << QStringList{"/ok.app"};
    // Paths named like the menu's own rows are still ordinary entries; entriesByRoleNotByText
    // shows they act as entries too.
    QTest::newRow("names like the menu's own items")
        << Setup::Content << QByteArray(R"({"0":"/Apps/Clear Menu.app","1":"/Apps/-","2":"/Apps/Clear Menu"})")
        << QStringList{"/Apps/Clear Menu.app", "/Apps/-", "/Apps/Clear Menu"};
    // The path keeps its tab and line feed; only the display name replaces them.
    QTest::newRow("control characters") << Setup::Content << QByteArray(R"({"0":"/Apps/Tab\tName\nX.app"})")
                                        << QStringList{QStringLiteral("/Apps/Tab\tName\nX.app")};
    // QJsonDocument keeps the last of duplicate keys, so "/b.app" replaces "/a.app".
    QTest::newRow("duplicate keys: the last wins") << Setup::Content << QByteArray(R"({"0":"/a.app","0":"/b.app"})")
                                                   << QStringList{"/b.app"};
    QByteArray huge = R"({"0":"/a.app","1":")";
    // The padding alone equals the size limit, so with the rest of the object the file is over it
    // and nothing is listed, not even "/a.app".
    huge += QByteArray(OW_Sandbox_Kit::kMaxJsonFileSize, 'x');
    huge += R"("})";
    QTest::newRow("file beyond the size limit") << Setup::Content << huge << none;
}

} // namespace

class TestRecentItems : public QObject
{
    Q_OBJECT

    QTemporaryDir apps;
    // The three fakes are installed only while the guards below are alive; init creates the guards
    // and cleanup drops them.
    FakeRecentDocuments recent;
    FakeDialogs dialogs;
    FakeDocumentOpener opener;
    std::unique_ptr<platform::ScopedFake<platform::RecentDocuments>> recentGuard;
    std::unique_ptr<platform::ScopedFake<platform::Dialogs>> dialogsGuard;
    std::unique_ptr<platform::ScopedFake<platform::DocumentOpener>> openerGuard;
    // A reference, so clearing it in init empties the opener's own record.
    QStringList &opened = opener.opened;
    // The File menu as the menu bar builds it, and the drop zone's contextual menu.
    std::unique_ptr<QMenu> fileMenu;
    // Rebuilt by openContextMenu each time; replacing it destroys the previous contextual menu and
    // its copy of the submenu.
    std::unique_ptr<QMenu> contextMenu;

    // A real application bundle folder under the temporary folder.
    QString makeApp(const QString &relative)
    {
        // The path lives under the member temporary folder, so the bundle exists for the whole
        // run; creating Contents makes it a bundle folder.
        const QString path = apps.filePath(relative);
        QDir().mkpath(path + QStringLiteral("/Contents"));
        return path;
    }

    void newFileMenu()
    {
        fileMenu = std::make_unique<QMenu>();
        // Four named rows; installing at position 3 puts the submenu between MnuSettings and
        // MnuAddApp, as bothMenusShowTheSameListAfterARestart checks by object name.
        for (const char *name : {"FileQuit", "MnuAboutWindow", "MnuSettings", "MnuAddApp"})
            fileMenu->addAction(QString::fromLatin1(name))->setObjectName(QString::fromLatin1(name));
    }
    QMenu *installIntoFileMenu()
    {
        newFileMenu();
        OWRecentItems::InstallRecentMenu(fileMenu.get(), 3);
        // The submenu is taken from the row it was installed at, so the return value is the copy
        // this File menu shows.
        return fileMenu->actions().at(3)->menu();
    }
    // What the drop zone does each time its menu opens.
    QMenu *openContextMenu()
    {
        contextMenu = std::make_unique<QMenu>();
        contextMenu->addAction(QStringLiteral("Add Application"))->setObjectName(QStringLiteral("OpenApp"));
        // Position 1 places the submenu right after "Add Application", before the separator added
        // next.
        OWRecentItems::InstallRecentMenu(contextMenu.get(), 1);
        contextMenu->addSeparator()->setObjectName(QStringLiteral("Seperator"));
        return contextMenu->actions().at(1)->menu();
    }
    // Everything the program holds in memory goes; the files stay.
    void restart()
    {
        // The contextual menu goes first, then the File menu, so every copy of the submenu is
        // destroyed.
        contextMenu.reset();
        fileMenu.reset();
        // Delivers pending deferred deletions so objects scheduled with deleteLater are really
        // gone before the check.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // With no menu left there must be no shared menu, so the next install reads the file
        // again.
        QVERIFY(!OWRecentItems::myMenu());
    }

private slots:
    void initTestCase()
    {
        // Every key yields no text, so the built-in English texts such as "Clear Menu" are used;
        // tests that install their own source restore this one.
        texts::setSource([](const QString &, const QString &) { return std::optional<QString>(); });
        QVERIFY(apps.isValid());
        // The data folder is the test's own.
        QVERIFY(folder().startsWith(qEnvironmentVariable("XDG_DATA_HOME") + QLatin1Char('/')));
        QVERIFY(folder().endsWith(QLatin1String("/example.kelvado.UbrelParlomat")));
    }

    void init()
    {
        // Each test starts with no data folder, so files written by one test cannot reach the
        // next.
        QDir(folder()).removeRecursively();
        // The fake is replaced before its guard is rebuilt, so counters such as clears, noted and
        // updates start at zero.
        recent = FakeRecentDocuments();
        dialogs.messages.clear();
        opened.clear();
        recentGuard = std::make_unique<platform::ScopedFake<platform::RecentDocuments>>(recent);
        dialogsGuard = std::make_unique<platform::ScopedFake<platform::Dialogs>>(dialogs);
        openerGuard = std::make_unique<platform::ScopedFake<platform::DocumentOpener>>(opener);
    }

    void cleanup()
    {
        // The menus are destroyed while the fakes are still installed, so anything they do on the
        // way out reaches the fakes.
        restart();
        openerGuard.reset();
        recentGuard.reset();
        dialogsGuard.reset();
    }

    void readingFiles_data() { addReadingRows(); }

    void readingFiles()
    {
        QFETCH(Setup, setup);
        QFETCH(QByteArray, content);
        QFETCH(QStringList, paths);
        switch (setup) {
        case Setup::NoFolder:
            break;
        case Setup::FolderOnly:
            QVERIFY(QDir().mkpath(folder()));
            break;
        case Setup::FolderAtFile:
            // Creates a folder under the file's own name, so the reader finds a folder where it
            // expects the file.
            QVERIFY(QDir().mkpath(file()));
            break;
        case Setup::Content:
            writeFile(content);
            break;
        case Setup::PipeAtFile:
            QVERIFY(QDir().mkpath(folder()));
            // plantInPlace takes a kind, the place, a target and content; a plain pipe needs
            // neither target nor content.
            QVERIFY(testsupport::plantInPlace(QStringLiteral("pipe"), file(), {}, {}));
            break;
        case Setup::LinkToPipe:
            QVERIFY(QDir().mkpath(folder()));
            QVERIFY(testsupport::plantInPlace(QStringLiteral("link to a pipe"), file(), QStringLiteral("pipe"), {}));
            break;
        case Setup::LinkToFile:
            QVERIFY(QDir().mkpath(folder()));
            // The link points to saved.json in the same folder, which receives the row's content.
            QVERIFY(testsupport::plantInPlace(QStringLiteral("link to a file"), file(), folder() + QStringLiteral("/saved.json"), content));
            break;
        case Setup::PipedBundle:
            QVERIFY(QDir().mkpath(pipedBundle() + QStringLiteral("/Contents")));
            QVERIFY(makePipe(pipedBundle() + QStringLiteral("/Contents/Info.plist")));
            // The list names the piped bundle so the menu has an entry whose icon lookup meets the
            // pipe.
            writeFile(QJsonDocument(QJsonObject{{"0", pipedBundle()}}).toJson());
            break;
        }

        QMenu *menu = installIntoFileMenu();
        // Installing into the File menu makes this copy the shared menu.
        QCOMPARE(OWRecentItems::myMenu(), menu);
        QCOMPARE(menu->title(), QStringLiteral("Open Recent Apps"));
        QCOMPARE(pathsOf(menu), paths);
        checkShape(menu);
        // The same in the contextual menu, built from the list in memory.
        QMenu *context = openContextMenu();
        // No file is read here: the contextual copy must show what the File menu's copy already
        // holds.
        QCOMPARE(pathsOf(context), paths);
        checkShape(context);
        // Reading creates nothing.
        QCOMPARE(QFileInfo::exists(folder()), setup != Setup::NoFolder);
        if (setup == Setup::FolderOnly)
            QVERIFY(!QFileInfo::exists(file()));
    }

    void entriesByRoleNotByText()
    {
        const QString clearApp = makeApp(QStringLiteral("Clear Menu.app"));
        const QString dashApp = makeApp(QStringLiteral("-"));
        // One bundle is named like the clear item and one like a separator, so only their role can
        // tell them apart from the menu's own rows.
        writeFile(QJsonDocument(QJsonObject{{"0", clearApp}, {"1", dashApp}}).toJson());
        QMenu *menu = installIntoFileMenu();
        // Extensions are dropped: "Clear Menu.app" shows as "Clear Menu", and "-" has none.
        QCOMPARE(textsOf(menu), (QStringList{"Clear Menu", "-"}));
        checkShape(menu);
        // Opening the File menu updates the rows' enabled state; with two entries every row, the
        // clear item included, must be enabled.
        emit fileMenu->aboutToShow();
        for (QAction *a : menu->actions())
            QVERIFY(a->isEnabled());

        // Choosing the application named "Clear Menu" opens it and clears nothing.
        OWRecentItems::entries(menu).at(0)->trigger();
        OWRecentItems::entries(menu).at(1)->trigger();
        // Both entries go to the document opener in the order chosen.
        QCOMPARE(opened, (QStringList{clearApp, dashApp}));
        // The desktop list's clears count stays 0, so the entry named "Clear Menu" did not act as
        // the clear item.
        QCOMPARE(recent.clears, 0);
        QCOMPARE(pathsOf(menu).size(), 2);

        // Saving writes both; neither the separator nor the clear item is written.
        OWRecentItems::saveMenu();
        // Only the two entries are written, keyed "0" and "1" in menu order.
        QCOMPARE(QJsonDocument::fromJson(readFile()).object(), (QJsonObject{{"0", clearApp}, {"1", dashApp}}));
    }

    void addingPutsNewApplicationsOnTop()
    {
        const QString a = makeApp(QStringLiteral("A/Alpha.app"));
        const QString b = makeApp(QStringLiteral("B/Beta.app"));
        QMenu *menu = installIntoFileMenu();
        emit fileMenu->aboutToShow();
        // With no entries the clear item is disabled once the File menu opens.
        QVERIFY(!clearItemOf(menu)->isEnabled());

        OWRecentItems::addToRecentMenu(a);
        // An addition saves at once, in compact form.
        QCOMPARE(readFile(), QJsonDocument(QJsonObject{{"0", a}}).toJson(QJsonDocument::Compact));
        checkShape(menu);
        emit fileMenu->aboutToShow();
        QVERIFY(clearItemOf(menu)->isEnabled());

        OWRecentItems::addToRecentMenu(b);
        // Each addition goes on top: b was added last, so it comes first.
        QCOMPARE(pathsOf(menu), (QStringList{b, a}));
        QCOMPARE(textsOf(menu), (QStringList{"Beta", "Alpha"}));
        // The desktop list hears of each addition in the order made, opposite to the menu's order.
        QCOMPARE(recent.noted, (QStringList{a, b}));
        // Compact: no line breaks, no trailing line end.
        QCOMPARE(readFile(), QByteArray("{\"0\":\"" + b.toUtf8() + "\",\"1\":\"" + a.toUtf8() + "\"}"));
        // The entry shows the file's icon at 16 and 32 pixels.
        const QList<QSize> sizes = OWRecentItems::entries(menu).at(0)->icon().availableSizes();
        QVERIFY(sizes.contains(QSize(16, 16)));
        QVERIFY(sizes.contains(QSize(32, 32)));
    }

    void aListedApplicationKeepsItsPlace()
    {
        const QString a = makeApp(QStringLiteral("A/Alpha.app"));
        const QString b = makeApp(QStringLiteral("B/Beta.app"));
        installIntoFileMenu();
        OWRecentItems::addToRecentMenu(a);
        OWRecentItems::addToRecentMenu(b);
        // With the file gone, any save would create it again; the last check shows that nothing
        // was saved.
        QVERIFY(QFile::remove(file()));

        // Neither the upper-case spelling of a nor a itself changes the list, and neither is noted
        // on the desktop list.
        OWRecentItems::addToRecentMenu(a.toUpper());
        OWRecentItems::addToRecentMenu(a);
        QCOMPARE(pathsOf(OWRecentItems::myMenu()), (QStringList{b, a}));
        QCOMPARE(recent.noted, (QStringList{a, b}));
        // Nothing was written.
        QVERIFY(!QFileInfo::exists(file()));
    }

    void addingBeforeAnyMenuDoesNothing()
    {
        // No menu was installed, so the addition has no list to join: nothing is noted and no
        // folder is made.
        OWRecentItems::addToRecentMenu(makeApp(QStringLiteral("Alpha.app")));
        QVERIFY(recent.noted.isEmpty());
        QVERIFY(!QFileInfo::exists(folder()));
    }

    void savingCreatesTheFolders()
    {
        // A fresh account may lack the data folder itself.
        const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
        // Removes the whole data location, not only the program's folder, so the save must create
        // every missing level.
        QDir(data).removeRecursively();
        installIntoFileMenu();
        const QString a = makeApp(QStringLiteral("Alpha.app"));
        OWRecentItems::addToRecentMenu(a);
        // The file is compared as parsed JSON, so the formatting does not matter here.
        QCOMPARE(QJsonDocument::fromJson(readFile()).object(), (QJsonObject{{"0", a}}));
    }

    void pathsSurviveTheRoundTrip_data()
    {
        QTest::addColumn<QString>("path");
        // Each row's path goes through the file and back: added, saved, then read by a freshly
        // built menu after a restart.
        QTest::newRow("non-ASCII") << QStringLiteral("/Programme/Café Crème ☕.app");
        QTest::newRow("quote and backslash") << QStringLiteral("/Apps/Say \"hi\" \\ bye.app");
        QTest::newRow("closing separator") << QStringLiteral("/Apps/Calendar.app/");
        QTest::newRow("control characters") << QStringLiteral("/Apps/Tab\tLine\nEnd\x01.app");
        QTest::newRow("percent and ampersand") << QStringLiteral("/Apps/100%25 Salt & Pepper.app");
        QTest::newRow("beyond the BMP") << QStringLiteral("/Apps/Rocket \U0001F680.app");
        // An unpaired surrogate cannot be encoded in UTF-8, yet the path must come back unchanged.
        QTest::newRow("lone surrogate") << QStringLiteral("/Apps/Half") + QChar(0xD800) + QStringLiteral(".app");
    }

    void pathsSurviveTheRoundTrip()
    {
        QFETCH(QString, path);
        installIntoFileMenu();
        OWRecentItems::addToRecentMenu(path);
        // After the restart the menu holds nothing in memory, so the next install reads the list
        // from the file.
        restart();
        QMenu *menu = installIntoFileMenu();
        QCOMPARE(pathsOf(menu), QStringList{path});
        // The menu line holds no control character (a tab would split it into a shortcut column).
        for (QChar c : OWRecentItems::entries(menu).at(0)->text())
            QVERIFY(c.category() != QChar::Other_Control);
    }

    void manyEntriesKeepPlainDigitKeys()
    {
        QJsonObject object;
        // 1005 entries need keys of up to four digits, past the point where number formatting
        // might group digits.
        for (int i = 0; i < 1005; ++i)
            object.insert(QString::number(i), QStringLiteral("/Apps/App%1.app").arg(i));
        writeFile(QJsonDocument(object).toJson());
        QMenu *menu = installIntoFileMenu();
        QCOMPARE(OWRecentItems::entries(menu).size(), 1005);
        // Index 999 holds the entry written under key "999", so keys order numerically up to four
        // digits.
        QCOMPARE(OWRecentItems::entries(menu).at(999)->path(), QStringLiteral("/Apps/App999.app"));

        // Adding on top shifts every entry down one key: App999 moves from "999" to "1000" and
        // App1004 to "1005", for 1006 members.
        OWRecentItems::addToRecentMenu(QStringLiteral("/Apps/New.app"));
        const QJsonObject saved = QJsonDocument::fromJson(readFile()).object();
        QCOMPARE(saved.size(), 1006);
        QCOMPARE(saved.value("0").toString(), QStringLiteral("/Apps/New.app"));
        QCOMPARE(saved.value("1000").toString(), QStringLiteral("/Apps/App999.app"));
        QCOMPARE(saved.value("1005").toString(), QStringLiteral("/Apps/App1004.app"));
        // Grouped forms such as "1,000" or "1.000" must not appear: keys are written as plain
        // digits.
        QVERIFY(!readFile().contains("1,000") && !readFile().contains("1.000"));
    }

    void displayNames_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("withoutExtension");
        QTest::addColumn<QString>("withExtension");
        // Columns give the text with the extension dropped and with it kept, for the same path.
        QTest::newRow("plain") << "/Applications/Calendar.app" << "Calendar" << "Calendar.app";
        // A closing separator is ignored, so the last path component is still the bundle's name.
        QTest::newRow("closing separator") << "/Applications/Calendar.app/" << "Calendar" << "Calendar.app";
        QTest::newRow("last point only") << "/Applications/My.Great.Tool.app" << "My.Great.Tool" << "My.Great.Tool.app";
        QTest::newRow("no point") << "/Applications/Tool" << "Tool" << "Tool";
        // A name ending in a point loses only that point when the extension is dropped.
        QTest::newRow("ends with a point") << "/Applications/Tool." << "Tool" << "Tool.";
        // A name with no separator is taken whole.
        QTest::newRow("no separator") << "Tool.app" << "Tool" << "Tool.app";
        QTest::newRow("empty") << "" << "" << "";
        QTest::newRow("non-ASCII") << "/A/Café.app" << "Café" << "Café.app";
        // Percent escapes are decoded in the display name: "%25" becomes "%".
        QTest::newRow("percent escape") << "/A/100%25 Tool.app" << "100% Tool" << "100% Tool.app";
        // "%2E" decodes to a point but does not count as the extension's point: both texts are
        // "Tool.app", so the extension is split off before decoding.
        QTest::newRow("escaped point") << "/A/Tool%2Eapp" << "Tool.app" << "Tool.app";
        // An escape not followed by two hex digits stays as written.
        QTest::newRow("malformed escape") << "/A/50%off.app" << "50%off" << "50%off.app";
        QTest::newRow("escape at the end") << "/A/Tool%2" << "Tool%2" << "Tool%2";
        // A decoded byte that is not valid UTF-8 shows as U+FFFD.
        QTest::newRow("escape that is no UTF-8") << "/A/%FF.app" << "\uFFFD" << "\uFFFD.app";
        QTest::newRow("plus stays") << "/A/C++ Tool.app" << "C++ Tool" << "C++ Tool.app";
        // "&" is doubled so the menu shows it literally rather than taking it as a shortcut
        // marker.
        QTest::newRow("ampersand") << "/A/Salt & Pepper.app" << "Salt && Pepper" << "Salt && Pepper.app";
        // A raw tab and an escaped line feed both become U+FFFD, so the text holds no control
        // character.
        QTest::newRow("control characters") << "/A/Tab\tName%0A.app" << "Tab\uFFFDName\uFFFD"
                                            << "Tab\uFFFDName\uFFFD.app";
    }

    void displayNames()
    {
        QFETCH(QString, path);
        QFETCH(QString, withoutExtension);
        QFETCH(QString, withExtension);
        // A standalone entry in no menu, so only the name logic is exercised.
        OWRecentItems item;
        item.setPath(path);
        item.updateDisplayName(false);
        QCOMPARE(item.text(), withoutExtension);
        item.updateDisplayName(true);
        QCOMPARE(item.text(), withExtension);
        // hasPath is expected true even for the "empty" row, so setPath counts as having a path
        // whatever its value.
        QVERIFY(item.hasPath());
    }

    void namesakesShowTheirExtensions()
    {
        writeFile(QJsonDocument(QJsonObject{{"0", "/a/Tool.app"},
                                            {"1", "/b/Tool.app"},
                                            {"2", "/c/tool.app"},
                                            {"3", "/d/Other.app"},
                                            {"4", "/e/Tool.prefPane"},
                                            {"5", "/f/Clear Menu.app"}})
                      .toJson());
        QMenu *menu = installIntoFileMenu();
        // Names matching without regard to case show their extensions ("Tool.app", "tool.app",
        // "Tool.prefPane" all share "Tool"); unique names drop them.
        QCOMPARE(textsOf(menu),
                 (QStringList{"Tool.app", "Tool.app", "tool.app", "Other", "Tool.prefPane", "Clear Menu"}));
        checkShape(menu);

        // A namesake added later shows without extension until the next build.
        OWRecentItems::addToRecentMenu(QStringLiteral("/g/Other.app"));
        // The File menu's copy was built before the addition, so the new namesake still shows
        // plainly.
        QCOMPARE(textsOf(menu).mid(0, 1), QStringList{"Other"});
        // A contextual copy built now sees both "Other" bundles and shows the extension.
        QCOMPARE(textsOf(openContextMenu()).mid(0, 1), QStringList{"Other.app"});
    }

    void choosingAnEntry()
    {
        const QString a = makeApp(QStringLiteral("A/Alpha.app"));
        writeFile(QJsonDocument(QJsonObject{{"0", a}, {"1", "/gone/Salt & Pepper.app"}}).toJson());
        QMenu *menu = installIntoFileMenu();
        const QByteArray before = readFile();

        OWRecentItems::entries(menu).at(0)->trigger();
        // A readable bundle is handed to the opener and no message is shown.
        QCOMPARE(opened, QStringList{a});
        QVERIFY(dialogs.messages.isEmpty());
        // The open road hands the application back; a listed one stays where it is.
        OWRecentItems::addToRecentMenu(a);
        // a is listed already, so the addition that the opening path makes leaves it first.
        QCOMPARE(pathsOf(menu).at(0), a);

        OWRecentItems::entries(menu).at(1)->trigger();
        // The missing bundle shows a message naming it without extension and with a single "&",
        // since message text is not menu text.
        QCOMPARE(dialogs.messages, QStringList{QStringLiteral("Unable to open the file «Salt & Pepper»")});
        QCOMPARE(opened.size(), 1);
        // The entry stays and can be chosen again; the file is unchanged.
        QCOMPARE(pathsOf(menu).size(), 2);
        // A failed opening rewrites nothing.
        QCOMPARE(readFile(), before);
        OWRecentItems::entries(menu).at(1)->trigger();
        QCOMPARE(dialogs.messages.size(), 2);

        // An application deleted after the menu was built.
        QVERIFY(QDir(a).removeRecursively());
        OWRecentItems::entries(menu).at(0)->trigger();
        // The entry was built while the bundle existed, yet choosing it now fails with the same
        // kind of message.
        QCOMPARE(dialogs.messages.last(), QStringLiteral("Unable to open the file «Alpha»"));
    }

    void theMessageTakesOnlyTheFirstPlaceholder()
    {
        // The translated message has two "##"; only the first is replaced, and the name's own "##"
        // is not replaced again: "«##» fehlt (##)" with "A##B" gives "«A##B» fehlt (##)".
        texts::setSource([](const QString &key, const QString &) -> std::optional<QString> {
            if (key == QLatin1String("ModuleLanguage.langUnableToOpenFile"))
                return QStringLiteral("«##» fehlt (##)");
            return std::nullopt;
        });
        writeFile(R"({"0":"/gone/A##B.app"})");
        QMenu *menu = installIntoFileMenu();
        OWRecentItems::entries(menu).at(0)->trigger();
        // The default source is restored before the comparison, so a failing QCOMPARE, which
        // returns at once, cannot leave this source for later tests.
        texts::setSource([](const QString &, const QString &) { return std::optional<QString>(); });
        QCOMPARE(dialogs.messages, QStringList{QStringLiteral("«A##B» fehlt (##)")});
    }

    void clearMenuEmptiesBothMenusTheFileAndTheProgramsDesktopItems()
    {
        writeFile(R"({"0":"/a.app","1":"/b.app","2":"/c.app"})");
        QMenu *fileCopy = installIntoFileMenu();
        QMenu *contextCopy = openContextMenu();
        // Something is seeded on the desktop list so the test can see the clear empty it.
        recent.items = QStringList{"/a.app"};

        // The clear is chosen in the File menu's copy; the contextual copy must follow.
        clearItemOf(fileCopy)->trigger();
        QCOMPARE(recent.clears, 1);
        QVERIFY(recent.items.isEmpty());
        // Clearing writes an empty object rather than removing the file.
        QCOMPARE(readFile(), QByteArray("{}"));
        for (QMenu *menu : {fileCopy, contextCopy}) {
            QVERIFY(OWRecentItems::entries(menu).isEmpty());
            checkShape(menu);
        }
        emit fileMenu->aboutToShow();
        // The empty File menu copy now shows its clear item disabled.
        QVERIFY(!clearItemOf(fileCopy)->isEnabled());

        // Clearing an empty menu: the desktop list and the file are still cleared.
        QVERIFY(QFile::remove(file()));
        // (The item is disabled in an empty menu; its handler still clears.)
        static_cast<OWRecentItems *>(clearItemOf(contextCopy))->Event_MenuItemSelected();
        QCOMPARE(recent.clears, 2);
        QCOMPARE(readFile(), QByteArray("{}"));
        checkShape(contextCopy);

        restart();
        // After a restart the file written by the clear yields an empty list.
        QVERIFY(OWRecentItems::entries(installIntoFileMenu()).isEmpty());
    }

    void bothMenusShowTheSameListAfterARestart()
    {
        const QString a = makeApp(QStringLiteral("A/Alpha.app"));
        const QString b = makeApp(QStringLiteral("B/Beta.app"));
        const QString c = makeApp(QStringLiteral("C/Gamma.app"));
        QMenu *fileCopy = installIntoFileMenu();
        OWRecentItems::addToRecentMenu(a);
        QMenu *contextCopy = openContextMenu();
        OWRecentItems::addToRecentMenu(b);
        OWRecentItems::addToRecentMenu(c);
        // The file menu's copy keeps up with additions made after the contextual menu was built.
        QCOMPARE(pathsOf(fileCopy), (QStringList{c, b, a}));
        QCOMPARE(pathsOf(contextCopy), (QStringList{c, b, a}));
        // A contextual menu cleared for its next opening, or gone, leaves the file menu's copy as the
        // shared one.
        contextMenu->clear();
        QCOMPARE(OWRecentItems::myMenu(), fileCopy);
        const QString d = makeApp(QStringLiteral("D/Delta.app"));
        OWRecentItems::addToRecentMenu(d);
        QCOMPARE(pathsOf(fileCopy), (QStringList{d, c, b, a}));
        QCOMPARE(pathsOf(contextCopy), (QStringList{c, b, a}));
        // Destroying the contextual menu leaves the File menu's copy as the shared one too.
        contextMenu.reset();
        QCOMPARE(OWRecentItems::myMenu(), fileCopy);

        restart();
        fileCopy = installIntoFileMenu();
        QStringList names;
        for (QAction *action : fileMenu->actions())
            names << action->objectName();
        // The submenu row has no object name, so it shows as "" at position 3 between MnuSettings
        // and MnuAddApp.
        QCOMPARE(names, (QStringList{"FileQuit", "MnuAboutWindow", "MnuSettings", "", "MnuAddApp"}));
        QCOMPARE(fileMenu->actions().at(3)->menu(), fileCopy);
        contextCopy = openContextMenu();
        QCOMPARE(contextMenu->actions().at(0)->objectName(), QStringLiteral("OpenApp"));
        QCOMPARE(contextMenu->actions().at(1)->menu(), contextCopy);
        // Both copies read d, c, b, a back from the file, newest first.
        QCOMPARE(pathsOf(fileCopy), (QStringList{d, c, b, a}));
        QCOMPARE(pathsOf(contextCopy), (QStringList{d, c, b, a}));
        QCOMPARE(textsOf(fileCopy), (QStringList{"Delta", "Gamma", "Beta", "Alpha"}));
        QCOMPARE(textsOf(contextCopy), textsOf(fileCopy));
        // The desktop list heard of each addition once, in the order made.
        QCOMPARE(recent.noted, (QStringList{a, b, c, d}));
    }

    // A copy gets its entries when it opens: what was added or cleared before then shows once, in order.
    void aCopyOpenedLateShowsTheListAsItStands()
    {
        // Entries "/a.app" and "/b.app" are read when the File menu copy is installed.
        writeFile(R"({"0":"/a.app","1":"/b.app"})");
        QMenu *fileCopy = installIntoFileMenu();
        openContextMenu();
        OWRecentItems::addToRecentMenu(QStringLiteral("/c.app"));
        // "/A.app" counts as already listed: the list below shows "/a.app" in its old place and no
        // "/A.app".
        OWRecentItems::addToRecentMenu(QStringLiteral("/A.app"));
        // The copy is shown twice here (once more inside checkShape), yet each entry appears once.
        emit fileCopy->aboutToShow();
        checkShape(fileCopy);
        QStringList shown;
        for (const QAction *action : fileCopy->actions())
            if (OWRecentItems::isEntry(action))
                shown << static_cast<const OWRecentItems *>(action)->path();
        QCOMPARE(shown, (QStringList{"/c.app", "/a.app", "/b.app"}));

        QMenu *contextCopy = openContextMenu();
        emit contextMenu->aboutToShow();
        // With three entries the new contextual copy's clear item is enabled.
        QVERIFY(clearItemOf(contextCopy)->isEnabled());
        // Clearing from the File menu's copy empties the contextual copy too, which on its next
        // showing has only the separator and the clear item.
        clearItemOf(fileCopy)->trigger();
        emit contextCopy->aboutToShow();
        checkShape(contextCopy);
        QCOMPARE(contextCopy->actions().size(), 2);
        QVERIFY(!clearItemOf(contextCopy)->isEnabled());
    }

    void aFailedWriteLeavesTheOldListWhole()
    {
        installIntoFileMenu();
        OWRecentItems::addToRecentMenu(QStringLiteral("/Apps/Alpha.app"));
        const QByteArray before = readFile();

        // Files may not grow past 1 KiB: the next list is larger, so its write fails part-way.
        rlimit old{};
        QCOMPARE(getrlimit(RLIMIT_FSIZE, &old), 0);
        // Ignoring SIGXFSZ makes a write past the limit fail with an error instead of ending the
        // test process.
        const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit small = old;
        small.rlim_cur = 1024;
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
        // The new path alone is about 2000 bytes, so the list cannot fit in 1024 bytes and the
        // save fails.
        OWRecentItems::addToRecentMenu(QStringLiteral("/Apps/") + QString(2000, QLatin1Char('x')) + QStringLiteral(".app"));
        // The limit and the handler are put back before any check, so a failing QCOMPARE cannot
        // leave them in force.
        setrlimit(RLIMIT_FSIZE, &old);
        std::signal(SIGXFSZ, previousHandler);

        QCOMPARE(readFile(), before);
        // Only the list file is in the folder: the failed save left no temporary file, hidden or
        // not.
        QCOMPARE(QDir(folder()).entryList(QDir::Files | QDir::Hidden), QStringList{"OWRecentItems.json"});
        // The menu keeps the addition, and the next save writes the whole list.
        OWRecentItems::addToRecentMenu(QStringLiteral("/Apps/Beta.app"));
        // Three entries: Alpha, the long path kept in the menu, and Beta.
        QCOMPARE(QJsonDocument::fromJson(readFile()).object().size(), 3);
    }

    // What stands in the file's place, and what saving an addition leaves of it: what is no regular file
    // stays as it is; a file that could not be read or understood goes aside whole before the save.
    void savingNeverDropsWhatIsThere_data()
    {
        // kind is the plantInPlace kind for the file's place; content is the bytes of the file
        // itself or of the link's target.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QByteArray>("content");
        // One readable list, used by the link row so its entry can be followed through the save.
        const QByteArray kept = R"({"0":"/Apps/Kept.app"})";
        QTest::newRow("pipe") << "pipe" << QByteArray();
        QTest::newRow("link to a pipe") << "link to a pipe" << QByteArray();
        QTest::newRow("link to a file") << "link to a file" << kept;
        QTest::newRow("trailing garbage") << "plain" << kept + "x";
        // Nested more deeply than QJsonDocument accepts, so the file cannot be read although it
        // starts with a valid entry.
        QTest::newRow("nested beyond the parser") << "plain" << "{\"0\":\"/Apps/Kept.app\",\"1\":" + QByteArray(1100, '[')
                + QByteArray(1100, ']') + "}";
        QTest::newRow("array of paths") << "plain" << QByteArray(R"(["/Apps/Kept.app","/Apps/Other.app"])");
        QTest::newRow("a value that is no path") << "plain" << QByteArray(R"({"0":"/Apps/Kept.app","1":5})");
        QTest::newRow("link to a damaged file") << "link to a file" << kept + "x";
        // The padding alone equals the size limit, so the file is over it.
        QTest::newRow("over the size limit") << "plain" << "{\"0\":\"/Apps/Kept.app\",\"1\":\"/"
                + QByteArray(OW_Sandbox_Kit::kMaxJsonFileSize, 'x') + "\"}";
        // Root reads it all the same: the row runs as an ordinary user.
        QTest::newRow("no permission to read") << "no permission to read" << kept;
    }
    void savingNeverDropsWhatIsThere()
    {
        QFETCH(QString, kind);
        QFETCH(QByteArray, content);
        // Only this row changes the data location and runs as an ordinary user.
        const bool unreadable = kind == QLatin1String("no permission to read");
        // The ordinary user may not pass the folders above the build tree: that row keeps its data in
        // a temporary folder.
        QTemporaryDir ownData;
        const QByteArray dataBefore = qgetenv("XDG_DATA_HOME");
        if (unreadable)
            qputenv("XDG_DATA_HOME", QFile::encodeName(ownData.path()));
        // The scope guard restores XDG_DATA_HOME on every way out, including an early return from
        // a failed check.
        const auto restoreData = qScopeGuard([&] { qputenv("XDG_DATA_HOME", dataBefore); });
        const QString target = folder() + QStringLiteral("/target.json");
        QVERIFY(QDir().mkpath(folder()));
        QVERIFY(testsupport::plantInPlace(kind, file(), QStringLiteral("target.json"), content));
        // For a link the file that holds the bytes is its target; a kept copy is named after that
        // file.
        const QString real = kind.startsWith(QLatin1String("link")) ? target : file();
        const QString aside = platform::StoredFile::keptCopyPath(real);
        const QString app = makeApp(QStringLiteral("New.app"));

        QStringList listed;
        // The run reports its findings as one bool so they can be checked whether it runs here or
        // as the ordinary user.
        const auto run = [&] {
            QMenu *menu = installIntoFileMenu();
            // No kept copy may exist before the first save of this run.
            const bool untouched = !QFileInfo::exists(aside);
            OWRecentItems::addToRecentMenu(app);
            listed = pathsOf(menu);
            // The next save writes the list again and keeps the copy as it is.
            OWRecentItems::addToRecentMenu(QStringLiteral("/Apps/Later.app"));
            // The addition must be on top of the list the menu shows, whatever the file held.
            return untouched && !listed.isEmpty() && listed.constFirst() == app;
        };
        QVERIFY(unreadable ? testsupport::asOrdinaryUser(ownData.path(), run) : run());
        // The desktop record is only checked for rows run directly in this process.
        if (!unreadable)
            QCOMPARE(recent.noted, (QStringList{app, "/Apps/Later.app"}));

        if (kind.endsWith(QLatin1String("pipe"))) {
            // A pipe is never replaced or set aside: it stays a pipe, the link to it stays a link,
            // and no copy is made.
            QVERIFY(isPipe(real));
            QCOMPARE(QFileInfo(file()).isSymLink(), kind != QLatin1String("pipe"));
            QVERIFY(!QFileInfo::exists(aside));
            return;
        }
        // A link stays a link after saving, and a plain file stays plain.
        QCOMPARE(QFileInfo(file()).isSymLink(), kind.startsWith(QLatin1String("link")));
        const QStringList saved = OWRecentItems::pathsFromJson(QJsonDocument::fromJson(readFile()).object());
        if (qstrcmp(QTest::currentDataTag(), "link to a file") == 0) {
            // A readable list is written through the link, no copy made.
            QVERIFY(!QFileInfo::exists(aside));
            // A readable target is updated through the link, keeping its Kept entry below the two
            // additions.
            QCOMPARE(saved, (QStringList{"/Apps/Later.app", app, "/Apps/Kept.app"}));
            return;
        }
        // The kept copy may carry the unreadable row's permissions, so the test grants itself read
        // access first.
        QVERIFY(QFile::setPermissions(aside, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
        QFile copy(aside);
        QVERIFY(copy.open(QIODevice::ReadOnly));
        // The copy holds the earlier file's bytes exactly.
        QCOMPARE(copy.readAll(), content);
        // Only the first two entries are compared, since what else the list holds depends on the
        // row.
        QCOMPARE(saved.mid(0, 2), (QStringList{"/Apps/Later.app", app}));
    }

    // "Clear Menu" over a file that could not be understood: the file becomes an empty list (the old
    // bytes aside), and what is added afterwards is there at the next start.
    void clearingOverADamagedFileEmptiesIt()
    {
        const QByteArray damaged = R"({"0":"/Apps/Kept.app"}garbage)";
        writeFile(damaged);
        QMenu *menu = installIntoFileMenu();
        // The trailing "garbage" makes the whole file unreadable, so the menu starts empty.
        QVERIFY(OWRecentItems::entries(menu).isEmpty());
        clearItemOf(menu)->trigger();
        // Clearing writes an empty object over the damaged file, and its earlier bytes go to the
        // kept copy.
        QCOMPARE(readFile(), QByteArray("{}"));
        QFile copy(platform::StoredFile::keptCopyPath(file()));
        QVERIFY(copy.open(QIODevice::ReadOnly));
        QCOMPARE(copy.readAll(), damaged);
        const QString app = makeApp(QStringLiteral("After.app"));
        OWRecentItems::addToRecentMenu(app);
        restart();
        // The addition made after the clear is read back after a restart.
        QCOMPARE(pathsOf(installIntoFileMenu()), QStringList{app});
    }

    // The list never grows past what the next start reads: an addition to a full list lets the
    // oldest entries go, from the file and from every menu.
    void aFullListDropsItsOldestEntries()
    {
        // "0": a path long enough that the list is a few bytes short of the limit.
        const QString big = QStringLiteral("/") + QString(OW_Sandbox_Kit::kMaxJsonFileSize - 60, QLatin1Char('x'));
        // Compact output keeps the file about 60 bytes below the limit, as the next check makes
        // sure.
        writeFile(QJsonDocument(QJsonObject{{"0", "/Apps/Newer.app"}, {"1", big}, {"2", "/Apps/Old.app"}})
                      .toJson(QJsonDocument::Compact));
        QVERIFY(QFileInfo(file()).size() <= OW_Sandbox_Kit::kMaxJsonFileSize);
        QMenu *fileCopy = installIntoFileMenu();
        QMenu *contextCopy = openContextMenu();
        QCOMPARE(pathsOf(fileCopy).size(), 3);

        // Adding "/Apps/Newest.app" on top would push the file over the limit, so the oldest
        // entry, "/Apps/Old.app", goes.
        OWRecentItems::addToRecentMenu(QStringLiteral("/Apps/Newest.app"));
        QVERIFY(QFileInfo(file()).size() <= OW_Sandbox_Kit::kMaxJsonFileSize);
        const QStringList expected{"/Apps/Newest.app", "/Apps/Newer.app", big};
        for (QMenu *menu : {fileCopy, contextCopy}) {
            // Both copies drop the same entry, not only the file.
            QCOMPARE(pathsOf(menu), expected);
            checkShape(menu);
        }
        restart();
        QCOMPARE(pathsOf(installIntoFileMenu()), expected);
        // The dropped one can come back.
        OWRecentItems::addToRecentMenu(QStringLiteral("/Apps/Old.app"));
        // A dropped path is a new addition again and goes on top.
        QCOMPARE(pathsOf(OWRecentItems::myMenu()).constFirst(), QStringLiteral("/Apps/Old.app"));
    }

    // At the cap's edge: a list whose file is exactly as large as the reader takes is written whole and
    // read back; one byte more is never written, neither by the list (its oldest entry goes) nor by the
    // file helper (the file stays as it was).
    void theListAtItsSizeCap_data()
    {
        // past 0 makes the two-entry list exactly the cap; past 1 makes it one byte longer.
        QTest::addColumn<qsizetype>("past"); // bytes the whole list would take beyond the cap
        QTest::newRow("exactly at the cap") << qsizetype(0);
        QTest::newRow("one byte past it") << qsizetype(1);
    }

    void theListAtItsSizeCap()
    {
        QFETCH(qsizetype, past);
        const qint64 cap = OW_Sandbox_Kit::kMaxJsonFileSize;
        const QString newest = QStringLiteral("/Apps/Newest.app");
        // {"0":"<newest>","1":"<old>"}: 15 bytes besides the two paths.
        const QString old = QStringLiteral("/") + QString(cap - 15 - newest.size() - 1 + past, QLatin1Char('x'));
        writeFile(QJsonDocument(QJsonObject{{"0", old}}).toJson(QJsonDocument::Compact));
        installIntoFileMenu();
        OWRecentItems::addToRecentMenu(newest);
        const QStringList expected = past == 0 ? QStringList{newest, old} : QStringList{newest};
        // At the cap both entries are written, cap bytes; one byte over drops old and leaves
        // {"0":"/Apps/Newest.app"}, 8 syntax bytes plus 16.
        QCOMPARE(QFileInfo(file()).size(), past == 0 ? cap : qint64(newest.size() + 8));
        restart();
        QCOMPARE(pathsOf(installIntoFileMenu()), expected);

        const QByteArray before = readFile();
        // The file helper takes exactly cap bytes and refuses one more.
        QCOMPARE(OW_Sandbox_Kit::writeToFile(QByteArray(cap + past, ' '), file()), past == 0);
        // A refused write leaves the file as it was; an accepted one replaces it.
        QCOMPARE(readFile() == before, past > 0);
    }

    // The next save removes what a save cut off by a kill left beside the file, and only that: the
    // user's own copy stays.
    void aSaveRemovesTemporaryFilesOfCutOffSaves()
    {
        writeFile("{}");
        // The dot-prefixed name mimics a temporary file left by a cut-off save; the ".backup" file
        // stands for a copy the user keeps.
        for (const QString &name : {QStringLiteral(".OWRecentItems.json.parlomat-kQ3zXw"), QStringLiteral("OWRecentItems.json.backup")}) {
            QFile left(QDir(folder()).filePath(name));
            QVERIFY(left.open(QIODevice::WriteOnly));
            left.write("{\"0\":\"/Ap");
        }
        installIntoFileMenu();
        OWRecentItems::addToRecentMenu(QStringLiteral("/Apps/A.app"));
        // After the save only the list and the user's copy remain, so only the temporary file was
        // removed.
        QCOMPARE(QDir(folder()).entryList(QDir::Files | QDir::Hidden, QDir::Name),
                 (QStringList{"OWRecentItems.json", "OWRecentItems.json.backup"}));
        // The user's copy is removed so the folder holds only the list again.
        QFile::remove(file() + QStringLiteral(".backup"));
    }

    void bothMenusShowOneListAfterAFailedSave()
    {
        const QString a = makeApp(QStringLiteral("A/Alpha.app"));
        const QString b = makeApp(QStringLiteral("B/Beta.app"));
        const QString c = makeApp(QStringLiteral("C/Gamma.app"));
        writeFile(QJsonDocument(QJsonObject{{"0", a}}).toJson());
        QMenu *fileCopy = installIntoFileMenu();
        // From now on the file cannot be written: a pipe stands in its place.
        QVERIFY(makePipe(file()));
        OWRecentItems::addToRecentMenu(b);
        // saveMenu reports the failure, yet the menu keeps the addition.
        QVERIFY(!OWRecentItems::saveMenu());
        QCOMPARE(pathsOf(fileCopy), (QStringList{b, a}));

        QMenu *contextCopy = openContextMenu();
        // The contextual copy is built from the list in memory, so it shows b although b was never
        // saved.
        QCOMPARE(pathsOf(contextCopy), (QStringList{b, a}));
        // An addition through the contextual menu's copy, and one that is listed already.
        OWRecentItems::addToRecentMenu(c);
        // b is already listed, so it keeps its place below c.
        OWRecentItems::addToRecentMenu(b);
        for (QMenu *menu : {fileCopy, contextCopy})
            QCOMPARE(pathsOf(menu), (QStringList{c, b, a}));

        QVERIFY(QFile::remove(file()));
        // With the pipe gone, saving succeeds and writes the whole list held in memory.
        QVERIFY(OWRecentItems::saveMenu());
        QCOMPARE(QJsonDocument::fromJson(readFile()).object(), (QJsonObject{{"0", c}, {"1", b}, {"2", a}}));
    }

    void aBatchRewritesEachListOnce()
    {
        installIntoFileMenu();
        const QStringList apps{makeApp(QStringLiteral("One.app")), makeApp(QStringLiteral("Two.app")),
                               makeApp(QStringLiteral("Three.app"))};
        {
            // While the Batch lives, additions change the menus at once but wait to be saved and
            // noted.
            OWRecentItems::Batch batch;
            for (const QString &app : apps)
                OWRecentItems::addToRecentMenu(app);
            // Adding the same three again as a list changes nothing, since all are listed.
            OWRecentItems::addToRecentMenu(apps);
            // The menus follow at once; the files wait for the batch's end.
            QCOMPARE(pathsOf(OWRecentItems::myMenu()), (QStringList{apps[2], apps[1], apps[0]}));
            QVERIFY(!QFileInfo::exists(file()));
            QCOMPARE(recent.updates, 0);
        }
        // At the batch's end the desktop list gets one update carrying all three paths in the
        // order added.
        QCOMPARE(recent.updates, 1);
        QCOMPARE(recent.noted, apps);
        // The file is written once with the final list, newest first.
        QCOMPARE(QJsonDocument::fromJson(readFile()).object(), (QJsonObject{{"0", apps[2]}, {"1", apps[1]}, {"2", apps[0]}}));
    }

    void iconsAreLookedUpOnceWhenFirstShown()
    {
        CountingBundles bundles;
        // The guard installs the counting bundles for this test only.
        platform::ScopedFake<platform::Bundles> guard(bundles);
        QJsonObject object;
        for (int i = 0; i < 50; ++i)
            object.insert(QString::number(i), makeApp(QStringLiteral("App%1.app").arg(i)));
        writeFile(QJsonDocument(object).toJson());
        QMenu *fileCopy = installIntoFileMenu();
        for (int i = 0; i < 3; ++i)
            openContextMenu();
        QCOMPARE(bundles.lookups, 0);

        // Drawing an entry looks its icon up at the size drawn, once for every copy of the menu.
        QVERIFY(!OWRecentItems::entries(fileCopy).at(0)->icon().pixmap(16).isNull());
        QCOMPARE(bundles.lookups, 1);
        // A newly built copy drawing at 32 pixels makes the second.
        QVERIFY(!OWRecentItems::entries(openContextMenu()).at(0)->icon().pixmap(32).isNull());
        QCOMPARE(bundles.lookups, 2);
        QVERIFY(!OWRecentItems::entries(fileCopy).at(0)->icon().pixmap(32).isNull());
        QVERIFY(!OWRecentItems::entries(openContextMenu()).at(0)->icon().pixmap(16).isNull());
        // Draws at 16 and 32 in other copies add no lookups: after the first draw at each size,
        // the count stays at 2.
        QCOMPARE(bundles.lookups, 2);
    }

    void fileHelpers()
    {
        // An empty path reads nothing and cannot be written.
        QVERIFY(!OW_Sandbox_Kit::JSONItemFromFile(QString()));
        QVERIFY(!OW_Sandbox_Kit::writeToFile(QJsonObject{{"0", "/a.app"}}, QString()));
        // Writing where a folder stands fails and leaves the folder.
        QVERIFY(QDir().mkpath(file()));
        // The failed write must leave the folder in place rather than replace it.
        QVERIFY(!OW_Sandbox_Kit::writeToFile(QJsonObject(), file()));
        QVERIFY(QFileInfo(file()).isDir());
        QVERIFY(QDir(file()).removeRecursively());
        // An array is handed on as it is; the menu's reader rejects it.
        writeFile(R"(["/a.app"])");
        const auto array = OW_Sandbox_Kit::JSONItemFromFile(file());
        QVERIFY(array && array->isArray());
        // The helper returns any valid JSON; only the menu's reader insists on an object of
        // numbered paths.
        QVERIFY(OWRecentItems::pathsFromJson(*array).isEmpty());
        // Writing to the file that held the array replaces it with "{}".
        QVERIFY(OW_Sandbox_Kit::writeToFile(QJsonObject(), file()));
        QCOMPARE(readFile(), QByteArray("{}"));
        QCOMPARE(OW_Sandbox_Kit::pathSeperator(), QStringLiteral("/"));
    }

    void aLocalizedSeparatorSplitsTheName()
    {
        texts::setSource([](const QString &key, const QString &) -> std::optional<QString> {
            // The text source supplies ":" as the path separator, so names are split at colons.
            if (key == QLatin1String("OW_Sandbox_Kit.pathSeperator"))
                return QStringLiteral(":");
            return std::nullopt;
        });
        OWRecentItems item;
        // A closing separator is ignored here too, so the last component is "Tool.app" and drops
        // to "Tool".
        item.setPath(QStringLiteral("Macintosh HD:Apps:Tool.app:"));
        item.updateDisplayName(false);
        // The default source is restored before the comparison, so a failed check cannot leave ":"
        // in force.
        texts::setSource([](const QString &, const QString &) { return std::optional<QString>(); });
        QCOMPARE(item.text(), QStringLiteral("Tool"));
    }
};

// The desktop's recent list through GLib, on a file of the test's own.
class TestXbelRecentDocuments : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;
    // The list lives in a share folder under the test's temporary folder; tests create that folder
    // before writing.
    QString xbel() const { return dir.filePath(QStringLiteral("share/recently-used.xbel")); }

    // Owns a GLib bookmark file for the length of a scope and frees it on the way out.
    struct Bookmarks
    {
        GBookmarkFile *file = g_bookmark_file_new();
        ~Bookmarks() { g_bookmark_file_free(file); }
    };
    // Items in the bookmark file are keyed by percent-encoded file URIs, so paths are turned into
    // the same form for every lookup.
    static QByteArray uri(const QString &path) { return QUrl::fromLocalFile(path).toEncoded(); }
    QStringList appsFor(Bookmarks &b, const QString &path)
    {
        gsize n = 0;
        // The names come back in no guaranteed order; they are sorted below so comparisons do not
        // depend on it.
        gchar **names = g_bookmark_file_get_applications(b.file, uri(path).constData(), &n, nullptr);
        QStringList list;
        for (gsize i = 0; i < n; ++i)
            list << QString::fromUtf8(names[i]);
        g_strfreev(names);
        list.sort();
        return list;
    }
    bool load(Bookmarks &b)
    {
        // Reads the test's file into a fresh bookmark object; false when it is missing or cannot
        // be parsed.
        return g_bookmark_file_load_from_file(b.file, QFile::encodeName(xbel()).constData(), nullptr);
    }
    // Another program's items, written as that program would.
    void seedOtherProgram(const QStringList &paths)
    {
        Bookmarks b;
        for (const QString &p : paths) {
            // Each path is registered for another application with a MIME type, as a program other
            // than this one would.
            g_bookmark_file_add_application(b.file, uri(p).constData(), "Text Editor", "gedit %u");
            g_bookmark_file_set_mime_type(b.file, uri(p).constData(), "text/plain");
        }
        QDir().mkpath(QFileInfo(xbel()).absolutePath());
        // Written through GLib, so the file has the form the list under test reads.
        QVERIFY(g_bookmark_file_to_file(b.file, QFile::encodeName(xbel()).constData(), nullptr));
    }

private slots:
    void init()
    {
        // Each test starts without the list file; the folder may remain.
        QFile::remove(xbel());
    }

    void defaultFileIsTheDesktopsOwn()
    {
        // The desktop's own list lies directly in XDG_DATA_HOME.
        QCOMPARE(platform::XbelRecentDocuments::defaultFilePath(),
                 qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/recently-used.xbel"));
    }

    void notesAndClearsOnlyItsOwnItems()
    {
        seedOtherProgram({"/home/u/notes.txt", "/Apps/Shared.app"});
        platform::XbelRecentDocuments list(xbel(), QStringLiteral("Ubrel Parlomat"), QStringLiteral("ubrel-parlomat %u"));
        // This item already belongs to the other program; noting it adds this program as a second
        // application.
        QVERIFY(list.noteNewRecentDocument(QStringLiteral("/Apps/Shared.app")));
        QVERIFY(list.noteNewRecentDocument(QStringLiteral("/Apps/Café & Co.app")));
        // Noting the same path twice adds no second item, so the file holds three items: two
        // seeded and one new.
        QVERIFY(list.noteNewRecentDocument(QStringLiteral("/Apps/Café & Co.app")));
        {
            Bookmarks b;
            QVERIFY(load(b));
            QCOMPARE(g_bookmark_file_get_size(b.file), 3);
            QCOMPARE(appsFor(b, "/Apps/Café & Co.app"), QStringList{"Ubrel Parlomat"});
            QCOMPARE(appsFor(b, "/Apps/Shared.app"), (QStringList{"Text Editor", "Ubrel Parlomat"}));
            // The new item must carry a MIME type.
            gchar *mime = g_bookmark_file_get_mime_type(b.file, uri("/Apps/Café & Co.app").constData(), nullptr);
            QVERIFY(mime);
            g_free(mime);
        }

        // Clearing removes only this program's registrations: its own item goes and the shared one
        // keeps the other program alone.
        QVERIFY(list.clearRecentDocuments());
        Bookmarks b;
        QVERIFY(load(b));
        // Two items remain: the other program's notes and the shared bundle.
        QCOMPARE(g_bookmark_file_get_size(b.file), 2);
        QVERIFY(!g_bookmark_file_has_item(b.file, uri("/Apps/Café & Co.app").constData()));
        QCOMPARE(appsFor(b, "/Apps/Shared.app"), QStringList{"Text Editor"});
        QCOMPARE(appsFor(b, "/home/u/notes.txt"), QStringList{"Text Editor"});
    }

    void aDamagedListIsLeftAlone_data()
    {
        QTest::addColumn<QString>("kind");
        // A file cut off in the middle of an element cannot be parsed.
        QTest::newRow("cut off") << "cut off";
        // Reading these would wait for a writer forever.
        QTest::newRow("pipe") << "pipe";
        QTest::newRow("link to a pipe") << "link to a pipe";
        // Other programs' items are in it: it is neither replaced nor moved. Root reads it all the same:
        // the row runs as an ordinary user.
        QTest::newRow("no permission to read") << "no permission to read";
        // Root's run in a home another user controls: that user's list is not root's to replace.
        QTest::newRow("another user's") << "another user's";
    }

    void aDamagedListIsLeftAlone()
    {
        QFETCH(QString, kind);
        const QString folder = QFileInfo(xbel()).absolutePath();
        QDir().mkpath(folder);
        const QByteArray cut("<xbel version=\"1.0\"><bookmark href=");
        const bool unreadable = kind == QLatin1String("no permission to read");
        const bool foreign = kind == QLatin1String("another user's");
        // Giving a file to another user needs root; other runs skip the row.
        if (foreign && ::geteuid() != 0)
            QSKIP("only root can give a file to another user");
        if (kind == QLatin1String("cut off") || foreign) {
            QFile f(xbel());
            QVERIFY(f.open(QIODevice::WriteOnly));
            // The foreign row gets a small valid list; the cut-off row gets the cut bytes.
            f.write(foreign ? QByteArray("<xbel version=\"1.0\"/>") : cut);
            if (foreign) {
                f.close();
                QVERIFY(testsupport::giveToOrdinaryUser(xbel()));
            }
        } else {
            // Pipes and the unreadable file are planted with the cut bytes as content where a file
            // is involved.
            QVERIFY(testsupport::plantInPlace(kind, xbel(), folder + QStringLiteral("/pipe"), cut));
        }
        const auto run = [&] {
            platform::XbelRecentDocuments list(xbel(), QStringLiteral("Ubrel Parlomat"), QStringLiteral("x %u"));
            // Both the note and the clearing must fail without touching the list.
            return !list.noteNewRecentDocument(QStringLiteral("/Apps/A.app")) && !list.clearRecentDocuments();
        };
        bool leftAlone = false;
        // Standard error is captured so the foreign row can count the warnings.
        const QByteArray said = testsupport::standardErrorOf(
            [&] { leftAlone = unreadable ? testsupport::asOrdinaryUser(dir.path(), run) : run(); });
        QVERIFY(leftAlone);
        // Both the note and the clearing find it; it is said once.
        if (foreign)
            QCOMPARE(said.count("another user's"), 1);
        // A damaged list is never set aside as a kept copy.
        QVERIFY(!QFileInfo::exists(platform::StoredFile::keptCopyPath(xbel())));
        if (unreadable)
            QVERIFY(QFile::setPermissions(xbel(), QFileDevice::ReadOwner | QFileDevice::WriteOwner));
        if (kind == QLatin1String("cut off") || unreadable || foreign) {
            QFile f(xbel());
            QVERIFY(f.open(QIODevice::ReadOnly));
            // The file's bytes are unchanged.
            QCOMPARE(f.readAll(), foreign ? QByteArray("<xbel version=\"1.0\"/>") : cut);
        } else {
            // A pipe, or a link to one, stays in place and is not turned into a regular file.
            QVERIFY(!QFileInfo(xbel()).isFile());
        }
    }

    // A save of the list cut off by a kill leaves its file beside the list; the next save removes it,
    // and only it: what the user keeps there stays.
    void aSaveRemovesWhatCutOffSavesLeft()
    {
        seedOtherProgram({"/home/u/notes.txt"});
        const QDir folder = QFileInfo(xbel()).absoluteDir();
        for (const QString &name : {QStringLiteral(".recently-used.xbel.parlomat-kQ3zXw"),
                                    QStringLiteral("recently-used.xbel.backup")}) {
            QFile left(folder.filePath(name));
            QVERIFY(left.open(QIODevice::WriteOnly));
            // Both files hold the same cut-off bytes, so only their names tell the temporary file
            // from the user's copy.
            left.write("<xbel version=\"1.0\"><bookmark href=");
        }
        platform::XbelRecentDocuments list(xbel(), QStringLiteral("Ubrel Parlomat"), QStringLiteral("x %u"));
        QVERIFY(list.noteNewRecentDocument(QStringLiteral("/Apps/A.app")));
        // After the save only the list and the user's copy remain.
        QCOMPARE(folder.entryList(QDir::Files | QDir::Hidden, QDir::Name),
                 (QStringList{"recently-used.xbel", "recently-used.xbel.backup"}));
        // The user's copy is removed so the folder holds only the list again.
        QFile::remove(folder.filePath(QStringLiteral("recently-used.xbel.backup")));
    }

    // The list is updated from a thread of its own: while one update takes its time, the program goes
    // on, and the updates asked for meanwhile follow in their order, registrations in a row as one.
    void updatesRunInTheBackgroundInTheirOrder()
    {
        struct Held : testsupport::FakeRecentDocuments
        {
            QSemaphore started, go;
            QStringList log;
            bool noteNewRecentDocuments(const QStringList &paths) override
            {
                // Each note signals that it started, then waits until the test lets it go.
                started.release();
                go.acquire();
                log << paths.join(QLatin1Char('+'));
                return FakeRecentDocuments::noteNewRecentDocuments(paths);
            }
            bool clearRecentDocuments() override
            {
                log << QStringLiteral("clear");
                return FakeRecentDocuments::clearRecentDocuments();
            }
        };
        auto owned = std::make_unique<Held>();
        Held &held = *owned;
        // The background list takes ownership; held stays valid through the reference while the
        // list lives.
        platform::BackgroundRecentDocuments list(std::move(owned));
        QVERIFY(list.noteNewRecentDocument(QStringLiteral("/A.app")));
        // Waits up to ten seconds for the first note to start on the worker thread.
        QVERIFY(held.started.tryAcquire(1, 10000));
        // The first update is held: these return all the same.
        QVERIFY(list.noteNewRecentDocument(QStringLiteral("/B.app")));
        QVERIFY(list.noteNewRecentDocuments({QStringLiteral("/C.app"), QStringLiteral("/D.app")}));
        QVERIFY(list.clearRecentDocuments());
        QVERIFY(list.noteNewRecentDocument(QStringLiteral("/E.app")));
        // Three releases cover every note still to run: /A.app, the merged /B.app to /D.app, and
        // /E.app; clearing takes none.
        held.go.release(3);
        // Returns only once every queued update has run, so the log is complete.
        list.waitForDone();
        // /B.app and the list of /C.app and /D.app run as one call, while the clear keeps its
        // place between them and /E.app.
        QCOMPARE(held.log, (QStringList{"/A.app", "/B.app+/C.app+/D.app", "clear", "/E.app"}));
        // The clear removed the earlier paths, so only /E.app is left.
        QCOMPARE(held.items, QStringList{"/E.app"});
    }

    // The program's own road to the desktop's list: updates asked for just before the program ends
    // are in the file when it has ended.
    void theProgramEndsAfterItsUpdates()
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // The child's XDG_DATA_HOME is the folder holding the test's list, so the child writes
        // that file.
        environment.insert(QStringLiteral("XDG_DATA_HOME"), QFileInfo(xbel()).absolutePath());
        QProcess child;
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::ForwardedChannels);
        // Ties the child's lifetime to this test.
        testsupport::endWithThisTest(child);
        // The test binary itself runs in child mode, see main.
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--note-and-end")});
        QVERIFY(child.waitForFinished(60000));
        QCOMPARE(child.exitCode(), 0);
        Bookmarks b;
        QVERIFY(load(b));
        // All 200 updates reached the file although the child returned right after asking for
        // them.
        QCOMPARE(g_bookmark_file_get_size(b.file), 200);
        QVERIFY(g_bookmark_file_has_item(b.file, uri(QStringLiteral("/Apps/199.app")).constData()));
    }

    void missingOrEmptyFileAndBadPaths()
    {
        platform::XbelRecentDocuments list(xbel(), QStringLiteral("Ubrel Parlomat"), QStringLiteral("x %u"));
        // Clearing with nothing listed creates no file.
        QVERIFY(list.clearRecentDocuments());
        QVERIFY(!QFileInfo::exists(xbel()));
        // An empty path and a relative one are refused and write nothing.
        QVERIFY(!list.noteNewRecentDocument(QString()));
        QVERIFY(!list.noteNewRecentDocument(QStringLiteral("relative/A.app")));
        QVERIFY(!QFileInfo::exists(xbel()));
        QDir().mkpath(QFileInfo(xbel()).absolutePath());
        // Creates an empty file, which counts as an empty list rather than a damaged one.
        QVERIFY(QFile(xbel()).open(QIODevice::WriteOnly));
        QVERIFY(list.noteNewRecentDocument(QStringLiteral("/Apps/A.app")));
        Bookmarks b;
        QVERIFY(load(b));
        // The note went into the empty file as its only item.
        QCOMPARE(g_bookmark_file_get_size(b.file), 1);
    }
};

int main(int argc, char **argv)
{
    // A program that asks for updates of the desktop's list one by one and ends at once.
    if (argc > 1 && qstrcmp(argv[1], "--note-and-end") == 0) {
        QCoreApplication app(argc, argv);
        // The updates go through the program's shared list; returning right after them is what
        // theProgramEndsAfterItsUpdates checks.
        for (int i = 0; i < 200; ++i)
            platform::recentDocuments().noteNewRecentDocument(QStringLiteral("/Apps/%1.app").arg(i));
        return 0;
    }
    // A QApplication is needed because the tests build QMenu widgets.
    QApplication app(argc, argv);
    // Each class's failure status is combined, so any failure makes the exit status nonzero.
    int status = 0;
    {
        // Each test object lives in its own scope, so it is destroyed before the next class runs.
        TestRecentItems t;
        status |= QTest::qExec(&t, argc, argv);
    }
    {
        TestXbelRecentDocuments t;
        status |= QTest::qExec(&t, argc, argv);
    }
    return status;
}

#include "tst_recentitems.moc"

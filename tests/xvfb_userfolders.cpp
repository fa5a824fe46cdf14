// What Qt writes on the program's behalf, on a real X server: the program starts in odd user folders
// (root with another user's home, names that are no UTF-8 text, a temporary folder that is not
// there), every window and dialog opens and closes, and the program ends. Afterwards every file under
// that home is as it was or the user's own, nothing is named with U+FFFD, and nothing lies outside the
// user's folders: what Qt makes follows the program's rules.
//
// The program runs in a child of this test (its own executable with --run), started by a shell that
// sets the variables as bytes.
#include "app/startup.h"
#include "mainwindow/chosenapp.h"
#include "mainwindow/window1.h"
#include "support/childprocess.h"
#include "support/filetree.h"
#include "support/ordinaryuser.h"
#include "support/realkeys.h"
#include "support/waitfor.h"
#include "ui/menus.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <ftw.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// ---- the program, in the child ----

QStringList failures;

void fail(const QString &what)
{
    failures << what;
    std::fprintf(stderr, "FAIL: %s\n", qPrintable(what));
}

using testsupport::waitFor;

// A window that a menu entry opens: shown, then closed.
void openAndClose(const char *entry)
{
    QWidgetList before = QApplication::topLevelWidgets();
    if (!ui::MenuHandlers::dispatch(QString::fromLatin1(entry))) {
        fail(QStringLiteral("%1 was not handled").arg(QLatin1String(entry)));
        return;
    }
    QWidget *opened = nullptr;
    if (!waitFor([&] {
            for (QWidget *w : QApplication::topLevelWidgets())
                if (w->isVisible() && w->isWindow() && !before.contains(w) && !qobject_cast<QMenu *>(w))
                    opened = w;
            return opened != nullptr;
        })) {
        fail(QStringLiteral("%1 opened no window").arg(QLatin1String(entry)));
        return;
    }
    if (!QTest::qWaitForWindowExposed(opened))
        fail(QStringLiteral("%1: its window was not exposed").arg(QLatin1String(entry)));
    opened->close();
}

void drive()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        fail(QStringLiteral("runs on %1, not xcb").arg(QGuiApplication::platformName()));
    if (!waitFor([] { return ui::existingInstance<Window1>() && ui::existingInstance<Window1>()->isVisible(); })) {
        fail(QStringLiteral("the main window did not open"));
        return;
    }
    if (!QTest::qWaitForWindowExposed(ui::existingInstance<Window1>()))
        fail(QStringLiteral("the main window was not exposed"));
    for (const char *entry : {"MnuAboutWindow", "MnuSettings", "MnuNewInThisRelease"}) {
        ui::MenuHandlers::setFrontmostWindowForTest(ui::existingInstance<Window1>());
        openAndClose(entry);
    }
    // The Add Application dialog is modal: it is closed from a timer while its own loop runs.
    ui::MenuHandlers::setFrontmostWindowForTest(ui::existingInstance<Window1>());
    bool seen = false;
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible())
            return;
        seen = true;
        // Something for it to remember: another view and another folder.
        dialog->setViewMode(QFileDialog::Detail);
        dialog->setDirectory(QDir::rootPath());
        dialog->reject();
    });
    closer.start(100);
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] {
        if (QWidget *modal = QApplication::activeModalWidget())
            modal->close();
    });
    guard.start(15000);
    if (!ui::MenuHandlers::dispatch(QStringLiteral("MnuAddApp")))
        fail(QStringLiteral("MnuAddApp was not handled"));
    closer.stop();
    if (!seen)
        fail(QStringLiteral("the Add Application dialog was not seen"));
}

// How long a step in the dialog may take before the test counts it as hanging.
constexpr int kPatience = 60000;

// The view the dialog shows its folder in: the list or the details.
QAbstractItemView *folderView(QFileDialog *dialog)
{
    return dialog->findChild<QAbstractItemView *>(
        dialog->viewMode() == QFileDialog::Detail ? QStringLiteral("treeView") : QStringLiteral("listView"));
}

QModelIndex entryNamed(QAbstractItemView *view, const QString &name)
{
    const QModelIndex root = view->rootIndex();
    for (int row = 0; row < view->model()->rowCount(root); ++row)
        if (const QModelIndex index = view->model()->index(row, 0, root); index.data().toString() == name)
            return index;
    return {};
}

// Whether a name in the view is open for editing.
bool editing(QAbstractItemView *view)
{
    const QList<QLineEdit *> editors = view->viewport()->findChildren<QLineEdit *>();
    return std::any_of(editors.cbegin(), editors.cend(), [](const QLineEdit *editor) { return editor->isVisible(); });
}

// Types key on the X server's keyboard with entry current in the view, then Home: once the view's
// first entry is current, the key before it has been handled.
bool typeOn(QAbstractItemView *view, const QString &entry, const char *key)
{
    view->setCurrentIndex(entryNamed(view, entry));
    if (view->currentIndex().row() <= 0 || !testsupport::typeRealKey(key) || !testsupport::typeRealKey("Home"))
        return false;
    return waitFor([view] { return view->currentIndex().row() == 0; }, kPatience);
}

// In the Add Application dialog, whose folder holds "Folder", "notes.txt" and "Some.app": what would
// make, rename or delete something there is tried as the user would, then the application is picked.
void tryToChangeThenPick(QFileDialog *dialog, QFileDialog::ViewMode mode)
{
    dialog->setViewMode(mode);
    QAbstractItemView *view = folderView(dialog);
    // Folders first, as the dialog sorts them: notes.txt is not the first entry.
    if (!view || !waitFor([&] {
            return view->model()->rowCount(view->rootIndex()) == 3
                && entryNamed(view, QStringLiteral("notes.txt")).row() == 2;
        }, kPatience)) {
        fail(QStringLiteral("the dialog did not show the folder"));
        return;
    }
    dialog->activateWindow();
    if (!QTest::qWaitForWindowActive(dialog, kPatience))
        fail(QStringLiteral("the dialog did not become active"));
    view->setFocus();
    if (!waitFor([view] { return view->hasFocus(); }, kPatience))
        fail(QStringLiteral("the folder's view did not take the focus"));

    // A question whether to delete is answered yes, as a hasty user would.
    QStringList asked;
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget()); box && box->isVisible()) {
            asked << box->text();
            if (QAbstractButton *yes = box->button(QMessageBox::Yes))
                yes->click();
        }
    });
    answer.start(20);

    if (!typeOn(view, QStringLiteral("notes.txt"), "Delete"))
        fail(QStringLiteral("the Delete key on notes.txt: the view did not go on"));
    if (!typeOn(view, QStringLiteral("notes.txt"), "F2"))
        fail(QStringLiteral("F2 on notes.txt: the view did not go on"));
    if (editing(view)) {
        fail(QStringLiteral("F2 opened the name for editing"));
        testsupport::typeRealKey("Escape");
    }

    // The context menu, by the keyboard's menu key: the entries that change something are not there or
    // cannot be chosen. One that can is chosen.
    QStringList offered;
    bool menuSeen = false;
    QTimer inspect;
    QObject::connect(&inspect, &QTimer::timeout, [&] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!menu || menuSeen)
            return;
        menuSeen = true;
        QAction *change = nullptr;
        for (QAction *action : menu->actions()) {
            const QString text = action->text().remove(QLatin1Char('&'));
            if (action->isVisible() && action->isEnabled()
                && (text == QLatin1String("New Folder") || text == QLatin1String("Rename") || text == QLatin1String("Delete"))) {
                offered << text;
                change = change ? change : action;
            }
        }
        if (change) {
            menu->setActiveAction(change);
            testsupport::typeRealKey("Return");
        } else {
            testsupport::typeRealKey("Escape");
        }
    });
    inspect.start(20);
    view->setCurrentIndex(entryNamed(view, QStringLiteral("notes.txt")));
    if (!testsupport::typeRealKey("Menu") || !waitFor([&] { return menuSeen && !QApplication::activePopupWidget(); }, kPatience))
        fail(QStringLiteral("the menu key opened no context menu"));
    inspect.stop();
    if (!offered.isEmpty())
        fail(QStringLiteral("the context menu offers ") + offered.join(QStringLiteral(", ")));
    if (editing(view))
        testsupport::typeRealKey("Escape");

    // The toolbar's New Folder button: hidden or disabled, so a click makes nothing.
    auto *newFolder = dialog->findChild<QToolButton *>(QStringLiteral("newFolderButton"));
    if (!newFolder) {
        fail(QStringLiteral("no New Folder button found"));
    } else if (newFolder->isVisible() && newFolder->isEnabled()) {
        fail(QStringLiteral("the New Folder button can be pressed"));
        QTest::mouseClick(newFolder, Qt::LeftButton);
        if (editing(view))
            testsupport::typeRealKey("Escape");
    }
    answer.stop();
    if (!asked.isEmpty())
        fail(QStringLiteral("the dialog asked: ") + asked.join(QStringLiteral(" / ")));

    // Picking still works: Return on the application takes it.
    view->setFocus();
    view->setCurrentIndex(entryNamed(view, QStringLiteral("Some.app")));
    if (!testsupport::typeRealKey("Return") || !waitFor([dialog] { return !dialog->isVisible(); }, kPatience))
        fail(QStringLiteral("Return on Some.app did not pick it"));
}

// Opens the Add Application dialog as the File menu does, with the folder's view in mode, and picks.
void pickOnly(QFileDialog::ViewMode mode)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        fail(QStringLiteral("runs on %1, not xcb").arg(QGuiApplication::platformName()));
    Window1 *window = nullptr;
    if (!waitFor([&] { return (window = ui::existingInstance<Window1>()) && window->isVisible(); }, kPatience)) {
        fail(QStringLiteral("the main window did not open"));
        return;
    }
    if (!QTest::qWaitForWindowExposed(window, kPatience))
        fail(QStringLiteral("the main window was not exposed"));
    ui::MenuHandlers::setFrontmostWindowForTest(window);
    // The dialog is modal: what is tried in it runs from a timer while its own loop runs.
    bool seen = false;
    QTimer tryer;
    tryer.setSingleShot(true);
    QObject::connect(&tryer, &QTimer::timeout, [&] {
        QFileDialog *dialog = nullptr;
        if (!waitFor([&] {
                dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
                return dialog && dialog->isVisible();
            }, kPatience)) {
            return;
        }
        seen = true;
        if (!QTest::qWaitForWindowExposed(dialog, kPatience))
            fail(QStringLiteral("the dialog was not exposed"));
        tryToChangeThenPick(dialog, mode);
    });
    tryer.start(0);
    // Whatever happens, the dialog does not stay up.
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] {
        if (QWidget *modal = QApplication::activeModalWidget())
            modal->close();
    });
    guard.start(4 * kPatience);
    if (!ui::MenuHandlers::dispatch(QStringLiteral("MnuAddApp")))
        fail(QStringLiteral("MnuAddApp was not handled"));
    if (!seen)
        fail(QStringLiteral("the Add Application dialog was not seen"));
    const QString picked = QDir::home().filePath(QStringLiteral("Applications/Some.app"));
    if (Module1::DropedApp != picked)
        fail(QStringLiteral("the application taken is \"%1\", not \"%2\"").arg(Module1::DropedApp, picked));
}

void scheduleDriver(const std::function<void()> &driver)
{
    QTimer::singleShot(0, [driver] {
        driver();
        QCoreApplication::exit(failures.isEmpty() ? 0 : 1);
    });
}

// mode: --run (every window opened and closed), --pick-list or --pick-details (the Add Application
// dialog tried and used with that view).
int runProgram(char *program, const QByteArray &mode)
{
    static std::function<void()> driver;
    if (mode == "--run")
        driver = drive;
    else
        driver = [mode] { pickOnly(mode == "--pick-details" ? QFileDialog::Detail : QFileDialog::List); };
    qAddPreRoutine([] { scheduleDriver(driver); });
    char *args[] = {program, nullptr};
    int count = 1;
    return startup::run(count, args);
}

// ---- the test ----

// Sets (or with an empty value, unsets) variables as bytes in a shell that then becomes the program.
QString shellSetting(const QList<std::pair<QByteArray, QByteArray>> &variables)
{
    QString script;
    for (const auto &[name, value] : variables) {
        if (value.isNull()) {
            script += QStringLiteral("unset ") + QString::fromLatin1(name) + QStringLiteral("; ");
            continue;
        }
        QString octal;
        for (const char c : value)
            octal += QStringLiteral("\\%1").arg(uint(uchar(c)), 3, 8, QLatin1Char('0'));
        script += QString::fromLatin1(name) + QStringLiteral("=\"$(printf '") + octal + QStringLiteral("')\"; export ")
            + QString::fromLatin1(name) + QStringLiteral("; ");
    }
    return script;
}

// Runs the program with the variables over this test's environment (which names the X server); its
// exit status, or -1 when it did not end in time.
int runWith(const QList<std::pair<QByteArray, QByteArray>> &variables, QByteArray *errors,
            const QString &mode = QStringLiteral("--run"), int limitMs = 90000)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::SeparateChannels);
    testsupport::endWithThisTest(process);
    process.start(QStringLiteral("/bin/sh"),
                  {QStringLiteral("-c"), shellSetting(variables) + QStringLiteral("exec \"$0\" ") + mode,
                   QCoreApplication::applicationFilePath()});
    if (!process.waitForFinished(limitMs)) {
        process.kill();
        process.waitForFinished();
        return -1;
    }
    *errors = process.readAllStandardError();
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

// Every path below root (as bytes), with its owner.
QList<std::pair<QByteArray, uid_t>> ownersBelow(const QByteArray &root)
{
    static QList<std::pair<QByteArray, uid_t>> *found = nullptr;
    QList<std::pair<QByteArray, uid_t>> list;
    found = &list;
    ::nftw(
        root.constData(),
        [](const char *path, const struct stat *info, int, FTW *) {
            found->append({QByteArray(path), info->st_uid});
            return 0;
        },
        16, FTW_PHYS);
    found = nullptr;
    return list;
}

// Removes a tree whose names need not be text (QTemporaryDir leaves those).
void removeTree(const QByteArray &root)
{
    ::nftw(root.constData(), [](const char *path, const struct stat *, int, FTW *) { return ::remove(path); }, 16,
           FTW_DEPTH | FTW_PHYS);
}

QByteArray userName()
{
    const passwd *account = ::getpwuid(::geteuid());
    return account ? QByteArray(account->pw_name) : QByteArray();
}

} // namespace

class TestUserFolders : public QObject
{
    Q_OBJECT

private slots:
    // Root with another user's HOME (sudo -E, su without -), also the user's runtime folder: afterwards
    // that home is as it was, every file in it the user's.
    void rootLeavesNothingInAnotherUsersHome_data()
    {
        QTest::addColumn<QString>("runtime"); // XDG_RUNTIME_DIR below the home; empty: unset
        QTest::addColumn<bool>("runtimeThere");
        QTest::addColumn<QString>("temporary"); // TMPDIR below the home, there; empty: unset
        QTest::newRow("no runtime folder named") << QString() << false << QString();
        QTest::newRow("the user's runtime folder") << QStringLiteral(".run") << true << QString();
        QTest::newRow("a runtime folder that is not there") << QStringLiteral(".run") << false << QString();
        QTest::newRow("the user's temporary folder") << QString() << false << QStringLiteral("tmp");
    }
    void rootLeavesNothingInAnotherUsersHome()
    {
        if (::geteuid() != 0)
            QSKIP("needs root");
        QFETCH(QString, runtime);
        QFETCH(bool, runtimeThere);
        QFETCH(QString, temporary);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString home = dir.filePath(QStringLiteral("home"));
        QVERIFY(QDir().mkpath(home + QStringLiteral("/.config")));
        if (!temporary.isEmpty())
            QVERIFY(QDir().mkpath(home + QLatin1Char('/') + temporary));
        if (runtimeThere)
            QVERIFY(QDir().mkpath(home + QLatin1Char('/') + runtime));
        QVERIFY(testsupport::handOverToOrdinaryUser(home));
        if (runtimeThere)
            QCOMPARE(::chmod(QFile::encodeName(home + QLatin1Char('/') + runtime).constData(), 0700), 0);
        const QStringList before = testsupport::treeOf(home);

        QList<std::pair<QByteArray, QByteArray>> variables{{"HOME", QFile::encodeName(home)},
                                                           {"XDG_CONFIG_HOME", {}},
                                                           {"XDG_DATA_HOME", {}},
                                                           {"XDG_CACHE_HOME", {}},
                                                           {"XDG_RUNTIME_DIR", {}}};
        if (!runtime.isEmpty())
            variables.append({"XDG_RUNTIME_DIR", QFile::encodeName(home + QLatin1Char('/') + runtime)});
        if (!temporary.isEmpty())
            variables.append({"TMPDIR", QFile::encodeName(home + QLatin1Char('/') + temporary)});
        QByteArray errors;
        QCOMPARE(runWith(variables, &errors), 0);
        QCOMPARE(testsupport::treeOf(home), before);
        for (const auto &[path, owner] : ownersBelow(QFile::encodeName(home)))
            QVERIFY2(owner != 0, path.constData());
        QVERIFY2(errors.contains("another user's folder"), errors.constData());
    }

    // Folders whose names are no UTF-8 text ("café" in Latin-1): nothing is made under the name with
    // U+FFFD in its place, neither by the program nor by Qt, and nothing of Qt's lies in the home.
    void nothingIsMadeUnderAChangedName_data()
    {
        // Variables and their folders below the test's own; "café" is there, in Latin-1.
        QTest::addColumn<QByteArrayList>("variables");
        QTest::addColumn<QByteArrayList>("folders");
        QTest::newRow("HOME") << QByteArrayList{"HOME"} << QByteArrayList{"caf\xe9"};
        QTest::newRow("XDG_CONFIG_HOME") << QByteArrayList{"XDG_CONFIG_HOME"} << QByteArrayList{"caf\xe9/config"};
        QTest::newRow("XDG_RUNTIME_DIR") << QByteArrayList{"XDG_RUNTIME_DIR"} << QByteArrayList{"caf\xe9"};
        QTest::newRow("XDG_RUNTIME_DIR, not there") << QByteArrayList{"XDG_RUNTIME_DIR"} << QByteArrayList{"run\xe9"};
        QTest::newRow("TMPDIR") << QByteArrayList{"TMPDIR"} << QByteArrayList{"caf\xe9"};
        QTest::newRow("all of them") << QByteArrayList{"HOME", "XDG_RUNTIME_DIR", "TMPDIR"}
                                     << QByteArrayList{"caf\xe9", "caf\xe9", "caf\xe9"};
    }
    void nothingIsMadeUnderAChangedName()
    {
        QFETCH(QByteArrayList, variables);
        QFETCH(QByteArrayList, folders);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QByteArray root = QFile::encodeName(dir.path());
        const QByteArray latin1 = root + "/caf\xe9";
        const auto cleanUp = qScopeGuard([&] { removeTree(latin1); });
        QCOMPARE(::mkdir(latin1.constData(), 0700), 0);
        const QString home = dir.filePath(QStringLiteral("home"));
        QVERIFY(QDir().mkpath(home));
        QList<std::pair<QByteArray, QByteArray>> set{{"HOME", QFile::encodeName(home)},
                                                     {"XDG_CONFIG_HOME", {}},
                                                     {"XDG_DATA_HOME", {}},
                                                     {"XDG_CACHE_HOME", {}},
                                                     {"XDG_RUNTIME_DIR", {}}};
        for (qsizetype i = 0; i < variables.size(); ++i)
            set.append({variables.at(i), root + '/' + folders.at(i)});
        QByteArray errors;
        QCOMPARE(runWith(set, &errors), 0);
        for (const auto &[path, owner] : ownersBelow(root))
            QVERIFY2(!QByteArray(path).contains("\xef\xbf\xbd") && !path.endsWith("/QtProject.conf"), path.constData());
    }

    // With no runtime folder named, Qt's own default is a folder of the user's in the temporary
    // folder. A TMPDIR that is not there, or whose name is no text, names none: Qt then takes the root
    // of the file system ("/runtime-<user>"), and says so.
    void aTemporaryFolderThatIsNotThereCountsAsUnset_data()
    {
        QTest::addColumn<QByteArray>("temporary"); // below the test's folder
        QTest::newRow("not there") << QByteArray("gone");
        QTest::newRow("no text") << QByteArray("caf\xe9");
    }
    void aTemporaryFolderThatIsNotThereCountsAsUnset()
    {
        QFETCH(QByteArray, temporary);
        const QByteArray atRoot = "/runtime-" + userName();
        struct stat info = {};
        const bool thereBefore = ::lstat(atRoot.constData(), &info) == 0;
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QByteArray folder = QFile::encodeName(dir.path()) + '/' + temporary;
        const auto cleanUp = qScopeGuard([&] {
            removeTree(folder);
            if (!thereBefore)
                ::rmdir(atRoot.constData());
        });
        if (temporary.startsWith("caf"))
            QCOMPARE(::mkdir(folder.constData(), 0700), 0);
        const QString home = dir.filePath(QStringLiteral("home"));
        QVERIFY(QDir().mkpath(home));
        QByteArray errors;
        QCOMPARE(runWith({{"HOME", QFile::encodeName(home)}, {"XDG_RUNTIME_DIR", {}}, {"TMPDIR", folder}}, &errors), 0);
        QVERIFY2(!errors.contains("'/runtime-"), errors.constData());
        if (!thereBefore)
            QVERIFY2(::lstat(atRoot.constData(), &info) != 0, atRoot.constData());
    }

    // A fresh home, as the user: the program keeps its own files; Qt's file dialog keeps nothing of
    // its own (its QtProject.conf would be written with none of the program's rules).
    void theFileDialogKeepsNoSettings()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString home = dir.filePath(QStringLiteral("home"));
        QVERIFY(QDir().mkpath(home));
        QByteArray errors;
        QCOMPARE(runWith({{"HOME", QFile::encodeName(home)},
                          {"XDG_CONFIG_HOME", {}},
                          {"XDG_DATA_HOME", {}},
                          {"XDG_CACHE_HOME", {}}},
                         &errors),
                 0);
        QVERIFY2(!QFileInfo::exists(home + QStringLiteral("/.config/QtProject.conf")), errors.constData());
    }

    // The Add Application dialog only picks an application that is there: nothing in it makes a
    // folder, renames or deletes, not the New Folder button, the context menu, the Delete key or F2, in
    // either view. Tried as root with another user's home (sudo -E), where each would be root's doing
    // in that user's files; the home stays as it was and the application is taken.
    void theAddApplicationDialogOnlyPicks_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::newRow("list") << QStringLiteral("--pick-list");
        QTest::newRow("details") << QStringLiteral("--pick-details");
    }
    void theAddApplicationDialogOnlyPicks()
    {
        QFETCH(QString, mode);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString home = dir.filePath(QStringLiteral("home"));
        QVERIFY(testsupport::makeTree(home,
                                      {QStringLiteral("Applications/Folder"),
                                       QStringLiteral("Applications/Some.app/Contents/Resources/de.lproj")},
                                      {QStringLiteral("Applications/notes.txt")}));
        if (::geteuid() == 0)
            QVERIFY(testsupport::handOverToOrdinaryUser(home));
        const QStringList before = testsupport::treeOf(home);
        QByteArray errors;
        const int status = runWith({{"HOME", QFile::encodeName(home)},
                                    {"XDG_CONFIG_HOME", {}},
                                    {"XDG_DATA_HOME", {}},
                                    {"XDG_CACHE_HOME", {}},
                                    {"XDG_RUNTIME_DIR", {}}},
                                   &errors, mode, 280000);
        QVERIFY2(status == 0, errors.constData());
        QCOMPARE(testsupport::treeOf(home), before);
    }
};

int main(int argc, char **argv)
{
    if (argc > 1 && (qstrcmp(argv[1], "--run") == 0 || qstrncmp(argv[1], "--pick-", 7) == 0))
        return runProgram(argv[0], argv[1]);
    QCoreApplication application(argc, argv);
    TestUserFolders test;
    return QTest::qExec(&test, argc, argv);
}

#include "xvfb_userfolders.moc"

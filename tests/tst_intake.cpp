// Taking an application in: the bundle services on real folders, the accepted drop types, the
// hand-over between two starts of the program, and every road into the main window.
#include "app/singleinstance.h"
#include "support/handoff.h"
#include "mainwindow/filetypesdrop.h"
#include "platform/bundles.h"
#include "platform/dialogs.h"
#include "support/filetree.h"
#include "support/intakefixture.h"
#include "support/patience.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QPushButton>
#include <QStandardPaths>
#include <QTimer>
#include <QPainter>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QLocalSocket>
#include <QTest>
#include <QThread>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

using testsupport::makeBundle;

// A named pipe at path: opening it for reading waits until a writer comes.
void makePipe(const QString &path)
{
    // Any leftover file at the path is removed first, because mkfifo fails when the path already
    // exists; mode 0600 keeps the pipe to the owner.
    QFile::remove(path);
    if (::mkfifo(QFile::encodeName(path).constData(), 0600) != 0)
        qFatal("cannot make the pipe %s", qPrintable(path));
}

// A bundle whose Info.plist is a pipe, or a link to one.
QString bundleWithPipedPlist(const QString &folder, const QString &name, bool throughLink)
{
    const QString bundle = makeBundle(folder, name);
    const QString plist = bundle + QStringLiteral("/Contents/Info.plist");
    if (!throughLink) {
        makePipe(plist);
        return bundle;
    }
    // With throughLink the pipe sits beside Info.plist, and Info.plist becomes the relative link
    // "pipe", resolved inside Contents, so only code that follows links reaches the pipe.
    makePipe(bundle + QStringLiteral("/Contents/pipe"));
    if (!QFile::link(QStringLiteral("pipe"), plist))
        qFatal("cannot link %s", qPrintable(plist));
    return bundle;
}

// Sends raw bytes to a local socket and returns what comes back before it closes.
QByteArray rawExchange(const QString &name, const QByteArray &bytes)
{
    // Uses blocking waits on a plain QLocalSocket, so it can run off the main thread while the
    // server's thread keeps its event loop going; a failed connect within kPatienceMs yields the
    // "<no connection>" marker instead of bytes.
    QLocalSocket socket;
    socket.connectToServer(name);
    if (!socket.waitForConnected(testsupport::kPatienceMs))
        return "<no connection>";
    socket.write(bytes);
    socket.waitForBytesWritten(testsupport::kPatienceMs);
    // The server answers nothing: it closes the connection.
    socket.waitForDisconnected(testsupport::kPatienceMs);
    return socket.readAll();
}

} // namespace

// Each test works either in the shared tmp_ folder or in its own QTemporaryDir; the
// single-instance tests use socket names that are file paths inside tmp_.
class TestIntake : public QObject
{
    Q_OBJECT

    QTemporaryDir tmp_;

    // Socket names are full paths inside tmp_, and each test passes its own tag, so no two tests
    // and no running copy of the program share a socket.
    QString socketName(const char *tag) const { return tmp_.filePath(QString::fromLatin1(tag)); }


private slots:
    // Every test writes into tmp_, so an unusable temporary folder stops the whole run here.
    void initTestCase() { QVERIFY(tmp_.isValid()); }

    // --- bundle services ---

    void isApplication_data()
    {
        // makeTree builds the folders and files under a fresh folder; item is then tested relative
        // to it. By these rows, an application is a folder whose name ends in ".app" in any case
        // and which holds a folder named Contents.
        QTest::addColumn<QStringList>("folders");
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QString>("item");
        QTest::addColumn<bool>("application");
        QTest::newRow("bundle") << QStringList{"A.app/Contents"} << QStringList{} << "A.app" << true;
        QTest::newRow("ending in capitals") << QStringList{"B.APP/Contents"} << QStringList{} << "B.APP" << true;
        QTest::newRow("closing slash") << QStringList{"C.app/Contents"} << QStringList{} << "C.app/" << true;
        QTest::newRow("no Contents") << QStringList{"D.app"} << QStringList{} << "D.app" << false;
        QTest::newRow("Contents is a file") << QStringList{"E.app"} << QStringList{"E.app/Contents"} << "E.app" << false;
        QTest::newRow("file named .app") << QStringList{} << QStringList{"F.app"} << "F.app" << false;
        QTest::newRow("other ending") << QStringList{"G.apps/Contents"} << QStringList{} << "G.apps" << false;
        QTest::newRow("folder") << QStringList{"H/Contents"} << QStringList{} << "H" << false;
        QTest::newRow("missing") << QStringList{} << QStringList{} << "Gone.app" << false;
        // A folder named only ".app" still counts, unlike displayName, where "/x/.app" keeps its
        // whole name.
        QTest::newRow("just the ending") << QStringList{".app/Contents"} << QStringList{} << ".app" << true;
    }

    void isApplication()
    {
        QFETCH(QStringList, folders);
        QFETCH(QStringList, files);
        QFETCH(QString, item);
        QFETCH(bool, application);
        QTemporaryDir dir;
        QVERIFY(testsupport::makeTree(dir.path(), folders, files));
        QCOMPARE(platform::DesktopBundles().isApplication(dir.path() + QLatin1Char('/') + item), application);
        // The empty path is checked on every row and must never count as an application.
        QVERIFY(!platform::DesktopBundles().isApplication(QString()));
    }

    void displayName_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("name");
        // The ".app" ending is dropped in any case and after a closing slash. Only the final
        // ending goes, so "v1.2.app" gives "v1.2"; a document such as "read me.txt" keeps its
        // extension.
        QTest::newRow("bundle") << "/Applications/Text Edit.app" << "Text Edit";
        QTest::newRow("capitals") << "/x/Mail.APP" << "Mail";
        QTest::newRow("closing slash") << "/x/Notes.app/" << "Notes";
        QTest::newRow("document keeps its extension") << "/x/read me.txt" << "read me.txt";
        QTest::newRow("dots inside") << "/x/v1.2.app" << "v1.2";
        QTest::newRow("only the ending") << "/x/.app" << ".app";
    }

    void displayName()
    {
        QFETCH(QString, path);
        QFETCH(QString, name);
        QCOMPARE(platform::DesktopBundles().displayName(path), name);
    }

    void iconFromTheBundle()
    {
        // The red bundle gets Contents/Resources/Icon.png, which the copy below relies on. Each
        // requested size must come back as an exact square whose middle pixel is still red.
        const QString bundle = makeBundle(tmp_.path(), QStringLiteral("Red.app"), {}, Qt::red);
        for (int pixels : {128, 256}) {
            const QPixmap icon = platform::DesktopBundles().fileIcon(bundle, pixels);
            QCOMPARE(icon.size(), QSize(pixels, pixels));
            QCOMPARE(icon.toImage().pixelColor(pixels / 2, pixels / 2), QColor(Qt::red));
        }
        // An Info.plist that links to a regular file is read as well.
        const QString linked = makeBundle(tmp_.path(), QStringLiteral("Linked.app"));
        // Linked.app gets its own copy of the icon, but its Info.plist is a link to Red.app's
        // plist, so a red result proves the plist is read through the link.
        QVERIFY(QDir().mkpath(linked + QStringLiteral("/Contents/Resources")));
        QVERIFY(QFile::copy(bundle + QStringLiteral("/Contents/Resources/Icon.png"),
                            linked + QStringLiteral("/Contents/Resources/Icon.png")));
        QVERIFY(QFile::link(bundle + QStringLiteral("/Contents/Info.plist"), linked + QStringLiteral("/Contents/Info.plist")));
        QCOMPARE(platform::DesktopBundles().fileIcon(linked, 128).toImage().pixelColor(64, 64), QColor(Qt::red));
    }

    void iconOfOtherItems_data()
    {
        QTest::addColumn<QString>("item");
        // The data function builds these bundles and pipes while it makes the table, so they exist
        // before the test body runs; doc.txt is only created in the body.
        QTest::newRow("bundle without icon") << makeBundle(tmp_.path(), QStringLiteral("Plain.app"));
        QTest::newRow("document") << tmp_.filePath(QStringLiteral("doc.txt"));
        QTest::newRow("missing") << tmp_.filePath(QStringLiteral("nothing.app"));
        // Opening these for reading would wait for a writer forever.
        QTest::newRow("Info.plist is a pipe") << bundleWithPipedPlist(tmp_.path(), QStringLiteral("Pipe.app"), false);
        QTest::newRow("Info.plist links to a pipe") << bundleWithPipedPlist(tmp_.path(), QStringLiteral("PipeLink.app"), true);
    }

    void iconOfOtherItems()
    {
        QFETCH(QString, item);
        // Creates the empty doc.txt for the "document" row. Every row only has to return a 128 by
        // 128 pixmap without hanging, so fileIcon falls back to some icon whenever the bundle
        // gives none.
        QFile(tmp_.filePath(QStringLiteral("doc.txt"))).open(QIODevice::WriteOnly);
        const QPixmap icon = platform::DesktopBundles().fileIcon(item, 128);
        QCOMPARE(icon.size(), QSize(128, 128));
    }

    void iconFileOutsideTheBundleIsNotRead()
    {
        QImage outside(64, 64, QImage::Format_ARGB32);
        outside.fill(Qt::blue);
        QVERIFY(outside.save(tmp_.filePath(QStringLiteral("Outside.png"))));
        const QString bundle = makeBundle(tmp_.path(), QStringLiteral("Sneaky.app"));
        QFile plist(bundle + QStringLiteral("/Contents/Info.plist"));
        QVERIFY(plist.open(QIODevice::WriteOnly));
        // The icon name climbs out of the bundle to Outside.png in tmp_. The static bundleIcon
        // must return a null pixmap rather than the blue image found there.
        plist.write("<plist><dict><key>CFBundleIconFile</key><string>../../../Outside.png</string></dict></plist>");
        plist.close();
        QVERIFY(platform::DesktopBundles::bundleIcon(bundle, 128).isNull());
    }

    void revealingAMissingItemFails()
    {
        // reveal and openApplication report failure for a path that does not exist; reveal also
        // does so for the empty path.
        QVERIFY(!platform::DesktopBundles().reveal(tmp_.filePath(QStringLiteral("Gone.app"))));
        QVERIFY(!platform::DesktopBundles().reveal(QString()));
        QVERIFY(!platform::DesktopBundles().openApplication(tmp_.filePath(QStringLiteral("Gone.app"))));
    }

    void openDialogTakesABundleAsOneItem()
    {
        const QString bundle = makeBundle(tmp_.path(), QStringLiteral("Pick Me.app"));
        const QString folder = tmp_.filePath(QStringLiteral("Plain Folder"));
        QVERIFY(QDir().mkpath(folder));
        const QString doc = tmp_.filePath(QStringLiteral("pick.txt"));
        QFile(doc).open(QIODevice::WriteOnly);

        // How the user takes the item: the Open button, a double click on its row, or Return on it.
        enum class Act { Open, DoubleClick, Return };
        // Acts on the open dialog once it shows; returns what the dialog gave.
        auto run = [&](const QString &select, Act act) {
            // titles and folderShown are filled by the timer lambda and checked only after
            // openItem returns.
            QStringList titles;
            QString folderShown;
            // The zero timer runs from the event loop that the modal dialog spins while openItem
            // blocks, so the lambda can drive the dialog; QTRY_VERIFY waits until the dialog is
            // the active modal widget.
            QTimer::singleShot(0, [&] {
                QTRY_VERIFY(qobject_cast<QFileDialog *>(QApplication::activeModalWidget()));
                auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
                titles << dialog->windowTitle();
                folderShown = dialog->directory().absolutePath();
                if (act == Act::Open) {
                    dialog->selectFile(select);
                    // Invoking the accept slot acts as the Open button would for the selected
                    // file.
                    QMetaObject::invokeMethod(dialog, "accept");
                } else {
                    // "listView" and the QFileSystemModel are widgets of Qt's own file dialog, so
                    // this path needs the non-native dialog.
                    auto *view = dialog->findChild<QListView *>(QStringLiteral("listView"));
                    auto *model = dialog->findChild<QFileSystemModel *>();
                    QVERIFY(view && model && view->model() == model);
                    QModelIndex row;
                    // QFileSystemModel fills in the background, so this waits until the row exists
                    // and has a non-empty rectangle on screen; clicking earlier would hit nothing.
                    QTRY_VERIFY((row = model->index(select)).isValid() && !view->visualRect(row).isEmpty());
                    view->setCurrentIndex(row);
                    if (act == Act::DoubleClick) {
                        // A real double click: press and release, then the second press.
                        const QPoint at = view->visualRect(row).center();
                        // QTest::mouseDClick sends only the double-click event, so the click
                        // before it supplies the press and release a real double click starts
                        // with.
                        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
                        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, at);
                    } else {
                        view->setFocus();
                        QTest::keyClick(view, Qt::Key_Return);
                    }
                }
                // For a plain folder, Open or a double click browses into it and leaves the dialog
                // up; rejecting it makes openItem return no value, as the folder checks below
                // expect.
                if (dialog->isVisible()) // a plain folder opened for browsing
                    dialog->reject();
            });
            const auto chosen = platform::SystemDialogs().openItem(QStringLiteral("Select an Application"), tmp_.path());
            // QCOMPARE returns from the function it sits in, and run must return a value, so the
            // checks sit in a lambda that is called at once and returns nothing.
            [&] {
                // Exactly one title means the dialog appeared once for each call, with the title
                // and start folder given to openItem.
                QCOMPARE(titles, QStringList{QStringLiteral("Select an Application")});
                QCOMPARE(folderShown, QDir(tmp_.path()).absolutePath());
            }();
            return chosen;
        };
        // A bundle is taken as one item by every way of choosing it, a document by Open and by a
        // double click, and a folder never.
        QCOMPARE(run(bundle, Act::Open).value_or(QString()), bundle);
        QCOMPARE(run(bundle, Act::DoubleClick).value_or(QString()), bundle);
        QCOMPARE(run(bundle, Act::Return).value_or(QString()), bundle);
        QCOMPARE(run(doc, Act::Open).value_or(QString()), doc);
        QCOMPARE(run(doc, Act::DoubleClick).value_or(QString()), doc);
        QVERIFY(!run(folder, Act::Open).has_value());
        QVERIFY(!run(folder, Act::DoubleClick).has_value());
    }

    // A folder that Qt cannot reach by its name as text (a home named in Latin-1, kept as its bytes):
    // the dialog opens in the nearest folder above that it can reach, with no file name filled in.
    void openDialogStartsInAFolderItCanReach()
    {
        // The path lies under tmp_, but one part of it cannot be reached by name and nothing below
        // it exists, so the dialog must fall back to tmp_ itself.
        const QString missing = tmp_.path() + QStringLiteral("/caf") + QChar(0xDCE9) + QStringLiteral("/Applications");
        QString folderShown;
        // "(none)" stays only if the name edit is not found, so the last check tells a missing
        // edit apart from an empty one.
        QString nameShown = QStringLiteral("(none)");
        QTimer::singleShot(0, [&] {
            QTRY_VERIFY(qobject_cast<QFileDialog *>(QApplication::activeModalWidget()));
            auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
            folderShown = dialog->directory().absolutePath();
            if (auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")))
                nameShown = name->text();
            dialog->reject();
        });
        // The dialog is rejected, so openItem gives no value.
        QVERIFY(!platform::SystemDialogs().openItem(QStringLiteral("Select an Application"), missing).has_value());
        QCOMPARE(folderShown, QDir(tmp_.path()).absolutePath());
        QCOMPARE(nameShown, QString());
    }

    void messageBoxShowsPlainText()
    {
        QString shown;
        Qt::TextFormat format = Qt::AutoText;
        QTimer::singleShot(0, [&] {
            QTRY_VERIFY(qobject_cast<QMessageBox *>(QApplication::activeModalWidget()));
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            shown = box->text();
            format = box->textFormat();
            box->button(QMessageBox::Ok)->click();
        });
        // The text holds markup and quotes; with Qt::PlainText the box shows the tags as written
        // instead of rendering them.
        const QString text = QStringLiteral("Error while starting: /usr/bin/open '<b>x</b>.app'");
        // messageBox returns the button that was pressed, here Ok, clicked by the timer lambda.
        QCOMPARE(platform::SystemDialogs().messageBox(text, QMessageBox::Ok, QMessageBox::NoButton), QMessageBox::Ok);
        QCOMPARE(shown, text);
        QCOMPARE(format, Qt::PlainText);
    }

    // --- drop types ---

    void dropTypes()
    {
        // _Initialize fills pAllFileTypes. All() joins the three type names with ";" in the order
        // shown.
        FileTypesDrop::_Initialize();
        QCOMPARE(FileTypesDrop::All(), QStringLiteral("application/applefile;application/macbinary;special/any"));
        QCOMPARE(FileTypesDrop::pAllFileTypes.size(), 3);
        const auto &applefile = FileTypesDrop::ApplicationApplefile().value();
        QCOMPARE(applefile.Name, QStringLiteral("application/applefile"));
        // The type and creator codes are compared as one joined string.
        QCOMPARE(applefile.MacType + applefile.MacCreator, QStringLiteral("BINATIGR"));
        QVERIFY(applefile.Extensions.isEmpty() && !applefile.UTI);
        const auto &macbinary = FileTypesDrop::ApplicationMacbinary().value();
        QCOMPARE(macbinary.Extensions, QStringLiteral(".bin"));
        QCOMPARE(macbinary.MacCreator, QStringLiteral("SITx"));
        QCOMPARE(macbinary.UTI.value(), QStringLiteral("com.apple.macbinary-archive"));
        const auto &any = FileTypesDrop::Any().value();
        QCOMPARE(any.Name, QStringLiteral("special/any"));
        QCOMPARE(any.MacType + any.MacCreator, QStringLiteral("????????"));
        QVERIFY(applefile.Imported && macbinary.Imported && any.Imported);
        // Set up twice, still three.
        FileTypesDrop::_Initialize();
        QCOMPARE(FileTypesDrop::pAllFileTypes.size(), 3);
    }

    void dropAcceptance()
    {
        // Each test sets the types up itself, so it does not depend on running after dropTypes.
        FileTypesDrop::_Initialize();
        const QStringList files{"/any/folder", "/x/a.bin"};
        // The full list includes special/any, so any non-empty list is taken, but an empty drop
        // never is.
        QVERIFY(FileTypesDrop::accepts(FileTypesDrop::All(), files));
        QVERIFY(!FileTypesDrop::accepts(FileTypesDrop::All(), {}));
        // Only the ".bin" file matches and the folder does not, yet the list is taken, so not
        // every path has to match.
        QVERIFY(FileTypesDrop::accepts(QStringLiteral("application/macbinary"), files)); // by its .bin
        QVERIFY(!FileTypesDrop::accepts(QStringLiteral("application/macbinary"), {"/x/a.app"}));
        // applefile has no extensions, so no path matches it.
        QVERIFY(!FileTypesDrop::accepts(QStringLiteral("application/applefile"), files));
        QVERIFY(!FileTypesDrop::accepts(QStringLiteral("no/such-type"), files));
        // acceptor returns a callable for one type; the type name is matched regardless of case.
        QVERIFY(FileTypesDrop::acceptor(QStringLiteral("SPECIAL/ANY"))({"/x/A.app"}));
    }

    // --- one running program ---

    void nobodyRunningTakesNothing()
    {
        // No server listens at this name, so the hand-over reports NoneRunning once the 500 ms
        // limit passes.
        QCOMPARE(app::SingleInstance(socketName("none")).handOff({QStringLiteral("/x/A.app")}, 500),
                 app::SingleInstance::HandOff::NoneRunning);
    }

    void secondStartHandsItsPathsOver()
    {
        const QString name = socketName("running");
        app::SingleInstance running(name);
        QStringList received;
        int calls = 0;
        // The callback runs once per delivered batch; calls counts the batches.
        QVERIFY(running.listen([&](const QStringList &paths) { received << paths; ++calls; }));
        QVERIFY(running.isListening());

        // Quotes, a newline, shell characters, non-ASCII text and a relative path must all arrive
        // unchanged, except that the relative one is made absolute.
        const QStringList paths{QStringLiteral("/Apps/One.app"), QStringLiteral("/Apps/it's \"two\"\n$(x).app"),
                                QStringLiteral("/Apps/Ünï 日本.app"), QStringLiteral("relative/Three.app")};
        QVERIFY(testsupport::handOffFromAnotherStart(name, paths));
        QTRY_COMPARE(received.size(), 4);
        QCOMPARE(received.mid(0, 3), paths.mid(0, 3));
        // The relative path arrives resolved against the current folder.
        QCOMPARE(received.at(3), QDir::current().absoluteFilePath(QStringLiteral("relative/Three.app")));
        // One start, one delivery: its documents are taken as one batch.
        QCOMPARE(calls, 1);

        // A start without paths is taken too and delivers nothing.
        QVERIFY(testsupport::handOffFromAnotherStart(name, {}));
        // The short wait lets the server handle the empty start before checking that nothing was
        // added.
        QTest::qWait(50);
        QCOMPARE(received.size(), 4);
    }

    void aSocketLeftBehindIsReplaced()
    {
        const QString name = socketName("stale");
        // A socket file whose program has ended: bound, then closed without removing it.
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        // The zeroed address supplies the terminating zero after the copied path.
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray path = QFile::encodeName(name);
        std::memcpy(address.sun_path, path.constData(), path.size());
        QCOMPARE(::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
        ::close(fd);
        QVERIFY(QFileInfo::exists(name));

        // Nobody answers on the leftover file, so the hand-over finds no one; listen must then
        // take the name over despite the file being there.
        QCOMPARE(app::SingleInstance(name).handOff({QStringLiteral("/x/A.app")}, 500),
                 app::SingleInstance::HandOff::NoneRunning);
        app::SingleInstance running(name);
        QStringList received;
        QVERIFY(running.listen([&](const QStringList &p) { received << p; }));
        QVERIFY(testsupport::handOffFromAnotherStart(name, {QStringLiteral("/x/B.app")}));
        QTRY_COMPARE(received, QStringList{QStringLiteral("/x/B.app")});
    }

    void aRunningProgramKeepsItsSocket()
    {
        const QString name = socketName("taken");
        app::SingleInstance first(name);
        QStringList received;
        QVERIFY(first.listen([&](const QStringList &p) { received << p; }));
        app::SingleInstance second(name);
        // While the first server listens, a second one on the same name cannot listen, and
        // hand-overs still reach the first.
        QVERIFY(!second.listen([](const QStringList &) {}));
        QVERIFY(testsupport::handOffFromAnotherStart(name, {QStringLiteral("/x/C.app")}));
        QTRY_COMPARE(received, QStringList{QStringLiteral("/x/C.app")});
    }

    void malformedMessagesAreDropped()
    {
        const QString name = socketName("garbage");
        app::SingleInstance running(name);
        QStringList received;
        QVERIFY(running.listen([&](const QStringList &p) { received << p; }));
        // Claims a huge message: the connection is closed, nothing is taken.
        QThread *thread = QThread::create([&] {
            // After the huge length claim, the next two bodies are not valid lists of paths:
            // cut-off JSON, and a list holding a number, null and an empty string.
            rawExchange(name, QByteArray::fromHex("7fffffff") + "xx");
            rawExchange(name, QByteArray::fromHex("00000005") + "{\"a\":");
            rawExchange(name, QByteArray::fromHex("0000000b") + "[1,null,\"\"]");
        });
        thread->start();
        // Waits for the thread while still serving events, with 20 ms slices; a plain wait would
        // block the server the thread talks to.
        while (!thread->isFinished())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        delete thread;
        // Gives any late delivery time to run before asserting that nothing arrived.
        QTest::qWait(50);
        QVERIFY(received.isEmpty());
        // The server still serves.
        QVERIFY(testsupport::handOffFromAnotherStart(name, {QStringLiteral("/x/D.app")}));
        QTRY_COMPARE(received, QStringList{QStringLiteral("/x/D.app")});
    }

    void defaultNameIsPerUser()
    {
        // The name must contain the application identifier and stay within 100 characters, short
        // enough to fit a Unix socket path.
        const QString name = app::SingleInstance::defaultName();
        QVERIFY(name.contains(QStringLiteral("example.kelvado.UbrelParlomat")));
        QVERIFY(name.size() <= 100);

        // Without a runtime folder: a private folder under the temporary one, never a bare name there.
        // Qt's own runtime fallback (runtime-<user> there) plays no part, whoever's folder stands at it.
        QTemporaryDir shared;
        // Stands a folder named as Qt's runtime fallback in the shared temporary folder and gives
        // it to another user; defaultName must not rely on it.
        const QString qtRuntime = shared.filePath(QStringLiteral("runtime-") + qEnvironmentVariable("USER", "root"));
        QVERIFY(QDir().mkpath(qtRuntime));
        // Giving a folder to another user needs privileges, so without them the test is skipped
        // before any environment variable is changed.
        if (::chown(QFile::encodeName(qtRuntime).constData(), ::getuid() + 1, ::getgid()) != 0)
            QSKIP("cannot give a folder to another user here");
        // The old values are saved so the environment can be restored below.
        const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
        const QByteArray tmpdir = qgetenv("TMPDIR");
        qputenv("TMPDIR", QFile::encodeName(shared.path()));
        qunsetenv("XDG_RUNTIME_DIR");
        // With no XDG_RUNTIME_DIR and TMPDIR set to shared, the name must fall into our private
        // folder under shared.
        const QString fallback = app::SingleInstance::defaultName();
        // Another user took the private folder there too: the user's own cache folder.
        const QString taken = app::SingleInstance::privateFolder(shared.path());
        const bool gaveAway = !taken.isEmpty() && ::chown(QFile::encodeName(taken).constData(), ::getuid() + 1, ::getgid()) == 0;
        const QString last = app::SingleInstance::defaultName();
        // The environment is restored before the checks, so a failing check does not leave it
        // changed for later tests.
        qputenv("XDG_RUNTIME_DIR", runtime);
        if (tmpdir.isNull())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", tmpdir);
        QVERIFY2(fallback.startsWith(shared.path() + QLatin1Char('/')), qPrintable(fallback));
        QCOMPARE(QFileInfo(fallback).absolutePath(), taken);
        // 0x0077 masks the group and other permission bits of QFileDevice; none may be set on the
        // folder that holds the socket.
        QCOMPARE(QFileInfo(QFileInfo(fallback).absolutePath()).permissions() & 0x0077, QFileDevice::Permissions());
        QVERIFY(gaveAway);
        const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
        // With the temporary folder taken as well, the name falls back to our private folder under
        // the generic cache location.
        QCOMPARE(QFileInfo(last).absolutePath(), app::SingleInstance::privateFolder(cache));
    }

    void privateFolderIsOursAlone_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<bool>("taken");
        QTest::newRow("nothing there") << "nothing" << true;
        QTest::newRow("our folder, open to all") << "open folder" << true;
        QTest::newRow("a link to our folder") << "link" << false;
        QTest::newRow("a file") << "file" << false;
        QTest::newRow("another user's folder") << "other user" << false;
    }

    void privateFolderIsOursAlone()
    {
        QFETCH(QString, before);
        QFETCH(bool, taken);
        QTemporaryDir parent;
        // privateFolder must produce exactly this name, which ends in the numeric user id.
        const QString path = parent.filePath(QStringLiteral("example.kelvado.UbrelParlomat-%1").arg(::getuid()));
        const QByteArray native = QFile::encodeName(path);
        if (before == QLatin1String("open folder") || before == QLatin1String("other user")) {
            // mkdir's mode is cut by the umask, so chmod sets 0777 explicitly.
            QCOMPARE(::mkdir(native.constData(), 0777), 0);
            QCOMPARE(::chmod(native.constData(), 0777), 0);
            if (before == QLatin1String("other user") && ::chown(native.constData(), ::getuid() + 1, ::getgid()) != 0)
                QSKIP("cannot give a folder to another user here");
        } else if (before == QLatin1String("link")) {
            QVERIFY(QDir().mkpath(parent.filePath(QStringLiteral("elsewhere"))));
            QVERIFY(QFile::link(parent.filePath(QStringLiteral("elsewhere")), path));
        } else if (before == QLatin1String("file")) {
            QVERIFY(QFile(path).open(QIODevice::WriteOnly));
        }
        // By these rows, an existing folder of ours is taken and narrowed to 0700, while a link, a
        // file or another user's folder gives an empty result.
        const QString folder = app::SingleInstance::privateFolder(parent.path());
        QCOMPARE(folder, taken ? path : QString());
        if (taken) {
            struct stat info {};
            // lstat rather than stat, so a link to a folder does not pass as the folder itself.
            QCOMPARE(::lstat(native.constData(), &info), 0);
            QVERIFY(S_ISDIR(info.st_mode));
            QCOMPARE(info.st_mode & 0777, mode_t(0700));
        }
        // No name means no hand-over and no server, without touching the shared folder.
        QCOMPARE(app::SingleInstance(QString()).handOff({QStringLiteral("/x/A.app")}, 100),
                 app::SingleInstance::HandOff::NoneRunning);
        QVERIFY(!app::SingleInstance(QString()).listen([](const QStringList &) {}));
    }
};

QTEST_MAIN(TestIntake)
#include "tst_intake.moc"

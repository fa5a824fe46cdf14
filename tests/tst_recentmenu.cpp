// The recent applications in the drop zone's contextual menu, through the real roads: a right-click on
// the zone, the submenu, one of its entries, and the application's open-document road.
#include "app/app.h"
#include "app/documents.h"
#include "mainwindow/chosenapp.h"
#include "mainwindow/window1.h"
#include "prefs/owrecentitems.h"
#include "support/intakefixture.h"
#include "support/mainwindowfixture.h"
#include "support/patience.h"
#include "support/recentfile.h"
#include "ui/canvas.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QScreen>
#include <QTextDocumentFragment>
#include <QTimer>
#include <QtTest>

#include <memory>

using testsupport::IntakeFakes;
using testsupport::MainWindowFixture;

namespace {

// 60,000 short names, then "Left …", "Right …" and "Left …y…": 150 filler letters and " Tool.app" make
// the three shorten alike, the "y" in the middle tells the last from the first.
void writeLongListEndingAlike(const QString &name, QChar filler)
{
    const QString tail = QStringLiteral(" ") + QString(150, filler) + QStringLiteral(" Tool.app");
    QStringList paths;
    for (int i = 0; i < 60000; ++i)
        paths << QStringLiteral("/Applications/%1 %2.app").arg(name).arg(i);
    paths << QStringLiteral("/Applications/Left") + tail << QStringLiteral("/Applications/Right") + tail
          << QStringLiteral("/Applications/Left") + tail.left(100) + QStringLiteral("y") + tail.mid(101);
    testsupport::writeRecentFile(paths);
}

} // namespace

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
            if (waited.elapsed() > 4 * testsupport::kPatienceMs) {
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

    // Texts from data are shortened to a third of the screen's width, in the middle so that the end (and
    // the extension where it shows) stays; the whole name still decides namesakes and names a missing
    // application, and the whole path is the tooltip. The same in the File menu's copy and the
    // contextual one.
    void longNamesAreShortenedInEveryCopy()
    {
        const QString tail = QStringLiteral(" ") + QString(150, QLatin1Char('x')) + QStringLiteral(" Tool");
        const QString gone = fx->dir.filePath(QStringLiteral("Gone & Lost") + tail + QStringLiteral(".app"));
        const QStringList paths{
            fx->bundle(QStringLiteral("Calendar.app")),
            fx->bundle(QStringLiteral("Salt & Pepper") + tail + QStringLiteral(".app")),
            // Same beginning and end, another middle: no namesakes, and shortened apart.
            fx->bundle(QStringLiteral("Salt & Pepper") + tail.left(100) + QStringLiteral("y") + tail.mid(101)
                       + QStringLiteral(".app")),
            // Namesakes in two folders: both show the extension, kept at the end.
            fx->bundle(QStringLiteral("a/Twin") + tail + QStringLiteral(".app")),
            fx->bundle(QStringLiteral("b/Twin") + tail + QStringLiteral(".app")),
            gone,
        };
        testsupport::writeRecentFile(paths);

        QMenu fileMenu;
        OWRecentItems::InstallRecentMenu(&fileMenu, 0);
        QMenu contextMenu;
        contextMenu.addAction(QStringLiteral("Add Application"));
        OWRecentItems::InstallRecentMenu(&contextMenu, 1);
        for (QMenu *copy : {fileMenu.actions().at(0)->menu(), contextMenu.actions().at(1)->menu()}) {
            QVERIFY(copy->toolTipsVisible());
            const auto entries = OWRecentItems::entries(copy);
            QCOMPARE(entries.size(), paths.size());
            const int budget = copy->screen()->availableGeometry().width() / 3;
            QStringList shown;
            for (int i = 0; i < entries.size(); ++i) {
                const QString text = OWRecentItems::shownText(entries.at(i)->text());
                shown << text;
                QVERIFY2(copy->fontMetrics().horizontalAdvance(text) <= budget, qPrintable(text));
                QCOMPARE(QTextDocumentFragment::fromHtml(entries.at(i)->toolTip()).toPlainText(), paths.at(i));
            }
            // Shortened between the given beginning and end.
            const auto shortened = [](const QString &text, const char *start, const char *end) {
                return text.startsWith(QLatin1String(start)) && text.endsWith(QLatin1String(end))
                    && text.contains(QChar(0x2026));
            };
            QCOMPARE(shown.at(0), QStringLiteral("Calendar"));
            QCOMPARE(entries.at(0)->text(), QStringLiteral("Calendar"));
            QVERIFY2(shortened(shown.at(1), "Salt & Pepper ", "xx Tool"), qPrintable(shown.at(1)));
            // "&" still shows as it stands: the text keeps it doubled.
            QVERIFY(entries.at(1)->text().startsWith(QStringLiteral("Salt && Pepper")));
            // Where the shortened texts would read alike, each keeps the part that tells them apart.
            QVERIFY2(shortened(shown.at(2), "Salt & Pepper ", "xx Tool"), qPrintable(shown.at(2)));
            QVERIFY2(shown.at(2).contains(QStringLiteral("xyx")) && !shown.at(1).contains(QLatin1Char('y')),
                     qPrintable(shown.at(2)));
            QVERIFY2(shown.at(2) != shown.at(1), qPrintable(shown.at(1)));
            QCOMPARE(entries.at(2)->displayName(),
                     QStringLiteral("Salt && Pepper") + tail.left(100) + QStringLiteral("y") + tail.mid(101));
            for (int i : {3, 4})
                QVERIFY2(shortened(shown.at(i), "Twin xxx", "xx Tool.app"), qPrintable(shown.at(i)));
        }

        // The message for a missing application names it whole.
        fx->dialogs.messages.clear();
        OWRecentItems::entries(contextMenu.actions().at(1)->menu()).constLast()->trigger();
        QCOMPARE(fx->dialogs.messages,
                 QStringList{QStringLiteral("Unable to open the file «Gone & Lost") + tail + QStringLiteral("»")});
    }

    // In a list too long to look through before the menu shows, texts that shorten alike are told apart
    // a little after it shows, by then in every copy, whether or not the rows were made yet.
    void alikeTextsFarDownAreToldApartOnceShown()
    {
        writeLongListEndingAlike(QStringLiteral("Application"), QLatin1Char('x'));
        QMenu fileMenu;
        OWRecentItems::InstallRecentMenu(&fileMenu, 0);
        QMenu *menu = fileMenu.actions().at(0)->menu();
        menu->popup(QPoint(20, 20));
        QVERIFY(QTest::qWaitForWindowExposed(menu, testsupport::kPatienceMs));
        QTest::keyClick(menu, Qt::Key_End);
        const auto shownTexts = [menu] {
            QStringList texts;
            for (const QAction *action : menu->actions())
                if (OWRecentItems::isEntry(action))
                    texts << OWRecentItems::shownText(action->text());
            return texts.mid(texts.size() - 3);
        };
        QCOMPARE(shownTexts().size(), 3);
        // The pass takes most of a minute in a sanitizer build on a busy machine: a deadline far past it.
        QTRY_VERIFY2_WITH_TIMEOUT(shownTexts().at(2).contains(QStringLiteral("xyx")),
                                  qPrintable(shownTexts().join(u'|')), 10 * testsupport::kPatienceMs);
        QVERIFY2(shownTexts().at(0) != shownTexts().at(2), qPrintable(shownTexts().join(u'|')));
        // The rows between were never made: only those that showed.
        const qsizetype made = menu->findChildren<OWRecentItems *>().size();
        QVERIFY2(made < 4 * menu->actions().size(), qPrintable(QString::number(made)));
        menu->hide();

    }

    // All entries asked for while the menu still looks through them: the texts told apart stay apart.
    void entriesAskedForWhileTheMenuLooksThroughThem()
    {
        // Names of their own: no text is shortened yet.
        writeLongListEndingAlike(QStringLiteral("Program"), QLatin1Char('z'));
        QMenu fileMenu;
        OWRecentItems::InstallRecentMenu(&fileMenu, 0);
        QMenu *menu = fileMenu.actions().at(0)->menu();
        menu->popup(QPoint(20, 20));
        const auto all = OWRecentItems::entries(menu);
        QVERIFY(QTest::qWaitForWindowExposed(menu, testsupport::kPatienceMs));
        QTest::qWait(300);
        QVERIFY(OWRecentItems::shownText(all.constLast()->text()).contains(QStringLiteral("zyz")));
        QVERIFY(all.constLast()->text() != all.at(all.size() - 3)->text());
        menu->hide();
    }

    // The entry's icon holds the picture at 16 and at 32 pixels: each scale gets it at its own
    // resolution, drawn whole.
    void entryIconsAtEveryScale_data()
    {
        QTest::addColumn<qreal>("scale");
        QTest::addColumn<int>("pixels");
        QTest::newRow("1") << 1.0 << 16;
        QTest::newRow("1.5") << 1.5 << 24;
        QTest::newRow("2") << 2.0 << 32;
    }
    void entryIconsAtEveryScale()
    {
        QFETCH(qreal, scale);
        QFETCH(int, pixels);
        const QString bundle = fx->bundle(QStringLiteral("Green.app"), {}, QColor(0, 255, 0));
        QMenu fileMenu;
        OWRecentItems::InstallRecentMenu(&fileMenu, 0);
        OWRecentItems::clearMenu();
        OWRecentItems::addToRecentMenu(bundle);
        const QIcon icon = OWRecentItems::entries(fileMenu.actions().at(0)->menu()).at(0)->icon();

        const QPixmap pixmap = icon.pixmap(QSize(16, 16), scale);
        QCOMPARE(pixmap.size(), QSize(pixels, pixels));
        QCOMPARE(pixmap.deviceIndependentSize(), QSizeF(16, 16));
        const QImage image = pixmap.toImage();
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                QVERIFY2(image.pixelColor(x, y) == QColor(0, 255, 0),
                         qPrintable(QStringLiteral("%1,%2").arg(x).arg(y)));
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

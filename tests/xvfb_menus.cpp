// Menus on a real X server: separators are plain lines (never a "-" beside a line), a recent search
// term shows its "&" as it stands, and the recent applications fit the screen with whole icons. Also run
// at scale 1.5 and 2 (QT_SCALE_FACTOR). Leaves menus-*.png in the build folder for a look by eye.
#include "mainwindow/mainmenubar.h"
#include "prefs/owrecentitems.h"
#include "support/intakefixture.h"
#include "support/looks.h"
#include "support/patience.h"
#include "support/recentfile.h"
#include "support/screenshot.h"
#include "texts/modulelanguage.h"
#include "texts/textlookup.h"
#include "ui/menus.h"
#include "ui/searchfield.h"
#include "ui/windowedmenu.h"

#include <QDir>
#include <QMenu>
#include <QHelpEvent>
#include <QResizeEvent>
#include <QScreen>
#include <QStyle>
#include <QTemporaryDir>
#include <QTextDocumentFragment>
#include <QToolTip>
#include <QWheelEvent>
#include <QtTest>

#include <algorithm>

using testsupport::Look;

namespace {

// The runs of columns in rect (logical coordinates) that hold any pixel clearly apart from the
// background: one run for a plain line, two for a "-" drawn beside it.
QList<QPair<int, int>> inkRuns(const QImage &image, const QRect &rect)
{
    const qreal dpr = image.devicePixelRatio();
    const QRect r(QPointF(rect.topLeft() * dpr).toPoint(), QPointF(rect.bottomRight() * dpr).toPoint());
    const QColor background = testsupport::dominantColor(image, rect);
    QList<QPair<int, int>> runs;
    for (int x = r.left(); x <= r.right(); ++x) {
        bool ink = false;
        for (int y = r.top(); y <= r.bottom() && !ink; ++y)
            ink = testsupport::contrastRatio(background, QColor(image.pixel(x, y))) > 1.1;
        if (!ink)
            continue;
        if (!runs.isEmpty() && runs.last().second == x - 1)
            runs.last().second = x;
        else
            runs.append({x, x});
    }
    return runs;
}

// "menus-x.png", or "menus-x-scale2.png" at another scale than 1.
QString shotName(QString fileName)
{
    const qreal scale = qApp->devicePixelRatio();
    if (scale != 1.0)
        fileName.insert(fileName.lastIndexOf(QLatin1Char('.')), QStringLiteral("-scale%1").arg(scale));
    return fileName;
}

// Pops menu up on screen and returns what the screen shows of it, read while it shows. A menu closed
// before it was read (the window system may close one) is popped up again, a few times; a null image
// when it never stayed.
QImage shoot(QMenu *menu, const QString &fileName, QPoint at = QPoint(40, 40))
{
    for (int attempt = 0; attempt < 3; ++attempt) {
        menu->popup(at);
        if (!QTest::qWaitForWindowExposed(menu, testsupport::kPatienceMs))
            qWarning("menu not exposed");
        // Drawn now: a slow first drawing (a sanitizer build) would otherwise leave the screen black when
        // it is read. The entries' icons arrive after it, as the user sees them, and are drawn again.
        menu->repaint();
        if (!QTest::qWaitFor([] { return !OWRecentItems::iconsArriving(); }, testsupport::kPatienceMs))
            qWarning("recent applications' icons still missing");
        if (menu->isVisible())
            menu->repaint();
        const QImage image = testsupport::screenshot(menu, shotName(fileName));
        menu->hide();
        if (!image.isNull())
            return image;
        qWarning("menu closed before it was read: popped up again");
    }
    return {};
}

// The first run of ink in the row of action, in device pixels: the icon, which comes before the text.
// Pops parent up and opens submenu from it, as the pointer resting on its entry would.
bool openSubmenu(QMenu &parent, QMenu *submenu)
{
    parent.popup(QPoint(0, 40));
    if (!QTest::qWaitForWindowExposed(&parent, testsupport::kPatienceMs))
        return false;
    parent.setActiveAction(submenu->menuAction());
    return QTest::qWaitFor([submenu] { return submenu->isVisible(); }, testsupport::kPatienceMs)
        && QTest::qWaitForWindowExposed(submenu, testsupport::kPatienceMs);
}

// The recent applications put into parent ahead of an "Add Application" item, and opened from it.
QMenu *openRecentSubmenu(QMenu &parent)
{
    parent.addAction(QStringLiteral("Add Application"));
    OWRecentItems::InstallRecentMenu(&parent, 0);
    QMenu *recent = OWRecentItems::myMenu();
    return openSubmenu(parent, recent) ? recent : nullptr;
}

QPair<int, int> iconColumns(const QImage &image, const QMenu *menu, QAction *action)
{
    const auto runs = inkRuns(image, menu->actionGeometry(action).adjusted(2, 1, -2, -1));
    return runs.isEmpty() ? QPair<int, int>(-1, -2) : runs.first();
}

void checkSeparators(QMenu *menu, const QImage &image, int expected)
{
    int seen = 0;
    const auto actions = menu->actions();
    for (QAction *a : actions) {
        if (!a->isSeparator() || !a->isVisible())
            continue;
        ++seen;
        QCOMPARE(a->text(), QString());
        // Inside the menu's frame, which runs down both edges of every row.
        const auto runs = inkRuns(image, menu->actionGeometry(a).adjusted(1, 0, -1, 0));
        QString described;
        for (const auto &run : runs)
            described += QStringLiteral(" %1-%2").arg(run.first).arg(run.second);
        QVERIFY2(runs.size() == 1, qPrintable(QStringLiteral("ink in a separator at columns") + described));
        // The line spans the menu, not a rest of it beside a label.
        QVERIFY(runs.first().second - runs.first().first > menu->width() * image.devicePixelRatio() / 2);
    }
    QCOMPARE(seen, expected);
}

} // namespace

class TestMenusOnScreen : public QObject
{
    Q_OBJECT
    QTemporaryDir apps;
    // A window that keeps the focus while the menus open and close, as the main window does for the
    // user. Without one the program turns inactive 100 ms after a menu closes, and Qt closes every menu
    // that is still on its way to the screen by then (a sanitizer build's first showing of a menu).
    QWidget keeper;

private slots:
    void initTestCase()
    {
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
        // Low on the right, clear of every menu.
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        keeper.setGeometry(screen.right() - 40, screen.bottom() - 40, 30, 30);
        keeper.show();
        keeper.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&keeper, testsupport::kPatienceMs));
        // No localized values: every text shows its default.
        texts::setSource([](const QString &, const QString &) { return std::optional<QString>(); });
    }
    void cleanupTestCase() { testsupport::applyLook(Look::Light); }

    void barSeparators_data()
    {
        QTest::addColumn<Look>("look");
        QTest::addColumn<QString>("menu");
        QTest::addColumn<int>("separators");
        for (Look look : {Look::Light, Look::Dark}) {
            const QString name = testsupport::lookName(look);
            QTest::newRow(qPrintable(name + " edit")) << look << "EditMenu" << 2;
            QTest::newRow(qPrintable(name + " help")) << look << "MnuHelp" << 2;
        }
    }
    void barSeparators()
    {
        QFETCH(Look, look);
        QFETCH(QString, menu);
        QFETCH(int, separators);
        testsupport::applyLook(look);
        QMenu *m = ui::menuEntry(MainMenuBar::instance(), menu);
        const QImage image = shoot(m, QStringLiteral("menus-%1-%2.png").arg(menu, testsupport::lookName(look)));
        QVERIFY2(!image.isNull(), "the menu never stayed on the screen to be read");
        checkSeparators(m, image, separators);
    }

    void recentApplicationsSeparator()
    {
        testsupport::applyLook(Look::Light);
        const QString bundle = apps.filePath(QStringLiteral("Trinidad & Tobago.app"));
        QVERIFY(QDir().mkpath(bundle + QStringLiteral("/Contents")));
        testsupport::writeRecentFile({bundle});

        QMenu parent;
        OWRecentItems::InstallRecentMenu(&parent, 0);
        QMenu *recent = OWRecentItems::myMenu();
        QVERIFY(recent);
        const QImage image = shoot(recent, QStringLiteral("menus-recent-applications.png"));
        QVERIFY2(!image.isNull(), "the menu never stayed on the screen to be read");
        checkSeparators(recent, image, 1);
        QCOMPARE(recent->actions().first()->iconText(), QStringLiteral("Trinidad & Tobago"));
    }

    // Each entry's icon fills its slot as "Clear Menu"'s does, at every scale: a 16-point slot takes the
    // 32-pixel picture at scale 2. Both kinds of picture: the bundle's own and the desktop's for a folder.
    void recentApplicationIconsAreWhole()
    {
        testsupport::applyLook(Look::Light);
        const QString own = testsupport::makeBundle(apps.path(), QStringLiteral("Red.app"), {}, QColor(255, 0, 0));
        const QString plain = apps.filePath(QStringLiteral("Plain.app"));
        QVERIFY(QDir().mkpath(plain + QStringLiteral("/Contents")));
        testsupport::writeRecentFile({own, plain});

        QMenu parent;
        OWRecentItems::InstallRecentMenu(&parent, 0);
        QMenu *recent = OWRecentItems::myMenu();
        const QImage image = shoot(recent, QStringLiteral("menus-recent-icons.png"));
        QVERIFY2(!image.isNull(), "the menu never stayed on the screen to be read");
        const auto entries = OWRecentItems::entries(recent);
        QCOMPARE(entries.size(), 2);
        const qreal dpr = image.devicePixelRatio();
        QCOMPARE(dpr, qApp->devicePixelRatio());
        const double slot = recent->style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, recent) * dpr;

        const auto clear = iconColumns(image, recent, recent->actions().constLast());
        const auto red = iconColumns(image, recent, entries.at(0));
        const auto folder = iconColumns(image, recent, entries.at(1));
        const auto describe = [&](const char *what, QPair<int, int> run) {
            return QStringLiteral("%1: columns %2-%3, slot %4 pixels").arg(QLatin1String(what)).arg(run.first)
                .arg(run.second).arg(slot);
        };
        // The bundle's own square picture spans the slot; the folder picture most of it, like "Clear Menu".
        QVERIFY2(red.second - red.first + 1 >= slot - 1 && red.second - red.first + 1 <= slot + 1,
                 qPrintable(describe("own picture", red)));
        QVERIFY2(folder.second - folder.first + 1 >= 0.7 * slot, qPrintable(describe("folder picture", folder)));
        // Centred in the same slot, not drawn into a corner of it.
        const double slotCentre = (clear.first + clear.second) / 2.0;
        QVERIFY2(std::abs((red.first + red.second) / 2.0 - slotCentre) <= dpr,
                 qPrintable(describe("own picture", red)));
        QVERIFY2(std::abs((folder.first + folder.second) / 2.0 - slotCentre) <= 2 * dpr,
                 qPrintable(describe("folder picture", folder)));
        // The own picture is red from top to bottom of its square as well.
        const int column = (red.first + red.second) / 2;
        const QRect row = recent->actionGeometry(entries.at(0));
        int redRows = 0;
        for (int y = int(row.top() * dpr); y < int((row.bottom() + 1) * dpr); ++y) {
            const QColor c = image.pixelColor(column, y);
            redRows += c.red() > 200 && c.green() < 60 && c.blue() < 60;
        }
        QVERIFY2(redRows >= slot - 1 && redRows <= slot + 1, qPrintable(QStringLiteral("%1 red rows").arg(redRows)));
    }

    // A long application name at a 16-point desktop font: the submenu still fits beside the menu it
    // hangs from, the text is shortened with "…", and the whole path shows as the entry's tooltip.
    void longRecentNamesFitTheScreen()
    {
        testsupport::applyLook(Look::Light);
        QFont font = QApplication::font();
        font.setPointSize(16);
        QApplication::setFont(font);
        const auto restore = qScopeGuard([] { testsupport::applyLook(Look::Light); });
        const QString name = QStringLiteral("Salt & Pepper ") + QString(120, QLatin1Char('W')) + QStringLiteral(" End");
        const QString bundle = apps.filePath(name + QStringLiteral(".app"));
        QVERIFY(QDir().mkpath(bundle + QStringLiteral("/Contents")));
        testsupport::writeRecentFile({bundle});

        QMenu parent;
        QMenu *recent = openRecentSubmenu(parent);
        QVERIFY(recent);
        testsupport::screenshot(recent, shotName(QStringLiteral("menus-recent-long.png")));

        const QRect screen = parent.screen()->availableGeometry();
        // Whole on the screen, beside the menu (a submenu overlaps its menu's edge by a pixel or so).
        QVERIFY2(screen.contains(recent->geometry()) && recent->x() >= parent.geometry().right() - 2,
                 qPrintable(QStringLiteral("menu %1 %2 %3x%4, submenu %5 %6 %7x%8, screen %9 wide")
                                .arg(parent.x()).arg(parent.y()).arg(parent.width()).arg(parent.height())
                                .arg(recent->x()).arg(recent->y()).arg(recent->width()).arg(recent->height())
                                .arg(screen.width())));
        OWRecentItems *entry = OWRecentItems::entries(recent).at(0);
        const QString shown = entry->iconText(); // as the menu draws it
        QVERIFY2(shown.startsWith(QStringLiteral("Salt & ")) && shown.endsWith(QStringLiteral("W End"))
                     && shown.contains(QChar(0x2026)),
                 qPrintable(shown));

        const QPoint at = recent->actionGeometry(entry).center();
        QHelpEvent help(QEvent::ToolTip, at, recent->mapToGlobal(at));
        QCoreApplication::sendEvent(recent, &help);
        QTRY_VERIFY(QToolTip::isVisible());
        QCOMPARE(QTextDocumentFragment::fromHtml(QToolTip::text()).toPlainText(), bundle);
        QToolTip::hideText();
        parent.hide();
    }

    // Names that differ only in their middle, at a 16-point font: the shortened texts keep the part
    // that tells them apart, as the menu shows them.
    void shortenedNamesStayApart()
    {
        testsupport::applyLook(Look::Font16);
        const auto restore = qScopeGuard([] { testsupport::applyLook(Look::Light); });
        const QStringList numbers{"2021", "2022", "2023", "2024"};
        QStringList paths;
        for (const QString &number : numbers)
            paths << apps.filePath(QStringLiteral("Project & Portfolio Manager %1 with a very long name.app").arg(number));
        testsupport::writeRecentFile(paths);

        QMenu parent;
        QMenu *recent = openRecentSubmenu(parent);
        QVERIFY(recent);
        testsupport::screenshot(recent, shotName(QStringLiteral("menus-recent-alike.png")));

        const auto entries = OWRecentItems::entries(recent);
        QCOMPARE(entries.size(), numbers.size());
        const int budget = recent->screen()->availableGeometry().width() / 3;
        QStringList shown;
        for (int i = 0; i < entries.size(); ++i) {
            const QString text = entries.at(i)->iconText(); // as the menu draws it
            shown << text;
            QVERIFY2(text.contains(QChar(0x2026)), qPrintable(text)); // the names are too long to show whole
            // Both ends stay, as far as the room takes them (less at a higher scale).
            QVERIFY2(text.startsWith(QStringLiteral("Pro")) && text.endsWith(QStringLiteral("me")), qPrintable(text));
            QVERIFY2(text.contains(numbers.at(i)), qPrintable(text));
            QVERIFY2(recent->fontMetrics().horizontalAdvance(text) <= budget, qPrintable(text));
        }
        QCOMPARE(QSet<QString>(shown.cbegin(), shown.cend()).size(), shown.size());
        parent.hide();
    }

    // Hundreds of entries: the submenu is one column within the screen that scrolls, so the keyboard
    // and the mouse wheel reach every entry and "Clear Menu", which reads as it should where it shows.
    void aLongRecentListScrollsInOneColumn_data()
    {
        testsupport::addLookRows({Look::Light, Look::Dark, Look::German, Look::Font16});
    }
    void aLongRecentListScrollsInOneColumn()
    {
        QFETCH(Look, look);
        testsupport::applyLook(look);
        const auto restore = qScopeGuard([] { testsupport::applyLook(Look::Light); });
        QStringList paths;
        for (int i = 0; i < 400; ++i)
            paths << apps.filePath(QStringLiteral("Application %1.app").arg(i));
        // The widest row lies far down, in fewer letters than most: the menu keeps room for it from the start.
        paths[300] = apps.filePath(QStringLiteral("WWWWWWWWWWWWWW.app"));
        testsupport::writeRecentFile(paths);

        QMenu parent;
        QMenu *recent = openRecentSubmenu(parent);
        QVERIFY(recent);

        const QRect screen = recent->screen()->availableGeometry();
        const auto describe = [&] {
            return QStringLiteral("submenu %1,%2 %3x%4 on a screen of %5x%6")
                .arg(recent->x()).arg(recent->y()).arg(recent->width()).arg(recent->height())
                .arg(screen.width()).arg(screen.height());
        };
        QVERIFY2(screen.contains(recent->geometry()), qPrintable(describe()));
        const auto entries = OWRecentItems::entries(recent);
        QCOMPARE(entries.size(), paths.size());
        // It holds a screenful of rows, each shown whole, in one column far narrower than the screen.
        const auto shownWhole = [&](QAction *action) {
            return recent->actions().contains(action) && recent->rect().contains(recent->actionGeometry(action));
        };
        const auto held = recent->actions();
        QVERIFY2(held.size() > 10 && held.size() < paths.size(), qPrintable(QString::number(held.size())));
        const auto rowAt = [&](QAction *action) {
            const QRect row = recent->actionGeometry(action);
            return QStringLiteral("row %1,%2 %3x%4 in ").arg(row.x()).arg(row.y()).arg(row.width()).arg(row.height())
                + describe();
        };
        for (QAction *action : held) {
            QVERIFY2(shownWhole(action), qPrintable(rowAt(action)));
            QCOMPARE(recent->actionGeometry(action).x(), recent->actionGeometry(entries.constFirst()).x());
        }
        QVERIFY2(recent->width() < screen.width() / 2, qPrintable(describe()));
        const int width = recent->width();
        // An arrow shows where more rows wait: below only, at the top of the list.
        const QRect upArrow(0, 0, recent->width(), recent->actionGeometry(held.constFirst()).top());
        const QRect downArrow(0, recent->actionGeometry(held.constLast()).bottom() + 1, recent->width(),
                              recent->height() - recent->actionGeometry(held.constLast()).bottom() - 1);
        const auto arrowShows = [&](const QImage &image, const QRect &band) {
            return !inkRuns(image, band.adjusted(2, 1, -2, -1)).isEmpty();
        };
        QImage image = testsupport::screenshot(recent, shotName(QStringLiteral("menus-recent-top-%1.png")
                                                                     .arg(testsupport::lookName(look))));
        QVERIFY2(!image.isNull(), "the menu closed before it was read");
        QVERIFY(!arrowShows(image, upArrow));
        QVERIFY(arrowShows(image, downArrow));

        // The keyboard: End reaches "Clear Menu", Home the newest entry, Up from there "Clear Menu" again,
        // Down from there the newest entry.
        QTest::keyClick(recent, Qt::Key_End);
        QAction *clear = recent->activeAction();
        QVERIFY(OWRecentItems::isClearItem(clear));
        QVERIFY(shownWhole(clear));
        image = testsupport::screenshot(recent, shotName(QStringLiteral("menus-recent-scrolled-%1.png")
                                                             .arg(testsupport::lookName(look))));
        QVERIFY2(!image.isNull(), "the menu closed before it was read");
        QCOMPARE(clear->iconText(), ModuleLanguage::langClearMenu());
        QVERIFY2(testsupport::textContrast(image, recent->actionGeometry(clear)) > 3, "no text on the last row");
        QVERIFY(arrowShows(image, upArrow));
        QTest::keyClick(recent, Qt::Key_Home);
        QCOMPARE(recent->activeAction(), entries.constFirst());
        QVERIFY(shownWhole(entries.constFirst()));
        QVERIFY(!shownWhole(clear));
        QTest::keyClick(recent, Qt::Key_Up);
        QCOMPARE(recent->activeAction(), clear);
        QVERIFY(shownWhole(clear));
        QTest::keyClick(recent, Qt::Key_Down);
        QCOMPARE(recent->activeAction(), entries.constFirst());
        // Down walks through every entry in order, each shown whole in its turn, then to "Clear Menu"; the
        // menu keeps its width and its place on the screen throughout.
        const QRect opened = recent->geometry();
        for (qsizetype i = 1; i < entries.size(); ++i) {
            QTest::keyClick(recent, Qt::Key_Down);
            QCOMPARE(recent->activeAction(), entries.at(i));
            QVERIFY2(shownWhole(entries.at(i)), qPrintable(QString::number(i)));
            QCOMPARE(recent->width(), width);
        }
        QTest::keyClick(recent, Qt::Key_Down);
        QCOMPARE(recent->activeAction(), clear);
        QCOMPARE(recent->width(), width);
        QCOMPARE(recent->geometry().topLeft(), opened.topLeft());
        QVERIFY2(screen.contains(recent->geometry()), qPrintable(describe()));
        // Page keys move by about a screenful.
        QTest::keyClick(recent, Qt::Key_PageUp);
        const qsizetype paged = entries.indexOf(recent->activeAction());
        QVERIFY2(paged > 0 && paged < entries.size() - held.size() / 2, qPrintable(QString::number(paged)));
        QVERIFY(shownWhole(entries.at(paged)));
        // Tab walks as Down does, past the rows held.
        QTest::keyClick(recent, Qt::Key_Home);
        for (int i = 0; i < held.size(); ++i)
            QTest::keyClick(recent, Qt::Key_Tab);
        QCOMPARE(recent->activeAction(), entries.at(held.size()));
        QTest::keyClick(recent, Qt::Key_Backtab);
        QCOMPARE(recent->activeAction(), entries.at(held.size() - 1));

        // Opened again, it starts at the top.
        recent->hide();
        QVERIFY(openSubmenu(parent, recent));
        QVERIFY(shownWhole(entries.constFirst()));
        // As wide as before, or narrower where the first opening came before the whole list was measured
        // (a busy machine); never too narrow for the widest row, as the wheel's way down shows.
        const int reopened = recent->width();
        QVERIFY2(reopened <= width, qPrintable(describe()));

        // The mouse: resting on the lower arrow scrolls down; the wheel scrolls back to the top and down to
        // the end, where a click clears.
        QTest::keyClick(recent, Qt::Key_Home);
        const QPoint inside = recent->rect().center();
        // Sent to the menu: where the pointer already rests, the server would report no move.
        const auto movePointer = [&](QPoint to) {
            QMouseEvent move(QEvent::MouseMove, to, recent->mapToGlobal(to), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
            QCoreApplication::sendEvent(recent, &move);
        };
        movePointer(QPoint(recent->width() / 2, downArrow.center().y()));
        QTRY_VERIFY(!shownWhole(entries.constFirst()));
        movePointer(inside);
        // A click on an arrow scrolls too, and leaves the menu open.
        QTest::keyClick(recent, Qt::Key_Home);
        QTest::mouseClick(recent, Qt::LeftButton, {}, QPoint(recent->width() / 2, downArrow.center().y()));
        QVERIFY(recent->isVisible());
        QVERIFY(!shownWhole(entries.constFirst()));
        movePointer(inside);
        const auto turnWheel = [&](int delta) {
            QWheelEvent wheel(inside, recent->mapToGlobal(inside), QPoint(), QPoint(0, delta), Qt::NoButton,
                              Qt::NoModifier, Qt::NoScrollPhase, false);
            QCoreApplication::sendEvent(recent, &wheel);
        };
        for (int turn = 0; turn < paths.size() && !shownWhole(entries.constFirst()); ++turn)
            turnWheel(120);
        QVERIFY(shownWhole(entries.constFirst()));
        for (int turn = 0; turn < paths.size() && !shownWhole(clear); ++turn)
            turnWheel(-120);
        QVERIFY(shownWhole(clear));
        QCOMPARE(recent->width(), reopened);
        QTest::mouseClick(recent, Qt::LeftButton, {}, recent->actionGeometry(clear).center());
        QTRY_VERIFY(OWRecentItems::entries(OWRecentItems::myMenu()).isEmpty());
        parent.hide();
    }

    // A shown menu given room for wider rows widens, and one told its rows are narrower keeps its width:
    // it never narrows while it shows, not even for a moment. The screen would show that moment, and
    // the window system may report the narrower width back after the kept one (rows wider than the menu).
    void aShownMenuNeverNarrows()
    {
        ui::WindowedMenu menu(QStringLiteral("Rows"));
        QList<QAction *> rows;
        for (int i = 0; i < 500; ++i)
            rows << new QAction(QStringLiteral("Row %1").arg(i), &menu);
        menu.setRows([&rows] { return rows.size(); }, [&rows](qsizetype row) { return rows.value(row); });
        menu.popup(QPoint(40, 40));
        QVERIFY(QTest::qWaitForWindowExposed(&menu, testsupport::kPatienceMs));
        QVERIFY(menu.isWindowed());
        struct Widths : QObject
        {
            QList<int> seen;
            bool eventFilter(QObject *, QEvent *event) override
            {
                if (event->type() == QEvent::Resize)
                    seen << static_cast<QResizeEvent *>(event)->size().width();
                return false;
            }
        } widths;
        menu.installEventFilter(&widths);
        const auto rowsFit = [&menu] {
            const auto held = menu.actions();
            return std::all_of(held.cbegin(), held.cend(),
                               [&menu](QAction *row) { return menu.rect().contains(menu.actionGeometry(row)); });
        };
        const auto seen = [&widths] {
            QStringList list;
            for (int width : std::as_const(widths.seen))
                list << QString::number(width);
            return list.join(u' ');
        };

        const auto neverBelow = [&widths](int width) {
            return std::all_of(widths.seen.cbegin(), widths.seen.cend(), [width](int seen) { return seen >= width; });
        };
        const int opened = menu.width();
        menu.setTextWidthHint(menu.fontMetrics().horizontalAdvance(QString(40, QLatin1Char('W'))));
        const int widened = menu.width();
        QVERIFY2(widened > opened, qPrintable(QStringLiteral("%1 to %2").arg(opened).arg(widened)));
        QVERIFY(rowsFit());
        QVERIFY2(neverBelow(opened), qPrintable(QStringLiteral("opened %1 wide, then %2").arg(opened).arg(seen())));
        widths.seen.clear();
        menu.setTextWidthHint(1);
        QCOMPARE(menu.width(), widened);
        QVERIFY(rowsFit());
        QVERIFY2(neverBelow(widened), qPrintable(QStringLiteral("%1 wide, then %2").arg(widened).arg(seen())));
        menu.hide();
    }

    // A copy open low on the screen that a hand-over makes long stays on the screen; cleared while it
    // shows and scrolled, it holds what is left.
    void aListThatChangesWhileShownStaysOnScreen()
    {
        testsupport::writeRecentFile({apps.filePath(QStringLiteral("One.app")), apps.filePath(QStringLiteral("Two.app"))});
        QMenu parent;
        for (int i = 0; i < 3; ++i)
            parent.addAction(QStringLiteral("Item %1").arg(i));
        OWRecentItems::InstallRecentMenu(&parent, 3);
        QMenu *recent = OWRecentItems::myMenu();
        parent.popup(QPoint(0, parent.screen()->availableGeometry().bottom() - 120));
        QVERIFY(QTest::qWaitForWindowExposed(&parent, testsupport::kPatienceMs));
        parent.setActiveAction(recent->menuAction());
        QTRY_VERIFY(recent->isVisible());
        const QRect screen = recent->screen()->availableGeometry();
        QStringList more;
        for (int i = 0; i < 300; ++i)
            more << apps.filePath(QStringLiteral("More %1.app").arg(i));
        OWRecentItems::addToRecentMenu(more);
        QTRY_COMPARE(OWRecentItems::entries(recent).size(), 302);
        QTRY_VERIFY(recent->actions().size() > 10);
        QVERIFY2(screen.contains(recent->geometry()), qPrintable(QStringLiteral("%1,%2 %3x%4").arg(recent->x()).arg(recent->y()).arg(recent->width()).arg(recent->height())));

        QTest::keyClick(recent, Qt::Key_End);
        OWRecentItems::clearMenu();
        const QPoint inside = recent->rect().center();
        QWheelEvent wheel(inside, recent->mapToGlobal(inside), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(recent, &wheel);
        QTest::keyClick(recent, Qt::Key_Up);
        const auto held = recent->actions();
        QCOMPARE(held.size(), 2);
        QVERIFY(OWRecentItems::isClearItem(held.constLast()));
        QVERIFY(!held.constFirst()->isVisible());
        parent.hide();
    }

    void recentSearchTermsShowTheirAmpersand()
    {
        testsupport::applyLook(Look::Light);
        ui::SearchField field;
        field.setRecentsHeading(QStringLiteral("Recent searches"));
        field.setRecentsClearText(QStringLiteral("Clear"));
        field.addRecentItems({QStringLiteral("Trinidad & Tobago"), QStringLiteral("A&&B"), QStringLiteral("&")});
        QMenu menu;
        field.buildRecentMenu(&menu);
        QStringList shown;
        const auto actions = menu.actions();
        for (QAction *a : actions)
            if (a->objectName() == QLatin1String("recentSearch"))
                shown << a->iconText(); // the text as the menu draws it, access-key marks taken out
        QCOMPARE(shown, (QStringList{"Trinidad & Tobago", "A&&B", "&"}));
        const QImage image = shoot(&menu, QStringLiteral("menus-recent-searches.png"));
        QVERIFY2(!image.isNull(), "the menu never stayed on the screen to be read");
        checkSeparators(&menu, image, 1);
    }
};

QTEST_MAIN(TestMenusOnScreen)
#include "xvfb_menus.moc"

// Menus on a real X server: separators are plain lines (never a "-" beside a line), and a recent search
// term shows its "&" as it stands. Leaves menus-*.png in the build folder for a look by eye.
#include "mainwindow/mainmenubar.h"
#include "prefs/ow_sandbox_kit.h"
#include "prefs/owrecentitems.h"
#include "support/looks.h"
#include "support/screenshot.h"
#include "texts/textlookup.h"
#include "ui/menus.h"
#include "ui/searchfield.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMenu>
#include <QScreen>
#include <QTemporaryDir>
#include <QtTest>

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

// Pops menu up on screen and returns what the screen shows of it.
QImage shoot(QMenu *menu, const QString &fileName)
{
    menu->popup(QPoint(40, 40));
    if (!QTest::qWaitForWindowExposed(menu))
        qWarning("menu not exposed");
    const QImage image = testsupport::screenshot(menu, fileName);
    menu->hide();
    return image;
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

private slots:
    void initTestCase()
    {
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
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
        checkSeparators(m, image, separators);
    }

    void recentApplicationsSeparator()
    {
        testsupport::applyLook(Look::Light);
        const QString bundle = apps.filePath(QStringLiteral("Trinidad & Tobago.app"));
        QVERIFY(QDir().mkpath(bundle + QStringLiteral("/Contents")));
        QVERIFY(QDir().mkpath(OW_Sandbox_Kit::appSupport()));
        QFile file(OWRecentItems::recentItemsFile());
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QJsonDocument(QJsonObject{{"0", bundle}}).toJson());
        file.close();

        QMenu parent;
        OWRecentItems::InstallRecentMenu(&parent, 0);
        QMenu *recent = OWRecentItems::myMenu();
        QVERIFY(recent);
        const QImage image = shoot(recent, QStringLiteral("menus-recent-applications.png"));
        checkSeparators(recent, image, 1);
        QCOMPARE(recent->actions().first()->iconText(), QStringLiteral("Trinidad & Tobago"));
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
        checkSeparators(&menu, image, 1);
    }
};

QTEST_MAIN(TestMenusOnScreen)
#include "xvfb_menus.moc"

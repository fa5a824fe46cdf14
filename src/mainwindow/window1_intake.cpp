// Taking an application in: the drop zone, drops on the window, the open dialog and the common
// completion that shows the chosen application.
#include "mainwindow/window1.h"

#include "flags/pictures.h"
#include "mainwindow/chosenapp.h"
#include "mainwindow/filetypesdrop.h"
#include "mainwindow/window1_launch.h"
#include "platform/appearance.h"
#include "platform/bundles.h"
#include "platform/dialogs.h"
#include "prefs/owrecentitems.h"
#include "texts/modulelanguage.h"
#include "ui/canvas.h"
#include "ui/focusring.h"
#include "ui/graphics.h"
#include "ui/searchfield.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QIcon>
#include <QLabel>
#include <QMenu>
#include <QTimer>

using namespace ModuleLanguage;

namespace {

// The empty zone's inscription: its size, the smallest it may shrink to, and the space it keeps from
// the dashed border on either side.
constexpr int kInscriptionSize = 24;
constexpr int kSmallestInscription = 10;
constexpr qreal kInscriptionMargin = 6;
// The inscription reads at least this against the zone's fill, as large text must.
constexpr double kInscriptionContrast = 3.0;

bool sameName(const QString &a, const char *b)
{
    return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0;
}

// The first item of a drag, when it is an application; otherwise the user hears why, and nothing is taken.
QString droppedApplication(const QStringList &files)
{
    if (files.isEmpty())
        return {};
    const QString item = QDir::cleanPath(QFileInfo(files.first()).absoluteFilePath());
    if (!platform::bundles().isApplication(item)) {
        platform::message(platform::nameIsNoText(item) ? ModuleLanguage::langNameNotText().replace(QStringLiteral("##"), item)
                                                       : langDropAppsOnly());
        return {};
    }
    return item;
}

QAction *addEntry(QMenu *menu, const char *name, const QString &text, const Picture &icon)
{
    QAction *entry = menu->addAction(toIcon(icon), text);
    entry->setObjectName(QLatin1String(name));
    return entry;
}

} // namespace

void Window1::Canvas1_Opening()
{
    // FileTypesDrop::All() names "special/any": every file or folder is accepted, the handler filters.
    Canvas1->acceptFileDrops(FileTypesDrop::acceptor(FileTypesDrop::All()));
    QString tip = langDoubleClick();
    for (const QString &line : {langMnuOpenApp(), langOpenRecent(), langShowAppInFinder(), langMnuClearApp()})
        tip += QStringLiteral("\n=> ") + line;
    Canvas1->setToolTip(tip);
}

void Window1::Canvas1_Paint(ui::Graphics &g)
{
    const bool dark = platform::appearance().isDark();
    const qreal w = g.width();
    const qreal h = g.height();
    if (Module1::DropPicture) {
        // The icon is the zone's backdrop; only its frame is drawn here.
        g.setDrawingColor(dark ? QColor(0xC0, 0xC0, 0xC0) : QColor(0x79, 0x79, 0x79));
        g.setPenSize(0.5);
        g.setLineDash({});
        if (platform::appearance().isMacOS26OrLater())
            g.drawRoundRectangle(0, 0, w, h, 25, 25);
        else
            g.drawRectangle(0, 0, w, h);
        return;
    }
    g.setPenSize(dark ? 1.5 : 2.0);
    const QColor fill = dark ? QColor(0x21, 0x21, 0x21) : QColor(0xEA, 0xEA, 0xEA);
    const QColor dashes = dark ? QColor(0x5E, 0x5E, 0x5E) : QColor(0x99, 0x99, 0x99);
    g.setDrawingColor(fill);
    g.fillRoundRectangle(0, 3, w, h - 6, 25, 25);
    g.setDrawingColor(dashes);
    g.setLineDash({4.0, 2.0});
    g.setLineDashOffset(1.5);
    g.setLineCap(Qt::FlatCap);
    g.drawRoundRectangle(0, 3, w, h - 6, 25, 25);
    g.setFontSize(kInscriptionSize);
    g.setBold(false);
    // The dashes' grey, taken just far enough toward black (white in dark) to read against the fill.
    g.setDrawingColor(ui::firstReadable(dashes, dark ? Qt::white : Qt::black, {fill}, kInscriptionContrast));
    const QStringList lines = langDropAppHere().toUpper().split(QLatin1Char('\n'));
    if (lines.size() < 3)
        return;
    // The text's leading blanks would push it off centre: what shows is centred.
    QStringList shown;
    for (int i = 0; i < 3; ++i)
        shown << lines.at(i).trimmed();
    // The longest line stays inside the dashed border; all three share its size. Measured by their ink,
    // so that the letters themselves sit in the middle.
    const qreal room = w - 2 * kInscriptionMargin;
    const auto ink = [&](const QString &line) { return QFontMetricsF(g.font()).tightBoundingRect(line); };
    const auto widest = [&] {
        qreal most = 0;
        for (const QString &line : std::as_const(shown))
            most = qMax(most, ink(line).width());
        return most;
    };
    for (int size = kInscriptionSize - 1; size >= kSmallestInscription && widest() > room; --size)
        g.setFontSize(size);
    for (int i = 0; i < 3; ++i) {
        const QRectF letters = ink(shown.at(i));
        g.drawText(shown.at(i), (w - letters.width()) / 2 - letters.left(), 32 + 40 * i);
    }
}

void Window1::Canvas1_DropObject(const QStringList &files)
{
    const QString item = droppedApplication(files);
    if (item.isEmpty())
        return;
    UpdateApp(item);
}

void Window1::Event_DropObject(const QStringList &files)
{
    const QString item = droppedApplication(files);
    if (item.isEmpty())
        return;
    QStringList languages;
    if (!readLanguages(item, languages))
        return;
    Module1::DropedApp = item;
    const bool sharp = devicePixelRatioF() > 1.0;
    QImage icon = platform::bundles().fileIcon(item, sharp ? 256 : 128).toImage();
    icon.setDevicePixelRatio(sharp ? 2.0 : 1.0);
    Module1::DropPicture = pictures::fromImage(icon);
    // The zone shows the icon of the application it now frames, not the one chosen before.
    Canvas1->setBackdrop(Module1::DropPicture);
    Canvas1->update();
    showLanguages(languages);
    // The run button starts the dropped application: the run label names it too. Its visibility, the
    // run button's and the recent list stay as they were.
    LabelRunApp->setText(platform::bundles().displayName(item));
}

void Window1::UpdateApp(const QString &app)
{
    if (app.isEmpty())
        return;
    QStringList languages;
    if (!readLanguages(app, languages))
        return;
    Module1::DropedApp = app;
    auto &bundles = platform::bundles();
    QIcon icon;
    icon.addPixmap(bundles.fileIcon(app, 128));
    icon.addPixmap(bundles.fileIcon(app, 256));
    Module1::DropPicture = pictures::fromIcon(icon, {QSize(128, 128)});
    Canvas1->setBackdrop(Module1::DropPicture);
    showLanguages(languages);
    LabelRunApp->setText(bundles.displayName(app));
    LabelRunApp->setVisible(true);
    cvRun->setVisible(true);
    OWRecentItems::addToRecentMenu(app);
}

void Window1::ImportApp()
{
    const auto chosen = platform::dialogs().openItem(langSelectApplication(), platform::bundles().applicationsFolder());
    if (!chosen || chosen->isEmpty())
        return;
    if (platform::nameIsNoText(*chosen)) {
        platform::message(ModuleLanguage::langNameNotText().replace(QStringLiteral("##"), *chosen));
        return;
    }
    // Whatever the dialog returns is taken, application or not.
    UpdateApp(QDir::cleanPath(QFileInfo(*chosen).absoluteFilePath()));
}

void Window1::Canvas1_ConstructContextualMenu(QMenu *menu, QPoint)
{
    addEntry(menu, "OpenApp", langMnuOpenApp(), Pictures::plus16());
    OWRecentItems::InstallRecentMenu(menu, 1);
    menu->addSeparator()->setObjectName(QStringLiteral("Seperator"));
    if (!Module1::DropedApp.isEmpty())
        addEntry(menu, "ShowAppInFinder", langShowAppInFinder(), Pictures::FinderBlau16());
    addEntry(menu, "ClearApp", langMnuClearApp(), Pictures::Delete16());
}

void Window1::Canvas1_ContextualMenuItemSelected(QAction *item)
{
    if (!item)
        return;
    const QString name = item->objectName();
    if (sameName(name, "OpenApp")) {
        ImportApp();
    } else if (sameName(name, "ShowAppInFinder")) {
        if (!platform::bundles().reveal(Module1::DropedApp))
            platform::message(langAppNotExists());
    } else if (sameName(name, "ClearApp")) {
        Module1::DropPicture = nullptr;
        // The cleared application's icon goes too, or its corners would show around the empty look.
        Canvas1->setBackdrop(nullptr);
        Canvas1->update();
        LabelRunApp->setText(QString());
        Module1::DropedApp.clear();
        TimerRunApp->stop();
        LabelLanguageCount->setText(langDetectedLanguages());
        SearchField1->setText(QString());
        FillRegionValues(QString());
        PopupMenuLanguage->clear();
        cvFlag->setVisible(false);
        cvRun->setVisible(false);
    }
}

void Window1::Canvas1_DoublePressed(int, int)
{
    if (Module1::DropedApp.isEmpty()) {
        Canvas1->setFocus(Qt::MouseFocusReason);
        ImportApp();
        return;
    }
    launcher::launchFromInterface(*this, Canvas1);
}

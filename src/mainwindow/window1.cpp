#include "mainwindow/window1.h"

#include "flags/pictures.h"
#include "mainwindow/arlistbox.h"
#include "mainwindow/filetypesdrop.h"
#include "mainwindow/mainmenubar.h"
#include "platform/appearance.h"
#include "platform/nativewindow.h"
#include "prefs/module1.h"
#include "texts/modulelanguage.h"
#include "ui/canvas.h"
#include "ui/edges.h"
#include "ui/elidedlabel.h"
#include "ui/focusring.h"
#include "ui/graphics.h"
#include "ui/guard.h"
#include "ui/listbox.h"
#include "ui/menus.h"
#include "ui/searchfield.h"
#include "update/versionchecksocket.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFontInfo>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QStyleOptionFrame>
#include <QTimer>
#include <QVBoxLayout>

using namespace ModuleLanguage;
using ui::FollowBottom;
using ui::FollowLeft;
using ui::FollowRight;
using ui::FollowTop;

namespace {

// "System" at a size in points: the interface font at that many logical pixels; 0 keeps its size.
QFont systemFont(int points, bool bold = false)
{
    QFont font = QApplication::font();
    if (points > 0)
        font.setPixelSize(points);
    font.setBold(bold);
    return font;
}

// The gap a label that grows keeps to the next control.
constexpr int kColumnGap = 4;

// The smallest size a fitted control font is taken down to.
constexpr int kSmallestFittedPixels = 6;

// The height that control, made height points high, leaves for a line of its text.
int textRoom(QWidget *control, int height)
{
    QStyle *style = control->style();
    const QRect rect(0, 0, qMax(1, control->width()), height);
    if (auto *combo = qobject_cast<QComboBox *>(control)) {
        QStyleOptionComboBox option;
        option.initFrom(combo);
        option.rect = rect;
        option.editable = combo->isEditable();
        option.frame = combo->hasFrame();
        return style->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, combo).height();
    }
    if (auto *edit = qobject_cast<QLineEdit *>(control)) {
        QStyleOptionFrame option;
        option.initFrom(edit);
        option.rect = rect;
        option.lineWidth = edit->hasFrame() ? style->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit) : 0;
        option.midLineWidth = 0;
        option.state |= QStyle::State_Sunken;
        const QRect contents = style->subElementRect(QStyle::SE_LineEditContents, &option, edit);
        return contents.marginsRemoved(edit->textMargins()).height();
    }
    return height;
}

// The interface font at its own size where a line of it fits control at its fixed height, else as
// much smaller as it takes: a large desktop font would otherwise have its letters cut at the bottom.
QFont fittedFont(QWidget *control, int height)
{
    QFont font = QApplication::font();
    const int room = textRoom(control, height);
    int pixels = QFontInfo(font).pixelSize();
    while (pixels > kSmallestFittedPixels && QFontMetrics(font, control).height() > room)
        font.setPixelSize(--pixels);
    return font;
}

ui::ElidedLabel *makeLabel(QWidget *parent, const char *name, const QString &text, int points, bool bold = false)
{
    auto *label = new ui::ElidedLabel(parent);
    label->setObjectName(QLatin1String(name));
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setFont(systemFont(points, bold));
    label->setWordWrap(false);
    return label;
}

} // namespace

Window1::Window1()
{
    // 1. Title, 2. the shared menu bar above a content area that holds every control.
    setWindowTitle(langAppName());
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->setSizeConstraint(QLayout::SetMinAndMaxSize);
    content_ = new ui::Canvas(this);
    content_->setObjectName(QStringLiteral("Window1Content"));
    layout->addWidget(content_);
    ui::attachMenuBar(this, MainMenuBar::instance());
    AddMenuHandlers();

    // 3. A document window with close and minimize buttons only, resizable within limits.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint);
    content_->setMinimumSize(kMinWidth, kMinHeight);
    content_->setMaximumSize(kMaxSize, kMaxSize);
    content_->resize(kWidth, kHeight);
    edges_ = new ui::EdgeLayout(content_, QSize(kWidth, kHeight));

    // 4. The controls, then the opening work of the controls and of the window.
    buildControls();
    resize(QSize(kWidth, kHeight) + (layout->totalMinimumSize() - content_->minimumSize()));
    edges_->apply();
    runOpeningWork();
}

Window1::~Window1()
{
    ui::detachMenuBar(this, MainMenuBar::instance());
}

Window1 *Window1::instance()
{
    Window1 *w = ui::implicitInstance<Window1>();
    if (!w->shown_) {
        w->shown_ = true;
        w->show();
    }
    return w;
}

QWidget *Window1::content() const
{
    return content_;
}

void Window1::buildControls()
{
    QWidget *c = content_;
    const auto place = [this](QWidget *control, int x, int y, int w, int h, ui::Edges edges) {
        control->setGeometry(x, y, w, h);
        edges_->follow(control, edges);
    };

    // 1
    TimerRunApp = new QTimer(this);
    TimerRunApp->setObjectName(QStringLiteral("TimerRunApp"));
    TimerRunApp->setInterval(4500);
    TimerRunApp->setSingleShot(false);
    connect(TimerRunApp, &QTimer::timeout, this, [this] { ui::guarded("TimerRunApp", [&] { TimerRunApp_Action(); }); });

    // 2
    Label1 = makeLabel(c, "Label1", langAvailableRegions(), 11);
    place(Label1, 413, 22, 285, 20, FollowLeft | FollowTop | FollowRight);

    // 3
    auto *languageCount = makeLabel(c, "LabelLanguageCount", langDetectedLanguages(), 11);
    LabelLanguageCount = languageCount;
    place(LabelLanguageCount, 180, 20, 209, 20, FollowLeft | FollowTop);
    // A longer count takes the free room up to the right column.
    languageCount->setRoom(0, 413 - kColumnGap - (180 + 209));

    // 4
    PopupMenuLanguage = new QComboBox(c);
    PopupMenuLanguage->setObjectName(QStringLiteral("PopupMenuLanguage"));
    PopupMenuLanguage->setCurrentIndex(-1);
    PopupMenuLanguage->setFocusPolicy(Qt::StrongFocus);
    place(PopupMenuLanguage, 180, 43, 209, 20, FollowLeft | FollowTop);
    PopupMenuLanguage->setFont(fittedFont(PopupMenuLanguage, 20));
    // The open list has room: its rows keep the desktop font whatever the closed popup needed.
    connect(PopupMenuLanguage->model(), &QAbstractItemModel::rowsInserted, PopupMenuLanguage,
            [popup = PopupMenuLanguage](const QModelIndex &, int first, int last) {
                for (int row = first; row <= last; ++row)
                    popup->setItemData(row, QApplication::font(), Qt::FontRole);
            });
    ui::addFocusRing(PopupMenuLanguage);

    // 5
    AppVersionsCheck = new VersionCheckSocket(this);
    AppVersionsCheck->setObjectName(QStringLiteral("AppVersionsCheck"));
    connect(AppVersionsCheck, &VersionCheckSocket::Finished, this, [this](VersionCheckSocket *sender, int code) {
        ui::guarded("AppVersionsCheck", [&] { AppVersionsCheck_Finished(sender, code); });
    });

    // 6
    CheckBoxDarkMode = new QCheckBox(langNoDarkMode(), c);
    CheckBoxDarkMode->setObjectName(QStringLiteral("CheckBoxDarkMode"));
    CheckBoxDarkMode->setChecked(false);
    place(CheckBoxDarkMode, 180, 84, 221, 20, FollowLeft | FollowTop);
    CheckBoxDarkMode->setFont(fittedFont(CheckBoxDarkMode, 20));
    ui::addFocusRing(CheckBoxDarkMode);
    connect(CheckBoxDarkMode, &QCheckBox::toggled, this,
            [this] { ui::guarded("CheckBoxDarkMode", [&] { CheckBoxDarkMode_ValueChanged(); }); });

    // 7: above the window's top edge and never shown.
    ListboxSort = new ui::ListBox(4, c);
    ListboxSort->setObjectName(QStringLiteral("ListboxSort"));
    ListboxSort->setFont(systemFont(0));
    ListboxSort->setFocusPolicy(Qt::NoFocus);
    place(ListboxSort, 180, -162, 300, 75, FollowLeft | FollowTop);
    ListboxSort->hide();

    // 8
    SearchField1 = new ui::SearchField(c);
    SearchField1->setObjectName(QStringLiteral("SearchField1"));
    SearchField1->setPlaceholderText(langSearchRegion());
    SearchField1->setRecentsHeading(langRecentSearches());
    SearchField1->setRecentsClearText(langClear());
    SearchField1->setMaximumRecentItems(-1);
    // A file dragged here also carries its path as text: the drop belongs to the window, not the search.
    SearchField1->setAcceptDrops(false);
    place(SearchField1, 413, 43, 285, 22, FollowLeft | FollowTop | FollowRight);
    // It has no font of its own: the interface font, fitted like the popup's.
    SearchField1->setFont(fittedFont(SearchField1, 22));
    ui::addFocusRing(SearchField1);
    connect(SearchField1, &ui::SearchField::pressed, this,
            [this] { ui::guarded("SearchField1", [&] { SearchField1_Pressed(); }); });
    connect(SearchField1, &ui::SearchField::focusLost, this,
            [this] { ui::guarded("SearchField1", [&] { SearchField1_FocusLost(); }); });
    // A window that closes or a program that ends (Quit, a signal) takes no focus from the field, which
    // leaves its terms unstored: they are stored then as a loss of focus stores them.
    connect(this, &ui::Window::closed, this, [this] { ui::guarded("SearchField1", [&] { storeSearchTermsAtEnd(); }); });
    connect(qApp, &QCoreApplication::aboutToQuit, this,
            [this] { ui::guarded("SearchField1", [&] { storeSearchTermsAtEnd(); }); });

    // 9
    LBRegionen = new ARListBox(2, c);
    LBRegionen->setObjectName(QStringLiteral("LBRegionen"));
    LBRegionen->setFont(systemFont(0));
    LBRegionen->setColumnWidths(QStringLiteral("30,250"));
    LBRegionen->verticalHeader()->setDefaultSectionSize(26);
    LBRegionen->horizontalHeader()->hide();
    LBRegionen->setShowGrid(false);
    LBRegionen->setFrameShape(QFrame::StyledPanel);
    LBRegionen->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    LBRegionen->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    LBRegionen->setDragEnabled(false);
    LBRegionen->setDragDropMode(QAbstractItemView::NoDragDrop);
    LBRegionen->setDropIndicatorShown(false);
    LBRegionen->setAttribute(Qt::WA_MacShowFocusRect, false);
    LBRegionen->bAlternateRows = true;
    // The style shows nothing when the list takes the focus; the keyboard user needs to see it.
    ui::addFocusRing(LBRegionen);
    place(LBRegionen, 413, 77, 285, 135, FollowLeft | FollowTop | FollowRight | FollowBottom);
    connect(LBRegionen, &ui::ListBox::rowSelectionChanged, this,
            [this] { ui::guarded("LBRegionen", [&] { LBRegionen_SelectionChanged(); }); });

    // 10
    cvFlag = new ui::Canvas(c);
    cvFlag->setObjectName(QStringLiteral("cvFlag"));
    place(cvFlag, 20, 160, 128, 70, FollowLeft | FollowTop);

    // 11
    LabelRegionCount = makeLabel(c, "LabelRegionCount", QStringLiteral("Count"), 10);
    LabelRegionCount->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    place(LabelRegionCount, 413, 222, 285, 20, FollowRight | FollowBottom);

    // 12
    cvRun = new ui::Canvas(c);
    cvRun->setObjectName(QStringLiteral("cvRun"));
    cvRun->setBackdrop(Pictures::RunButton70());
    cvRun->setTakesFocus(true);
    cvRun->setFocusRing(true);
    cvRun->setToolTip(langStartApp());
    place(cvRun, 180, 161, 70, 70, FollowLeft | FollowTop);
    cvRun->hide();
    cvRun->paint = [this](ui::Graphics &g) { cvRun_Paint(g); };
    cvRun->mouseEnter = [this] { cvRun_MouseEnter(); };
    cvRun->mouseExit = [this] { cvRun_MouseExit(); };
    cvRun->mouseDown = [this](QPoint p) { return cvRun_MouseDown(p.x(), p.y()); };

    // 13
    cvToolbarBorder = new ui::Canvas(c);
    cvToolbarBorder->setObjectName(QStringLiteral("cvToolbarBorder"));
    place(cvToolbarBorder, 0, 0, 718, 1, FollowLeft | FollowTop | FollowRight);
    cvToolbarBorder->paint = [this](ui::Graphics &g) { cvToolbarBorder_Paint(g); };

    // 14
    Canvas1 = new ui::Canvas(c);
    Canvas1->setObjectName(QStringLiteral("Canvas1"));
    Canvas1->setToolTip(langDoubleClick());
    place(Canvas1, 20, 20, 128, 128, FollowLeft | FollowTop);
    Canvas1->dropObject = [this](const QStringList &files) { Canvas1_DropObject(files); };
    Canvas1->paint = [this](ui::Graphics &g) { Canvas1_Paint(g); };
    Canvas1->constructContextualMenu = [this](QMenu *menu, QPoint p) { Canvas1_ConstructContextualMenu(menu, p); };
    Canvas1->contextualMenuItemSelected = [this](QAction *item) { Canvas1_ContextualMenuItemSelected(item); };
    Canvas1->doublePressed = [this](QPoint p) { Canvas1_DoublePressed(p.x(), p.y()); };

    // 15
    // A long application name is drawn smaller, and only past that shortened with "…", whole in its tooltip.
    LabelRunApp = makeLabel(c, "LabelRunApp", langStartApp(), 18, true);
    place(LabelRunApp, 20, 248, 678, 35, FollowLeft | FollowRight | FollowBottom);
    LabelRunApp->hide();

    // The window's own events: its background, drags by the background, drops beside the controls.
    content_->paint = [this](ui::Graphics &g) { Event_Paint(g); };
    content_->mouseDown = [this](QPoint p) {
        // Only the background itself: a press on a control (or one it passed on) moves nothing.
        if (content_->childAt(p))
            return false;
        return Event_MouseDown(p.x(), p.y());
    };
    content_->mouseDrag = [this](QPoint p) { Event_MouseDrag(p.x(), p.y()); };
    content_->dropObject = [this](const QStringList &files) { Event_DropObject(files); };

    const QList<QWidget *> tabOrder{Canvas1,          ListboxSort,  Label1,       LabelLanguageCount,
                                    PopupMenuLanguage, CheckBoxDarkMode, SearchField1, LBRegionen,
                                    cvFlag,           LabelRegionCount, cvRun,      cvToolbarBorder,
                                    LabelRunApp};
    for (qsizetype i = 1; i < tabOrder.size(); ++i)
        QWidget::setTabOrder(tabOrder[i - 1], tabOrder[i]);
}

void Window1::runOpeningWork()
{
    // The controls' own opening first, in the order they were created; the window's opening relies on it.
    ui::guarded("CheckBoxDarkMode opening", [&] { CheckBoxDarkMode_Opening(); });
    ui::guarded("SearchField1 opening", [&] { SearchField1_Opening(); });
    ui::guarded("LabelRegionCount opening", [&] { LabelRegionCount_Opening(); });
    ui::guarded("cvRun opening", [&] { cvRun_Opening(); });
    ui::guarded("Canvas1 opening", [&] { Canvas1_Opening(); });
    // A failing step leaves the window as the earlier steps made it.
    ui::guarded("Window1 opening", [&] { Event_Opening(); });
}

void Window1::Event_Opening()
{
    auto &native = platform::nativeWindows();
    native.setFrameAutosaveName(this, windowTitle());
    initialLocation = QPointF(0, 0);
    currentLocation = QPointF(0, 0);
    newOrigin = QPointF(0, 0);
    windowFrame = native.frame(this);
    AddRegion();
    FillRegionValues(QString());
    // Hidden at this moment, so the focus goes where Qt puts it when the window shows.
    LabelRunApp->setFocus();
    UpdateItems();
    content_->acceptFileDrops(FileTypesDrop::acceptor(FileTypesDrop::All()));
}

bool Window1::Event_MouseDown(int, int)
{
    auto &native = platform::nativeWindows();
    windowFrame = native.frame(this);
    const QPointF mouse = native.mouseLocation();
    initialLocation = QPointF(mouse.x() - windowFrame.x(), mouse.y() - windowFrame.y());
    return true;
}

void Window1::Event_MouseDrag(int, int)
{
    auto &native = platform::nativeWindows();
    currentLocation = native.mouseLocation();
    newOrigin = QPointF(currentLocation.x() - initialLocation.x(), currentLocation.y() - initialLocation.y());
    native.setFrameOrigin(this, newOrigin);
}

void Window1::Event_Paint(ui::Graphics &g)
{
    const qreal w = g.width();
    const qreal h = g.height();
    const bool dark = platform::appearance().isDark();
    g.setDrawingColor(dark ? QColor(0x21, 0x21, 0x21) : QColor(0xC0, 0xC0, 0xC0));
    g.fillRectangle(0, h - kBottomBand, w, kBottomBand);
    g.setDrawingColor(dark ? QColor(0x42, 0x42, 0x42) : QColor(0xA9, 0xA9, 0xA9));
    g.drawLine(0, h - kBottomBand, w, h - kBottomBand);
}

void Window1::cvToolbarBorder_Paint(ui::Graphics &g)
{
    const auto &appearance = platform::appearance();
    if (!appearance.isMacOS26OrLater() || !appearance.isDark())
        return;
    g.setDrawingColor(QColor(0x42, 0x42, 0x42));
    g.setPenSize(0.5);
    g.drawLine(0, 0.5, g.width(), 0.5);
}

void Window1::UpdateItems()
{
    Module1::QueryRowColors();
    LBRegionen->viewport()->update();
    Canvas1->update();
    if (platform::appearance().isDark()) {
        CheckBoxDarkMode->setVisible(true);
        cvRun->setBackdrop(Pictures::RunButton_dm70());
    } else {
        CheckBoxDarkMode->setVisible(false);
        cvRun->setBackdrop(Pictures::RunButton70());
    }
    const Picture logo =
        platform::appearance().isDark() ? Pictures::KelvadoQuadrat_nw16() : Pictures::KelvadoQuadrat_n16();
    const QIcon icon = toIcon(logo);
    for (QAction *item : {MnuOpenTervikHomepage(), MnuPrivacyPolicy(), MnuProductPage(), MnuNews()})
        item->setIcon(icon);
}

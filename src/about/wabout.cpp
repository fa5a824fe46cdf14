#include "about/wabout.h"

#include "about/moduleerrorandfeature.h"
#include "identity.h"
#include "flags/pictures.h"
#include "mainwindow/window1.h"
#include "platform/appearance.h"
#include "platform/qrcode.h"
#include "platform/webopener.h"
#include "prefs/module1.h"
#include "texts/modulelanguage.h"
#include "ui/canvas.h"
#include "ui/graphics.h"
#include "ui/guard.h"
#include "ui/plaintext.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDate>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTextDocument>
#include <QTextEdit>
#include <QUrl>

#include <cmath>

using namespace ModuleLanguage;

namespace {

constexpr char kCopyrightLead[] = "© 2016-";
// The system font's size in pixels; every size of the layout is in pixels, so the layout holds
// whatever the desktop's font size is.
constexpr int kSystemFontPixels = 13;
// The smallest size a line text is drawn at before it is shortened.
constexpr int kSmallestPixels = 9;
// The window's backdrop picture fills the part left of the labels and above the footer band; the rest
// shows the window background, which the labels' text colour is made for.
constexpr int kBackdropWidth = 260;

// "System" at a size in points, drawn at that many pixels; 0 is the system size.
QFont systemFont(int points, bool bold = false)
{
    QFont font = QApplication::font();
    font.setPixelSize(points > 0 ? points : kSystemFontPixels);
    font.setBold(bold);
    return font;
}

void setTextColor(QWidget *control, QRgb color)
{
    QPalette palette = control->palette();
    palette.setColor(QPalette::WindowText, QColor::fromRgba(color));
    palette.setColor(QPalette::Text, QColor::fromRgba(color));
    control->setPalette(palette);
}

const char kBasePixels[] = "parlomatBasePixels";
const char kOwnToolTip[] = "parlomatOwnToolTip";
const char kWholeText[] = "parlomatWholeText"; // the text a shortened label stands for

// A shortened text shows whole in the tooltip, above the label's own tooltip.
void updateToolTip(QLabel *label)
{
    QStringList lines;
    for (const char *name : {kWholeText, kOwnToolTip})
        if (const QString line = label->property(name).toString(); !line.isEmpty())
            lines << line;
    label->setToolTip(ui::plainToolTip(lines.join(QLatin1Char('\n'))));
}

void setOwnToolTip(QLabel *label, const QString &text)
{
    label->setProperty(kOwnToolTip, text);
    updateToolTip(label);
}

// Single-line labels keep their frames; a text wider than its label (fonts are wider here than on the
// desktop the layout was made for) is drawn a little smaller. Only a text that does not fit even at the
// smallest size is shortened with "…", and its tooltip then shows it whole.
void setLineText(QLabel *label, const QString &text)
{
    if (label->wordWrap()) {
        label->setText(text);
        return;
    }
    QFont font = label->font();
    int pixels = label->property(kBasePixels).toInt();
    font.setPixelSize(pixels);
    // Measured unrounded: a text that is a fraction wider than the label loses a sliver of a letter.
    const auto wider = [&] { return QFontMetricsF(font).horizontalAdvance(text) > label->width(); };
    while (pixels > kSmallestPixels && wider())
        font.setPixelSize(--pixels);
    label->setFont(font);
    const QFontMetrics metrics(font);
    const bool fits = !wider();
    label->setText(fits ? text : metrics.elidedText(text, Qt::ElideRight, label->width()));
    label->setProperty(kWholeText, fits ? QString() : text);
    updateToolTip(label);
}

// Labels take the palette's text colour unless a colour is fixed for them.
QLabel *makeLabel(QWidget *window, const char *name, const QRect &frame, const QString &text, int points,
                  bool bold = false)
{
    auto *label = new QLabel(window);
    label->setObjectName(QLatin1String(name));
    label->setTextFormat(Qt::PlainText);
    const QFont font = systemFont(points, bold);
    label->setFont(font);
    label->setProperty(kBasePixels, QFontInfo(font).pixelSize());
    label->setWordWrap(false);
    label->setTextInteractionFlags(Qt::NoTextInteraction);
    label->setAutoFillBackground(false); // transparent
    label->setGeometry(frame);
    setLineText(label, text);
    return label;
}

Picture logoForAppearance()
{
    return platform::appearance().isDark() ? Pictures::KelvadoLogoV3White128() : Pictures::KelvadoLogoV3Black128();
}

} // namespace

wAbout::wAbout()
{
    applyLayout();
    CreateControls();
    runOpeningWork();
    // Quitting ends the window like its close button would, without asking it.
    connect(qApp, &QCoreApplication::aboutToQuit, this,
            [this] { ui::guarded("wAbout.CancelClosing", [this] { CancelClosing(true); }); });
    show();
}

wAbout::~wAbout()
{
    // A window that goes without closing must not leave the flag up: an appearance change would then
    // build a new About window.
    if (markedOpen_)
        Module1::wAboutOpen = false;
}

wAbout *wAbout::instance()
{
    return ui::implicitInstance<wAbout>();
}

int wAbout::centredPosition(int mainPosition, int mainSize, int ownSize)
{
    const double position = double(qint64(mainSize) - qint64(ownSize)) / 2.0 + double(mainPosition);
    return int(std::trunc(position));
}

QString wAbout::homepageAddress()
{
    return QString::fromLatin1(identity::kMakerHomepage);
}

QString wAbout::copyrightText(int year)
{
    return QString::fromUtf8(kCopyrightLead) + QString::number(year) + QLatin1Char(' ')
        + QString::fromLatin1(identity::kOrganizationName);
}

bool wAbout::IsEventImplemented(const QString &eventName)
{
    return eventName == QLatin1String("Opening") || eventName == QLatin1String("Paint")
        || eventName == QLatin1String("CancelClosing");
}

void wAbout::applyLayout()
{
    setObjectName(QStringLiteral("wAbout"));
    setWindowTitle(langAbout());
    // Title bar with a close button only; not resizable, never full screen, not modal.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setWindowModality(Qt::NonModal);
    // The window cannot be resized, so the size is fixed and no control needs to follow an edge.
    setFixedSize(kWidth, kHeight);
    setClosesOnEscape(true);
    // No background colour of its own: the platform's window background shows under the backdrop.
    setAutoFillBackground(false);
}

void wAbout::CreateControls()
{
    _CreateControls0();
}

void wAbout::_CreateControls0()
{
    versionsText_ = makeLabel(this, "VersionsText", QRect(260, 38, 328, 20), QStringLiteral("Version 1.0.0"), 11);
    versionsText_->installEventFilter(this);

    progTitel_ = makeLabel(this, "ProgTitel", QRect(260, 0, 328, 47), QStringLiteral("Ubrel Parlomat"), 20, true);

    platformLabel_ = makeLabel(this, "PlatformLabel", QRect(260, 57, 328, 20), QStringLiteral("Platform"), 11);

    tervikHomepage_ = makeLabel(this, "TervikHomepage", QRect(12, 265, 130, 20), langKelvadoURLShort(), 0);
    setTextColor(tervikHomepage_, kLinkColor);
    setOwnToolTip(tervikHomepage_, langOpenTervikHomepage());
    tervikHomepage_->installEventFilter(this);

    tervikMail_ = makeLabel(this, "TervikMail", QRect(454, 265, 133, 20), langKelvadoEmail(), 0);
    tervikMail_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setTextColor(tervikMail_, kLinkColor);
    setOwnToolTip(tervikMail_, langSendEMail());
    tervikMail_->installEventFilter(this);

    labelAppInfo_ = makeLabel(this, "LabelAppInfo", QRect(260, 102, 328, 68), QString(), 0);
    labelAppInfo_->setWordWrap(true);
    labelAppInfo_->setText(langAppInfoTextString());
    labelAppInfo_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    labelAppInfo_->setAutoFillBackground(true); // not transparent
    setOwnToolTip(labelAppInfo_, langAppInfoHT());
    labelAppInfo_->installEventFilter(this);

    cvApp_ = new ui::Canvas(this);
    cvApp_->setObjectName(QStringLiteral("cvApp"));
    cvApp_->setGeometry(260, 173, 128, 71);
    cvApp_->setTakesFocus(false);

    cvQR_ = new ui::Canvas(this);
    cvQR_->setObjectName(QStringLiteral("cvQR"));
    cvQR_->setGeometry(518, 172, 72, 72);
    cvQR_->setTakesFocus(false);
    cvQR_->mouseExit = [this] { cvQR_MouseExit(); };
    cvQR_->mouseEnter = [this] { cvQR_MouseEnter(); };

    cpuLabel_ = makeLabel(this, "CPULabel", QRect(260, 76, 328, 20), QStringLiteral("CPU:"), 11);

    taCompleteInfo_ = new QTextEdit(this);
    taCompleteInfo_->setObjectName(QStringLiteral("taCompleteInfo"));
    taCompleteInfo_->hide();
    taCompleteInfo_->setGeometry(0, -291, 600, 250);
    taCompleteInfo_->setFont(systemFont(0));
    taCompleteInfo_->setReadOnly(true);
    taCompleteInfo_->setAcceptRichText(false);
    taCompleteInfo_->setPlainText(langAppInfoTextString());
    taCompleteInfo_->setToolTip(ui::plainToolTip(langClickToClose()));
    taCompleteInfo_->setTabChangesFocus(true);
    taCompleteInfo_->setFrameShape(QFrame::StyledPanel);
    taCompleteInfo_->setLineWrapMode(QTextEdit::WidgetWidth);
    taCompleteInfo_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    taCompleteInfo_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    {
        QPalette palette = taCompleteInfo_->palette();
        for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
            palette.setColor(group, QPalette::Text, Qt::black);
            palette.setColor(group, QPalette::Base, Qt::white);
        }
        taCompleteInfo_->setPalette(palette);
    }
    taCompleteInfo_->setAutoFillBackground(true);
    taCompleteInfo_->installEventFilter(this);
    taCompleteInfo_->viewport()->installEventFilter(this);

    cvToolbarBorder_ = new ui::Canvas(this);
    cvToolbarBorder_->setObjectName(QStringLiteral("cvToolbarBorder"));
    cvToolbarBorder_->setGeometry(0, 0, 600, 1);
    cvToolbarBorder_->setTakesFocus(false);
    cvToolbarBorder_->setAutoFillBackground(true); // not transparent
    cvToolbarBorder_->paint = [this](ui::Graphics &g) { cvToolbarBorder_Paint(g); };

    copyrightText_ = makeLabel(this, "CopyrightText", QRect(163, 265, 272, 20), QString(), 0);
    copyrightText_->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    setTextColor(copyrightText_, kLinkColor);
}

void wAbout::runOpeningWork()
{
    // The controls' opening work in creation order, then the window's. A failing step is reported and
    // ends that step's work only.
    ui::guarded("wAbout.cvApp_Opening", [this] { cvApp_Opening(); });
    ui::guarded("wAbout.cvQR_Opening", [this] { cvQR_Opening(); });
    ui::guarded("wAbout.taCompleteInfo_Opening", [this] { taCompleteInfo_Opening(); });
    ui::guarded("wAbout.CopyrightText_Opening", [this] { CopyrightText_Opening(); });
    ui::guarded("wAbout.Opening", [this] { Event_Opening(); });
}

QLabel *wAbout::VersionsText() const { return versionsText_; }
QLabel *wAbout::ProgTitel() const { return progTitel_; }
QLabel *wAbout::PlatformLabel() const { return platformLabel_; }
QLabel *wAbout::TervikHomepage() const { return tervikHomepage_; }
QLabel *wAbout::TervikMail() const { return tervikMail_; }
QLabel *wAbout::LabelAppInfo() const { return labelAppInfo_; }
ui::Canvas *wAbout::cvApp() const { return cvApp_; }
ui::Canvas *wAbout::cvQR() const { return cvQR_; }
QLabel *wAbout::CPULabel() const { return cpuLabel_; }
QTextEdit *wAbout::taCompleteInfo() const { return taCompleteInfo_; }
ui::Canvas *wAbout::cvToolbarBorder() const { return cvToolbarBorder_; }
QLabel *wAbout::CopyrightText() const { return copyrightText_; }

// --- opening and closing ---

void wAbout::Event_Opening()
{
    ModuleErrorAndFeature::MakePlatformString();
    ModuleErrorAndFeature::MakeBuildString(0);
    setLineText(VersionsText(), ModuleErrorAndFeature::BuildString);
    setLineText(PlatformLabel(), ModuleErrorAndFeature::PlatformString);
    setLineText(CPULabel(), ModuleErrorAndFeature::CPUString);

    // Centred on the main window by its frame alone; no screen is consulted.
    // Both windows are measured by their content area.
    const QRect mainFrame = Window1::instance()->geometry();
    const int left = centredPosition(mainFrame.x(), mainFrame.width(), width());
    const int top = centredPosition(mainFrame.y(), mainFrame.height(), height());
    setGeometry(left, top, width(), height());

    Module1::wAboutOpen = true;
    markedOpen_ = true;
}

bool wAbout::CancelClosing(bool appQuitting)
{
    Q_UNUSED(appQuitting)
    Module1::wAboutOpen = false;
    markedOpen_ = false;
    return false;
}

void wAbout::closeEvent(QCloseEvent *event)
{
    bool keepOpen = false;
    ui::guarded("wAbout.CancelClosing",
                [&] { keepOpen = CancelClosing(QCoreApplication::closingDown()); });
    if (keepOpen) {
        event->ignore();
        return;
    }
    ui::Window::closeEvent(event);
}

// --- painting and appearance ---

void wAbout::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const Picture backdrop = Pictures::ParlomatAbout_256();
    painter.save();
    painter.setClipRect(QRect(0, 0, kBackdropWidth, height() - kFooterHeight));
    paintPicture(painter, backdrop, QRectF(QPointF(0, 0), QSizeF(pictureSize(backdrop))));
    painter.restore();
    ui::Graphics g(painter, width(), height());
    ui::guarded("wAbout.Paint", [&] { Event_Paint(g); });
}

void wAbout::Event_Paint(ui::Graphics &g)
{
    const bool dark = platform::appearance().isDark();
    const QColor fill = dark ? QColor(0x2A, 0x2A, 0x2A) : QColor(0x3E, 0x3E, 0x3E);
    const QColor line = dark ? QColor(0x4C, 0x4C, 0x4C) : QColor(0x66, 0x66, 0x66);
    const qreal top = g.height() - kFooterHeight;
    g.setDrawingColor(fill);
    g.fillRectangle(0, top, g.width(), kFooterHeight);
    g.setPenSize(1);
    g.setDrawingColor(line);
    g.drawLine(0, top, width(), top);
}

void wAbout::cvToolbarBorder_Paint(ui::Graphics &g)
{
    if (!platform::appearance().isMacOS26OrLater())
        return;
    if (!platform::appearance().isDark())
        return;
    g.setDrawingColor(QColor(0x42, 0x42, 0x42));
    g.setPenSize(0.5);
    g.drawLine(0, 0.5, g.width(), 0.5);
}

void wAbout::cvApp_Opening()
{
    cvApp()->setBackdrop(logoForAppearance());
}

void wAbout::UpdateItems()
{
    cvApp()->setBackdrop(logoForAppearance());
    MakeQRCode(false);
}

// --- QR code ---

void wAbout::cvQR_Opening()
{
    cvQRtop = cvQR()->y();
    cvQRleft = cvQR()->x();
    cvQRwidth = cvQR()->width();
    cvQRheight = cvQR()->height();
    MakeQRCode(false);
}

void wAbout::cvQR_MouseEnter()
{
    MakeQRCode(true);
}

void wAbout::cvQR_MouseExit()
{
    MakeQRCode(false);
}

void wAbout::MakeQRCode(bool large)
{
    platform::QRCodeGenerator generator;
    generator.setSymbology(platform::QRCodeGenerator::kSymbologyQRCode);
    generator.setBorderWidth(1);
    if (platform::appearance().isDark()) {
        generator.setForeground(QColor(0xFF, 0xFF, 0xFF));
        generator.setBackground(QColor(0x00, 0x00, 0x00));
    } else {
        generator.setForeground(QColor(0x00, 0x00, 0x00));
        generator.setBackground(QColor(0xFF, 0xFF, 0xFF));
    }
    if (!generator.encode(langProductPageURL()))
        qWarning("About window: no QR code: %s", qPrintable(generator.errorText()));

    ui::Canvas *canvas = cvQR();
    if (large)
        canvas->setGeometry(cvQRleft - kQRGrowth, cvQRtop - kQRGrowth, kQRLargeSize, kQRLargeSize);
    else
        canvas->setGeometry(cvQRleft, cvQRtop, cvQRwidth, cvQRheight);

    // A text the generator cannot encode leaves the canvas empty rather than showing an old code.
    const QImage scaled = platform::scaledPicture(generator.picture(), canvas->width(), canvas->height());
    canvas->setBackdrop(pictures::fromImage(scaled));
    canvas->update();
}

// --- version toggle, links, information panel ---

void wAbout::ToggleBuildString()
{
    if (ShowBuildInfo) {
        ModuleErrorAndFeature::MakeBuildString(1);
        setLineText(VersionsText(), ModuleErrorAndFeature::BuildString);
        ShowBuildInfo = false;
    } else {
        ModuleErrorAndFeature::MakeBuildString(0);
        setLineText(VersionsText(), ModuleErrorAndFeature::BuildString);
        ShowBuildInfo = true;
    }
}

bool wAbout::VersionsText_MouseDown(int, int)
{
    ToggleBuildString();
    return false;
}

bool wAbout::TervikHomepage_MouseDown(int, int)
{
    platform::webOpener().open(QUrl(homepageAddress()));
    return false;
}

void wAbout::setLinkHover(QLabel *link, bool over)
{
    setTextColor(link, over ? kLinkHoverColor : kLinkColor);
    link->setCursor(over ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void wAbout::TervikHomepage_MouseEnter()
{
    setLinkHover(TervikHomepage(), true);
}

void wAbout::TervikHomepage_MouseExit()
{
    setLinkHover(TervikHomepage(), false);
}

void wAbout::TervikMail_MouseEnter()
{
    setLinkHover(TervikMail(), true);
}

void wAbout::TervikMail_MouseExit()
{
    setLinkHover(TervikMail(), false);
}

bool wAbout::TervikMail_MouseDown(int, int)
{
    ModuleErrorAndFeature::SendSupportRequest();
    return false;
}

bool wAbout::LabelAppInfo_MouseDown(int, int)
{
    taCompleteInfo()->setVisible(true);
    taCompleteInfo()->setFocus(Qt::MouseFocusReason);
    return false;
}

bool wAbout::taCompleteInfo_MouseDown(int, int)
{
    taCompleteInfo()->setVisible(false);
    return false;
}

void wAbout::taCompleteInfo_Opening()
{
    QTextEdit *panel = taCompleteInfo();
    panel->move(panel->x(), 0);
}

bool wAbout::taCompleteInfo_KeyDown(const QString &key)
{
    if (!key.isEmpty() && key.at(0).unicode() == 27)
        taCompleteInfo()->setVisible(false);
    return false;
}

void wAbout::CopyrightText_Opening()
{
    setLineText(CopyrightText(), copyrightText(QDate::currentDate().year()));
}

// --- control events ---

bool wAbout::eventFilter(QObject *watched, QEvent *event)
{
    bool handled = false;
    const QEvent::Type type = event->type();
    ui::guarded("wAbout event", [&] {
        // Every press counts: the second press of a quick double click arrives as a double-click event.
        if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick) {
            auto *mouse = static_cast<QMouseEvent *>(event);
            if (mouse->button() != Qt::LeftButton)
                return;
            const QPoint p = mouse->position().toPoint();
            if (watched == versionsText_)
                handled = VersionsText_MouseDown(p.x(), p.y());
            else if (watched == tervikHomepage_)
                handled = TervikHomepage_MouseDown(p.x(), p.y());
            else if (watched == tervikMail_)
                handled = TervikMail_MouseDown(p.x(), p.y());
            else if (watched == labelAppInfo_)
                handled = LabelAppInfo_MouseDown(p.x(), p.y());
            else if (taCompleteInfo_ && watched == taCompleteInfo_->viewport())
                handled = taCompleteInfo_MouseDown(p.x(), p.y());
        } else if (type == QEvent::Enter) {
            if (watched == tervikHomepage_)
                TervikHomepage_MouseEnter();
            else if (watched == tervikMail_)
                TervikMail_MouseEnter();
        } else if (type == QEvent::Leave) {
            if (watched == tervikHomepage_)
                TervikHomepage_MouseExit();
            else if (watched == tervikMail_)
                TervikMail_MouseExit();
        } else if (type == QEvent::KeyPress && watched == taCompleteInfo_) {
            auto *key = static_cast<QKeyEvent *>(event);
            QString text = key->text();
            // Some platforms send Escape without its control character.
            if (text.isEmpty() && key->key() == Qt::Key_Escape)
                text = QString(QChar(27));
            const bool panelOpen = taCompleteInfo_->isVisible();
            handled = taCompleteInfo_KeyDown(text);
            // The Escape that closes the panel stops there; the next one closes the window.
            handled = handled || (panelOpen && !taCompleteInfo_->isVisible());
        }
    });
    return handled || ui::Window::eventFilter(watched, event);
}

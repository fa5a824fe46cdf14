#include "update/versionscheckwindow.h"

#include "flags/pictures.h"
#include "platform/dialogs.h"
#include "platform/systeminfo.h"
#include "platform/webaddress.h"
#include "texts/modulelanguage.h"
#include "ui/canvas.h"
#include "ui/edges.h"
#include "ui/elidedlabel.h"
#include "ui/focusring.h"
#include "ui/guard.h"
#include "ui/plaintext.h"
#include "update/moduleupdater.h"
#include "update/productpage.h"
#include "update/progresswheel.h"
#include "update/updatelanguage.h"
#include "update/versionchecksocket.h"

#include <QDebug>
#include <QFrame>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QMouseEvent>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QTextEdit>

#include <algorithm>
#include <functional>

namespace {

// Puts a label at its frame, with the free space to its right up to roomRight (0: none).
void place(QLabel *label, QRect frame, int roomRight)
{
    label->setGeometry(frame);
    if (auto *own = qobject_cast<ui::ElidedLabel *>(label))
        own->setRoom(0, std::max(0, roomRight - frame.right() - 1));
}

// Sets a label's one line; the window's own labels take the room their text needs at once.
void setLine(QLabel *label, const QString &text)
{
    label->setText(text);
    if (auto *own = qobject_cast<ui::ElidedLabel *>(label))
        own->fit();
}

constexpr QRgb kRed = 0xFF0000;
// Line end of the platform, put before each "•" item of the release notes.
constexpr char kNativeLineEnd[] = "\n";
// The system font's default size for the window's texts, in pixels, so that the layout holds whatever
// size the desktop's font has.
constexpr int kTextPixels = 12;
// Texts from the feed are cut to these lengths before they are shown: enough for any real release, and
// text layout stays quick whatever the feed holds.
constexpr int kMaxLineChars = 100;
constexpr int kMaxNotesChars = 10000;
// The least contrast of a text against the window.
constexpr double kMinContrast = 4.5;
// The window's right margin, where a label's free space ends.
constexpr int kRightEdge = 606;
// Gap kept to the next control in a row.
constexpr int kGap = 4;

// A text from the feed as one line of sane length.
QString feedLine(const QString &text)
{
    return ui::oneLine(text, kMaxLineChars);
}

// The warning red on this palette: pure red where it is readable on the window, else drawn toward the
// palette's text colour (darker on a light window, lighter on a dark one) until it is.
QColor warningRed(const QPalette &palette)
{
    return ui::firstReadable(QColor(kRed), palette.color(QPalette::WindowText), {palette.color(QPalette::Window)},
                             kMinContrast);
}

const char kWarning[] = "parlomatWarning";

// A label's text in the warning red (true) or in the palette's own text colour (false).
void setWarning(QWidget *control, bool warning)
{
    control->setProperty(kWarning, warning);
    if (!warning) {
        control->setPalette(QPalette()); // follows the window's palette again
        return;
    }
    const QColor red = warningRed(control->parentWidget()->palette());
    QPalette palette;
    palette.setColor(QPalette::WindowText, red);
    palette.setColor(QPalette::Text, red);
    control->setPalette(palette);
}

// A label that passes a mouse press to its handler; the press goes no further either way.
class PressableLabel : public ui::ElidedLabel
{
public:
    using ui::ElidedLabel::ElidedLabel;
    std::function<bool(int x, int y)> mouseDown;

protected:
    void mousePressEvent(QMouseEvent *event) override
    {
        if (!mouseDown) {
            QLabel::mousePressEvent(event);
            return;
        }
        const QPoint pos = event->position().toPoint();
        ui::guarded("VersionsCheckWindow.ProduktInfoText", [&] { mouseDown(pos.x(), pos.y()); });
        event->accept();
    }
};

// A label of this window: plain text (feed text never renders as HTML), one line, not selectable, in
// the palette's text colour, transparent. roomRight: where its free space to the right ends; a text
// wider than the frame takes that space before it is drawn smaller.
template <class L = ui::ElidedLabel>
L *makeLabel(QWidget *window, const char *name, const QString &text, QRect frame, int roomRight)
{
    auto *label = new L(window);
    label->setObjectName(QLatin1String(name));
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setWordWrap(false);
    label->setTextInteractionFlags(Qt::NoTextInteraction);
    label->setAutoFillBackground(false);
    place(label, frame, roomRight);
    return label;
}

QPushButton *makeButton(QWidget *window, const char *name, const QString &caption, QRect frame, bool isDefault)
{
    auto *button = new QPushButton(caption, window);
    button->setObjectName(QLatin1String(name));
    button->setGeometry(frame);
    button->setDefault(isDefault);
    button->setAutoDefault(false);
    // The style marks the focus with the frame it gives the default button: the ring tells them apart.
    ui::addFocusRing(button);
    return button;
}

} // namespace

VersionsCheckWindow::VersionsCheckWindow()
{
    applyWindowSettings();
    // Every text of the window at the default size in pixels; the controls take the window's font.
    QFont font = QApplication::font();
    font.setPixelSize(kTextPixels);
    setFont(font);
    createControls();
    // The controls' opening work, in the order of the controls, then the window's own.
    ui::guarded("VersionsCheckWindow.StaticText2", [this] { StaticText2_Opening(); });
    ui::guarded("VersionsCheckWindow.AktuelleVersionText", [this] { AktuelleVersionText_Opening(); });
    ui::guarded("VersionsCheckWindow.StaticText4", [this] { StaticText4_Opening(); });
    ui::guarded("VersionsCheckWindow.LabelAppname", [this] { LabelAppname_Opening(); });
    ui::guarded("VersionsCheckWindow.Opening", [this] { Event_Opening(); });
    show();
}

VersionsCheckWindow *VersionsCheckWindow::instance()
{
    return ui::implicitInstance<VersionsCheckWindow>();
}

void VersionsCheckWindow::applyWindowSettings()
{
    setObjectName(QStringLiteral("VersionsCheckWindow"));
    setWindowTitle(UpdateLanguage::langCheckForUpdate());
    // The platform's own window background shows.
    setAutoFillBackground(false);
    // Title bar with close and minimize buttons; no zoom, no full screen.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint
                   | Qt::WindowMinimizeButtonHint);
    resize(kWidth, kHeight);
    setMinimumSize(kMinWidth, kMinHeight);
    setMaximumSize(kMaxSize, kMaxSize);
    setClosesOnEscape(true);
    // Centred on the main screen.
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        move(area.center() - QPoint(kWidth / 2, kHeight / 2));
    }
}

void VersionsCheckWindow::createControls()
{
    using ui::FollowBottom;
    using ui::FollowLeft;
    using ui::FollowRight;
    using ui::FollowTop;
    const ui::Edges topLeft = FollowLeft | FollowTop;
    edges_ = new ui::EdgeLayout(this, QSize(kWidth, kHeight));

    staticText2_ = makeLabel(this, "StaticText2", UpdateLanguage::langVinfoCurrent(), {141, 36, 77, 20}, 248 - kGap);
    edges_->follow(staticText2_, topLeft);

    curVersionsText_ = makeLabel(this, "CurVersionsText", QStringLiteral("Version"), {248, 36, 104, 20}, 408 - kGap);
    edges_->follow(curVersionsText_, topLeft);

    aktuelleVersionText_ =
        makeLabel(this, "AktuelleVersionText", UpdateLanguage::langVinfoNewVersion(), {141, 61, 100, 20}, 248 - kGap);
    aktuelleVersionText_->hide();
    edges_->follow(aktuelleVersionText_, topLeft);

    newVersionText_ = makeLabel(this, "NewVersionText", QStringLiteral("Version"), {248, 60, 148, 20}, 430 - kGap);
    newVersionText_->hide();
    edges_->follow(newVersionText_, topLeft);

    // The status line is the user's only word on what went wrong: it wraps onto the free space below it.
    infoText_ = makeLabel(this, "InfoText", QStringLiteral("Info:"), {141, 85, 277, 20}, 0);
    infoText_->setWordWrap(true);
    infoText_->hide();
    edges_->follow(infoText_, topLeft);

    checkButton_ = makeButton(this, "CheckButton", UpdateLanguage::langCheckForUpdate(), {430, 36, 174, 20}, true);
    connect(checkButton_, &QPushButton::clicked, this,
            [this] { ui::guarded("VersionsCheckWindow.CheckButton", [this] { CheckButton_Pressed(); }); });
    edges_->follow(checkButton_, topLeft);

    auto *link = makeLabel<PressableLabel>(this, "ProduktInfoText", UpdateLanguage::langVinfoProductInfo(),
                                           {141, 109, 277, 20}, 430 - kGap);
    QFont underlined = link->font();
    underlined.setUnderline(true);
    link->setFont(underlined);
    link->mouseDown = [this](int x, int y) { return ProduktInfoText_MouseDown(x, y); };
    link->hide();
    produktInfoText_ = link;
    edges_->follow(produktInfoText_, topLeft);

    staticText4_ =
        makeLabel(this, "StaticText4", UpdateLanguage::langVinfoNewVersionsInfo(), {20, 146, 476, 20}, kRightEdge);
    edges_->follow(staticText4_, topLeft);

    informationField_ = new QTextEdit(this);
    informationField_->setObjectName(QStringLiteral("InformationField"));
    informationField_->setReadOnly(true);
    informationField_->setAcceptRichText(false);
    informationField_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    informationField_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    informationField_->setLineWrapMode(QTextEdit::WidgetWidth);
    // With no sideways scrolling, a word longer than the line breaks where the line ends.
    informationField_->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    informationField_->setTabChangesFocus(true);
    informationField_->setFrameShape(QFrame::StyledPanel);
    // The style shows nothing when the field takes the focus.
    ui::addFocusRing(informationField_);
    // Its colours are the palette's text field colours: white and black in a light look, dark in a dark one.
    informationField_->setGeometry(20, 168, 586, 220);
    edges_->follow(informationField_, FollowLeft | FollowTop | FollowRight | FollowBottom);

    downloadBevelButton_ = makeButton(this, "DownloadBevelButton", UpdateLanguage::langVinfoDownload(),
                                      {356, 400, 249, 20}, true);
    downloadBevelButton_->hide();
    connect(downloadBevelButton_, &QPushButton::clicked, this, [this] {
        ui::guarded("VersionsCheckWindow.DownloadBevelButton", [this] { DownloadBevelButton_Pressed(); });
    });
    edges_->follow(downloadBevelButton_, FollowRight | FollowBottom);

    // The window owns its socket; the connection ends with the window, so a result that arrives after
    // the window has gone reaches nobody.
    versionSocket_ = new VersionCheckSocket(this);
    versionSocket_->setObjectName(QStringLiteral("VersionSocket"));
    connect(versionSocket_, &VersionCheckSocket::Finished, this, [this](VersionCheckSocket *sender, int code) {
        ui::guarded("VersionsCheckWindow.VersionSocket", [&] { VersionSocket_Finished(sender, code); });
    });

    separator1_ = new QFrame(this);
    separator1_->setObjectName(QStringLiteral("Separator1"));
    separator1_->setFrameShape(QFrame::HLine);
    separator1_->setFrameShadow(QFrame::Sunken);
    separator1_->setGeometry(0, 136, 626, 4);
    edges_->follow(separator1_, FollowLeft | FollowTop | FollowRight);

    progress_ = new ProgressWheel(this);
    progress_->setObjectName(QStringLiteral("Progress"));
    progress_->setGeometry(408, 39, 16, 16);
    progress_->hide();
    edges_->follow(progress_, topLeft);

    pushButton1_ = makeButton(this, "PushButton1", UpdateLanguage::langCloseButton(), {20, 400, 109, 20}, false);
    connect(pushButton1_, &QPushButton::clicked, this,
            [this] { ui::guarded("VersionsCheckWindow.PushButton1", [this] { PushButton1_Pressed(); }); });
    edges_->follow(pushButton1_, FollowLeft | FollowBottom);

    labelAppname_ = makeLabel(this, "LabelAppname", QStringLiteral("AppName"), {141, 3, 465, 31}, kRightEdge);
    QFont bold = labelAppname_->font();
    bold.setBold(true);
    labelAppname_->setFont(bold);
    labelAppname_->setAutoFillBackground(true);
    edges_->follow(labelAppname_, topLeft);

    labelReleased_ = makeLabel(this, "LabelReleased", UpdateLanguage::langReleased(), {430, 61, 175, 20}, kRightEdge);
    edges_->follow(labelReleased_, topLeft);

    labelReleasedDate_ = makeLabel(this, "LabelReleasedDate", QStringLiteral("Datum"), {430, 85, 172, 20}, kRightEdge);
    labelReleasedDate_->hide();
    edges_->follow(labelReleasedDate_, topLeft);

    cvApp_ = new ui::Canvas(this);
    cvApp_->setObjectName(QStringLiteral("cvApp"));
    cvApp_->setBackdrop(Pictures::Parlomat120());
    cvApp_->setTakesFocus(false);
    cvApp_->setGeometry(9, 9, 120, 120);
    edges_->follow(cvApp_, topLeft);

    // Keyboard focus: Check, release notes, Close, Download.
    setTabOrder(checkButton_, informationField_);
    setTabOrder(informationField_, pushButton1_);
    setTabOrder(pushButton1_, downloadBevelButton_);
}

QRect VersionsCheckWindow::placeAt(const QWidget *control, QSize windowSize) const
{
    return edges_->place(control, windowSize);
}

void VersionsCheckWindow::StaticText2_Opening()
{
    setLine(staticText2_, UpdateLanguage::langVinfoCurrent());
}

void VersionsCheckWindow::AktuelleVersionText_Opening()
{
    setLine(aktuelleVersionText_, UpdateLanguage::langVinfoNewVersion());
}

void VersionsCheckWindow::StaticText4_Opening()
{
    setLine(staticText4_, UpdateLanguage::langVinfoNewVersionsInfo());
}

void VersionsCheckWindow::LabelAppname_Opening()
{
    setLine(labelAppname_, ModuleLanguage::langApptitle());
}

void VersionsCheckWindow::Event_Opening()
{
    progress_->show();
    ModuleUpdater::InitUpdateValues();
    setLine(curVersionsText_, ModuleUpdater::CurAppVersion);
    versionSocket_->CheckVersion(ModuleUpdater::AppUpdateURL, ModuleUpdater::CurAppVersion);
    setWindowTitle(UpdateLanguage::langCheckForUpdate());
    ModuleUpdater::UpdateWindowShown = true;
}

void VersionsCheckWindow::CheckButton_Pressed()
{
    progress_->show();
    // The values as the opening left them.
    versionSocket_->CheckVersion(ModuleUpdater::AppUpdateURL, ModuleUpdater::CurAppVersion);
}

void VersionsCheckWindow::VersionSocket_Finished(VersionCheckSocket *sender, int code)
{
    progress_->hide();
    const std::shared_ptr<UpdateClass> data = sender ? sender->UClass : nullptr;
    switch (code) {
    case 0:
        setStatus(UpdateLanguage::langVersionsCheck0(), true);
        downloadBevelButton_->hide();
        informationField_->clear();
        informationField_->update();
        checkButton_->setDefault(true);
        setLine(newVersionText_, data ? feedLine(data->pVersion) : QString());
        setWarning(newVersionText_, false);
        newVersionText_->show();
        labelReleased_->show();
        showReleaseDate(sender);
        break;
    case 1:
    case 2:
    case 3:
    case 4: {
        static QString (*const kTexts[])(const QString &) = {
            UpdateLanguage::langVersionsCheck1, UpdateLanguage::langVersionsCheck2,
            UpdateLanguage::langVersionsCheck3, UpdateLanguage::langVersionsCheck4};
        // The code's text begins with its own blank; the colour stays as the last result set it.
        setStatus(UpdateLanguage::langError() + kTexts[code - 1](QString()), std::nullopt);
        // What an earlier result showed stays.
        return;
    }
    case 5: {
        downloadBevelButton_->show();
        checkButton_->setDefault(false);
        setLine(newVersionText_, data ? feedLine(data->pVersion) : QString());
        setWarning(newVersionText_, true);
        newVersionText_->show();
        setStatus(UpdateLanguage::langVersionsCheck5(), true);
        labelReleased_->show();
        showReleaseDate(sender);
        QString notes;
        if (data) {
            const bool german = UpdateLanguage::langUpaterLANG().compare(QLatin1String("de"), Qt::CaseInsensitive) == 0;
            notes = german ? data->pReleaseNotesDE : data->pReleaseNotesEN;
        }
        if (notes.size() > kMaxNotesChars)
            notes = notes.left(kMaxNotesChars) + QChar(0x2026);
        // Each "•" item on a line of its own; feed text is shown as plain text, never as HTML.
        notes.replace(QStringLiteral("•"), QLatin1String(kNativeLineEnd) + QStringLiteral("•"));
        informationField_->setPlainText(notes);
        break;
    }
    default:
        break;
    }
    produktInfoText_->show();
    aktuelleVersionText_->show();
    placeStatus();
}

void VersionsCheckWindow::setStatus(const QString &text, std::optional<bool> warning)
{
    infoText_->setText(text);
    if (warning)
        setWarning(infoText_, *warning);
    infoText_->show();
    placeStatus();
}

void VersionsCheckWindow::placeStatus()
{
    // One line: the frames of the layout. More: the status line takes the space down to the separator
    // and the product link moves to the free space below the release date.
    constexpr QRect status(141, 85, 277, 20);
    const int height = infoText_->heightForWidth(status.width());
    if (height <= status.height()) {
        infoText_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        infoText_->setGeometry(status);
        place(produktInfoText_, {141, 109, 277, 20}, 430 - kGap);
        return;
    }
    // The first line stays where a single line would stand.
    const int top = status.top() + std::max(0, (status.height() - infoText_->fontMetrics().height()) / 2);
    infoText_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    infoText_->setGeometry(status.left(), top, status.width(), std::min(height, separator1_->y() - top));
    place(produktInfoText_, {430, 109, kRightEdge - 430, 20}, kWidth - 2 * kGap);
}

void VersionsCheckWindow::resizeEvent(QResizeEvent *event)
{
    ui::Window::resizeEvent(event);
    if (infoText_)
        placeStatus();
}

void VersionsCheckWindow::changeEvent(QEvent *event)
{
    ui::Window::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        for (QLabel *label : {infoText_, newVersionText_})
            if (label && label->property(kWarning).toBool())
                setWarning(label, true);
}

void VersionsCheckWindow::showReleaseDate(const VersionCheckSocket *socket)
{
    // Without a date the label keeps what it showed.
    if (!socket || !socket->UClass || !socket->UClass->ReleaseDate)
        return;
    setLine(labelReleasedDate_, mediumDate(socket->UClass->ReleaseDate->date(), QLocale()));
    labelReleasedDate_->show();
}

void VersionsCheckWindow::DownloadBevelButton_Pressed()
{
    platform::SystemInfo &system = platform::systemInfo();
    const bool armBuild = system.isAppleSilicon() || system.translated() == 1;
    const std::shared_ptr<UpdateClass> data = versionSocket_->UClass;
    if (data)
        platform::openWebAddressOrRefuse(armBuild ? data->productDownloadURLmacOS_ARM : data->productDownloadURLmacOS,
                                         UpdateLanguage::langAddressRefused());
    downloadBevelButton_->hide();
}

bool VersionsCheckWindow::ProduktInfoText_MouseDown(int, int)
{
    productpage::open();
    return false;
}

void VersionsCheckWindow::PushButton1_Pressed()
{
    close();
}

void VersionsCheckWindow::keyPressEvent(QKeyEvent *event)
{
    // Return presses the shown default button, as on the desktop the program comes from; QWidget
    // windows have no default button of their own.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        for (QPushButton *button : {checkButton_, downloadBevelButton_}) {
            if (button->isDefault() && !button->isHidden()) {
                button->click();
                return;
            }
        }
    }
    ui::Window::keyPressEvent(event);
}

QString VersionsCheckWindow::mediumDate(const QDate &date, const QLocale &locale)
{
    QString format = locale.dateFormat(QLocale::LongFormat);
    static const QRegularExpression weekday(QStringLiteral("\\s*[,،]?\\s*dddd\\s*[,،]?\\s*"));
    format.replace(weekday, QStringLiteral(" "));
    format.replace(QLatin1String("MMMM"), QLatin1String("MMM"));
    return locale.toString(date, format.trimmed());
}

#include "update/versionscheckwindow.h"

#include "flags/pictures.h"
#include "platform/systeminfo.h"
#include "platform/webopener.h"
#include "texts/modulelanguage.h"
#include "ui/canvas.h"
#include "ui/edges.h"
#include "ui/guard.h"
#include "update/moduleupdater.h"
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

#include <functional>

namespace {

constexpr QRgb kBlack = 0x000000;
constexpr QRgb kRed = 0xFF0000;
// Line end of the platform, put before each "•" item of the release notes.
constexpr char kNativeLineEnd[] = "\n";

// A label that passes a mouse press to its handler; the press goes no further either way.
class PressableLabel : public QLabel
{
public:
    using QLabel::QLabel;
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

void setTextColour(QWidget *control, QRgb rgb)
{
    QPalette palette = control->palette();
    palette.setColor(QPalette::WindowText, QColor(rgb));
    palette.setColor(QPalette::Text, QColor(rgb));
    control->setPalette(palette);
}

// A label of this window: plain text (feed text never renders as HTML), one line, not selectable,
// black, transparent.
template <class L = QLabel>
L *makeLabel(QWidget *window, const char *name, const QString &text, QRect frame)
{
    auto *label = new L(window);
    label->setObjectName(QLatin1String(name));
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setWordWrap(false);
    label->setTextInteractionFlags(Qt::NoTextInteraction);
    label->setAutoFillBackground(false);
    label->setGeometry(frame);
    setTextColour(label, kBlack);
    return label;
}

QPushButton *makeButton(QWidget *window, const char *name, const QString &caption, QRect frame, bool isDefault)
{
    auto *button = new QPushButton(caption, window);
    button->setObjectName(QLatin1String(name));
    button->setGeometry(frame);
    button->setDefault(isDefault);
    button->setAutoDefault(false);
    return button;
}

// Addresses from the feed are opened only as web addresses; anything else could start a local program.
void openWebAddress(const QString &address)
{
    const QUrl url(address, QUrl::StrictMode);
    const QString scheme = url.scheme();
    if (!url.isValid() || url.host().isEmpty()
        || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
        qWarning("Update window: not a web address, not opened: %s", qPrintable(address));
        return;
    }
    platform::webOpener().open(url);
}

} // namespace

VersionsCheckWindow::VersionsCheckWindow()
{
    applyWindowSettings();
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

VersionsCheckWindow *VersionsCheckWindow::showSingle()
{
    VersionsCheckWindow *window = instance();
    window->show();
    window->raise();
    window->activateWindow();
    return window;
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

    staticText2_ = makeLabel(this, "StaticText2", UpdateLanguage::langVinfoCurrent(), {141, 36, 77, 20});
    edges_->follow(staticText2_, topLeft);

    curVersionsText_ = makeLabel(this, "CurVersionsText", QStringLiteral("Version"), {248, 36, 104, 20});
    edges_->follow(curVersionsText_, topLeft);

    aktuelleVersionText_ =
        makeLabel(this, "AktuelleVersionText", UpdateLanguage::langVinfoNewVersion(), {141, 61, 100, 20});
    aktuelleVersionText_->hide();
    edges_->follow(aktuelleVersionText_, topLeft);

    newVersionText_ = makeLabel(this, "NewVersionText", QStringLiteral("Version"), {248, 60, 148, 20});
    newVersionText_->hide();
    edges_->follow(newVersionText_, topLeft);

    infoText_ = makeLabel(this, "InfoText", QStringLiteral("Info:"), {141, 85, 277, 20});
    infoText_->hide();
    edges_->follow(infoText_, topLeft);

    checkButton_ = makeButton(this, "CheckButton", UpdateLanguage::langCheckForUpdate(), {430, 36, 174, 20}, true);
    connect(checkButton_, &QPushButton::clicked, this,
            [this] { ui::guarded("VersionsCheckWindow.CheckButton", [this] { CheckButton_Pressed(); }); });
    edges_->follow(checkButton_, topLeft);

    auto *link = makeLabel<PressableLabel>(this, "ProduktInfoText", UpdateLanguage::langVinfoProductInfo(),
                                           {141, 109, 277, 20});
    QFont underlined = link->font();
    underlined.setUnderline(true);
    link->setFont(underlined);
    link->mouseDown = [this](int x, int y) { return ProduktInfoText_MouseDown(x, y); };
    link->hide();
    produktInfoText_ = link;
    edges_->follow(produktInfoText_, topLeft);

    staticText4_ =
        makeLabel(this, "StaticText4", UpdateLanguage::langVinfoNewVersionsInfo(), {20, 146, 476, 20});
    edges_->follow(staticText4_, topLeft);

    informationField_ = new QTextEdit(this);
    informationField_->setObjectName(QStringLiteral("InformationField"));
    informationField_->setReadOnly(true);
    informationField_->setAcceptRichText(false);
    informationField_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    informationField_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    informationField_->setLineWrapMode(QTextEdit::WidgetWidth);
    informationField_->setTabChangesFocus(true);
    informationField_->setFrameShape(QFrame::StyledPanel);
    {
        QPalette palette = informationField_->palette();
        palette.setColor(QPalette::Base, QColor(0xFFFFFF));
        palette.setColor(QPalette::Text, QColor(kBlack));
        informationField_->setPalette(palette);
    }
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

    labelAppname_ = makeLabel(this, "LabelAppname", QStringLiteral("AppName"), {141, 3, 465, 31});
    QFont bold = labelAppname_->font();
    bold.setBold(true);
    labelAppname_->setFont(bold);
    labelAppname_->setAutoFillBackground(true);
    edges_->follow(labelAppname_, topLeft);

    labelReleased_ = makeLabel(this, "LabelReleased", UpdateLanguage::langReleased(), {430, 61, 175, 20});
    edges_->follow(labelReleased_, topLeft);

    labelReleasedDate_ = makeLabel(this, "LabelReleasedDate", QStringLiteral("Datum"), {430, 85, 172, 20});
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
    staticText2_->setText(UpdateLanguage::langVinfoCurrent());
}

void VersionsCheckWindow::AktuelleVersionText_Opening()
{
    aktuelleVersionText_->setText(UpdateLanguage::langVinfoNewVersion());
}

void VersionsCheckWindow::StaticText4_Opening()
{
    staticText4_->setText(UpdateLanguage::langVinfoNewVersionsInfo());
}

void VersionsCheckWindow::LabelAppname_Opening()
{
    labelAppname_->setText(ModuleLanguage::langApptitle());
}

void VersionsCheckWindow::Event_Opening()
{
    progress_->show();
    ModuleUpdater::InitUpdateValues();
    curVersionsText_->setText(ModuleUpdater::CurAppVersion);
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
        infoText_->setText(UpdateLanguage::langVersionsCheck0());
        setTextColour(infoText_, kRed);
        infoText_->show();
        downloadBevelButton_->hide();
        informationField_->clear();
        informationField_->update();
        checkButton_->setDefault(true);
        newVersionText_->setText(data ? data->pVersion : QString());
        setTextColour(newVersionText_, kBlack);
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
        // The code's text begins with its own blank.
        infoText_->setText(UpdateLanguage::langError() + kTexts[code - 1](QString()));
        infoText_->show();
        // What an earlier result showed stays.
        return;
    }
    case 5: {
        downloadBevelButton_->show();
        checkButton_->setDefault(false);
        newVersionText_->setText(data ? data->pVersion : QString());
        setTextColour(newVersionText_, kRed);
        newVersionText_->show();
        infoText_->setText(UpdateLanguage::langVersionsCheck5());
        setTextColour(infoText_, kRed);
        infoText_->show();
        labelReleased_->show();
        showReleaseDate(sender);
        QString notes;
        if (data) {
            const bool german = UpdateLanguage::langUpaterLANG().compare(QLatin1String("de"), Qt::CaseInsensitive) == 0;
            notes = german ? data->pReleaseNotesDE : data->pReleaseNotesEN;
        }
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
}

void VersionsCheckWindow::showReleaseDate(const VersionCheckSocket *socket)
{
    // Without a date the label keeps what it showed.
    if (!socket || !socket->UClass || !socket->UClass->ReleaseDate)
        return;
    labelReleasedDate_->setText(mediumDate(socket->UClass->ReleaseDate->date(), QLocale()));
    labelReleasedDate_->show();
}

void VersionsCheckWindow::DownloadBevelButton_Pressed()
{
    platform::SystemInfo &system = platform::systemInfo();
    const bool armBuild = system.isAppleSilicon() || system.translated() == 1;
    const std::shared_ptr<UpdateClass> data = versionSocket_->UClass;
    if (data)
        openWebAddress(armBuild ? data->productDownloadURLmacOS_ARM : data->productDownloadURLmacOS);
    downloadBevelButton_->hide();
}

bool VersionsCheckWindow::ProduktInfoText_MouseDown(int, int)
{
    platform::webOpener().open(QUrl(ModuleLanguage::langProductPageURL()));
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

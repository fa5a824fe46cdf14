#include "prefs/wsettings.h"

#include "platform/appearance.h"
#include "prefs/module1.h"
#include "texts/modulelanguage.h"
#include "ui/focusring.h"
#include "ui/guard.h"
#include "ui/menus.h"

#include <QApplication>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QSlider>
#include <QTimer>

#include <algorithm>

namespace {
// Controls inside the group box are placed in window coordinates; the box's children need its own.
QRect inBox(const QRect &windowRect, const QWidget *box)
{
    return windowRect.translated(-box->pos());
}

// "System" at a size: the interface font at that many logical pixels, as in the main window, so the
// layout holds whatever the desktop font is; 0 keeps the desktop's size.
QFont systemFont(int pixels)
{
    QFont font = QApplication::font();
    if (pixels > 0)
        font.setPixelSize(pixels);
    return font;
}

// The window whose Settings command opens this one, the one that receives menu commands: the settings
// belong to it, open centred on it and stay above it.
QWidget *settingsOwner()
{
    QWidget *front = ui::MenuHandlers::frontmostWindow();
    front = front ? front->window() : nullptr;
    return front && ui::MenuHandlers::has(front, QStringLiteral("MnuSettings")) ? front : nullptr;
}

// The edge's colour: from the window's colour toward its text colour until it reads at least 3:1 against
// the window colours of the palette and its mid tone, the colours a window behind this one shows.
QColor edgeColor(const QPalette &palette)
{
    QList<QColor> behind;
    for (QPalette::ColorRole role : {QPalette::Window, QPalette::Base, QPalette::Button, QPalette::Mid})
        behind << palette.color(role);
    return ui::firstReadable(palette.color(QPalette::Window), palette.color(QPalette::WindowText), behind, 3.0);
}

// A button at its place, grown around its centre where its text needs more room than the place gives.
void placeButton(QPushButton *button, const QRect &place)
{
    const QSize needed = button->sizeHint().expandedTo(place.size());
    button->setGeometry(QRect(QPoint(0, 0), needed).translated(place.center() - QRect(QPoint(0, 0), needed).center()));
}
} // namespace

wSettings::wSettings() : ui::Window(settingsOwner())
{
    applyWindowSettings();
    createControls();
    placeOverOwner();
    show();
}

wSettings *wSettings::instance()
{
    return ui::implicitInstance<wSettings>();
}

void wSettings::applyWindowSettings()
{
    setObjectName(QStringLiteral("wSettings"));
    setWindowTitle(QString());
    // No title bar, fixed size; the window closes through its own button. A dialog of its owner: the
    // desktop keeps it above that window instead of letting a click there bury it.
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setFixedSize(363, 208);
    // Event_Paint draws the background in light appearance.
    setAutoFillBackground(false);
}

void wSettings::createControls()
{
    pushButton1_ = new QPushButton(ModuleLanguage::langClose(), this);
    pushButton1_->setObjectName(QStringLiteral("PushButton1"));
    pushButton1_->setFont(systemFont(0));
    placeButton(pushButton1_, QRect(121, 168, 121, 20));
    pushButton1_->setDefault(true);
    // The style marks the focus with the frame it gives the default button, and in a dark palette
    // with one that hardly shows: the ring tells where the focus is.
    ui::addFocusRing(pushButton1_);
    connect(pushButton1_, &QPushButton::clicked, this,
            [this] { ui::guarded("wSettings.PushButton1", [this] { PushButton1_Pressed(); }); });

    gbRecentSearches_ = new QGroupBox(ModuleLanguage::langRecentSearchesCount(), this);
    gbRecentSearches_->setObjectName(QStringLiteral("gbRecentSearches"));
    gbRecentSearches_->setGeometry(20, 20, 323, 127);
    gbRecentSearches_->setFont(systemFont(11));

    buttonRecentSearches_ = new QPushButton(ModuleLanguage::langDefaultValue(), gbRecentSearches_);
    buttonRecentSearches_->setObjectName(QStringLiteral("ButtonRecentSearches"));
    buttonRecentSearches_->setFont(systemFont(0));
    placeButton(buttonRecentSearches_, inBox(QRect(40, 106, 126, 20), gbRecentSearches_));
    ui::addFocusRing(buttonRecentSearches_);
    connect(buttonRecentSearches_, &QPushButton::clicked, this,
            [this] { ui::guarded("wSettings.ButtonRecentSearches", [this] { ButtonRecentSearches_Pressed(); }); });

    labelVolume_ = new QLabel(QStringLiteral("1"), gbRecentSearches_);
    labelVolume_->setObjectName(QStringLiteral("LabelVolume"));
    labelVolume_->setGeometry(inBox(QRect(40, 46, 281, 20), gbRecentSearches_));
    labelVolume_->setTextFormat(Qt::PlainText);
    labelVolume_->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    labelVolume_->setWordWrap(false);
    labelVolume_->setTextInteractionFlags(Qt::NoTextInteraction);
    labelVolume_->setAutoFillBackground(false);
    // Its text colour is the palette's, light on a dark window as dark on a light one.
    labelVolume_->setFont(systemFont(11));

    sliderRecentSearches_ = new QSlider(Qt::Horizontal, gbRecentSearches_);
    sliderRecentSearches_->setObjectName(QStringLiteral("SliderRecentSearches"));
    sliderRecentSearches_->setGeometry(inBox(QRect(40, 63, 281, 23), gbRecentSearches_));
    sliderRecentSearches_->setRange(0, 50);
    sliderRecentSearches_->setValue(static_cast<int>(Module1::kDefaultMaximumRecentSearchItems));
    sliderRecentSearches_->setSingleStep(1);
    sliderRecentSearches_->setPageStep(5);
    sliderRecentSearches_->setTickPosition(QSlider::NoTicks);
    sliderRecentSearches_->setTracking(true);
    // The style shows nothing when the slider takes the focus.
    ui::addFocusRing(sliderRecentSearches_);
    connect(sliderRecentSearches_, &QSlider::valueChanged, this,
            [this] { ui::guarded("wSettings.SliderRecentSearches", [this] { SliderRecentSearches_ValueChanged(); }); });

    timerLoaded_ = new QTimer(this);
    timerLoaded_->setObjectName(QStringLiteral("TimerLoaded"));
    timerLoaded_->setInterval(100);
    timerLoaded_->setSingleShot(false);
    connect(timerLoaded_, &QTimer::timeout, this,
            [this] { ui::guarded("wSettings.TimerLoaded", [this] { TimerLoaded_Action(); }); });
    timerLoaded_->start();

    // Tab follows the window from top to bottom: the slider, "Default value" below it, then Close.
    // The window still opens with the focus on Close, its default button.
    setTabOrder(sliderRecentSearches_, buttonRecentSearches_);
    setTabOrder(buttonRecentSearches_, pushButton1_);
    pushButton1_->setFocus();

    // The controls' opening steps, in the order of the controls.
    ui::guarded("wSettings.LabelVolume", [this] { LabelVolume_Open(); });
    ui::guarded("wSettings.SliderRecentSearches", [this] { SliderRecentSearches_Opening(); });
}

void wSettings::placeOverOwner()
{
    const QWidget *owner = parentWidget();
    if (!owner || !owner->isVisible())
        return;
    QRect place(QPoint(0, 0), size());
    place.moveCenter(owner->frameGeometry().center());
    // Whole on the owner's screen, even where the owner reaches past its edges.
    if (const QScreen *screen = owner->screen()) {
        const QRect available = screen->availableGeometry();
        const QPoint last(std::max(available.left(), available.right() + 1 - place.width()),
                          std::max(available.top(), available.bottom() + 1 - place.height()));
        place.moveTopLeft(QPoint(std::clamp(place.left(), available.left(), last.x()),
                                 std::clamp(place.top(), available.top(), last.y())));
    }
    move(place.topLeft());
}

QPushButton *wSettings::PushButton1() const { return pushButton1_; }
QGroupBox *wSettings::gbRecentSearches() const { return gbRecentSearches_; }
QPushButton *wSettings::ButtonRecentSearches() const { return buttonRecentSearches_; }
QLabel *wSettings::LabelVolume() const { return labelVolume_; }
QSlider *wSettings::SliderRecentSearches() const { return sliderRecentSearches_; }
QTimer *wSettings::TimerLoaded() const { return timerLoaded_; }

void wSettings::PushButton1_Pressed()
{
    close();
}

void wSettings::ButtonRecentSearches_Pressed()
{
    // The label, the module value and the store follow through the value-changed step.
    sliderRecentSearches_->setValue(static_cast<int>(Module1::kDefaultMaximumRecentSearchItems));
}

void wSettings::LabelVolume_Open()
{
    labelVolume_->setText(QString::number(Module1::MaximumRecentSearchItems));
}

void wSettings::SliderRecentSearches_Opening()
{
    // A stored value outside the slider's range (only an edited store has one) is clamped here,
    // not wrapped by a narrowing conversion.
    const qint64 wanted = std::clamp<qint64>(Module1::MaximumRecentSearchItems, sliderRecentSearches_->minimum(),
                                             sliderRecentSearches_->maximum());
    sliderRecentSearches_->setValue(static_cast<int>(wanted));
    labelVolume_->setText(QString::number(sliderRecentSearches_->value()));
}

void wSettings::SliderRecentSearches_ValueChanged()
{
    const int value = sliderRecentSearches_->value();
    labelVolume_->setText(QString::number(value));
    Module1::MaximumRecentSearchItems = value;
    if (SettingsLoaded)
        Module1::PrefsWrite();
}

void wSettings::TimerLoaded_Action()
{
    SettingsLoaded = true;
    timerLoaded_->stop();
}

void wSettings::paintEvent(QPaintEvent *)
{
    ui::guarded("wSettings.Paint", [this] {
        QPainter painter(this);
        if (!platform::appearance().isDark())
            painter.fillRect(rect(), QColor(0xEB, 0xEB, 0xEB));
        // Without a title bar the window has no edge of its own: over the main window, whose
        // background is nearly the same, nothing would show where it ends.
        // One point wide at any scale, all of it inside the window.
        const QColor edge = edgeColor(palette());
        const int w = width(), h = height();
        for (const QRect &side : {QRect(0, 0, w, 1), QRect(0, h - 1, w, 1), QRect(0, 0, 1, h), QRect(w - 1, 0, 1, h)})
            painter.fillRect(side, edge);
    });
}

void wSettings::keyPressEvent(QKeyEvent *event)
{
    // Return presses the default button wherever the focus is, as on the desktop the program
    // comes from; QWidget windows have no default button of their own.
    // Escape closes it too: without a title bar, it is the key users try first.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Escape) {
        pushButton1_->click();
        return;
    }
    ui::Window::keyPressEvent(event);
}

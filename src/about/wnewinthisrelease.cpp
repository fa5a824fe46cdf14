#include "about/wnewinthisrelease.h"

#include "platform/appearance.h"
#include "texts/modulelanguage.h"
#include "ui/focusring.h"
#include "ui/guard.h"
#include "update/updatelanguage.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollBar>

namespace {

constexpr int kLayoutWidth = 600;
constexpr int kLayoutHeight = 276;
// The system font's size, in pixels like every size of the layout, so the layout holds whatever the
// desktop's font size is.
constexpr int kSystemFontPixels = 13;

QFont systemFont(bool bold = false)
{
    QFont font = QApplication::font();
    font.setPixelSize(kSystemFontPixels);
    font.setBold(bold);
    return font;
}

// The heading: black over the light background the window paints; in the dark appearance the window
// paints nothing and the heading takes the palette's text colour for the window background. Chosen at
// every paint, like the background.
class HeadingLabel : public QLabel
{
public:
    using QLabel::QLabel;

protected:
    void paintEvent(QPaintEvent *) override
    {
        ui::guarded("wNewInThisRelease.Label1", [this] {
            QPainter painter(this);
            painter.setFont(font());
            painter.setPen(platform::appearance().isDark() ? palette().color(QPalette::WindowText) : QColor(Qt::black));
            painter.drawText(contentsRect(), int(alignment()) | Qt::TextSingleLine, text());
        });
    }
};

} // namespace

wNewInThisRelease::wNewInThisRelease()
{
    _Layout();
    _CreateControls0();
    // The text area's opening step.
    ui::guarded("wNewInThisRelease.TextArea1", [this] { TextArea1_Opening(); });
    show();
}

wNewInThisRelease *wNewInThisRelease::instance()
{
    return ui::implicitInstance<wNewInThisRelease>();
}

void wNewInThisRelease::_Layout()
{
    setObjectName(QStringLiteral("wNewInThisRelease"));
    setWindowTitle(ModuleLanguage::langMnuNewInThisRelease());
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint);
    resize(kLayoutWidth, kLayoutHeight);
    setMinimumSize(64, 64);
    setMaximumSize(32000, 32000);
    setClosesOnEscape(true);
    // No background colour of its own: the paint handler draws over the platform's background.
    setAutoFillBackground(false);
}

void wNewInThisRelease::_CreateControls0()
{
    auto *button = new QPushButton(UpdateLanguage::langCloseButton(), this);
    button->setObjectName(QStringLiteral("PushButton1"));
    button->setFont(systemFont());
    button->setGeometry(241, 236, 119, 20);
    button->setDefault(true);
    // The style marks the focus with the frame it gives the default button: the ring tells them apart.
    ui::addFocusRing(button);
    connect(button, &QPushButton::clicked, this,
            [this] { ui::guarded("wNewInThisRelease.PushButton1", [this] { PushButton1_Pressed(); }); });

    auto *label = new HeadingLabel(this);
    label->setObjectName(QStringLiteral("Label1"));
    label->setGeometry(20, 20, 560, 20);
    label->setTextFormat(Qt::PlainText);
    label->setText(ModuleLanguage::langMnuNewInThisRelease());
    label->setWordWrap(false);
    label->setTextInteractionFlags(Qt::NoTextInteraction);
    label->setFont(systemFont(true));

    auto *notes = new QPlainTextEdit(this);
    notes->setObjectName(QStringLiteral("TextArea1"));
    notes->setFont(systemFont());
    notes->setGeometry(20, 45, 560, 179);
    notes->setReadOnly(true);
    // Plain text: the notes are shown as they stand, never as markup.
    notes->setPlainText(ModuleLanguage::langNewInThisReleaseText());
    notes->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    notes->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    notes->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    notes->setFrameShape(QFrame::StyledPanel);
    notes->setTabChangesFocus(true);
    notes->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // The style shows nothing but the text cursor when the notes take the focus.
    ui::addFocusRing(notes);

    setTabOrder(button, notes);
}

QPushButton *wNewInThisRelease::PushButton1() const
{
    return findChild<QPushButton *>(QStringLiteral("PushButton1"), Qt::FindDirectChildrenOnly);
}

QLabel *wNewInThisRelease::Label1() const
{
    return findChild<QLabel *>(QStringLiteral("Label1"), Qt::FindDirectChildrenOnly);
}

QPlainTextEdit *wNewInThisRelease::TextArea1() const
{
    return findChild<QPlainTextEdit *>(QStringLiteral("TextArea1"), Qt::FindDirectChildrenOnly);
}

void wNewInThisRelease::PushButton1_Pressed()
{
    close();
}

void wNewInThisRelease::TextArea1_Opening()
{
    // Picked once: the notes keep these colours until the window is opened anew. Light: black on white;
    // dark: the palette's own text on its own field colour, so they can be read on any dark desktop.
    QPlainTextEdit *notes = TextArea1();
    const QPalette current = QApplication::palette(notes);
    QPalette palette = notes->palette();
    const bool dark = platform::appearance().isDark();
    for (auto group : {QPalette::Active, QPalette::Inactive}) {
        palette.setColor(group, QPalette::Text, dark ? current.color(group, QPalette::Text) : QColor(Qt::black));
        palette.setColor(group, QPalette::Base, dark ? current.color(group, QPalette::Base) : QColor(Qt::white));
    }
    notes->setPalette(palette);
}

void wNewInThisRelease::Event_Resizing()
{
    QPushButton *button = PushButton1();
    // Halved as a real number and truncated toward zero: (64 - 119) / 2 gives -27.
    const int left = int((width() - button->width()) / 2.0);
    button->move(left, button->y());
}

void wNewInThisRelease::placeControls()
{
    // Edge locks of the layout: the heading keeps 20 to the sides, the notes also 45 from the top and
    // 52 from the bottom, the button 20 from the bottom. Sizes never go below zero.
    const int w = width();
    const int h = height();
    Label1()->setGeometry(20, 20, std::max(0, w - 40), 20);
    TextArea1()->setGeometry(20, 45, std::max(0, w - 40), std::max(0, h - 45 - 52));
    QPushButton *button = PushButton1();
    button->move(button->x(), h - kLayoutHeight + 236);
}

void wNewInThisRelease::resizeEvent(QResizeEvent *event)
{
    ui::Window::resizeEvent(event);
    ui::guarded("wNewInThisRelease.Resizing", [this, event] {
        placeControls();
        // The size set by the layout reaches the window as its first resize event, without an old
        // size; only later changes of size are Resizing events.
        if (event->oldSize().isValid())
            Event_Resizing();
    });
}

void wNewInThisRelease::paintEvent(QPaintEvent *)
{
    ui::guarded("wNewInThisRelease.Paint", [this] {
        if (platform::appearance().isDark())
            return;
        QPainter painter(this);
        painter.fillRect(QRect(0, 0, width(), height()), QColor(0xEB, 0xEB, 0xEB));
    });
}

void wNewInThisRelease::keyPressEvent(QKeyEvent *event)
{
    // Return presses the default button wherever the focus is; plain widget windows have no default
    // button of their own.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        PushButton1()->click();
        return;
    }
    ui::Window::keyPressEvent(event);
}

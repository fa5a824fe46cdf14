#pragma once
#include "ui/window.h"

class QLabel;
class QPlainTextEdit;
class QPushButton;

// The "New in this release" window: the release notes under a bold heading, a Close button below.
class wNewInThisRelease : public ui::Window
{
    Q_OBJECT
public:
    // Built and shown at once; use instance() rather than constructing one.
    wNewInThisRelease();

    // The open release-notes window, or a new one (visible) when none is open.
    static wNewInThisRelease *instance();

    QPushButton *PushButton1() const;
    QLabel *Label1() const;
    QPlainTextEdit *TextArea1() const;

    void PushButton1_Pressed();
    void TextArea1_Opening();
    void Event_Resizing();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void _Layout();
    void _CreateControls0();
    void placeControls();
};

#pragma once
// The settings window: how many recent search terms the main window's search field keeps (0 to 50).
// A change is held in Module1::MaximumRecentSearchItems at once and stored, except during the first
// 100 ms after the window was built, while its controls take their opening values.

#include "ui/window.h"

class QGroupBox;
class QLabel;
class QPushButton;
class QSlider;
class QTimer;

class wSettings : public ui::Window
{
    Q_OBJECT
public:
    // Built and shown at once; use instance() rather than constructing one. Opened by a window's Settings
    // command, it is a child window of that window, centred on it.
    wSettings();

    // The open settings window, or a new one (visible) when none is open.
    static wSettings *instance();

    // False until the timer's first firing; only then are slider changes stored.
    bool SettingsLoaded = false;

    QPushButton *PushButton1() const;
    QGroupBox *gbRecentSearches() const;
    QPushButton *ButtonRecentSearches() const;
    QLabel *LabelVolume() const;
    QSlider *SliderRecentSearches() const;
    QTimer *TimerLoaded() const;

    void PushButton1_Pressed();
    void ButtonRecentSearches_Pressed();
    void LabelVolume_Open();
    void SliderRecentSearches_ValueChanged();
    void SliderRecentSearches_Opening();
    void TimerLoaded_Action();

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void applyWindowSettings();
    void createControls();
    void placeOverOwner();

    QPushButton *pushButton1_ = nullptr;
    QGroupBox *gbRecentSearches_ = nullptr;
    QPushButton *buttonRecentSearches_ = nullptr;
    QLabel *labelVolume_ = nullptr;
    QSlider *sliderRecentSearches_ = nullptr;
    QTimer *timerLoaded_ = nullptr;
};

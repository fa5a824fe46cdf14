#pragma once
#include "ui/window.h"

// The main window (placeholder until its controls are built).
class Window1 : public ui::Window
{
    Q_OBJECT
public:
    Window1();
    ~Window1() override;
    // The single implicit instance: created, opened and shown on first use and after a close.
    static Window1 *instance();

    void UpdateApp() {}
    void UpdateItems() {}
};

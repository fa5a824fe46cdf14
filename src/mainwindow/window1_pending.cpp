// Placeholders for the drop zone, language detection and launcher: each does nothing until its real
// body lands in window1_intake.cpp, window1_languages.cpp or window1_launcher.cpp (then delete it here).
#include "mainwindow/window1.h"

void Window1::UpdateApp() {}
void Window1::ImportApp() {}
void Window1::DetectLanguages(const QString &) {}
void Window1::RunApp() {}
void Window1::Event_DropObject(const QStringList &) {}
void Window1::TimerRunApp_Action() {}
void Window1::CheckBoxDarkMode_ValueChanged() {}
void Window1::CheckBoxDarkMode_Opening() {}
void Window1::cvRun_Opening() {}
void Window1::cvRun_Paint(ui::Graphics &) {}
void Window1::cvRun_MouseEnter() {}
void Window1::cvRun_MouseExit() {}
bool Window1::cvRun_MouseDown(int, int)
{
    return false;
}
void Window1::Canvas1_Opening() {}
void Window1::Canvas1_Paint(ui::Graphics &) {}
void Window1::Canvas1_DropObject(const QStringList &) {}
void Window1::Canvas1_ConstructContextualMenu(QMenu *, QPoint) {}
void Window1::Canvas1_ContextualMenuItemSelected(QAction *) {}
void Window1::Canvas1_DoublePressed(int, int) {}

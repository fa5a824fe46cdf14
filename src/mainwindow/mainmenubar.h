#pragma once
#include <QMenuBar>

// The program's one menu bar: File, Edit, View and Help with their fixed items, each entry reached by
// its name (ui::findEntry / ui::entry).
class MainMenuBar : public QMenuBar
{
    Q_OBJECT
public:
    // The single instance, built on the first call.
    static MainMenuBar *instance();

    QAction *entry(const QString &name) const;

private:
    MainMenuBar();
    void Untitled0();
    void Untitled1();
    void Untitled2();
    void Untitled3();
};

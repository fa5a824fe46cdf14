#include "mainwindow/window1.h"

Window1::Window1()
{
    resize(718, 287);
}

Window1::~Window1() = default;

Window1 *Window1::instance()
{
    const bool fresh = !ui::existingInstance<Window1>();
    Window1 *w = ui::implicitInstance<Window1>();
    if (fresh)
        w->show();
    return w;
}

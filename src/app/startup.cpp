#include "app/startup.h"

#include <QApplication>
#include <QWidget>

namespace startup {

int run(int argc, char **argv)
{
    QApplication app(argc, argv);
    QWidget w;
    w.show();
    return app.exec();
}

} // namespace startup

#include "app/documents.h"

#include "app/app.h"
#include "ui/guard.h"

namespace app {
void openDocument(const QString &path)
{
    if (auto *application = App::instance())
        ui::guarded("document opened", [&] { application->Event_DocumentOpened(path); });
}
} // namespace app

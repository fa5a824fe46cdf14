#include "app/documents.h"

#include "app/app.h"

namespace app {
void openDocument(const QString &path)
{
    if (auto *application = App::instance())
        application->Event_DocumentOpened(path);
}
} // namespace app

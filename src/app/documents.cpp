#include "app/documents.h"

#include "app/app.h"
#include "platform/documentopener.h"
#include "prefs/owrecentitems.h"
#include "ui/guard.h"

namespace app {

void openDocument(const QString &path)
{
    if (auto *application = App::instance())
        ui::guarded("document opened", [&] { application->Event_DocumentOpened(path); });
}

void openDocuments(const QStringList &paths)
{
    OWRecentItems::Batch batch;
    for (const QString &path : paths)
        openDocument(path);
}

namespace {
class ApplicationDocumentOpener : public platform::DocumentOpener
{
public:
    void open(const QString &path) override { openDocument(path); }
};
} // namespace

} // namespace app

// The real road lives with the application it leads into.
template <>
platform::DocumentOpener &platform::Registry<platform::DocumentOpener>::real()
{
    static app::ApplicationDocumentOpener opener;
    return opener;
}

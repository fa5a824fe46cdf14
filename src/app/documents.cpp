#include "app/documents.h"

#include "app/app.h"
#include "platform/bundles.h"
#include "platform/documentopener.h"
#include "prefs/owrecentitems.h"
#include "ui/guard.h"

#include <QDir>
#include <QFileInfo>

namespace app {

void openDocument(const QString &path)
{
    if (auto *application = App::instance())
        ui::guarded("document opened", [&] { application->Event_DocumentOpened(path); });
}

void openDocuments(const QStringList &paths)
{
    if (!App::instance())
        return;
    // Taken in turn, each application would be shown and at once replaced by the next: only the last
    // ends chosen, so only it is shown, with its icon and languages. The ones before it enter the
    // recent lists, in their order, as each would have; anything else is ignored as one at a time.
    QStringList applications;
    for (const QString &path : paths) {
        if (path.isEmpty())
            continue;
        const QString item = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
        if (platform::bundles().isApplication(item))
            applications << item;
    }
    if (applications.isEmpty())
        return;
    OWRecentItems::Batch batch;
    ui::guarded("documents opened", [&] { OWRecentItems::addToRecentMenu(applications.mid(0, applications.size() - 1)); });
    openDocument(applications.constLast());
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

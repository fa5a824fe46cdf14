#include "app/documents.h"

#include "app/app.h"
#include "platform/bundles.h"
#include "platform/documentopener.h"
#include "platform/endsignals.h"
#include "prefs/owrecentitems.h"
#include "ui/guard.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTimer>

#include <cstdio>
#include <deque>
#include <optional>
#include <utility>

namespace app {

namespace {

// The application a path names, absolute and clean; empty for anything else.
QString applicationAt(const QString &path)
{
    if (path.isEmpty())
        return {};
    const QString item = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    return platform::bundles().isApplication(item) ? item : QString();
}

} // namespace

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
    for (const QString &path : paths)
        if (const QString item = applicationAt(path); !item.isEmpty())
            applications << item;
    if (applications.isEmpty())
        return;
    OWRecentItems::Batch batch;
    ui::guarded("documents opened", [&] { OWRecentItems::addToRecentMenu(applications.mid(0, applications.size() - 1)); });
    openDocument(applications.constLast());
}

namespace {

// How long one turn of a batch may keep the event loop from other work.
constexpr qint64 kTurnMs = 50;
// How often a long hand-over writes what it took so far.
constexpr qint64 kSaveEveryMs = 1000;
// How long the end may spend on what was handed over and not yet come to: two fifths of the end's
// time limit (2 s of 5), so that the rest of the end fits in the limit.
qint64 finishMs()
{
    return qint64(platform::endLimitMs()) * 2 / 5;
}

// The batches waiting, worked through as openDocuments would, a turn at a time: each application
// enters the recent lists in its turn; a batch's last application is opened once its batch is done.
// The lists' files are written when nothing waits any more, and at most once a second meanwhile:
// rewritten at every turn, a long list would keep the program from answering for longer than the
// turns themselves.
struct Turns
{
    struct Batch
    {
        QStringList paths;
        qsizetype next = 0;
        QString last;

        // Looks at the next path: the application before it enters the recent lists now (returned),
        // the last one waits for its batch's end.
        QString step()
        {
            const QString item = applicationAt(paths.at(next++));
            if (item.isEmpty())
                return {};
            return std::exchange(last, item);
        }
    };
    std::deque<Batch> waiting;
    bool scheduled = false;
    std::optional<OWRecentItems::Batch> saves;
    QElapsedTimer sinceSave;

    void schedule()
    {
        if (scheduled || !App::instance())
            return;
        if (saves && (waiting.empty() || sinceSave.hasExpired(kSaveEveryMs)))
            ui::guarded("documents opened", [this] { saves.reset(); });
        if (waiting.empty())
            return;
        if (!saves) {
            saves.emplace();
            sinceSave.start();
        }
        scheduled = true;
        QTimer::singleShot(0, App::instance(), [this] {
            scheduled = false;
            ui::guarded("documents opened", [this] { turn(); });
            schedule();
        });
    }

    // A program that ends midway keeps everything it took: what it has not come to yet enters the
    // recent lists at once (nothing more is shown), as far as the end's time allows.
    void finish()
    {
        if (!waiting.empty() && !saves)
            saves.emplace();
        QStringList rest;
        qsizetype dropped = 0;
        const qint64 budget = finishMs();
        QElapsedTimer clock;
        clock.start();
        for (Batch &batch : waiting) {
            while (batch.next < batch.paths.size()) {
                if (clock.hasExpired(budget)) {
                    dropped += batch.paths.size() - batch.next;
                    break;
                }
                if (const QString done = batch.step(); !done.isEmpty())
                    rest << done;
            }
            if (!batch.last.isEmpty())
                rest << batch.last;
        }
        waiting.clear();
        if (dropped > 0)
            std::fprintf(stderr, "the program ended before it came to %lld handed-over items\n", static_cast<long long>(dropped));
        if (!rest.isEmpty())
            ui::guarded("documents opened", [&rest] { OWRecentItems::addToRecentMenu(rest); });
        if (saves)
            ui::guarded("documents opened", [this] { saves.reset(); });
    }

    void turn()
    {
        QElapsedTimer clock;
        clock.start();
        while (!waiting.empty() && !clock.hasExpired(kTurnMs)) {
            Batch &batch = waiting.front();
            if (batch.next < batch.paths.size()) {
                if (const QString done = batch.step(); !done.isEmpty())
                    OWRecentItems::addToRecentMenu(done);
                continue;
            }
            const QString last = batch.last;
            waiting.pop_front();
            if (!last.isEmpty())
                openDocument(last);
        }
    }
};

Turns &turns()
{
    static Turns t;
    return t;
}

} // namespace

void openDocumentsInTurns(const QStringList &paths)
{
    if (paths.isEmpty())
        return;
    turns().waiting.push_back({paths, 0, {}});
    turns().schedule();
}

void finishOpeningDocuments()
{
    turns().finish();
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

/*
 * Keeps the desktop's shared recent-documents list (an XBEL bookmark file) current without making
 * the caller wait. desktopList builds one BackgroundRecentDocuments around an XbelRecentDocuments;
 * its calls queue updates that a worker thread, started on the first update, passes to the XBEL
 * list one at a time. Each XBEL update reads the whole file through GLib's bookmark parser,
 * changes this program's registrations and writes the file back, and a file that fails to load is
 * not written. waitForDesktopList, registered as a Qt post routine, lets queued updates finish
 * before Qt's globals go.
 */
#include "platform/recentdocuments.h"

#include "identity.h"
#include "platform/storedfile.h"
#include "platform/userfolders.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>

#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>

#include <glib.h>

namespace platform {

namespace {

BackgroundRecentDocuments &desktopList()
{
    // Built on the first call; the exec text, the program name followed by " %u", is what the
    // desktop stores to open an item with this program.
    static BackgroundRecentDocuments list([] {
        QString program = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
        // A fallback name for when the executable's name cannot be had.
        if (program.isEmpty())
            program = QStringLiteral("ubrel-parlomat");
        return std::make_unique<XbelRecentDocuments>(XbelRecentDocuments::defaultFilePath(),
                                                     QString::fromUtf8(identity::kApplicationName),
                                                     program + QStringLiteral(" %u"));
    }());
    return list;
}

} // namespace

void waitForDesktopList()
{
    desktopList().waitForDone();
}

template <>
RecentDocuments &Registry<RecentDocuments>::real()
{
    // Before Qt's own globals go, for a program that ends without waiting: the updates may still be
    // looking up types.
    static const bool settled = [] {
        // The static initialiser runs once, so the routine is registered once however often the
        // registry asks.
        qAddPostRoutine(waitForDesktopList);
        return true;
    }();
    Q_UNUSED(settled);
    return desktopList();
}

// State shared by the calling thread and the worker; the queue, busy and ending are only touched
// under mutex, and list only by the worker thread.
struct BackgroundRecentDocuments::Worker
{
    // clear set: remove this program's registrations; otherwise note the paths.
    struct Update
    {
        bool clear = false;
        QStringList paths;
    };

    std::unique_ptr<RecentDocuments> list;
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<Update> waiting;
    // True while an update is off the queue but still running, so waitForDone() cannot return
    // between taking it and finishing it.
    bool busy = false;
    bool ending = false;
    std::thread thread;

    void ask(Update update)
    {
        {
            std::lock_guard lock(mutex);
            // Consecutive notes merge into one file rewrite: note(a), note(b) queue one update [a,
            // b]; a clear between them keeps the order, so note(a), clear, note(b) stay three
            // updates.
            if (!update.clear && !waiting.empty() && !waiting.back().clear)
                waiting.back().paths += update.paths;
            else
                waiting.push_back(std::move(update));
            // Started lazily under the lock, so at most one thread is ever started.
            if (!thread.joinable())
                thread = std::thread([this] { run(); });
        }
        changed.notify_all();
    }

    void run()
    {
        std::unique_lock lock(mutex);
        for (;;) {
            // Woken by work or by ending; with ending set, queued work still runs, and the thread
            // returns only once the queue is empty.
            changed.wait(lock, [this] { return ending || !waiting.empty(); });
            if (waiting.empty())
                return;
            const Update update = std::move(waiting.front());
            waiting.pop_front();
            busy = true;
            // The file work runs unlocked, so callers can queue meanwhile without waiting for it.
            lock.unlock();
            // Every exception is caught here: one leaving the thread function would end the
            // program.
            try {
                // The list says why where it fails (once only, where that is for the whole program).
                if (update.clear)
                    list->clearRecentDocuments();
                else
                    list->noteNewRecentDocuments(update.paths);
            } catch (const std::exception &e) {
                qWarning("recent documents: %s", e.what());
            } catch (...) {
                qWarning("recent documents: the update failed");
            }
            lock.lock();
            busy = false;
            // Wakes waitForDone(), which checks again whether everything is finished.
            changed.notify_all();
        }
    }

    void waitForDone()
    {
        std::unique_lock lock(mutex);
        // Returns at once when nothing was ever queued, since the queue is empty and busy false.
        changed.wait(lock, [this] { return waiting.empty() && !busy; });
    }
};

BackgroundRecentDocuments::BackgroundRecentDocuments(std::unique_ptr<RecentDocuments> list)
    : worker_(std::make_unique<Worker>())
{
    worker_->list = std::move(list);
}

// The worker finishes what is queued before it returns, so the join waits for the last update.
BackgroundRecentDocuments::~BackgroundRecentDocuments()
{
    {
        std::lock_guard lock(worker_->mutex);
        worker_->ending = true;
    }
    worker_->changed.notify_all();
    if (worker_->thread.joinable())
        worker_->thread.join();
}

// True only means queued; a failure shows later as a warning from the worker. An empty list queues
// nothing.
bool BackgroundRecentDocuments::noteNewRecentDocuments(const QStringList &paths)
{
    if (!paths.isEmpty())
        worker_->ask({false, paths});
    return true;
}

bool BackgroundRecentDocuments::clearRecentDocuments()
{
    worker_->ask({true, {}});
    return true;
}

void BackgroundRecentDocuments::waitForDone()
{
    worker_->waitForDone();
}

namespace {

// Owns one GBookmarkFile for a scope; not copyable, so it is freed exactly once.
struct Bookmarks
{
    GBookmarkFile *file = g_bookmark_file_new();
    Bookmarks() = default;
    Bookmarks(const Bookmarks &) = delete;
    Bookmarks &operator=(const Bookmarks &) = delete;
    ~Bookmarks() { g_bookmark_file_free(file); }
};

void warn(const char *what, const QString &path, GError *error)
{
    qWarning("recent documents: %s %s: %s", what, qPrintable(path), error ? error->message : "unknown error");
}

// Far beyond any real list; a larger file is left alone rather than read into memory.
constexpr qint64 kMaxListSize = 64 * 1024 * 1024;

// The list is shared with every other program of the desktop: one that could not be read or parsed
// stays where they look for it, neither replaced nor moved.
StoredFile listFile(const QString &path)
{
    return StoredFile(path, kMaxListSize, StoredFile::IfDamaged::LeaveAlone);
}

// Reads the list into bookmarks. A missing or empty file is an empty list; a file that cannot be read
// or parsed (also a pipe or a device, which would block the reader, or another user's) gives false, so
// that nothing replaces it.
bool load(Bookmarks &bookmarks, StoredFile &file)
{
    const StoredFile::State state = file.read();
    // A list that does not exist yet is started empty and written afresh.
    if (state == StoredFile::State::Missing)
        return true;
    if (state != StoredFile::State::Read) {
        if (!file.told())
            qWarning("recent documents: cannot read %s", qPrintable(file.path()));
        return false;
    }
    const QByteArray content = file.takeContent();
    if (content.isEmpty())
        return true;
    GError *error = nullptr;
    if (g_bookmark_file_load_from_data(bookmarks.file, content.constData(), gsize(content.size()), &error))
        return true;
    file.markDamaged();
    warn("cannot read", file.path(), error);
    g_clear_error(&error);
    return false;
}

bool save(Bookmarks &bookmarks, StoredFile &file)
{
    GError *error = nullptr;
    gsize length = 0;
    // The whole list is serialised; GLib's buffer is copied and freed before the write.
    gchar *data = g_bookmark_file_to_data(bookmarks.file, &length, &error);
    if (!data) {
        warn("cannot write", file.path(), error);
        g_clear_error(&error);
        return false;
    }
    const QByteArray content(data, qsizetype(length));
    g_free(data);
    QString reason;
    if (file.write(content, &reason))
        return true;
    if (!reason.isEmpty())
        qWarning("recent documents: cannot write %s", qPrintable(reason));
    return false;
}

} // namespace

// An empty xbelPath makes both updates do nothing and report success.
XbelRecentDocuments::XbelRecentDocuments(QString xbelPath, QString appName, QString appExec)
    : path_(std::move(xbelPath)), appName_(std::move(appName)), appExec_(std::move(appExec))
{
}

QString XbelRecentDocuments::defaultFilePath()
{
    const QString data = dataHome();
    // No data folder: empty path, so the list is never touched.
    return data.isEmpty() ? QString() : data + QStringLiteral("/recently-used.xbel");
}

bool XbelRecentDocuments::noteNewRecentDocuments(const QStringList &paths)
{
    if (path_.isEmpty())
        return true;
    QList<QByteArray> uris;
    for (const QString &path : paths) {
        // All paths are checked and converted before the file is read: one bad path refuses the
        // whole call and notes none of them.
        if (path.isEmpty() || !QDir::isAbsolutePath(path) || path.contains(QChar(0))) {
            qWarning("recent documents: not noted, no absolute path: %s", qPrintable(path));
            return false;
        }
        GError *error = nullptr;
        // The file system's bytes of the path become an escaped file address, the form the desktop
        // list holds.
        gchar *uri = g_filename_to_uri(QFile::encodeName(path).constData(), nullptr, &error);
        if (!uri) {
            warn("no address for", path, error);
            g_clear_error(&error);
            return false;
        }
        uris << QByteArray(uri);
        g_free(uri);
    }
    if (uris.isEmpty())
        return true;
    Bookmarks bookmarks;
    // Read, change, write, all within this call: what other programs wrote before the read is
    // kept.
    StoredFile file = listFile(path_);
    if (!load(bookmarks, file))
        return false;
    const QByteArray name = appName_.toUtf8();
    const QByteArray exec = appExec_.toUtf8();
    for (qsizetype i = 0; i < uris.size(); ++i) {
        const char *uri = uris.at(i).constData();
        // Registers this program with its exec text on the item, adding the item when the list
        // does not hold it.
        g_bookmark_file_add_application(bookmarks.file, uri, name.constData(), exec.constData());
        gchar *mime = g_bookmark_file_get_mime_type(bookmarks.file, uri, nullptr);
        if (!mime) {
            // Desktop recent lists expect a type on every item.
            const QByteArray type = QMimeDatabase().mimeTypeForFile(paths.at(i)).name().toUtf8();
            g_bookmark_file_set_mime_type(bookmarks.file, uri,
                                          type.isEmpty() ? "application/octet-stream" : type.constData());
        }
        g_free(mime);
    }
    return save(bookmarks, file);
}

bool XbelRecentDocuments::clearRecentDocuments()
{
    if (path_.isEmpty())
        return true;
    Bookmarks bookmarks;
    StoredFile file = listFile(path_);
    if (!load(bookmarks, file))
        return false;
    const QByteArray name = appName_.toUtf8();
    bool changed = false;
    gsize count = 0;
    // The addresses are copied into a new array first, so items can be removed while going through
    // it.
    gchar **uris = g_bookmark_file_get_uris(bookmarks.file, &count);
    for (gsize i = 0; i < count; ++i) {
        const char *uri = uris[i];
        // Only items registered under this program's name are touched; other programs' items stay
        // as they are.
        if (!g_bookmark_file_has_application(bookmarks.file, uri, name.constData(), nullptr))
            continue;
        if (!g_bookmark_file_remove_application(bookmarks.file, uri, name.constData(), nullptr))
            continue;
        changed = true;
        gsize left = 0;
        gchar **apps = g_bookmark_file_get_applications(bookmarks.file, uri, &left, nullptr);
        g_strfreev(apps);
        // An item only this program had registered goes with its registration.
        if (left == 0)
            g_bookmark_file_remove_item(bookmarks.file, uri, nullptr);
    }
    g_strfreev(uris);
    // Nothing removed means nothing written, e.g. a list holding no item of this program.
    return !changed || save(bookmarks, file);
}

} // namespace platform

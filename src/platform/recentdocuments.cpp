#include "platform/recentdocuments.h"

#include "app/identity.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>

#include <glib.h>

namespace platform {

template <>
RecentDocuments &Registry<RecentDocuments>::real()
{
    static XbelRecentDocuments list = [] {
        QString program = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
        if (program.isEmpty())
            program = QStringLiteral("ubrel-parlomat");
        return XbelRecentDocuments(XbelRecentDocuments::defaultFilePath(),
                                   QString::fromUtf8(identity::kApplicationName), program + QStringLiteral(" %u"));
    }();
    return list;
}

namespace {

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

// Reads the list into bookmarks. A missing or empty file is an empty list; a file GLib cannot read
// gives false, so that nothing replaces it.
bool load(Bookmarks &bookmarks, const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists() || (info.isFile() && info.size() == 0))
        return true;
    // A pipe or a device (also behind a link) would block the reader; it is not a list either.
    if (!info.isFile()) {
        qWarning("recent documents: %s is not a regular file", qPrintable(path));
        return false;
    }
    GError *error = nullptr;
    const QByteArray native = QFile::encodeName(path);
    if (g_bookmark_file_load_from_file(bookmarks.file, native.constData(), &error))
        return true;
    warn("cannot read", path, error);
    g_clear_error(&error);
    return false;
}

bool save(Bookmarks &bookmarks, const QString &path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    GError *error = nullptr;
    const QByteArray native = QFile::encodeName(path);
    if (g_bookmark_file_to_file(bookmarks.file, native.constData(), &error))
        return true;
    warn("cannot write", path, error);
    g_clear_error(&error);
    return false;
}

} // namespace

XbelRecentDocuments::XbelRecentDocuments(QString xbelPath, QString appName, QString appExec)
    : path_(std::move(xbelPath)), appName_(std::move(appName)), appExec_(std::move(appExec))
{
}

QString XbelRecentDocuments::defaultFilePath()
{
    return QFile::decodeName(g_get_user_data_dir()) + QStringLiteral("/recently-used.xbel");
}

bool XbelRecentDocuments::noteNewRecentDocument(const QString &path)
{
    if (path.isEmpty() || !QDir::isAbsolutePath(path) || path.contains(QChar(0)))
        return false;
    GError *error = nullptr;
    const QByteArray native = QFile::encodeName(path);
    gchar *uri = g_filename_to_uri(native.constData(), nullptr, &error);
    if (!uri) {
        warn("no address for", path, error);
        g_clear_error(&error);
        return false;
    }
    Bookmarks bookmarks;
    bool ok = load(bookmarks, path_);
    if (ok) {
        const QByteArray name = appName_.toUtf8();
        const QByteArray exec = appExec_.toUtf8();
        g_bookmark_file_add_application(bookmarks.file, uri, name.constData(), exec.constData());
        gchar *mime = g_bookmark_file_get_mime_type(bookmarks.file, uri, nullptr);
        if (!mime) {
            // Desktop recent lists expect a type on every item.
            const QByteArray type = QMimeDatabase().mimeTypeForFile(path).name().toUtf8();
            g_bookmark_file_set_mime_type(bookmarks.file, uri,
                                          type.isEmpty() ? "application/octet-stream" : type.constData());
        }
        g_free(mime);
        ok = save(bookmarks, path_);
    }
    g_free(uri);
    return ok;
}

bool XbelRecentDocuments::clearRecentDocuments()
{
    Bookmarks bookmarks;
    if (!load(bookmarks, path_))
        return false;
    const QByteArray name = appName_.toUtf8();
    bool changed = false;
    gsize count = 0;
    gchar **uris = g_bookmark_file_get_uris(bookmarks.file, &count);
    for (gsize i = 0; i < count; ++i) {
        const char *uri = uris[i];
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
    return !changed || save(bookmarks, path_);
}

} // namespace platform

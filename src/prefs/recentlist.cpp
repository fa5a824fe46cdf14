/*
 * Holds the recent-application paths in one process-wide list, newest first, backed by a JSON
 * object file whose decimal keys give the order. read() resets all state and reads the raw file;
 * the first paths() call parses that content once and builds the case-folded set that contains()
 * checks. Additions and clearing change memory at once, but the desktop notice and the file
 * rewrite are queued and run by endBatch when the outermost batch closes. save() drops the oldest
 * entries that exceed the size limit before it writes.
 */
#include "prefs/recentlist.h"

#include "platform/recentdocuments.h"
#include "prefs/owrecentitems.h"

#include <QJsonObject>

#include <algorithm>
#include <exception>
#include <utility>

namespace {

const QString kFileName = QStringLiteral("OWRecentItems.json");

bool isPlainDecimal(const QString &key)
{
    // Accepts only ASCII digits with no leading zero, except "0" itself: "0" and "12" pass, while
    // "" and "01" fail. Because each number then has one spelling, pathsFromJson can sort its keys
    // numerically.
    if (key.isEmpty() || (key.size() > 1 && key.front() == QLatin1Char('0')))
        return false;
    return std::all_of(key.cbegin(), key.cend(), [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); });
}

} // namespace

RecentList &RecentList::instance()
{
    static RecentList list;
    return list;
}

void RecentList::read(const QString &file)
{
    paths_.clear();
    folded_.clear();
    // Reset so that the next paths() parses this file's content instead of returning the old list.
    loaded_ = false;
    file_ = platform::StoredFile(file, OW_Sandbox_Kit::kMaxJsonFileSize);
    file_.read();
}

const QStringList &RecentList::paths()
{
    if (loaded_)
        return paths_;
    // Set before parsing, so the file is parsed at most once per read(), even when it yields
    // nothing.
    loaded_ = true;
    if (file_.state() == platform::StoredFile::State::Read) {
        const auto json = OW_Sandbox_Kit::JSONItemFromText(file_.takeContent());
        if (json)
            paths_ = pathsFromJson(*json);
        // The file is marked damaged when its text is not JSON, is not an object, or had any
        // member skipped; for example, {"0":"/a","x":"/b"} keeps one path from two members.
        if (!json || !json->isObject() || json->toObject().size() != paths_.size())
            file_.markDamaged();
    }
    // Rebuilt on every load, including when the file was never read, which leaves an empty list
    // and an empty set.
    folded_.clear();
    folded_.reserve(paths_.size());
    for (const QString &path : std::as_const(paths_))
        folded_.insert(path.toCaseFolded());
    return paths_;
}

bool RecentList::contains(const QString &path)
{
    paths();
    return folded_.contains(path.toCaseFolded());
}

void RecentList::prepend(const QString &path)
{
    paths();
    // Does no duplicate check of its own; the desktop notice and the rewrite wait in noted_ and
    // saveDue_ until the outermost endBatch.
    paths_.prepend(path);
    folded_.insert(path.toCaseFolded());
    noted_ << path;
    saveDue_ = true;
}

void RecentList::clear()
{
    beginBatch();
    // What waits for the desktop's list goes with the rest.
    noted_.clear();
    platform::recentDocuments().clearRecentDocuments();
    // Loading first marks the list as loaded; without this, a later paths() would parse the file
    // and bring the cleared entries back.
    paths();
    paths_.clear();
    folded_.clear();
    saveDue_ = true;
    endBatch();
}

bool RecentList::save()
{
    if (depth_ > 0) {
        saveDue_ = true;
        return true;
    }
    // Parses the list before writing, so a file that was never loaded is not overwritten with an
    // empty list.
    paths();
    if (file_.path().isEmpty())
        return false;
    // The file never grows past what the next start reads: the oldest entries go first.
    qsizetype kept = 0;
    const QByteArray text = OW_Sandbox_Kit::listText(paths_, OW_Sandbox_Kit::kMaxJsonFileSize, &kept);
    // Entries are fitted from the front, so the dropped ones are the tail: with 30 paths and kept
    // at 25, rows 25 to 29 leave both paths_ and folded_.
    if (kept < paths_.size()) {
        for (qsizetype row = kept; row < paths_.size(); ++row)
            folded_.remove(paths_.at(row).toCaseFolded());
        paths_.resize(kept);
        if (onDropped)
            onDropped(kept);
    }
    QString error;
    if (file_.write(text, &error))
        return true;
    // An empty error means the write was declined without a message, so nothing is logged.
    if (!error.isEmpty())
        qWarning("recent applications: %s", qPrintable(error));
    return false;
}

void RecentList::beginBatch()
{
    ++depth_;
}

void RecentList::endBatch()
{
    if (--depth_ > 0)
        return;
    // Taken out before acting, so a save that re-enters the batch neither sees nor repeats this
    // work.
    const QStringList noted = std::exchange(noted_, {});
    const bool save = std::exchange(saveDue_, false);
    try {
        if (!noted.isEmpty())
            platform::recentDocuments().noteNewRecentDocuments(noted);
        if (save)
            this->save();
    } catch (const std::exception &e) {
        qWarning("recent applications: %s", e.what());
    }
}

QStringList RecentList::pathsFromJson(const QJsonValue &content)
{
    if (!content.isObject())
        return {};
    const QJsonObject object = content.toObject();
    QList<std::pair<QString, QString>> members;
    for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
        if (!isPlainDecimal(it.key()) || !it.value().isString())
            continue;
        const QString path = it.value().toString();
        if (isUsablePath(path))
            members.append({it.key(), path});
    }
    // Plain decimals order numerically by length first, then by their digits.
    std::sort(members.begin(), members.end(), [](const auto &a, const auto &b) {
        // For keys "2" and "10", the lengths 1 and 2 put "2" first; keys of equal length compare
        // digit by digit.
        return a.first.size() != b.first.size() ? a.first.size() < b.first.size() : a.first < b.first;
    });
    QStringList paths;
    paths.reserve(members.size());
    for (const auto &member : members)
        paths << member.second;
    return paths;
}

bool RecentList::isUsablePath(const QString &path)
{
    return path.startsWith(QLatin1Char('/')) && !path.contains(QChar(0));
}

// --- the list's side of OWRecentItems ---

QString OWRecentItems::recentItemsFile()
{
    const QString folder = OW_Sandbox_Kit::appSupport();
    // An empty folder gives an empty path rather than a path that starts at the root.
    return folder.isEmpty() ? QString() : folder + QLatin1Char('/') + kFileName;
}

QStringList OWRecentItems::pathsFromJson(const QJsonValue &content)
{
    return RecentList::pathsFromJson(content);
}

bool OWRecentItems::saveMenu()
{
    return RecentList::instance().save();
}

OWRecentItems::Batch::Batch()
{
    RecentList::instance().beginBatch();
}

OWRecentItems::Batch::~Batch()
{
    RecentList::instance().endBatch();
}

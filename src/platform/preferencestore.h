#pragma once
#include "platform/registry.h"
#include "platform/storedfile.h"

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <optional>
#include <utility>
#include <variant>

namespace platform {

// Typed values by key: a text and an integer are kept apart, so a stored text "25" is never read as
// a number. Missing keys and values of the other type read as nothing.
class PreferenceStore
{
public:
    virtual ~PreferenceStore() = default;
    virtual std::optional<QString> text(const QString &key) = 0;
    virtual std::optional<qint64> integer(const QString &key) = 0;
    // Throw platform::Error when the value cannot be kept.
    virtual void setText(const QString &key, const QString &value) = 0;
    virtual void setInteger(const QString &key, qint64 value) = 0;

    // A text or an integer.
    using Value = std::variant<QString, qint64>;
    // Sets several values as one change: the real store saves them all in one write. Throws as the
    // single sets do. (Here: one set after the other.)
    virtual void setValues(const QList<std::pair<QString, Value>> &values);
};

// The real store: one JSON object in a file (a platform::StoredFile); every set (setValues: all its
// values at once) rewrites the file whole. A file that is there but cannot be read or understood (no
// permission, far too large, not JSON, not an object, a value of another type than asked for) reads as
// far as it can, and before the first write over it, it is kept aside whole. What is no regular file,
// or is another user's, is never replaced: every set then fails. A set whose file would be larger than
// the reader takes fails and changes nothing.
class JsonPreferenceStore : public PreferenceStore
{
public:
    // The largest file the store reads, and so the largest it writes.
    static constexpr qint64 kMaxFileSize = 16 * 1024 * 1024;

    explicit JsonPreferenceStore(QString filePath);
    std::optional<QString> text(const QString &key) override;
    std::optional<qint64> integer(const QString &key) override;
    void setText(const QString &key, const QString &value) override;
    void setInteger(const QString &key, qint64 value) override;
    void setValues(const QList<std::pair<QString, Value>> &values) override;

    QString filePath() const { return file_.path(); }
    // The program's own file under the user's configuration folder; empty when there is none (the
    // store then keeps what is set for the run only).
    static QString defaultFilePath();

private:
    void load();
    // The value of key, noting a stored value of another kind as not understood.
    QJsonValue lookup(const QString &key);
    void set(const QList<std::pair<QString, QJsonValue>> &values);
    // A stored value of another kind than asked for: forgotten, and the file that holds it goes aside.
    void dropNotUnderstood(const QString &key, const QJsonValue &value);

    StoredFile file_;
    bool loaded_ = false;
    QJsonObject values_;
};

inline PreferenceStore &preferences()
{
    return get<PreferenceStore>();
}

} // namespace platform

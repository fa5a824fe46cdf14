#pragma once
#include "platform/registry.h"

#include <QHash>
#include <QJsonObject>
#include <QString>
#include <optional>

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
};

// The real store: one JSON object in a file. A malformed file reads as empty and is left as it is until
// a value is set; every set rewrites the file whole. A file that is there but cannot be read (no
// permission, far too large, not a regular file) also reads as empty, but is never replaced: every set
// then fails, so that the values it holds are not lost.
class JsonPreferenceStore : public PreferenceStore
{
public:
    explicit JsonPreferenceStore(QString filePath);
    std::optional<QString> text(const QString &key) override;
    std::optional<qint64> integer(const QString &key) override;
    void setText(const QString &key, const QString &value) override;
    void setInteger(const QString &key, qint64 value) override;

    QString filePath() const { return path_; }
    // The program's own file under the user's configuration folder.
    static QString defaultFilePath();

private:
    void load();
    void save();

    QString path_;
    bool loaded_ = false;
    bool readOnly_ = false;
    QJsonObject values_;
};

inline PreferenceStore &preferences()
{
    return get<PreferenceStore>();
}

} // namespace platform

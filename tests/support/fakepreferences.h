#pragma once
#include "platform/preferencestore.h"

#include <QVariant>
#include <functional>

namespace testsupport {

// Preferences kept in memory, with the types kept apart like the real store; counts the writes.
class MemoryPreferenceStore : public platform::PreferenceStore
{
public:
    QHash<QString, QVariant> values; // QString or qint64
    QStringList writes;              // keys in the order they were set
    std::function<void(const QString &key)> onRead;

    std::optional<QString> text(const QString &key) override
    {
        if (onRead)
            onRead(key);
        const QVariant v = values.value(key);
        if (v.typeId() != QMetaType::QString)
            return std::nullopt;
        return v.toString();
    }
    std::optional<qint64> integer(const QString &key) override
    {
        if (onRead)
            onRead(key);
        const QVariant v = values.value(key);
        if (v.typeId() != QMetaType::LongLong)
            return std::nullopt;
        return v.toLongLong();
    }
    void setText(const QString &key, const QString &value) override
    {
        values.insert(key, value);
        writes << key;
    }
    void setInteger(const QString &key, qint64 value) override
    {
        values.insert(key, QVariant::fromValue<qint64>(value));
        writes << key;
    }
};

} // namespace testsupport

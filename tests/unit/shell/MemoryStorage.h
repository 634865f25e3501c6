#pragma once

#include "core/common/PreferenceStorage.h"

#include <QHash>

namespace penlet::shell::test {

// Preference storage in memory, for tests of its users.
class MemoryStorage : public PreferenceStorage
{
public:
    QString getItem(const QString& key) const override { return items.value(key); }
    void setItem(const QString& key, const QString& value) override { items.insert(key, value); }
    void removeItem(const QString& key) override { items.remove(key); }

    QHash<QString, QString> items;
};

} // namespace penlet::shell::test

#pragma once

#include "core/common/PreferenceStorage.h"

#include <QHash>

namespace penlet {

// Preference storage that lives only as long as the object: for tests and for a first start
// before the real storage is available.
class MemoryPreferenceStorage : public PreferenceStorage
{
public:
    QString getItem(const QString& key) const override { return m_items.value(key); }
    void setItem(const QString& key, const QString& value) override { m_items.insert(key, value); }
    void removeItem(const QString& key) override { m_items.remove(key); }

    bool contains(const QString& key) const { return m_items.contains(key); }
    qsizetype size() const { return m_items.size(); }

private:
    QHash<QString, QString> m_items;
};

} // namespace penlet

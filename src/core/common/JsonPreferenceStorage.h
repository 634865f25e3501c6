#pragma once

#include "core/common/PreferenceStorage.h"

#include <QHash>
#include <QString>

namespace penlet {

// Preference storage as one JSON object of string → string in a file, read whole when opened and
// rewritten atomically after every change. A missing, unreadable or malformed file means no
// preferences (defaults apply); non-string members are skipped. A failed write keeps the value in
// memory for this run only.
class JsonPreferenceStorage : public PreferenceStorage
{
public:
    explicit JsonPreferenceStorage(QString filePath);

    QString getItem(const QString& key) const override;
    void setItem(const QString& key, const QString& value) override;
    void removeItem(const QString& key) override;

    const QString& filePath() const { return m_filePath; }
    // Reads the file again (another process may have written it).
    void reload();

private:
    void save() const;

    QString m_filePath;
    QHash<QString, QString> m_items;
};

} // namespace penlet

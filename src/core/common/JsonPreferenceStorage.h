#pragma once

#include "core/common/PreferenceStorage.h"

#include <QHash>
#include <QString>

#include <optional>

namespace penlet {

// Preference storage as one JSON object of string → string in a file, read whole when opened and
// rewritten atomically after every change. Several processes may share the file: a change is
// applied to what the file holds at that moment (under a lock file beside it), so that one
// process never writes back another's older values. A missing, unreadable or malformed file means
// no preferences (defaults apply); non-string members are skipped. A failed write keeps the value
// in memory and tries again with the next change.
class JsonPreferenceStorage : public PreferenceStorage
{
public:
    explicit JsonPreferenceStorage(QString filePath);

    QString getItem(const QString& key) const override;
    void setItem(const QString& key, const QString& value) override;
    void removeItem(const QString& key) override;

    const QString& filePath() const { return m_filePath; }
    void reload() override;

private:
    // Applies `key` = `value` (nothing: removed) on top of the file's current content.
    void change(const QString& key, const std::optional<QString>& value);
    QHash<QString, QString> readFile() const;
    bool writeFile(const QHash<QString, QString>& items) const;

    QString m_filePath;
    QHash<QString, QString> m_items;
    // Changes the file has not taken yet (a failed write); nothing: removed.
    QHash<QString, std::optional<QString>> m_unsaved;
};

} // namespace penlet

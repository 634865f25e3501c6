#include "core/common/JsonPreferenceStorage.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLockFile>
#include <QSaveFile>

namespace penlet {

namespace {

// Preferences are small; anything larger is not ours and is treated as unreadable rather than
// loaded into memory.
constexpr qint64 MAX_FILE_BYTES = 16 * 1024 * 1024;
// A writer holds the lock for one read and one write of a small file; a lock this old was left
// by a process that died (QLockFile also notices a dead holder at once).
constexpr int LOCK_STALE_MS = 10000;
constexpr int LOCK_WAIT_MS = 5000;

} // namespace

JsonPreferenceStorage::JsonPreferenceStorage(QString filePath) : m_filePath(std::move(filePath))
{
    reload();
}

QHash<QString, QString> JsonPreferenceStorage::readFile() const
{
    QHash<QString, QString> items;
    QFile file(m_filePath);
    if (!file.open(QIODevice::ReadOnly) || file.size() > MAX_FILE_BYTES)
        return items;
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll());
    if (!doc.isObject())
        return items;
    const QJsonObject object = doc.object();
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (it.value().isString())
            items.insert(it.key(), it.value().toString());
    }
    return items;
}

void JsonPreferenceStorage::reload()
{
    m_items = readFile();
    for (auto it = m_unsaved.begin(); it != m_unsaved.end(); ++it) {
        if (it.value())
            m_items.insert(it.key(), *it.value());
        else
            m_items.remove(it.key());
    }
}

QString JsonPreferenceStorage::getItem(const QString& key) const
{
    const auto it = m_items.constFind(key);
    return it == m_items.constEnd() ? QString() : (it->isNull() ? QStringLiteral("") : *it);
}

void JsonPreferenceStorage::setItem(const QString& key, const QString& value)
{
    // An empty value is still a value: keep it distinguishable from an absent key.
    change(key, value.isNull() ? QStringLiteral("") : value);
}

void JsonPreferenceStorage::removeItem(const QString& key)
{
    reload(); // another process may have written it since
    if (m_items.contains(key))
        change(key, std::nullopt);
}

void JsonPreferenceStorage::change(const QString& key, const std::optional<QString>& value)
{
    m_unsaved.insert(key, value);
    QDir().mkpath(QFileInfo(m_filePath).absolutePath());
    // Read, change and write under the lock: another process writing in between would otherwise
    // have its change undone by ours. Without the lock (an unwritable folder) it is written anyway.
    QLockFile lock(m_filePath + QStringLiteral(".lock"));
    lock.setStaleLockTime(LOCK_STALE_MS);
    if (!lock.tryLock(LOCK_WAIT_MS) && lock.error() == QLockFile::LockFailedError)
        qWarning().noquote() << "[penlet] Preference file is locked by another process; writing anyway";
    reload();
    if (writeFile(m_items))
        m_unsaved.clear();
}

bool JsonPreferenceStorage::writeFile(const QHash<QString, QString>& items) const
{
    QJsonObject object;
    for (auto it = items.begin(); it != items.end(); ++it)
        object.insert(it.key(), it.value());
    QSaveFile file(m_filePath);
    // The file holds the backend session: readable by its owner only. A failed write leaves the
    // previous file whole; the change stays in memory and is written with the next one.
    if (!file.open(QIODevice::WriteOnly) ||
        !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) ||
        file.write(QJsonDocument(object).toJson(QJsonDocument::Indented)) < 0 || !file.commit()) {
        qWarning().noquote() << "[penlet] Preference save failed:" << file.errorString();
        return false;
    }
    return true;
}

} // namespace penlet

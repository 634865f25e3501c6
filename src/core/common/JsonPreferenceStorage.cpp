#include "core/common/JsonPreferenceStorage.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

namespace penlet {

namespace {

// Preferences are small; anything larger is not ours and is treated as unreadable rather than
// loaded into memory.
constexpr qint64 MAX_FILE_BYTES = 16 * 1024 * 1024;

} // namespace

JsonPreferenceStorage::JsonPreferenceStorage(QString filePath)
    : m_filePath(std::move(filePath))
{
    reload();
}

void JsonPreferenceStorage::reload()
{
    m_items.clear();
    QFile file(m_filePath);
    if (!file.open(QIODevice::ReadOnly) || file.size() > MAX_FILE_BYTES)
        return;
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll());
    if (!doc.isObject())
        return;
    const QJsonObject object = doc.object();
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (it.value().isString())
            m_items.insert(it.key(), it.value().toString());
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
    m_items.insert(key, value.isNull() ? QStringLiteral("") : value);
    save();
}

void JsonPreferenceStorage::removeItem(const QString& key)
{
    if (m_items.remove(key) > 0)
        save();
}

void JsonPreferenceStorage::save() const
{
    QJsonObject object;
    for (auto it = m_items.begin(); it != m_items.end(); ++it)
        object.insert(it.key(), it.value());
    QDir().mkpath(QFileInfo(m_filePath).absolutePath());
    QSaveFile file(m_filePath);
    // The file holds the backend session: readable by its owner only. A failed write leaves the
    // previous file whole; the change stays in memory and is written with the next one.
    if (!file.open(QIODevice::WriteOnly) ||
        !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) ||
        file.write(QJsonDocument(object).toJson(QJsonDocument::Indented)) < 0 || !file.commit())
        qWarning().noquote() << "[penlet] Preference save failed:" << file.errorString();
}

} // namespace penlet

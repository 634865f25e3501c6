/*
 * Implements the engine test fixture's helpers: a fixed token, and a session that exists only
 * while signedIn holds. Local notes are written and read through the store, each a one-second step
 * of the manual clock later. Backend rows are built as another device would push them, and remote
 * finds such a row again inside the fake backend's entries table.
 */
#include "EngineFixture.h"

#include "core/crypto/Envelope.h"
#include "core/store/EntryRepository.h"

namespace penlet::sync::test {

QCoro::Task<QString> EngineFixture::token()
{
    co_return QStringLiteral("token");
}

// Returns no session while signedIn is false, so the engine behaves as signed out; otherwise the
// session names USER.
QCoro::Task<std::optional<Session>> EngineFixture::session()
{
    if (!signedIn)
        co_return std::nullopt;
    const QJsonObject json{{QStringLiteral("access_token"), QStringLiteral("token")},
                           {QStringLiteral("refresh_token"), QStringLiteral("refresh")},
                           {QStringLiteral("expires_at"), 4102444800.0},
                           {QStringLiteral("user"), QJsonObject{{QStringLiteral("id"), USER}}}};
    const std::optional<Session> s = Session::fromJson(json, 0);
    co_return s;
}

QString EngineFixture::createNote(const QString& text)
{
    // Each write advances the clock a second first, so later notes and edits carry strictly later
    // stamps.
    clock.advanceMs(1000);
    // The job gets copies of the key and text and only a reference to the clock, which outlives
    // the awaited job.
    const QByteArray k = key;
    const Clock& c = clock;
    return onDb([&c, k, text](bridge::Connection& db) {
        const store::EntryRecord entry = store::createEntry(db, c, std::nullopt, QStringLiteral("note"), k);
        store::updateEntryContent(db, c, entry.id, text, k);
        return entry.id;
    });
}

void EngineFixture::edit(const QString& id, const QString& text)
{
    clock.advanceMs(1000);
    const QByteArray k = key;
    const Clock& c = clock;
    onDb([&c, k, id, text](bridge::Connection& db) { store::updateEntryContent(db, c, id, text, k); });
}

std::optional<store::EntryRecord> EngineFixture::row(const QString& id)
{
    return onDb([id](bridge::Connection& db) { return store::getEntryById(db, id); });
}

QString EngineFixture::text(const QString& id)
{
    const auto entry = row(id);
    // An empty string stands for a missing row; otherwise the stored blob is decrypted with the
    // fixture key.
    return entry ? crypto::decrypt({entry->encryptedBlob, entry->nonce}, key) : QString();
}

QJsonObject EngineFixture::remoteRow(const QString& id, const QString& text, const QString& updatedAt) const
{
    const auto envelope = crypto::encrypt(text, key);
    // created_at and updated_at are both set to updatedAt, and the optional columns are sent as
    // null.
    return {{QStringLiteral("id"), id},
            {QStringLiteral("user_id"), USER},
            {QStringLiteral("date"), QJsonValue::Null},
            {QStringLiteral("entry_type"), QStringLiteral("note")},
            {QStringLiteral("encrypted_blob"), envelope.ciphertext},
            {QStringLiteral("nonce"), envelope.nonce},
            {QStringLiteral("created_at"), updatedAt},
            {QStringLiteral("updated_at"), updatedAt},
            {QStringLiteral("deleted_at"), QJsonValue::Null},
            {QStringLiteral("icon"), QJsonValue::Null},
            {QStringLiteral("pinned_at"), QJsonValue::Null}};
}

QJsonObject* EngineFixture::remote(const QString& id)
{
    // The pointer refers into the backend's table list, so it stays usable only until that list is
    // changed.
    for (QJsonObject& r : backend.entries())
        if (r.value(QStringLiteral("id")).toString() == id)
            return &r;
    return nullptr;
}

} // namespace penlet::sync::test

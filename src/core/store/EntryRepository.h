#pragma once

#include "core/crypto/EncryptedEnvelope.h"
#include "core/store/EntryRecord.h"
#include "core/store/EntrySort.h"

#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <optional>

namespace penlet {
class Clock;
}
namespace penlet::bridge {
class Connection;
}

// The entry repository: every read and local write of `entries` and `pending_deletions`.
// Every local write stamps `updated_at` from the clock and marks the row "dirty"; an update of an
// unknown id changes nothing and raises nothing.
namespace penlet::store {

// Optional restriction of the pinned order: only entries of a type, and/or only entries that carry
// a tag or one of its descendants.
struct PinFilter
{
    std::optional<QString> entryType;
    std::optional<QString> tag;
};

enum class PinDirection { Up, Down };

// ---- reads ----
std::optional<EntryRecord> getEntryById(bridge::Connection& db, const QString& id);
QList<EntryRecord> getEntries(bridge::Connection& db, int limit = 50, int offset = 0,
                              const std::optional<QString>& entryType = std::nullopt,
                              const std::optional<EntrySort>& sort = std::nullopt);
// The ids of every live entry in the default list order: the order of getEntries without reading
// a single body, for callers that then read the entries a batch at a time.
QStringList getEntryIds(bridge::Connection& db);
QList<EntryRecord> getAllEntries(bridge::Connection& db,
                                 const std::optional<QString>& entryType = std::nullopt);
qint64 getEntryCount(bridge::Connection& db, const std::optional<QString>& entryType = std::nullopt);
QList<EntryRecord> getPinnedEntries(bridge::Connection& db, int limit = 50, int offset = 0);
qint64 getPinnedEntryCount(bridge::Connection& db);
QList<EntryRecord> getDeletedEntries(bridge::Connection& db, int limit = 50, int offset = 0);
qint64 getDeletedEntryCount(bridge::Connection& db);

// The live entry of a local calendar day ("YYYY-MM-DD"), newest edit first; null for an invalid key.
std::optional<EntryRecord> getEntryByDate(bridge::Connection& db, const QString& dayKey);
// The sorted, distinct local day keys in [firstDay, lastDay] that hold a live journal entry.
QStringList getJournalDatesInRange(bridge::Connection& db, const QString& firstDay, const QString& lastDay);
// The same range entry by entry, so that a view can follow single entries moving in and out.
struct JournalEntryDay
{
    QString id;
    QString day;
};
QList<JournalEntryDay> getJournalEntryDaysInRange(bridge::Connection& db, const QString& firstDay,
                                                  const QString& lastDay);
// Today's journal entry by the UTC calendar day (as SQLite's date() reads it), created when missing.
EntryRecord getOrCreateTodayEntry(bridge::Connection& db, const Clock& clock, QByteArrayView key);

std::optional<EntryRecord> getPinnedNeighbor(bridge::Connection& db, const QString& id,
                                             PinDirection direction, const PinFilter& filter = {});

// ---- writes ----
EntryRecord createEntry(bridge::Connection& db, const Clock& clock, const std::optional<QString>& date,
                        const QString& entryType, QByteArrayView key,
                        const std::optional<QString>& icon = std::nullopt,
                        const std::optional<QString>& tag = std::nullopt);
// A new entry holding a body encrypted beforehand (bulk writers encrypt on worker threads), already
// stamped as tag-indexed: the caller writes its tag rows in the same transaction.
EntryRecord insertTagIndexedEntry(bridge::Connection& db, const Clock& clock,
                                  const std::optional<QString>& date, const QString& entryType,
                                  const crypto::EncryptedEnvelope& body);
// Throws "Entry {id} not found" for an unknown id.
EntryRecord duplicateEntry(bridge::Connection& db, const Clock& clock, const QString& id, QByteArrayView key);
void updateEntryContent(bridge::Connection& db, const Clock& clock, const QString& id,
                        const QString& markdown, QByteArrayView key);
void updateEntryContent(bridge::Connection& db, const Clock& clock, const QString& id,
                        const crypto::EncryptedEnvelope& body);
void updateEntryIcon(bridge::Connection& db, const Clock& clock, const QString& id,
                     const std::optional<QString>& icon);
// A ten-character value without "T" is a day key, stored as that day's local midnight.
void updateEntryDate(bridge::Connection& db, const Clock& clock, const QString& id,
                     const std::optional<QString>& date);
void pinEntry(bridge::Connection& db, const Clock& clock, const QString& id);
void unpinEntry(bridge::Connection& db, const Clock& clock, const QString& id);
bool pinMoveUp(bridge::Connection& db, const Clock& clock, const QString& id, const PinFilter& filter = {});
bool pinMoveDown(bridge::Connection& db, const Clock& clock, const QString& id, const PinFilter& filter = {});
void softDeleteEntry(bridge::Connection& db, const Clock& clock, const QString& id);
void restoreEntry(bridge::Connection& db, const Clock& clock, const QString& id);

// Removes the entry and its tag rows; queues a backend deletion when the backend ever held it.
void permanentlyDeleteEntry(bridge::Connection& db, const Clock& clock, const QString& id);
QStringList getPendingDeletionIds(bridge::Connection& db);
bool isPendingDeletion(bridge::Connection& db, const QString& id);
void clearPendingDeletion(bridge::Connection& db, const QString& id);

// Encrypts every body still stored as "PLAINTEXT"; keeps `updated_at`, marks the rows "dirty".
int migratePlaintextEntries(bridge::Connection& db, QByteArrayView key);

} // namespace penlet::store

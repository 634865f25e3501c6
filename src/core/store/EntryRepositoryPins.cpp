/*
 * Reorders pinned entries. A larger pinned_at sorts higher, and a smaller id breaks ties.
 * getPinnedNeighbor finds the adjacent live pinned entry in one direction, optionally restricted
 * to a type and a tag subtree. movePin uses it and then writes new pin times to both rows in one
 * transaction, marking both dirty.
 */
#include "core/bridge/Connection.h"
#include "core/common/Clock.h"
#include "core/store/EntryRepository.h"
#include "core/store/TagMatch.h"

using namespace Qt::StringLiterals;

namespace penlet::store {
namespace {

bool movePin(bridge::Connection& db, const Clock& clock, const QString& id, PinDirection direction,
             const PinFilter& filter)
{
    const auto self = getEntryById(db, id);
    // An unknown or unpinned entry has no place to move from, so nothing is written and false is
    // returned.
    if (!self || !self->pinnedAt)
        return false;
    const auto neighbour = getPinnedNeighbor(db, id, direction, filter);
    if (!neighbour)
        return false;

    const QDateTime nowTime = clock.now();
    const QString now = toIsoTimestamp(nowTime);
    // In the usual case the two entries simply trade pin times, which swaps their places in the
    // list.
    QString selfPin = *neighbour->pinnedAt;
    QString neighbourPin = *self->pinnedAt;
    if (*self->pinnedAt == *neighbour->pinnedAt) {
        // Equal pin times cannot be swapped; both rise to the top in the requested order.
        const QString later = toIsoTimestamp(nowTime.addMSecs(1));
        // Moving up, self takes the later stamp and sorts above the neighbour at now. Moving down,
        // the roles flip.
        selfPin = direction == PinDirection::Up ? later : now;
        neighbourPin = direction == PinDirection::Up ? now : later;
    }
    // Both updates run in one transaction so the pair is written as a unit. Both rows also share
    // the same updated_at.
    db.transaction([&] {
        const QString sql = u"UPDATE entries SET pinned_at = ?, updated_at = ?, sync_status = 'dirty' WHERE id = ?"_s;
        db.run(sql, {selfPin, now, self->id});
        db.run(sql, {neighbourPin, now, neighbour->id});
    });
    return true;
}

} // namespace

std::optional<EntryRecord> getPinnedNeighbor(bridge::Connection& db, const QString& id, PinDirection direction,
                                             const PinFilter& filter)
{
    const auto self = getEntryById(db, id);
    if (!self || !self->pinnedAt)
        return std::nullopt;

    const bool up = direction == PinDirection::Up;
    // Up means the next higher place in pinned_at DESC, id ASC order: a later pin time, or the
    // same time with a smaller id.
    QString sql = u"SELECT * FROM entries WHERE deleted_at IS NULL AND pinned_at IS NOT NULL AND "_s
                  + (up ? u"(pinned_at > ? OR (pinned_at = ? AND id < ?))"_s
                        : u"(pinned_at < ? OR (pinned_at = ? AND id > ?))"_s);
    bridge::SqlParams params{*self->pinnedAt, *self->pinnedAt, id};
    if (filter.entryType) {
        sql += u" AND entry_type = ?"_s;
        params.append(*filter.entryType);
    }
    if (filter.tag) {
        // Parameters are appended in the same order as the placeholders they fill, type first and
        // then the tag match.
        sql += u" AND id IN (SELECT entry_id FROM entry_tags WHERE "_s + descendantMatchSql(u"tag"_s) + u')';
        params += descendantMatchParams(*filter.tag);
    }
    // Sorting toward self and taking one row gives the nearest neighbour, not the far end of the
    // list.
    sql += up ? u" ORDER BY pinned_at ASC, id DESC LIMIT 1"_s : u" ORDER BY pinned_at DESC, id ASC LIMIT 1"_s;
    const auto row = db.first(sql, params);
    if (!row)
        return std::nullopt;
    return entryFromRow(*row);
}

bool pinMoveUp(bridge::Connection& db, const Clock& clock, const QString& id, const PinFilter& filter)
{
    return movePin(db, clock, id, PinDirection::Up, filter);
}

bool pinMoveDown(bridge::Connection& db, const Clock& clock, const QString& id, const PinFilter& filter)
{
    return movePin(db, clock, id, PinDirection::Down, filter);
}

} // namespace penlet::store

/*
 * Turns loader rows into the flat list of headings and entries that the list delegates paint.
 * setRows groups rows by month, or for the trash into Journal and then Notes. Each entry's item
 * comes from a cache keyed by entry id, rebuilt only when the entry's updatedAt stamp or pinned
 * state changes. The new list is then compared with the old one by kind, id and heading: an
 * identical shape only repaints, a pure extension at the end inserts rows, and any other change
 * resets the model. The open entry, bulk mode and bulk selection are kept beside the items and
 * take effect by repainting every row.
 */
#include "ui/lists/EntryListModel.h"

#include "core/entries/EntryDates.h"
#include "core/entries/EntryDisplay.h"
#include "core/entries/EntryTitles.h"
#include "core/entries/RelativeTime.h"
#include "core/store/EntryRecord.h"

#include <QSet>

#include <iterator>

using namespace Qt::StringLiterals;

namespace penlet::ui {

namespace {

EntryListItem itemOf(const lists::ListRow& row, const QDateTime& now, const entries::EntryTextLimits& limits)
{
    EntryListItem item;
    item.id = row.entry.id;
    // Title and subtitle are extracted from the row's content and cut to the given limits, which
    // differ between rows and cards.
    item.title = entries::displayTitle(entries::extractNoteTitle(row.content), limits.title);
    item.subtitle = entries::displaySubtitle(entries::extractNoteSubtitle(row.content), limits.subtitle);
    item.dated = row.entry.date.has_value();
    // weekday and day stay empty for undated entries, whose lead column shows the icon instead.
    if (item.dated) {
        const entries::DayBadge badge = entries::entryDayBadge(*row.entry.date);
        item.weekday = badge.weekday;
        item.day = badge.day;
    }
    item.icon = row.entry.icon.value_or(u"file-text"_s);
    // The age is fixed against now when the item is built, so a cached item keeps its age text
    // until it is rebuilt or the cache is cleared.
    item.age = entries::relativeTimeLabel(row.entry.updatedAt, now);
    item.pinned = row.entry.isPinned();
    item.trashed = !row.entry.isLive();
    return item;
}

// Only kind, id and heading are compared, so a changed title or age in the same order counts as
// the same items; such changes reach the view through a repaint rather than a reset.
bool sameItems(const QList<EntryListItem>& a, const QList<EntryListItem>& b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (a[i].kind != b[i].kind || a[i].id != b[i].id || a[i].heading != b[i].heading)
            return false;
    return true;
}

} // namespace

const EntryListItem& EntryListModel::itemFor(const lists::ListRow& row, const QDateTime& now)
{
    auto it = m_cache.find(row.entry.id);
    // The pinned flag is checked as well as the stamp, so pinning or unpinning refreshes the item
    // even when updatedAt stays the same.
    if (it == m_cache.end() || it->updatedAt != row.entry.updatedAt ||
        it->item.pinned != row.entry.isPinned()) {
        // The month label is cached beside the item so appendGrouped need not work it out again;
        // undated entries get an empty month.
        Cached cached{row.entry.updatedAt,
                      itemOf(row, now, m_cards ? entries::CARD_TEXT_LIMITS : entries::LIST_ROW_TEXT_LIMITS),
                      row.entry.date ? entries::monthGroupLabel(*row.entry.date) : QString()};
        // insert replaces any stale entry under the same id and returns an iterator to the new
        // one.
        it = m_cache.insert(row.entry.id, std::move(cached));
    }
    // The reference points into m_cache, so callers copy the item before anything changes the
    // cache again.
    return it->item;
}

void EntryListModel::appendGrouped(QList<EntryListItem>& items, const QList<lists::ListRow>& rows,
                                   const QDateTime& now)
{
    // Consecutive rows of one month form a group with its heading; undated rows (notes) form
    // groups without one. A month that comes back after another opens a new group.
    QString current;
    // first forces a group decision on the first row even when its month equals the empty starting
    // value, as happens with an undated first row.
    bool first = true;
    for (const lists::ListRow& row : rows) {
        const EntryListItem& item = itemFor(row, now);
        // Read after itemFor, which has just made sure this id is cached with its month.
        const QString& month = m_cache.value(row.entry.id).month;
        const bool dated = row.entry.date.has_value();
        // E.g. months A, A, B, A give headings before the first A, before B and before the last A:
        // four entries plus three headings, seven items.
        if (first || month != current) {
            // Undated runs get no heading; they only reset current, so notes after a month group
            // follow it directly.
            if (dated) {
                EntryListItem heading;
                heading.kind = EntryListItem::Kind::Heading;
                heading.heading = month;
                items.append(heading);
            }
            current = month;
            first = false;
        }
        items.append(item);
    }
}

void EntryListModel::setCardShape(bool cards)
{
    if (cards == m_cards)
        return;
    m_cards = cards;
    // The items already shown keep their old cuts until the next setRows rebuilds them.
    m_cache.clear(); // titles and subtitles are cut at other lengths
}

void EntryListModel::setRows(const QList<lists::ListRow>& rows, bool trash, const QDateTime& now)
{
    // Ages move on with the clock: a fresh list (nothing kept) starts a fresh cache.
    if (rows.isEmpty())
        m_cache.clear();
    QList<EntryListItem> items;
    // Sixteen extra slots leave room for the headings mixed in with the entries.
    items.reserve(rows.size() + 16);
    // In the trash, journal entries keep their month groups under a "Journal" heading, and notes
    // follow under "Notes" without month groups, in loader order.
    if (trash) {
        QList<lists::ListRow> journal;
        QList<lists::ListRow> notes;
        for (const lists::ListRow& row : rows)
            (row.entry.entryType == store::ENTRY_TYPE_JOURNAL ? journal : notes).append(row);
        if (!journal.isEmpty()) {
            EntryListItem heading;
            heading.kind = EntryListItem::Kind::Heading;
            heading.heading = u"Journal"_s;
            items.append(heading);
            appendGrouped(items, journal, now);
        }
        if (!notes.isEmpty()) {
            EntryListItem heading;
            heading.kind = EntryListItem::Kind::Heading;
            heading.heading = u"Notes"_s;
            items.append(heading);
            for (const lists::ListRow& row : notes)
                items.append(itemFor(row, now));
        }
    } else {
        appendGrouped(items, rows, now);
    }
    // Rows that left the list leave the cache too.
    if (m_cache.size() > 2 * rows.size() + 64) {
        QSet<QString> kept;
        for (const lists::ListRow& row : rows)
            kept.insert(row.entry.id);
        for (auto it = m_cache.begin(); it != m_cache.end();)
            it = kept.contains(it.key()) ? std::next(it) : m_cache.erase(it);
    }
    // With the same shape the new items still replace the old ones so that updated texts show, and
    // the repaint keeps scroll position and selection.
    if (sameItems(items, m_items)) {
        m_items = std::move(items);
        repaintAll();
        return;
    }
    // Rows added at the end (a page) keep the view where it is.
    if (items.size() > m_items.size() && sameItems(items.mid(0, m_items.size()), m_items) &&
        !m_items.isEmpty()) {
        const int first = static_cast<int>(m_items.size());
        beginInsertRows({}, first, static_cast<int>(items.size()) - 1);
        m_items = std::move(items);
        endInsertRows();
        return;
    }
    // Any other change, including the first fill of an empty model, resets the model; in the
    // narrow layout the pane answers a reset with the cards' entrance.
    beginResetModel();
    m_items = std::move(items);
    endResetModel();
}

int EntryListModel::rowOfEntry(const QString& id) const
{
    // A linear scan that skips headings; -1 means the entry is not in the list.
    for (qsizetype i = 0; i < m_items.size(); ++i)
        if (m_items[i].kind == EntryListItem::Kind::Entry && m_items[i].id == id)
            return static_cast<int>(i);
    return -1;
}

void EntryListModel::setOpenEntry(const QString& id)
{
    if (id == m_open)
        return;
    m_open = id;
    repaintAll();
}

void EntryListModel::setBulkSelection(const QSet<QString>& ids)
{
    // The selection is replaced as a whole, not merged, so callers pass the complete new set.
    m_bulk = ids;
    repaintAll();
}

void EntryListModel::setBulkMode(bool on)
{
    m_bulkMode = on;
    // Leaving bulk mode drops the selection, so entering it again starts empty.
    if (!on)
        m_bulk.clear();
    repaintAll();
}

void EntryListModel::repaintAll()
{
    // With no items there is no valid index range, so nothing is emitted.
    if (!m_items.isEmpty())
        Q_EMIT dataChanged(index(0), index(static_cast<int>(m_items.size()) - 1));
}

int EntryListModel::rowCount(const QModelIndex& parent) const
{
    // The list is flat: a valid parent has no children.
    return parent.isValid() ? 0 : static_cast<int>(m_items.size());
}

QVariant EntryListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_items.size())
        return {};
    const EntryListItem& item = m_items.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        // Headings expose their label; entries expose a label built from title and subtitle.
        return item.kind == EntryListItem::Kind::Heading
                   ? item.heading
                   : entries::entryAccessibleLabel(item.title, item.subtitle);
    case ItemRole:
        // ItemRole gives the row number, through which callers reach the full item with item().
        return index.row();
    default:
        return {};
    }
}

} // namespace penlet::ui

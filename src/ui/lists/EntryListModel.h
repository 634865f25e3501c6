#pragma once

#include "core/lists/EntryListLoader.h"

#include <QAbstractListModel>
#include <QHash>
#include <QSet>

namespace penlet::ui {

// One line of the entry list: a group heading or an entry with its texts worked out once.
struct EntryListItem
{
    enum class Kind { Heading, Entry };
    Kind kind = Kind::Entry;
    QString heading;
    QString id;
    QString title;
    QString subtitle;
    QString weekday; // dated entries: the lead column
    QString day;
    QString icon; // undated entries
    QString age;
    bool pinned = false;
    bool dated = false;
    bool trashed = false;
};

// The rows of a loader as list items: month groups (the trash: "Journal" then "Notes"). An
// update that keeps the same items in the same order only repaints; otherwise the model resets.
class EntryListModel : public QAbstractListModel
{
    Q_OBJECT

public:
    static constexpr int ItemRole = Qt::UserRole + 1;

    using QAbstractListModel::QAbstractListModel;

    void setRows(const QList<lists::ListRow>& rows, bool trash, const QDateTime& now);
    const EntryListItem& item(int row) const { return m_items.at(row); }
    int rowOfEntry(const QString& id) const;

    // Cards (the narrow layout) cut titles and subtitles later than rows; applies from the next setRows.
    void setCardShape(bool cards);
    bool cardShape() const { return m_cards; }
    void setOpenEntry(const QString& id);
    void setBulkSelection(const QSet<QString>& ids);
    bool isHighlighted(const EntryListItem& item) const
    {
        return item.id == m_open || m_bulk.contains(item.id);
    }
    const QSet<QString>& bulkSelection() const { return m_bulk; }
    bool bulkMode() const { return m_bulkMode; }
    void setBulkMode(bool on);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    void repaintAll();
    // The item of a row, worked out once per stamp: titles, badges, ages and month labels cost
    // too much to redo for thousands of loaded rows on every change.
    const EntryListItem& itemFor(const lists::ListRow& row, const QDateTime& now);
    void appendGrouped(QList<EntryListItem>& items, const QList<lists::ListRow>& rows, const QDateTime& now);

    QList<EntryListItem> m_items;
    struct Cached
    {
        QString updatedAt;
        EntryListItem item;
        QString month;
    };
    QHash<QString, Cached> m_cache;
    QString m_open;
    QSet<QString> m_bulk;
    bool m_bulkMode = false;
    bool m_cards = false;
};

} // namespace penlet::ui

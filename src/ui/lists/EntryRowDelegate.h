#pragma once

#include <QStyledItemDelegate>

namespace penlet::ui {

class EntryListModel;

// Paints list rows: the lead column (weekday and day, the icon, or in bulk mode the check
// glyph), the title with a bookmark when pinned, up to two lines of subtitle and the age.
class EntryRowDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    static constexpr int ROW_HEIGHT = 76;
    static constexpr int HEADING_HEIGHT = 34;
    static constexpr int LEAD_WIDTH = 44;

    EntryRowDelegate(const EntryListModel& model, QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    // Where the title sits in a row (the rename field goes there).
    static QRect titleRect(const QRect& row);

private:
    const EntryListModel& m_model;
};

} // namespace penlet::ui

#pragma once

#include <QElapsedTimer>
#include <QPointer>
#include <QStyledItemDelegate>

class QAbstractItemView;
class QTimer;

namespace penlet::ui {

class EntryListModel;

// Paints the narrow layout's entry cards: a rounded card per entry with the lead column (weekday
// and day, the icon, or in bulk mode the check glyph), the title with a bookmark when pinned, up
// to two lines of subtitle and the age, with the card's longer texts. After a fresh list the cards
// fade in one after another, rising into place.
class EntryCardDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    static constexpr int CARD_HEIGHT = 104; // the card and the gap under it
    static constexpr int HEADING_HEIGHT = 40;
    static constexpr int LEAD_WIDTH = 44;
    static constexpr int SIDE_MARGIN = 16;
    // Each card starts FADE_STEP_MS after the one above it (at most FADE_MAX_DELAY_MS) and takes
    // FADE_MS to rise FADE_RISE units into place.
    static constexpr int FADE_STEP_MS = 30;
    static constexpr int FADE_MAX_DELAY_MS = 240;
    static constexpr int FADE_MS = 260;
    static constexpr int FADE_RISE = 8;

    EntryCardDelegate(const EntryListModel& model, QAbstractItemView& view, QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    // Where the title sits in a card (the rename field goes there).
    static QRect titleRect(const QRect& row);
    // Starts the cards' entrance again (a fresh list).
    void restartFade();
    bool fading() const;

private:
    const EntryListModel& m_model;
    QPointer<QAbstractItemView> m_view;
    QTimer* m_tick;
    QElapsedTimer m_shown;
};

} // namespace penlet::ui

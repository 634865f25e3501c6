/*
 * Paints each entry-list row from the item the model holds at that row index, and reports row
 * heights by item kind. A heading row gets only its heading text. Any other row gets a rounded
 * card whose look follows the model's card-shape switch and highlight state, plus the hover and
 * focus flags. The lead column and the texts are then drawn through an EntryItemPainter. titleRect
 * is static, so other code can place widgets over the same title area that paint uses.
 */
#include "ui/lists/EntryRowDelegate.h"

#include "ui/lists/EntryItemPainter.h"
#include "ui/lists/EntryListModel.h"
#include "ui/theme/ThemeService.h"

#include <QPainter>

using namespace Qt::StringLiterals;

namespace penlet::ui {

EntryRowDelegate::EntryRowDelegate(const EntryListModel& model, QObject* parent)
    : QStyledItemDelegate(parent), m_model(model)
{
}

// The title starts 66 units right of the row (12 margin, the lead column, 10 gap) and is 138
// narrower than the row. For a 400-wide row it spans x 66 to 328, leaving the right edge free.
QRect EntryRowDelegate::titleRect(const QRect& row)
{
    return QRect(row.left() + 12 + LEAD_WIDTH + 10, row.top() + 10, row.width() - LEAD_WIDTH - 34 - 60, 22);
}

QSize EntryRowDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const
{
    const EntryListItem& item = m_model.item(index.row());
    // The width of 200 is only nominal; the height depends on the item kind.
    return QSize(200, item.kind == EntryListItem::Kind::Heading ? HEADING_HEIGHT : ROW_HEIGHT);
}

void EntryRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                             const QModelIndex& index) const
{
    const UiColors c = ThemeService::currentColors();
    const EntryListItem& item = m_model.item(index.row());
    const QRect r = option.rect;
    const EntryItemPainter parts(*painter, c, EntryItemLook::ROW);
    // Every return path restores the painter, so the caller's pen, brush and hints are left
    // untouched.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);

    if (item.kind == EntryListItem::Kind::Heading) {
        parts.paintHeading(r.adjusted(16, 8, -16, 0), item.heading);
        painter->restore();
        return;
    }

    const QRect card = r.adjusted(6, 2, -6, -2);
    // The outline is skipped on highlighted rows, whose accent fill below covers the card instead.
    if (m_model.cardShape() && !m_model.isHighlighted(item)) {
        painter->setPen(QPen(c.border, 1));
        painter->setBrush(c.surface);
        // Half-unit insets keep the 1-unit antialiased border on whole pixels.
        painter->drawRoundedRect(QRectF(card).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
    }
    if (m_model.isHighlighted(item)) {
        painter->setPen(Qt::NoPen);
        painter->setBrush(c.accentLight);
        painter->drawRoundedRect(card, 8, 8);
    } else if (option.state & QStyle::State_MouseOver) {
        painter->setPen(Qt::NoPen);
        QColor hover = c.border;
        hover.setAlphaF(0.35);
        painter->setBrush(hover);
        painter->drawRoundedRect(card, 8, 8);
    }
    // A focus ring needs both focus and selection; focus alone draws nothing extra.
    if (option.state & QStyle::State_HasFocus && option.state & QStyle::State_Selected) {
        painter->setPen(QPen(c.accent, 1));
        painter->setBrush(Qt::NoBrush);
        painter->drawRoundedRect(QRectF(card).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    }

    // The lead column is inset 10 at the top and bottom, so it is the row height minus 20 tall.
    parts.paintLead(QRect(r.left() + 12, r.top() + 10, LEAD_WIDTH, r.height() - 20), item, m_model);
    parts.paintTexts(titleRect(r), r.right() - 12, item);
    painter->restore();
}

} // namespace penlet::ui

#include "ui/lists/EntryRowDelegate.h"

#include "ui/lists/EntryListModel.h"
#include "ui/theme/Icons.h"
#include "ui/theme/ThemeService.h"

#include <QPainter>

using namespace Qt::StringLiterals;

namespace penlet::ui {

EntryRowDelegate::EntryRowDelegate(const EntryListModel& model, QObject* parent)
    : QStyledItemDelegate(parent), m_model(model)
{
}

QRect EntryRowDelegate::titleRect(const QRect& row)
{
    return QRect(row.left() + 12 + LEAD_WIDTH + 10, row.top() + 10, row.width() - LEAD_WIDTH - 34 - 60, 22);
}

QSize EntryRowDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const
{
    const EntryListItem& item = m_model.item(index.row());
    return QSize(200, item.kind == EntryListItem::Kind::Heading ? HEADING_HEIGHT : ROW_HEIGHT);
}

void EntryRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                             const QModelIndex& index) const
{
    const UiColors c = ThemeService::currentColors();
    const EntryListItem& item = m_model.item(index.row());
    const QRect r = option.rect;
    const qreal dpr = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);

    if (item.kind == EntryListItem::Kind::Heading) {
        painter->setFont(ThemeService::currentUiFont(12, 600));
        painter->setPen(c.textMuted);
        painter->drawText(r.adjusted(16, 8, -16, 0), Qt::AlignLeft | Qt::AlignVCenter,
                          item.heading.toUpper());
        painter->restore();
        return;
    }

    const QRect card = r.adjusted(6, 2, -6, -2);
    if (m_model.cardShape() && !m_model.isHighlighted(item)) {
        painter->setPen(QPen(c.border, 1));
        painter->setBrush(c.surface);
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
    if (option.state & QStyle::State_HasFocus && option.state & QStyle::State_Selected) {
        painter->setPen(QPen(c.accent, 1));
        painter->setBrush(Qt::NoBrush);
        painter->drawRoundedRect(QRectF(card).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    }

    // Lead column.
    const QRect lead(r.left() + 12, r.top() + 10, LEAD_WIDTH, r.height() - 20);
    if (m_model.bulkMode()) {
        const bool checked = m_model.bulkSelection().contains(item.id);
        const QPixmap glyph = featherPixmap(checked ? u"check-circle"_s : u"circle"_s,
                                            checked ? c.accent : c.textMuted, 20, dpr);
        painter->drawPixmap(QPointF(lead.center().x() - 10, lead.top() + 4), glyph);
    } else if (item.dated) {
        painter->setPen(c.textMuted);
        painter->setFont(ThemeService::currentUiFont(11, 600));
        painter->drawText(QRect(lead.left(), lead.top(), lead.width(), 16), Qt::AlignHCenter, item.weekday);
        painter->setPen(c.text);
        painter->setFont(ThemeService::currentUiFont(20, 600));
        painter->drawText(QRect(lead.left(), lead.top() + 16, lead.width(), 26), Qt::AlignHCenter, item.day);
    } else {
        const QPixmap glyph = featherPixmap(item.icon, c.textSecondary, 20, dpr);
        painter->drawPixmap(QPointF(lead.center().x() - 10, lead.top() + 4), glyph);
    }

    // Title, bookmark, age.
    const QRect title = titleRect(r);
    painter->setFont(ThemeService::currentUiFont(12, 400));
    painter->setPen(c.textMuted);
    const QRect ageRect(r.right() - 12 - 60, title.top(), 60, title.height());
    painter->drawText(ageRect, Qt::AlignRight | Qt::AlignVCenter, item.age);

    painter->setFont(ThemeService::currentUiFont(15, 600));
    painter->setPen(c.text);
    const QFontMetrics titleMetrics(painter->font());
    const int bookmarkRoom = item.pinned ? 20 : 0;
    const QString shown = titleMetrics.elidedText(item.title, Qt::ElideRight, title.width() - bookmarkRoom);
    painter->drawText(title, Qt::AlignLeft | Qt::AlignVCenter, shown);
    if (item.pinned) {
        const int x = title.left() + titleMetrics.horizontalAdvance(shown) + 6;
        painter->drawPixmap(QPointF(x, title.top() + 4), featherPixmap(u"bookmark"_s, c.accent, 14, dpr));
    }

    // Subtitle, up to two lines.
    if (!item.subtitle.isEmpty()) {
        painter->setFont(ThemeService::currentUiFont(13, 400));
        painter->setPen(c.textSecondary);
        const QRect sub(title.left(), title.bottom() + 2, r.right() - 12 - title.left(), 36);
        const QFontMetrics m(painter->font());
        QString text = item.subtitle;
        const int oneLine = m.horizontalAdvance(text);
        if (oneLine > sub.width() * 2 - 20)
            text = m.elidedText(text, Qt::ElideRight, sub.width() * 2 - 20);
        painter->drawText(sub, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, text);
    }
    painter->restore();
}

} // namespace penlet::ui

#include "ui/lists/EntryCardDelegate.h"

#include "ui/lists/EntryListModel.h"
#include "ui/theme/Icons.h"
#include "ui/theme/ThemeService.h"

#include <QAbstractItemView>
#include <QEasingCurve>
#include <QPainter>
#include <QTimer>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace penlet::ui {

namespace {

constexpr int TOTAL_FADE_MS = EntryCardDelegate::FADE_MAX_DELAY_MS + EntryCardDelegate::FADE_MS;

QRect cardOf(const QRect& row)
{
    return row.adjusted(EntryCardDelegate::SIDE_MARGIN, 4, -EntryCardDelegate::SIDE_MARGIN, -8);
}

} // namespace

EntryCardDelegate::EntryCardDelegate(const EntryListModel& model, QAbstractItemView& view, QObject* parent)
    : QStyledItemDelegate(parent), m_model(model), m_view(&view), m_tick(new QTimer(this))
{
    m_tick->setInterval(16);
    connect(m_tick, &QTimer::timeout, this, [this] {
        if (!fading())
            m_tick->stop();
        if (m_view)
            m_view->viewport()->update();
    });
}

void EntryCardDelegate::restartFade()
{
    m_shown.start();
    m_tick->start();
}

bool EntryCardDelegate::fading() const
{
    return m_shown.isValid() && m_shown.elapsed() < TOTAL_FADE_MS;
}

QRect EntryCardDelegate::titleRect(const QRect& row)
{
    const QRect card = cardOf(row);
    return QRect(card.left() + 14 + LEAD_WIDTH + 10, card.top() + 14, card.width() - LEAD_WIDTH - 38 - 64, 22);
}

QSize EntryCardDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const
{
    const EntryListItem& item = m_model.item(index.row());
    return QSize(200, item.kind == EntryListItem::Kind::Heading ? HEADING_HEIGHT : CARD_HEIGHT);
}

void EntryCardDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const UiColors c = ThemeService::currentColors();
    const EntryListItem& item = m_model.item(index.row());
    const qreal dpr = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);

    // The entrance: each card a little after the one above, fading in as it rises.
    if (fading()) {
        const int delay = std::min(index.row() * FADE_STEP_MS, FADE_MAX_DELAY_MS);
        const qreal t = std::clamp(static_cast<qreal>(m_shown.elapsed() - delay) / FADE_MS, 0.0, 1.0);
        const qreal eased = QEasingCurve(QEasingCurve::OutCubic).valueForProgress(t);
        painter->setOpacity(eased);
        painter->translate(0, FADE_RISE * (1.0 - eased));
    }

    const QRect r = option.rect;
    if (item.kind == EntryListItem::Kind::Heading) {
        painter->setFont(ThemeService::currentUiFont(12, 600));
        painter->setPen(c.textMuted);
        painter->drawText(r.adjusted(SIDE_MARGIN + 4, 12, -SIDE_MARGIN, 0), Qt::AlignLeft | Qt::AlignVCenter,
                          item.heading.toUpper());
        painter->restore();
        return;
    }

    const QRectF card = QRectF(cardOf(r)).adjusted(0.5, 0.5, -0.5, -0.5);
    const bool highlighted = m_model.bulkMode() && m_model.bulkSelection().contains(item.id);
    QColor border = c.border;
    if (option.state & QStyle::State_HasFocus && option.state & QStyle::State_Selected)
        border = c.accent;
    painter->setPen(QPen(border, 1));
    painter->setBrush(highlighted ? c.accentLight : c.surface);
    painter->drawRoundedRect(card, 12, 12);
    if (!highlighted && option.state & QStyle::State_MouseOver) {
        QColor hover = c.border;
        hover.setAlphaF(0.25);
        painter->setPen(Qt::NoPen);
        painter->setBrush(hover);
        painter->drawRoundedRect(card, 12, 12);
    }

    // Lead column.
    const QRect inner = cardOf(r).adjusted(14, 14, -14, -14);
    const QRect lead(inner.left(), inner.top(), LEAD_WIDTH, inner.height());
    if (m_model.bulkMode()) {
        const bool checked = m_model.bulkSelection().contains(item.id);
        const QPixmap glyph = featherPixmap(checked ? u"check-circle"_s : u"circle"_s,
                                            checked ? c.accent : c.textMuted, 20, dpr);
        painter->drawPixmap(QPointF(lead.center().x() - 10, lead.top() + 6), glyph);
    } else if (item.dated) {
        painter->setPen(c.textMuted);
        painter->setFont(ThemeService::currentUiFont(11, 600));
        painter->drawText(QRect(lead.left(), lead.top(), lead.width(), 16), Qt::AlignHCenter, item.weekday);
        painter->setPen(c.text);
        painter->setFont(ThemeService::currentUiFont(22, 700));
        painter->drawText(QRect(lead.left(), lead.top() + 16, lead.width(), 30), Qt::AlignHCenter, item.day);
    } else {
        painter->drawPixmap(QPointF(lead.center().x() - 10, lead.top() + 6),
                            featherPixmap(item.icon, c.textSecondary, 20, dpr));
    }

    // Title, bookmark, age.
    const QRect title = titleRect(r);
    painter->setFont(ThemeService::currentUiFont(12, 400));
    painter->setPen(c.textMuted);
    const QRect ageRect(inner.right() - 64, title.top(), 64, title.height());
    painter->drawText(ageRect, Qt::AlignRight | Qt::AlignVCenter, item.age);

    painter->setFont(ThemeService::currentUiFont(16, 600));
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
        painter->setFont(ThemeService::currentUiFont(14, 400));
        painter->setPen(c.textSecondary);
        const QRect sub(title.left(), title.bottom() + 4, inner.right() - title.left(), 40);
        const QFontMetrics m(painter->font());
        QString text = item.subtitle;
        if (m.horizontalAdvance(text) > sub.width() * 2 - 24)
            text = m.elidedText(text, Qt::ElideRight, sub.width() * 2 - 24);
        painter->drawText(sub, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, text);
    }
    painter->restore();
}

} // namespace penlet::ui

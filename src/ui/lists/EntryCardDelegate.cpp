/*
 * Paints the narrow layout's entries as rounded cards and month headings, taking each row's height
 * from the item kind in the shared EntryListModel. One QTimer ticks every 16 ms and repaints the
 * whole viewport while the entrance runs. restartFade resets the elapsed clock and starts that
 * tick, and paint reads the clock to give each row its own delayed opacity and offset. The card's
 * lead column and texts come from EntryItemPainter with the CARD look, and titleRect places the
 * inline rename field over the title.
 */
#include "ui/lists/EntryCardDelegate.h"

#include "ui/lists/EntryItemPainter.h"
#include "ui/lists/EntryListModel.h"
#include "ui/theme/ThemeService.h"

#include <QAbstractItemView>
#include <QEasingCurve>
#include <QPainter>
#include <QTimer>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace penlet::ui {

namespace {

// The whole entrance lasts 500 ms: the most delayed card starts at 240 ms and needs 260 ms more.
constexpr int TOTAL_FADE_MS = EntryCardDelegate::FADE_MAX_DELAY_MS + EntryCardDelegate::FADE_MS;

QRect cardOf(const QRect& row)
{
    // The card sits 16 units in from each side, 4 below the row's top and 8 above its bottom, so
    // that bottom strip forms the gap between cards inside CARD_HEIGHT.
    return row.adjusted(EntryCardDelegate::SIDE_MARGIN, 4, -EntryCardDelegate::SIDE_MARGIN, -8);
}

} // namespace

EntryCardDelegate::EntryCardDelegate(const EntryListModel& model, QAbstractItemView& view, QObject* parent)
    : QStyledItemDelegate(parent), m_model(model), m_view(&view), m_tick(new QTimer(this))
{
    m_tick->setInterval(16);
    // The timer stops itself on the first tick after the entrance ends, but still repaints once
    // more so every card is left fully opaque. m_view is a QPointer, so a destroyed view is
    // skipped.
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
    // A timer that was never started counts as not fading, so cards paint without the effect until
    // restartFade is first called.
    return m_shown.isValid() && m_shown.elapsed() < TOTAL_FADE_MS;
}

QRect EntryCardDelegate::titleRect(const QRect& row)
{
    const QRect card = cardOf(row);
    // The title starts after the 14-unit inset, the 44-wide lead column and a 10-unit gap, and its
    // width leaves room for the age on the right; e.g. a 400-wide row gives a 368-wide card and a
    // title 368 − 44 − 38 − 64 = 222 wide.
    return QRect(card.left() + 14 + LEAD_WIDTH + 10, card.top() + 14, card.width() - LEAD_WIDTH - 38 - 64,
                 22);
}

QSize EntryCardDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const
{
    const EntryListItem& item = m_model.item(index.row());
    // Headings take 40 units and entries 104, the card plus the gap under it.
    return QSize(200, item.kind == EntryListItem::Kind::Heading ? HEADING_HEIGHT : CARD_HEIGHT);
}

void EntryCardDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const
{
    const UiColors c = ThemeService::currentColors();
    const EntryListItem& item = m_model.item(index.row());
    const EntryItemPainter parts(*painter, c, EntryItemLook::CARD);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);

    // The entrance: each card a little after the one above, fading in as it rises.
    if (fading()) {
        // Each row waits 30 ms more than the one above: row 3 starts 90 ms after restartFade, and
        // row 8 and every later row start together at 240 ms.
        const int delay = std::min(index.row() * FADE_STEP_MS, FADE_MAX_DELAY_MS);
        // Before its delay has passed, t is negative and clamps to 0, so a waiting card is drawn
        // fully transparent and FADE_RISE units low; e.g. at 150 ms row 3 has t = 60 / 260 ≈ 0.23.
        const qreal t = std::clamp(static_cast<qreal>(m_shown.elapsed() - delay) / FADE_MS, 0.0, 1.0);
        const qreal eased = QEasingCurve(QEasingCurve::OutCubic).valueForProgress(t);
        painter->setOpacity(eased);
        // The offset shrinks from 8 units to 0 as eased goes from 0 to 1. The save and restore
        // around paint keep this translation and opacity from reaching the next row.
        painter->translate(0, FADE_RISE * (1.0 - eased));
    }

    const QRect r = option.rect;
    if (item.kind == EntryListItem::Kind::Heading) {
        parts.paintHeading(r.adjusted(SIDE_MARGIN + 4, 12, -SIDE_MARGIN, 0), item.heading);
        painter->restore();
        return;
    }

    // The half-unit inset puts the 1-unit border on pixel centres so the antialiased outline stays
    // sharp.
    const QRectF card = QRectF(cardOf(r)).adjusted(0.5, 0.5, -0.5, -0.5);
    // Only in bulk mode does a selected entry fill with the light accent instead of the surface
    // colour.
    const bool highlighted = m_model.bulkMode() && m_model.bulkSelection().contains(item.id);
    QColor border = c.border;
    if (option.state & QStyle::State_HasFocus && option.state & QStyle::State_Selected)
        border = c.accent;
    painter->setPen(QPen(border, 1));
    painter->setBrush(highlighted ? c.accentLight : c.surface);
    painter->drawRoundedRect(card, 12, 12);
    // Hover lays a translucent border-coloured layer over the card, except on highlighted cards,
    // whose fill already differs.
    if (!highlighted && option.state & QStyle::State_MouseOver) {
        QColor hover = c.border;
        hover.setAlphaF(0.25);
        painter->setPen(Qt::NoPen);
        painter->setBrush(hover);
        painter->drawRoundedRect(card, 12, 12);
    }

    // inner is the card less its 14-unit padding: the lead column spans its full height and the
    // age and subtitle reach its right edge.
    const QRect inner = cardOf(r).adjusted(14, 14, -14, -14);
    parts.paintLead(QRect(inner.left(), inner.top(), LEAD_WIDTH, inner.height()), item, m_model);
    parts.paintTexts(titleRect(r), inner.right(), item);
    painter->restore();
}

} // namespace penlet::ui

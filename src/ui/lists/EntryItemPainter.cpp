/*
 * Draws the parts that a list row and a narrow-layout card share, with sizes taken from one of two
 * EntryItemLook presets so that both shapes go through the same code. The card delegate builds one
 * of these per paint call around its QPainter, colours and look, which are held by reference, so
 * the painter must not outlive them. paintHeading draws a group label, paintLead the left column,
 * and paintTexts the age, title, bookmark and subtitle. Each method sets its own font and pen on
 * the shared QPainter, so the caller's save and restore keep them out of other rows.
 */
#include "ui/lists/EntryItemPainter.h"

#include "ui/lists/EntryListModel.h"
#include "ui/theme/Icons.h"
#include "ui/theme/ThemeService.h"

#include <QPainter>

using namespace Qt::StringLiterals;

namespace penlet::ui {

// In the fields' order: glyph top; day size, weight, height; title size; age width; subtitle size,
// gap, height, slack.
const EntryItemLook EntryItemLook::ROW{4, 20, 600, 26, 15, 60, 13, 2, 36, 20};
// Each card value is equal to or a little larger than the row value of the same field, e.g. day
// font 22 against 20 and subtitle height 40 against 36.
const EntryItemLook EntryItemLook::CARD{6, 22, 700, 30, 16, 64, 14, 4, 40, 24};

EntryItemPainter::EntryItemPainter(QPainter& painter, const UiColors& colors, const EntryItemLook& look)
    : m_painter(painter), m_colors(colors), m_look(look),
      m_dpr(painter.device() ? painter.device()->devicePixelRatioF() : 1.0)
{
}

void EntryItemPainter::paintHeading(const QRect& rect, const QString& heading) const
{
    m_painter.setFont(ThemeService::currentUiFont(12, 600));
    m_painter.setPen(m_colors.textMuted);
    m_painter.drawText(rect, Qt::AlignLeft | Qt::AlignVCenter, heading.toUpper());
}

void EntryItemPainter::paintLead(const QRect& lead, const EntryListItem& item,
                                 const EntryListModel& model) const
{
    // Glyphs are drawn 20 units wide, so starting 10 left of the lead column's centre centres them
    // horizontally.
    const QPointF glyphAt(lead.center().x() - 10, lead.top() + m_look.glyphTop);
    // Bulk mode overrides both the date and the icon: a selected entry shows check-circle in the
    // accent colour, any other an empty circle.
    if (model.bulkMode()) {
        const bool checked = model.bulkSelection().contains(item.id);
        m_painter.drawPixmap(glyphAt,
                             featherPixmap(checked ? u"check-circle"_s : u"circle"_s,
                                           checked ? m_colors.accent : m_colors.textMuted, 20, m_dpr));
    } else if (item.dated) {
        m_painter.setPen(m_colors.textMuted);
        m_painter.setFont(ThemeService::currentUiFont(11, 600));
        // A 16-unit strip holds the weekday, and the day number sits under it at a height taken
        // from the look.
        m_painter.drawText(QRect(lead.left(), lead.top(), lead.width(), 16), Qt::AlignHCenter, item.weekday);
        m_painter.setPen(m_colors.text);
        m_painter.setFont(ThemeService::currentUiFont(m_look.dayFontSize, m_look.dayFontWeight));
        m_painter.drawText(QRect(lead.left(), lead.top() + 16, lead.width(), m_look.dayHeight),
                           Qt::AlignHCenter, item.day);
    } else {
        // Undated entries show their icon; EntryListModel fills in "file-text" for entries that
        // have none.
        m_painter.drawPixmap(glyphAt, featherPixmap(item.icon, m_colors.textSecondary, 20, m_dpr));
    }
}

void EntryItemPainter::paintTexts(const QRect& title, int right, const EntryListItem& item) const
{
    m_painter.setFont(ThemeService::currentUiFont(12, 400));
    m_painter.setPen(m_colors.textMuted);
    // The age is drawn first, right-aligned within ageWidth units that end at right and share the
    // title's vertical band.
    const QRect ageRect(right - m_look.ageWidth, title.top(), m_look.ageWidth, title.height());
    m_painter.drawText(ageRect, Qt::AlignRight | Qt::AlignVCenter, item.age);

    m_painter.setFont(ThemeService::currentUiFont(m_look.titleFontSize, 600));
    m_painter.setPen(m_colors.text);
    const QFontMetrics titleMetrics(m_painter.font());
    // A pinned title is elided 20 units earlier, so the 14-unit bookmark and its 6-unit gap still
    // fit after the visible text.
    const int bookmarkRoom = item.pinned ? 20 : 0;
    const QString shown = titleMetrics.elidedText(item.title, Qt::ElideRight, title.width() - bookmarkRoom);
    m_painter.drawText(title, Qt::AlignLeft | Qt::AlignVCenter, shown);
    if (item.pinned) {
        // The bookmark follows the drawn text, possibly elided, rather than the rect's end, so it
        // sits right after a short title.
        const int x = title.left() + titleMetrics.horizontalAdvance(shown) + 6;
        m_painter.drawPixmap(QPointF(x, title.top() + 4),
                             featherPixmap(u"bookmark"_s, m_colors.accent, 14, m_dpr));
    }

    if (item.subtitle.isEmpty())
        return;
    m_painter.setFont(ThemeService::currentUiFont(m_look.subtitleFontSize, 400));
    m_painter.setPen(m_colors.textSecondary);
    // The subtitle starts subtitleGap below the title and runs all the way to right, wider than
    // the title because no age sits beside it.
    const QRect sub(title.left(), title.bottom() + m_look.subtitleGap, right - title.left(),
                    m_look.subtitleHeight);
    const QFontMetrics metrics(m_painter.font());
    // Two lines at most: a longer subtitle is cut short before the second line runs out.
    const int room = sub.width() * 2 - m_look.subtitleSlack;
    QString text = item.subtitle;
    if (metrics.horizontalAdvance(text) > room)
        text = metrics.elidedText(text, Qt::ElideRight, room);
    m_painter.drawText(sub, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, text);
}

} // namespace penlet::ui

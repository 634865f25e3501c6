/*
 * Paints a clickable day square from the date and the Marks that setDay stores; the owning grid
 * decides which marks apply. setDay puts the day number in the button text and disables the cell
 * for an invalid date. paintEvent then draws nothing at all for such a cell.
 */
#include "ui/journal/DayCell.h"

#include "ui/theme/ThemeService.h"

#include <QPainter>
#include <QPainterPath>

namespace penlet::ui {

DayCell::DayCell(QWidget* parent) : QAbstractButton(parent)
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setAttribute(Qt::WA_Hover);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void DayCell::setDay(QDate day, const Marks& marks, const QString& accessibleName)
{
    // Skips the repaint when date, marks and name are all unchanged, since the grids call setDay
    // on every cell at each refresh.
    if (day == m_day && marks == m_marks && accessibleName == this->accessibleName())
        return;
    m_day = day;
    m_marks = marks;
    setText(day.isValid() ? QString::number(day.day()) : QString());
    setAccessibleName(accessibleName);
    setEnabled(day.isValid());
    update();
}

void DayCell::paintEvent(QPaintEvent*)
{
    if (!m_day.isValid())
        return;
    const UiColors c = ThemeService::currentColors();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Square, centred in whatever rectangle the layout gives.
    const int side = std::min(width(), height()) - 2;
    const QRectF box((width() - side) / 2.0, (height() - side) / 2.0, side, side);
    constexpr qreal radius = 6;

    QColor textColor = c.text;
    // The selected fill comes first, then today's tint, then the hover or press tint; only one of
    // them is drawn.
    if (m_marks.selected) {
        p.setPen(Qt::NoPen);
        p.setBrush(c.accent);
        p.drawRoundedRect(box, radius, radius);
        textColor = c.bg;
    } else if (m_marks.todayTint) {
        p.setPen(Qt::NoPen);
        p.setBrush(c.accentLight);
        p.drawRoundedRect(box, radius, radius);
        textColor = c.accent;
    } else if (isDown() || underMouse()) {
        p.setPen(Qt::NoPen);
        p.setBrush(c.accentLight);
        p.drawRoundedRect(box, radius, radius);
    }
    if (m_marks.todayOutline && !m_marks.selected) {
        p.setPen(QPen(c.accent, 1.5));
        p.setBrush(Qt::NoBrush);
        // Insetting by half the 1.5 pen width keeps the outline stroke inside the box.
        p.drawRoundedRect(box.adjusted(0.75, 0.75, -0.75, -0.75), radius, radius);
    }
    if (m_marks.faded)
        textColor = c.textMuted;

    QFont f = ThemeService::currentUiFont(14, m_marks.selected || m_marks.todayOutline ? 600 : 400);
    p.setFont(f);
    p.setPen(textColor);
    if (m_marks.faded)
        p.setOpacity(0.45);
    p.drawText(box, Qt::AlignCenter, text());
    // Opacity is reset so the dot and the focus ring are not faded along with the text.
    p.setOpacity(1);
    if (m_marks.dot && !m_marks.selected) {
        p.setPen(Qt::NoPen);
        p.setBrush(c.accent);
        p.drawEllipse(QPointF(box.center().x(), box.bottom() - 6), 2, 2);
    }
    if (hasFocus()) {
        p.setPen(QPen(c.accent, 1, Qt::DotLine));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(box.adjusted(1, 1, -1, -1), radius, radius);
    }
}

} // namespace penlet::ui

/*
 * Paints a pressable row from right to left: the chevron, then the value, then any subclass
 * decoration, and the label gets what is left. Each piece moves `right` leftwards, so later pieces
 * stay clear of earlier ones. Setters repaint, and theme changes repaint through the theme
 * service.
 */
#include "ui/settings/ActionRow.h"

#include "ui/settings/SettingsLook.h"
#include "ui/theme/Icons.h"
#include "ui/theme/ThemeService.h"

#include <QPainter>

namespace penlet::ui::settings {

ActionRow::ActionRow(const QString& label, QWidget* parent) : QAbstractButton(parent)
{
    setText(label);
    setAccessibleName(label);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Fixed at the sizeHint height: a 20 px text line plus the vertical row padding above and
    // below.
    setFixedHeight(sizeHint().height());
    if (ThemeService* theme = ThemeService::current())
        connect(theme, &ThemeService::themeChanged, this, qOverload<>(&QWidget::update));
}

QSize ActionRow::sizeHint() const
{
    return {320, 2 * ROW_PADDING_Y + 20};
}

void ActionRow::setValue(const QString& value)
{
    // An equal value skips both the accessibility update and the repaint.
    if (value == m_value)
        return;
    m_value = value;
    setAccessibleDescription(value);
    update();
}

void ActionRow::setChevron(bool chevron)
{
    m_chevron = chevron;
    update();
}

void ActionRow::setDestructive(bool destructive)
{
    m_destructive = destructive;
    update();
}

void ActionRow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paintRowState(painter, *this, isDown());
    const QRect inner = rect().adjusted(ROW_PADDING_X, 0, -ROW_PADDING_X, 0);
    // `right` is one past the inner right edge: the x where the next piece must end.
    int right = inner.right() + 1;
    if (m_chevron) {
        // A 16 px chevron, then a 6 px gap before the value.
        right -= 16;
        painter.drawPixmap(QPointF(right, (height() - 16) / 2.0),
                           featherPixmap(QStringLiteral("chevron-right"), toneColor(Tone::Muted), 16, devicePixelRatioF()));
        right -= 6;
    }
    if (!m_value.isEmpty()) {
        painter.setFont(productFont(m_valueSize));
        // The value is capped at 55 % of the inner width and elided beyond it, so the label always
        // keeps the rest.
        const int maxWidth = int(inner.width() * 0.55);
        const QString value = painter.fontMetrics().elidedText(m_value, Qt::ElideRight, maxWidth);
        const int w = painter.fontMetrics().horizontalAdvance(value);
        painter.setPen(toneColor(Tone::Secondary));
        painter.drawText(QRect(right - w, 0, w + 1, height()), Qt::AlignRight | Qt::AlignVCenter, value);
        // An 8 px gap separates the value from the decoration or label to its left.
        right -= w + 8;
    }
    right = paintDecoration(painter, right);
    painter.setFont(productFont(15, m_destructive ? 600 : 400));
    painter.setPen(toneColor(m_destructive ? Tone::Destructive : Tone::Text));
    // The label stays 8 px clear of whatever was drawn to its right and is elided to fit.
    const int labelWidth = right - 8 - inner.left();
    painter.drawText(QRect(inner.left(), 0, labelWidth, height()), Qt::AlignLeft | Qt::AlignVCenter,
                     painter.fontMetrics().elidedText(text(), Qt::ElideRight, labelWidth));
}

} // namespace penlet::ui::settings

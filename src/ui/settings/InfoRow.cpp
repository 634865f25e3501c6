/*
 * Paints a read-only label–value row by hand. The constructor fixes the height and mirrors label
 * and value into the accessibility texts. setValue repaints only on a real change, and a theme
 * change repaints the row in the new tones. paintEvent places the glyph and label from the left
 * and the value from the right.
 */
#include "ui/settings/InfoRow.h"

#include "ui/settings/SettingsLook.h"
#include "ui/theme/Icons.h"
#include "ui/theme/ThemeService.h"

#include <QPainter>

namespace penlet::ui::settings {

InfoRow::InfoRow(const QString& label, const QString& value, const QString& glyph, QWidget* parent)
    : QWidget(parent), m_label(label), m_value(value), m_glyph(glyph)
{
    setAccessibleName(label);
    setAccessibleDescription(value);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Fixed at 2 × ROW_PADDING_Y + 20, so the row never grows vertically while its width follows
    // the group.
    setFixedHeight(sizeHint().height());
    if (ThemeService* theme = ThemeService::current())
        connect(theme, &ThemeService::themeChanged, this, qOverload<>(&QWidget::update));
}

QSize InfoRow::sizeHint() const
{
    return {320, 2 * ROW_PADDING_Y + 20};
}

void InfoRow::setValue(const QString& value)
{
    // An equal value skips both the accessibility update and the repaint.
    if (value == m_value)
        return;
    m_value = value;
    setAccessibleDescription(value);
    update();
}

void InfoRow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRect inner = rect().adjusted(ROW_PADDING_X, 0, -ROW_PADDING_X, 0);
    int left = inner.left();
    if (!m_glyph.isEmpty()) {
        painter.drawPixmap(QPointF(left, (height() - 16) / 2.0),
                           featherPixmap(m_glyph, toneColor(Tone::Muted), 16, devicePixelRatioF()));
        left += 16 + 10;
    }
    // The value is measured and drawn first so the label gets only what is left. Example: for an
    // inner rect from x 16 to 315 and a glyph, left is 42, valueWidth is 165, and a value 90 px
    // wide leaves the label 315 − 90 − 12 − 42 = 171.
    const int valueWidth = int(inner.width() * 0.55);
    painter.setFont(productFont(14));
    const QString value = painter.fontMetrics().elidedText(m_value, Qt::ElideRight, valueWidth);
    const int usedByValue = painter.fontMetrics().horizontalAdvance(value);
    painter.setPen(toneColor(Tone::Secondary));
    // The width valueWidth + 1 makes the box's last pixel inner.right() itself, so right-aligned
    // text ends flush with the padding.
    painter.drawText(QRect(inner.right() - valueWidth, 0, valueWidth + 1, height()), Qt::AlignRight | Qt::AlignVCenter,
                     value);
    painter.setFont(productFont(15));
    painter.setPen(toneColor(Tone::Text));
    // This uses the value's measured width, not valueWidth, so a short value leaves more room for
    // the label; 12 is the gap between them.
    const int labelWidth = inner.right() - usedByValue - 12 - left;
    painter.drawText(QRect(left, 0, labelWidth, height()), Qt::AlignLeft | Qt::AlignVCenter,
                     painter.fontMetrics().elidedText(m_label, Qt::ElideRight, labelWidth));
}

} // namespace penlet::ui::settings

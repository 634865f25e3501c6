/*
 * A checkable row for one date-time format, painting its label in semi-bold over its sample in a
 * muted monospace font, with a check mark at the right when checked. The rows are auto-exclusive,
 * so checking one unchecks the other rows under the same parent.
 */
#include "ui/settings/DateFormatRow.h"

#include "ui/settings/SettingsLook.h"
#include "ui/theme/Icons.h"
#include "ui/theme/ThemeService.h"

#include <QPainter>

namespace penlet::ui::settings {

DateFormatRow::DateFormatRow(const entries::DateTimeFormatOption& option, QWidget* parent)
    : QAbstractButton(parent), m_option(option)
{
    setCheckable(true);
    // Auto-exclusivity groups buttons by parent widget, so all format rows must share one parent
    // for only one to stay checked.
    setAutoExclusive(true);
    setText(option.label);
    setAccessibleName(QStringLiteral("Date format: ") + option.label);
    setAccessibleDescription(option.sample);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(sizeHint().height());
    if (ThemeService* theme = ThemeService::current())
        connect(theme, &ThemeService::themeChanged, this, qOverload<>(&QWidget::update));
}

void DateFormatRow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paintRowState(painter, *this, isDown());
    // The 12 px vertical inset fits both lines in a 60 px row: the 18 px label at 12 to 30 and the
    // 16 px sample at 32 to 48.
    const QRect inner = rect().adjusted(ROW_PADDING_X, 12, -ROW_PADDING_X, -12);
    int right = inner.right() + 1;
    if (isChecked()) {
        // The 18 px check and an 8 px gap are taken from the text width only when checked.
        right -= 18;
        painter.drawPixmap(QPointF(right, (height() - 18) / 2.0),
                           featherPixmap(QStringLiteral("check"), toneColor(Tone::Accent), 18, devicePixelRatioF()));
        right -= 8;
    }
    const int textWidth = right - inner.left();
    painter.setFont(productFont(14, 600));
    painter.setPen(toneColor(Tone::Text));
    painter.drawText(QRect(inner.left(), inner.top(), textWidth, 18), Qt::AlignLeft | Qt::AlignVCenter,
                     painter.fontMetrics().elidedText(text(), Qt::ElideRight, textWidth));
    painter.setFont(monoFont(12));
    painter.setPen(toneColor(Tone::Muted));
    painter.drawText(QRect(inner.left(), inner.top() + 20, textWidth, 16), Qt::AlignLeft | Qt::AlignVCenter,
                     painter.fontMetrics().elidedText(m_option.sample, Qt::ElideRight, textWidth));
}

} // namespace penlet::ui::settings

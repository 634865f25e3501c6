/*
 * Draws a labelled row of segment buttons inside a rounded pill. One checkable, auto-exclusive
 * button is built per option, so checking one unchecks the others, and each click is passed on as
 * `chosen` with that button's value. The owner sets the checked button with setValue and the texts
 * with setOptions, and neither of them emits `chosen`. Pill and buttons read theme colours at
 * paint time, so a theme change only has to repaint them.
 */
#include "ui/settings/SegmentedRow.h"

#include "ui/settings/SettingsLook.h"
#include "ui/theme/ThemeService.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace penlet::ui::settings {
namespace {

// The pill behind the options: `bg` with a `border` outline.
class SegmentPill : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        const UiColors c = ThemeService::currentColors();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(c.border, 1));
        painter.setBrush(c.bg);
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        // A radius of half the height makes both ends full semicircles.
        painter.drawRoundedRect(box, box.height() / 2, box.height() / 2);
    }
};

} // namespace

SegmentButton::SegmentButton(const SegmentOption& option, QWidget* parent) : QAbstractButton(parent)
{
    setCheckable(true);
    // Auto-exclusive works among buttons with the same parent, and every button here is a child of
    // the pill.
    setAutoExclusive(true);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The height is fixed from the size hint, so the buttons set the pill's height.
    setFixedHeight(sizeHint().height());
    setOption(option);
}

void SegmentButton::setOption(const SegmentOption& option)
{
    m_value = option.value;
    setText(option.label);
    setAccessibleName(option.accessibleName);
    update();
}

void SegmentButton::paintEvent(QPaintEvent*)
{
    const UiColors c = ThemeService::currentColors();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect());
    // Checked draws a filled accent pill; unchecked with focus draws a 1.5 px accent ring inset by
    // one pixel; otherwise only the text is drawn on the pill.
    if (isChecked()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(c.accent);
        painter.drawRoundedRect(box, box.height() / 2, box.height() / 2);
    } else if (hasFocus()) {
        painter.setPen(QPen(c.accent, 1.5));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(box.adjusted(1, 1, -1, -1), box.height() / 2 - 1, box.height() / 2 - 1);
    }
    painter.setFont(productFont(13, 600));
    painter.setPen(isChecked() ? QColor(Qt::white) : c.textSecondary);
    // Eliding to width − 8 keeps about 4 px of room on each side of the text.
    painter.drawText(rect(), Qt::AlignCenter,
                     painter.fontMetrics().elidedText(text(), Qt::ElideRight, width() - 8));
}

SegmentedRow::SegmentedRow(const QString& label, const QList<SegmentOption>& options, QWidget* parent)
    : QWidget(parent), m_pill(new SegmentPill(this))
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(ROW_PADDING_X, ROW_PADDING_Y - 2, ROW_PADDING_X, ROW_PADDING_Y);
    column->setSpacing(10);
    column->addWidget(new ThemedLabel(label, Tone::Text, 15, 400, this));
    column->addWidget(m_pill);
    auto* row = new QHBoxLayout(m_pill);
    // The 3 px margins leave the pill's outline visible around the checked button.
    row->setContentsMargins(3, 3, 3, 3);
    row->setSpacing(0);
    for (const SegmentOption& option : options) {
        auto* button = new SegmentButton(option, m_pill);
        // All buttons get stretch 1, so they share the width equally.
        row->addWidget(button, 1);
        m_buttons.append(button);
        // Each lambda captures its own button, so a click reports that button's value.
        connect(button, &SegmentButton::clicked, this, [this, button] { Q_EMIT chosen(button->value()); });
    }
    if (ThemeService* theme = ThemeService::current())
        connect(theme, &ThemeService::themeChanged, m_pill, [this] {
            m_pill->update();
            for (SegmentButton* button : std::as_const(m_buttons))
                button->update();
        });
}

void SegmentedRow::setOptions(const QList<SegmentOption>& options)
{
    // Only indexes present in both lists are updated: extra options are ignored, and extra buttons
    // keep their old options. Buttons are never added or removed after construction.
    for (int i = 0; i < m_buttons.size() && i < options.size(); ++i)
        m_buttons[i]->setOption(options[i]);
}

void SegmentedRow::setValue(const QString& value)
{
    // A value that no button has leaves the current check as it was.
    for (SegmentButton* button : std::as_const(m_buttons))
        if (button->value() == value)
            button->setChecked(true);
}

QString SegmentedRow::value() const
{
    for (SegmentButton* button : m_buttons)
        if (button->isChecked())
            return button->value();
    // Empty when no button is checked, for example before the first setValue with a known value.
    return {};
}

} // namespace penlet::ui::settings

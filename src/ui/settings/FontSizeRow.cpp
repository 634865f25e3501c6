/*
 * A row with a label and minus and plus step buttons around a centred size label. The buttons
 * never change the size themselves: they emit sizeRequested with m_size minus or plus one, and the
 * owner must call setSize to update the shown value and the enabled states.
 */
#include "ui/settings/FontSizeRow.h"

#include "core/shell/Fonts.h"
#include "ui/settings/SettingsLook.h"
#include "ui/theme/Icons.h"
#include "ui/theme/ThemeService.h"

#include <QHBoxLayout>
#include <QPainter>

namespace penlet::ui::settings {

StepButton::StepButton(const QString& glyph, const QString& name, QWidget* parent)
    : QAbstractButton(parent), m_glyph(glyph)
{
    setAccessibleName(name);
    setToolTip(name);
    setFixedSize(sizeHint());
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    // Holding a button repeats clicked, and each repeat asks for one step from m_size, which moves
    // only once the owner calls setSize.
    setAutoRepeat(true);
    if (ThemeService* theme = ThemeService::current())
        connect(theme, &ThemeService::themeChanged, this, qOverload<>(&QWidget::update));
}

void StepButton::paintEvent(QPaintEvent*)
{
    const UiColors c = ThemeService::currentColors();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Disabled buttons draw at 40 % opacity, pressed ones at 60 %, others fully.
    painter.setOpacity(!isEnabled() ? 0.4 : isDown() ? 0.6 : 1.0);
    painter.setPen(QPen(hasFocus() ? c.accent : c.border, hasFocus() ? 1.5 : 1));
    painter.setBrush(c.bg);
    // The half-pixel offset puts the 1 px border on whole pixels; the 16 px glyph at 8,8 sits
    // centred in the 32 px square.
    painter.drawRoundedRect(QRectF(0.5, 0.5, 31, 31), 8, 8);
    painter.drawPixmap(QPointF(8, 8), featherPixmap(m_glyph, c.text, 16, devicePixelRatioF()));
}

FontSizeRow::FontSizeRow(QWidget* parent)
    : QWidget(parent), m_minus(new StepButton(QStringLiteral("minus"), QStringLiteral("Decrease editor font size"), this)),
      m_value(new ThemedLabel(QString(), Tone::Text, 14, 400, this)),
      m_plus(new StepButton(QStringLiteral("plus"), QStringLiteral("Increase editor font size"), this))
{
    setAccessibleName(QStringLiteral("Editor font size"));
    m_value->setMonospace(0);
    m_value->setAlignment(Qt::AlignCenter);
    m_value->setMinimumWidth(48);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(ROW_PADDING_X, 8, ROW_PADDING_X, 8);
    row->setSpacing(8);
    row->addWidget(new ThemedLabel(QStringLiteral("Editor font size"), Tone::Text, 15, 400, this), 1);
    row->addWidget(m_minus);
    row->addWidget(m_value);
    row->addWidget(m_plus);
    // Steps count from the last value passed to setSize, which starts at whatever m_size was
    // initialised to.
    connect(m_minus, &StepButton::clicked, this, [this] { Q_EMIT sizeRequested(m_size - 1); });
    connect(m_plus, &StepButton::clicked, this, [this] { Q_EMIT sizeRequested(m_size + 1); });
}

void FontSizeRow::setSize(int size)
{
    m_size = size;
    m_value->setText(QString::number(size) + QStringLiteral("px"));
    // At either limit that button is disabled, e.g. at MIN_EDITOR_FONT_SIZE minus is off; setSize
    // itself does not clamp the size.
    m_minus->setEnabled(size > shell::MIN_EDITOR_FONT_SIZE);
    m_plus->setEnabled(size < shell::MAX_EDITOR_FONT_SIZE);
}

QString FontSizeRow::valueText() const
{
    return m_value->text();
}

} // namespace penlet::ui::settings

/*
 * Draws the brand mark into any rectangle through a static paint routine that the widget's own
 * paintEvent also uses, so other painters can draw the same mark. The colours come from a Colors
 * value, and its optional accent falls back to the current theme's accent, then to a fixed colour
 * when no theme service exists. The widget keeps a variant and colours, and repaints when either
 * setter changes them. It also repaints on theme changes, but only when a theme service existed at
 * construction.
 */
#include "ui/brand/PenletIcon.h"

#include "ui/theme/ThemeService.h"

#include <QPainter>
#include <QPainterPath>

namespace penlet::ui {
namespace {

QColor themeAccent()
{
    if (ThemeService* theme = ThemeService::current())
        return theme->colors().accent;
    // Fixed accent used only when no theme service exists.
    return QColor(0xD9, 0x77, 0x42);
}

} // namespace

PenletIcon::PenletIcon(int size, Variant variant, QWidget* parent)
    : QWidget(parent)
    , m_variant(variant)
{
    setFixedSize(size, size);
    setAccessibleName(QStringLiteral("penlet"));
    setAttribute(Qt::WA_TranslucentBackground);
    // Connected only if a theme service exists now; one created later never triggers these
    // repaints.
    if (ThemeService* theme = ThemeService::current())
        connect(theme, &ThemeService::themeChanged, this, qOverload<>(&QWidget::update));
}

void PenletIcon::setColors(const Colors& colors)
{
    m_colors = colors;
    update();
}

void PenletIcon::setVariant(Variant variant)
{
    m_variant = variant;
    update();
}

void PenletIcon::setTitle(const QString& title)
{
    setAccessibleName(title);
}

void PenletIcon::paint(QPainter& painter, const QRectF& target, Variant variant, const Colors& colors)
{
    // value_or evaluates themeAccent() even when an accent is set, but the theme's colour is used
    // only when it is not.
    const QColor accent = colors.accent.value_or(themeAccent());
    QColor b0 = colors.bg, b1 = colors.surface, line = colors.ink, eyeLeft = colors.ink, eyeRight = accent;
    switch (variant) {
    case Variant::Full:
        break;
    case Variant::Outline:
        b1 = Qt::transparent;
        break;
    case Variant::Dark:
        b0 = b1 = colors.ink;
        line = eyeLeft = colors.bg;
        break;
    case Variant::Mono:
        b0 = b1 = Qt::black;
        line = eyeLeft = eyeRight = Qt::white;
        break;
    }

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(target.topLeft());
    // Maps the 100-unit view box onto the target: a 48×48 target scales by 0.48, so the 56-unit
    // card becomes about 26.9 px.
    painter.scale(target.width() / 100.0, target.height() / 100.0);
    // Outline skips the tile and, with b1 transparent, leaves only the card's stroke, legs and
    // eyes.
    if (variant != Variant::Outline) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(b0);
        painter.drawRoundedRect(QRectF(0, 0, 100, 100), 22, 22);
    }
    painter.setBrush(b1);
    painter.setPen(QPen(line, 2.5));
    painter.drawRoundedRect(QRectF(22, 22, 56, 56), 8, 8);
    painter.setPen(QPen(line, 6, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(40, 54), QPointF(40, 68));
    painter.drawLine(QPointF(60, 54), QPointF(60, 68));
    painter.setPen(Qt::NoPen);
    painter.setBrush(eyeLeft);
    painter.drawEllipse(QPointF(40, 40), 4.5, 4.5);
    painter.setBrush(eyeRight);
    painter.drawEllipse(QPointF(60, 40), 4.5, 4.5);
    painter.restore();
}

void PenletIcon::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paint(painter, rect(), m_variant, m_colors);
}

} // namespace penlet::ui

/*
 * Shared look helpers for the settings screen. Colours and fonts are read from the current
 * ThemeService on each call, so callers get fresh values after a theme change. paintRowState does
 * the pressed and focus painting that rows share. ThemedLabel keeps its tone, size, weight and
 * mono flag, and recomputes its font and text colour on every theme change or setter call.
 */
#include "ui/settings/SettingsLook.h"

#include "ui/theme/FontLibrary.h"
#include "ui/theme/ThemeService.h"

#include <QPainter>

namespace penlet::ui::settings {

QColor toneColor(Tone tone)
{
    const UiColors c = ThemeService::currentColors();
    switch (tone) {
    case Tone::Text:
        return c.text;
    case Tone::Secondary:
        return c.textSecondary;
    case Tone::Muted:
        return c.textMuted;
    case Tone::Accent:
        return c.accent;
    case Tone::Destructive:
        return c.destructive;
    }
    // Reached only if tone holds a value outside the enum; it falls back to the body text colour.
    return c.text;
}

QFont productFont(int pixelSize, int weight)
{
    return ThemeService::currentUiFont(pixelSize, weight);
}

QFont monoFont(int pixelSize, int weight, qreal letterSpacing)
{
    // Without a ThemeService, the default monospace family is loaded straight from FontLibrary.
    QFont font = ThemeService::current()
                     ? ThemeService::current()->monoUiFont(pixelSize, weight)
                     : FontLibrary::font(shell::findMonoFont(shell::DEFAULT_MONO_FONT_ID).family, pixelSize, weight);
    // Zero keeps the font's own letter spacing.
    if (letterSpacing != 0)
        font.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
    return font;
}

void paintRowState(QPainter& painter, const QWidget& row, bool pressed)
{
    painter.setRenderHint(QPainter::Antialiasing);
    // The opacity stays set on the painter, so everything the caller paints afterwards is dimmed
    // too.
    if (pressed)
        painter.setOpacity(0.6);
    if (row.hasFocus()) {
        painter.setPen(QPen(toneColor(Tone::Accent), 1.5));
        painter.setBrush(Qt::NoBrush);
        // The inset of 3 keeps the 1.5-pixel ring inside the row's rectangle.
        painter.drawRoundedRect(QRectF(row.rect()).adjusted(3, 3, -3, -3), 8, 8);
    }
}

ThemedLabel::ThemedLabel(const QString& text, Tone tone, int pixelSize, int weight, QWidget* parent)
    : QLabel(text, parent), m_tone(tone), m_pixelSize(pixelSize), m_weight(weight)
{
    // Without a current service the label keeps the look from this first restyle.
    if (ThemeService* theme = ThemeService::current())
        connect(theme, &ThemeService::themeChanged, this, &ThemedLabel::restyle);
    restyle();
}

void ThemedLabel::setTone(Tone tone)
{
    m_tone = tone;
    restyle();
}

void ThemedLabel::setMonospace(qreal letterSpacing)
{
    m_mono = true;
    m_letterSpacing = letterSpacing;
    restyle();
}

void ThemedLabel::restyle()
{
    setFont(m_mono ? monoFont(m_pixelSize, m_weight, m_letterSpacing) : productFont(m_pixelSize, m_weight));
    QPalette p = palette();
    // The colour is set through the WindowText role, which QLabel draws its text with, instead of
    // through a style sheet.
    p.setColor(QPalette::WindowText, toneColor(m_tone));
    setPalette(p);
}

} // namespace penlet::ui::settings

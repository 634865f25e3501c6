/*
 * The Theme action row. Its value text names the chosen light and dark themes and is refreshed on
 * each theme change. paintDecoration draws a two-colour swatch for each theme to the left of the
 * given right edge and returns the new right edge for the text.
 */
#include "ui/settings/ThemeRow.h"

#include "ui/theme/ThemeService.h"

#include <QPainter>
#include <QPainterPath>

namespace penlet::ui::settings {
namespace {

void paintSwatch(QPainter& painter, const QRectF& circle, const shell::Theme& theme)
{
    // The swatch uses the palette of the theme passed in, not the active one.
    const UiColors c = UiColors::from(theme.colors);
    QPainterPath round;
    round.addEllipse(circle);
    painter.save();
    // Clipping to the circle turns the two half rectangles into two half discs.
    painter.setClipPath(round);
    painter.fillRect(QRectF(circle.left(), circle.top(), circle.width() / 2, circle.height()), c.bg);
    painter.fillRect(QRectF(circle.center().x(), circle.top(), circle.width() / 2, circle.height()), c.accent);
    painter.restore();
    painter.setPen(QPen(c.border, 1));
    painter.setBrush(Qt::NoBrush);
    // The outline is drawn after restore, outside the clip, so its full width shows.
    painter.drawEllipse(circle);
}

} // namespace

ThemeRow::ThemeRow(ThemeService& theme, QWidget* parent) : ActionRow(QStringLiteral("Theme"), parent), m_theme(theme)
{
    setAccessibleName(QStringLiteral("Open theme picker"));
    setChevron(true);
    setValuePixelSize(13);
    connect(&theme, &ThemeService::themeChanged, this, &ThemeRow::follow);
    follow();
}

void ThemeRow::follow()
{
    const shell::ThemeState& state = m_theme.state();
    setValue(shell::getLightTheme(state.lightThemeId()).label + QStringLiteral(" \u00B7 ")
             + shell::getDarkTheme(state.darkThemeId()).label);
}

int ThemeRow::paintDecoration(QPainter& painter, int right)
{
    const shell::ThemeState& state = m_theme.state();
    // Swatches are 22 square and centred vertically; for a row 48 high, top is 13.
    const qreal top = (height() - 22) / 2.0;
    const QRectF dark(right - 22, top, 22, 22);
    // Light sits left of dark with a gap of 6: for right 300, dark spans 278–300 and light spans
    // 250–272.
    const QRectF light(right - 22 - 6 - 22, top, 22, 22);
    paintSwatch(painter, light.adjusted(0.5, 0.5, -0.5, -0.5), shell::getLightTheme(state.lightThemeId()));
    paintSwatch(painter, dark.adjusted(0.5, 0.5, -0.5, -0.5), shell::getDarkTheme(state.darkThemeId()));
    // Returns a point 4 left of the light swatch, 246 in that example, as the new right limit.
    return int(light.left()) - 4;
}

} // namespace penlet::ui::settings

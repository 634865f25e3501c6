/*
 * Paints an empty pane in the surface or page colour and, when a caption is set, that caption in
 * upper case and small spaced monospace at the top left. Without a theme service the light theme's
 * colours are used.
 */
#include "ui/frame/PlaceholderPane.h"

#include "ui/theme/ThemeService.h"

#include <QPainter>

namespace penlet::ui {

PlaceholderPane::PlaceholderPane(const QString& accessibleName, const QString& caption, Surface surface, QWidget* parent)
    : QWidget(parent)
    , m_caption(caption)
    , m_surface(surface)
{
    setAccessibleName(accessibleName);
    setAccessibleDescription(caption); // the caption is painted; a screen reader reads it here
}

// Keeps the accessible description in step with the painted caption.
void PlaceholderPane::setCaption(const QString& caption)
{
    m_caption = caption;
    setAccessibleDescription(caption);
    update();
}

void PlaceholderPane::paintEvent(QPaintEvent*)
{
    const ThemeService* theme = ThemeService::current();
    const UiColors c = theme ? theme->colors() : UiColors::from(shell::getLightTheme({}).colors);
    QPainter painter(this);
    painter.fillRect(rect(), m_surface == Surface::Surface ? c.surface : c.bg);
    // An empty caption paints only the background.
    if (m_caption.isEmpty())
        return;
    painter.setPen(c.textMuted);
    QFont font = theme ? theme->monoUiFont(11) : painter.font();
    font.setLetterSpacing(QFont::AbsoluteSpacing, 1);
    painter.setFont(font);
    // Inset 16 px at the sides and bottom and 20 px at the top.
    painter.drawText(rect().adjusted(16, 20, -16, -16), Qt::AlignTop | Qt::AlignLeft, m_caption.toUpper());
}

} // namespace penlet::ui

/*
 * Creates an auto-raised tool button with a pointing cursor and 18-pixel icon size. It sets no
 * icon, only storing the glyph name for tinting.
 */
#include "ui/common/GlyphButton.h"

#include <QToolButton>

namespace penlet::ui {

QToolButton* glyphButton(const QString& glyph, const QString& name, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setAccessibleName(name);
    button->setToolTip(name);
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setIconSize(QSize(18, 18));
    button->setProperty("glyph", glyph);
    return button;
}

} // namespace penlet::ui

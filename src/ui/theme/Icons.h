#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QString>

namespace penlet::ui {

// A Feather glyph ("trash-2", "file-text", …) drawn in one colour. Unknown names give a null pixmap.
QPixmap featherPixmap(const QString& name, const QColor& color, int size, qreal devicePixelRatio = 1.0);
QIcon featherIcon(const QString& name, const QColor& color, int size = 24);

} // namespace penlet::ui

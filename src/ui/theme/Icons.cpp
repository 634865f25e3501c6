/*
 * Renders a bundled SVG glyph from the ":/icons/" resources in one colour by replacing
 * "currentColor" in its text, at a logical size and device pixel ratio. featherIcon bundles a 1x
 * and a 2x pixmap of the same glyph into one icon.
 */
#include "ui/theme/Icons.h"

#include <QFile>
#include <QPainter>
#include <QSvgRenderer>

namespace penlet::ui {

QPixmap featherPixmap(const QString& name, const QColor& color, int size, qreal devicePixelRatio)
{
    QFile file(QStringLiteral(":/icons/") + name + QStringLiteral(".svg"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // The glyphs stroke with "currentColor"; tinting is a text substitution before rendering.
    QByteArray svg = file.readAll();
    // HexRgb drops the alpha channel, so the colour's alpha is applied as painter opacity instead.
    svg.replace("currentColor", color.name(QColor::HexRgb).toLatin1());
    QSvgRenderer renderer(svg);
    // The backing store is in device pixels. For size 20 at ratio 2 it is 40×40, and after
    // setDevicePixelRatio it lays out as 20×20.
    QPixmap pixmap(QSize(size, size) * devicePixelRatio);
    pixmap.fill(Qt::transparent);
    {
        QPainter painter(&pixmap);
        painter.setOpacity(color.alphaF());
        // With no target rectangle, the renderer scales the SVG to the whole pixmap. The painter's
        // scope ends before the ratio is set.
        renderer.render(&painter);
    }
    pixmap.setDevicePixelRatio(devicePixelRatio);
    return pixmap;
}

QIcon featherIcon(const QString& name, const QColor& color, int size)
{
    QIcon icon;
    icon.addPixmap(featherPixmap(name, color, size, 1.0));
    icon.addPixmap(featherPixmap(name, color, size, 2.0));
    return icon;
}

} // namespace penlet::ui

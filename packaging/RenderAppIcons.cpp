// Renders the brand mark as the application icon for the desktop's icon theme: one PNG per
// hicolor size and a scalable SVG, laid out as share/icons/hicolor/<size>/apps/<name>.<ext>.
//   penlet-render-icons OUTPUT_DIR ICON_NAME SIZE...
#include "ui/brand/PenletIcon.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgGenerator>

#include <cstdio>

using penlet::ui::PenletIcon;

namespace {

bool renderPng(const QString& path, int size)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    PenletIcon::paint(painter, QRectF(0, 0, size, size), PenletIcon::Variant::Full, PenletIcon::Colors{});
    painter.end();
    return image.save(path, "PNG");
}

bool renderSvg(const QString& path)
{
    QSvgGenerator svg;
    svg.setFileName(path);
    svg.setSize(QSize(100, 100));
    svg.setViewBox(QRectF(0, 0, 100, 100));
    svg.setTitle(QStringLiteral("Penlet"));
    QPainter painter(&svg);
    PenletIcon::paint(painter, QRectF(0, 0, 100, 100), PenletIcon::Variant::Full, PenletIcon::Colors{});
    return painter.end();
}

} // namespace

int main(int argc, char* argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = QGuiApplication::arguments();
    if (args.size() < 4) {
        std::fprintf(stderr, "usage: penlet-render-icons OUTPUT_DIR ICON_NAME SIZE...\n");
        return 2;
    }
    const QDir out(args.at(1));
    const QString name = args.at(2);
    for (const QString& size : args.mid(3)) {
        const QString folder = size == QLatin1String("scalable") ? size : QString(size + u'x' + size);
        const QString dir = out.filePath(folder + QStringLiteral("/apps"));
        QDir().mkpath(dir);
        const bool ok = size == QLatin1String("scalable")
                            ? renderSvg(QDir(dir).filePath(name + QStringLiteral(".svg")))
                            : renderPng(QDir(dir).filePath(name + QStringLiteral(".png")), size.toInt());
        if (!ok) {
            std::fprintf(stderr, "penlet-render-icons: cannot write the %s icon\n", qPrintable(folder));
            return 1;
        }
    }
    return 0;
}

#pragma once

#include "ui/brand/PenletWordmark.h"

#include <QColor>
#include <QWidget>

#include <optional>

namespace penlet::ui {

// The brand mark: a small card with two eyes and two legs on a rounded tile, drawn on a 100-unit
// view box scaled to the requested size.
class PenletIcon : public QWidget
{
    Q_OBJECT

public:
    enum class Variant { Full, Dark, Mono, Outline };

    struct Colors
    {
        QColor bg = QColor(0xF4, 0xEA, 0xD9);
        QColor surface = QColor(0xFF, 0xFB, 0xF1);
        QColor ink = QColor(0x2A, 0x1F, 0x14);
        std::optional<QColor> accent; // default: the current theme's accent
    };

    explicit PenletIcon(int size = 48, Variant variant = Variant::Full, QWidget* parent = nullptr);

    void setColors(const Colors& colors);
    void setVariant(Variant variant);
    // The accessible name; "penlet" unless a title is given.
    void setTitle(const QString& title);

    static void paint(QPainter& painter, const QRectF& target, Variant variant, const Colors& colors);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Variant m_variant;
    Colors m_colors;
};

} // namespace penlet::ui

#pragma once

#include <QProxyStyle>

namespace penlet::ui {

// Thin overlay scroll bars for the whole application: 6 wide, drawn over the content (the view
// keeps its full width), no track, no arrow buttons, a fully rounded thumb that shows only while
// something scrolls (ScrollActivity) or while the pointer is over the bar. The thumb's colour
// follows the resolved light or dark mode.
class OverlayScrollStyle : public QProxyStyle
{
    Q_OBJECT

public:
    OverlayScrollStyle();

    // Makes it the application's style once; later calls do nothing.
    static void install();

    static constexpr int kExtent = 6;
    // The thumb while scrolling and while hovered or grabbed, for the light and the dark mode.
    static QColor thumbColor(bool dark, bool hovered);

    int styleHint(StyleHint hint, const QStyleOption* option = nullptr, const QWidget* widget = nullptr,
                  QStyleHintReturn* returnData = nullptr) const override;
    int pixelMetric(PixelMetric metric, const QStyleOption* option = nullptr,
                    const QWidget* widget = nullptr) const override;
    QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl sub,
                         const QWidget* widget = nullptr) const override;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                            const QWidget* widget = nullptr) const override;
    void polish(QWidget* widget) override;
    using QProxyStyle::polish;
};

} // namespace penlet::ui

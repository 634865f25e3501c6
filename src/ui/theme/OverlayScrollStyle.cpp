/*
 * A proxy over Fusion reshapes every scroll bar into a thin overlay. styleHint and pixelMetric
 * make bars transient and 6 pixels wide. subControlRect lays out a bar with no arrows, and
 * drawComplexControl paints only the thumb, in the colour of the bar's ThumbFader. polish fits
 * each bar with a fader, hover tracking and a link to ScrollActivity. thumbColor supplies the
 * colours used for light and dark modes.
 */
#include "ui/theme/OverlayScrollStyle.h"

#include "ui/theme/ScrollActivity.h"
#include "ui/theme/ThemeService.h"
#include "ui/theme/ThumbFader.h"

#include <QApplication>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QStyleFactory>
#include <QStyleOptionSlider>

namespace penlet::ui {

// Every control other than a scroll bar is drawn by the wrapped Fusion style, which the proxy
// takes ownership of.
OverlayScrollStyle::OverlayScrollStyle()
    : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion")))
{
}

void OverlayScrollStyle::install()
{
    // The type check makes repeat calls no-ops, so the style is never replaced by a second
    // instance.
    if (qobject_cast<OverlayScrollStyle*>(QApplication::style()))
        return;
    QApplication::setStyle(new OverlayScrollStyle);
}

QColor OverlayScrollStyle::thumbColor(bool dark, bool hovered)
{
    // Dark mode gets a light thumb and light mode a dark one. Hover raises the alpha by 0.20 in
    // both modes.
    const qreal alpha = dark ? (hovered ? 0.52 : 0.32) : (hovered ? 0.46 : 0.26);
    QColor color = dark ? QColor(244, 234, 217) : QColor(42, 31, 20);
    color.setAlphaF(float(alpha));
    return color;
}

int OverlayScrollStyle::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                                  QStyleHintReturn* returnData) const
{
    // Transient bars are laid over the viewport instead of taking width from it.
    if (hint == SH_ScrollBar_Transient)
        return 1;
    return QProxyStyle::styleHint(hint, option, widget, returnData);
}

int OverlayScrollStyle::pixelMetric(PixelMetric metric, const QStyleOption* option,
                                    const QWidget* widget) const
{
    switch (metric) {
    case PM_ScrollBarExtent:
    case PM_ScrollView_ScrollBarOverlap:
        // Reporting an overlap equal to the extent lets the 6-pixel bar lie entirely over the
        // viewport.
        return kExtent;
    case PM_ScrollBarSliderMin:
        return 24;
    default:
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
}

QRect OverlayScrollStyle::subControlRect(ComplexControl control, const QStyleOptionComplex* option,
                                         SubControl sub, const QWidget* widget) const
{
    const auto* bar = qstyleoption_cast<const QStyleOptionSlider*>(option);
    if (control != CC_ScrollBar || !bar)
        return QProxyStyle::subControlRect(control, option, sub, widget);
    // No arrow buttons: the whole bar is the groove.
    const QRect groove = bar->rect;
    const bool horizontal = bar->orientation == Qt::Horizontal;
    const int length = horizontal ? groove.width() : groove.height();
    // The range is taken in 64 bits, so a bar spanning the whole int range does not overflow.
    const qint64 range = qint64(bar->maximum) - bar->minimum;
    const int minThumb = pixelMetric(PM_ScrollBarSliderMin, option, widget);
    // Thumb length is the visible share of the groove. For example, length 300, range 0..900 and
    // pageStep 100 give 300·100/1000 = 30, within [24, 300]. The lower bound is capped at length,
    // so the bounds stay ordered on bars shorter than 24 pixels. An empty range fills the groove.
    const int thumb = range <= 0 ? length
                                 : std::clamp(int(qint64(length) * bar->pageStep / (range + bar->pageStep)),
                                              std::min(minThumb, length), length);
    // The position is mapped into the free travel length - thumb. Continuing the example, position
    // 450 of 900 gives 450/900·270 = 135.
    const int start = range <= 0 ? 0
                                 : sliderPositionFromValue(bar->minimum, bar->maximum, bar->sliderPosition,
                                                           length - thumb, bar->upsideDown);
    const auto span = [&](int from, int size) {
        return horizontal ? QRect(groove.left() + from, groove.top(), size, groove.height())
                          : QRect(groove.left(), groove.top() + from, groove.width(), size);
    };
    switch (sub) {
    case SC_ScrollBarGroove:
        return groove;
    case SC_ScrollBarSlider:
        return span(start, thumb);
    case SC_ScrollBarSubPage:
        return span(0, start);
    case SC_ScrollBarAddPage:
        // The add page runs from the thumb's end to the groove's end. In the example that is 300 -
        // 135 - 30 = 135 pixels.
        return span(start + thumb, length - start - thumb);
    default: // arrows, first, last
        // Empty rectangles mean arrows and first/last controls have no area to hit or draw.
        return {};
    }
}

void OverlayScrollStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                                            QPainter* painter, const QWidget* widget) const
{
    const auto* bar = qstyleoption_cast<const QStyleOptionSlider*>(option);
    if (control != CC_ScrollBar || !bar) {
        QProxyStyle::drawComplexControl(control, option, painter, widget);
        return;
    }
    // With nothing to scroll, nothing is drawn at all.
    if (bar->maximum <= bar->minimum)
        return;
    const ThumbFader* fader = ThumbFader::of(widget);
    if (!fader || fader->color().alpha() == 0)
        return; // the track and the resting thumb are invisible
    // A 1-pixel transparent border around a fully rounded thumb.
    const QRectF thumb =
        QRectF(subControlRect(CC_ScrollBar, option, SC_ScrollBarSlider, widget)).adjusted(1, 1, -1, -1);
    // A radius of half the shorter side rounds the ends fully. A 6-wide bar gives a 4-wide thumb
    // with radius 2.
    const qreal radius = std::min(thumb.width(), thumb.height()) / 2.0;
    // The painter's state is restored so the caller's pen, brush and hints are untouched.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(fader->color());
    painter->drawRoundedRect(thumb, radius, radius);
    painter->restore();
}

void OverlayScrollStyle::polish(QWidget* widget)
{
    QProxyStyle::polish(widget);
    auto* bar = qobject_cast<QScrollBar*>(widget);
    if (!bar)
        return;
    // Hover tracking makes Qt deliver hover enter and leave events to the bar.
    bar->setAttribute(Qt::WA_Hover);
    // The bar paints only a thumb over the content, so it must not claim to cover every pixel.
    bar->setAttribute(Qt::WA_OpaquePaintEvent, false);
    // Qt's own scroll-bar menu ("Scroll here", "Top", …) is not part of this interface, and would be
    // English whatever else the window shows. Prevented rather than passed on to the view below.
    bar->setContextMenuPolicy(Qt::PreventContextMenu);
    // Any scroll counts, wheel or not.
    connect(bar, &QScrollBar::valueChanged, &ScrollActivity::instance(), &ScrollActivity::poke,
            Qt::UniqueConnection);
    // The same holds for the fader: a bar gets one, only if it has none.
    if (!ThumbFader::of(bar))
        new ThumbFader(bar);
}

} // namespace penlet::ui

/*
 * Paints an animated loading placeholder made of rounded bars, laid out either as three panes or
 * as one centred column, with each bar's opacity taken from barOpacity at the milliseconds since
 * construction. The frame timer repaints about thirty times a second, but only while the widget is
 * shown. The clock starts at construction and never restarts, so the pulse keeps its phase across
 * hide and show. paintEvent threads one running bar index through every paintBars call, so the
 * stagger runs on down the whole layout instead of restarting in each group.
 */
#include "ui/frame/DatabaseSkeleton.h"

#include "ui/theme/ThemeService.h"

#include <QPainter>

#include <cmath>
#include <numbers>

namespace penlet::ui {
namespace {

constexpr int kHalfPeriodMs = 700;
// Each bar lags the previous one by 120 ms, so bar 5 reaches its peak 600 ms after bar 0.
constexpr int kStaggerMs = 120;
// Opacity bounds: an eased phase of 0 gives kLow and a phase of 1 gives kHigh.
constexpr qreal kLow = 0.4;
constexpr qreal kHigh = 0.85;

// Bars of one column: widths as fractions of the column, at a fixed rhythm.
void paintBars(QPainter& painter, const QRectF& area, const QList<qreal>& widths, int& index, qint64 elapsed,
               const QColor& color, qreal height = 12, qreal gap = 14)
{
    qreal y = area.top();
    for (qreal fraction : widths) {
        // A bar that would cross the area's bottom ends the list, so it and every later bar in
        // this call are neither drawn nor counted in index.
        if (y + height > area.bottom())
            break;
        // index belongs to the caller, so each drawn bar takes the next stagger slot across calls.
        painter.setOpacity(DatabaseSkeleton::barOpacity(elapsed, index++));
        painter.setBrush(color);
        // A fraction of 0 draws nothing visible but still uses a row and a stagger slot, which
        // leaves a paragraph gap.
        painter.drawRoundedRect(QRectF(area.left(), y, area.width() * fraction, height), 6, 6);
        y += height + gap;
    }
    // Restores full opacity so later painting on the same painter is not faded.
    painter.setOpacity(1.0);
}

} // namespace

DatabaseSkeleton::DatabaseSkeleton(Shape shape, QWidget* parent)
    : QWidget(parent)
    , m_shape(shape)
{
    setAccessibleName(QStringLiteral("Loading"));
    // 33 ms gives roughly 30 frames a second.
    m_frame.setInterval(33);
    // qOverload selects the no-argument update() among QWidget's overloads.
    connect(&m_frame, &QTimer::timeout, this, qOverload<>(&QWidget::update));
    m_clock.start();
}

qreal DatabaseSkeleton::barOpacity(qint64 elapsedMs, int barIndex)
{
    // A triangle wave: up for 700 ms, down for 700 ms, each bar a little behind the one above.
    const qint64 t = std::max<qint64>(0, elapsedMs - qint64(barIndex) * kStaggerMs) % (2 * kHalfPeriodMs);
    // Before a bar's delay has passed, the clamp holds t at 0, so the bar sits at kLow. Example:
    // elapsed 1000, bar 2 gives t = (1000 − 240) % 1400 = 760, which is in the falling half, so
    // phase = (1400 − 760) / 700 ≈ 0.914.
    const qreal phase =
        t < kHalfPeriodMs ? qreal(t) / kHalfPeriodMs : qreal(2 * kHalfPeriodMs - t) / kHalfPeriodMs;
    // Eased like the CSS default so the bar lingers at both ends.
    const qreal eased = 0.5 - std::cos(phase * std::numbers::pi) / 2.0;
    // Continuing the example: eased = 0.5 − cos(0.914π)/2 ≈ 0.982, so opacity ≈ 0.4 + 0.45 × 0.982
    // ≈ 0.84.
    return kLow + (kHigh - kLow) * eased;
}

void DatabaseSkeleton::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Animation runs only while shown; hideEvent stops it again.
    m_frame.start();
}

void DatabaseSkeleton::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    m_frame.stop();
}

void DatabaseSkeleton::paintEvent(QPaintEvent*)
{
    // Colours are read on every paint, so a theme change appears on the next frame.
    const UiColors c = ThemeService::currentColors();
    const qint64 elapsed = m_clock.elapsed();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    int index = 0;
    if (m_shape == Shape::OneColumn) {
        painter.fillRect(rect(), c.bg);
        // The column is 760 wide or the widget width less 48, whichever is smaller, and is centred
        // horizontally.
        const qreal width = std::min<qreal>(760, this->width() - 48);
        const QRectF column((this->width() - width) / 2.0, 28, width, height() - 56);
        paintBars(painter, column.adjusted(0, 0, 0, 0), {0.35}, index, elapsed, c.border, 22, 24);
        // Six cards start 86 px apart, 46 px below the title. The bottom check in paintBars drops
        // any card bars that do not fit.
        for (int card = 0; card < 6; ++card)
            paintBars(painter, column.adjusted(0, 46 + card * 86, 0, 0), {0.7, 0.95, 0.5}, index, elapsed,
                      c.border, 12, 10);
        return;
    }
    // Navigation takes up to 240 px, the list up to 320 px, and the editor takes whatever remains.
    const QRectF navigation(0, 0, std::min(240, width()), height());
    const QRectF list(navigation.right(), 0, std::min<qreal>(320, width() - navigation.width()), height());
    const QRectF editor(list.right(), 0, width() - list.right(), height());
    painter.fillRect(navigation, c.surface);
    painter.fillRect(list, c.bg);
    painter.fillRect(editor, c.surface);
    // One-pixel separators sit on the inner right edge of the navigation and list panes.
    painter.fillRect(QRectF(navigation.right() - 1, 0, 1, height()), c.border);
    painter.fillRect(QRectF(list.right() - 1, 0, 1, height()), c.border);
    paintBars(painter, navigation.adjusted(16, 20, -16, -16), {0.55, 0.8, 0.7, 0.85, 0.6, 0.75, 0.5}, index,
              elapsed, c.border);
    for (int row = 0; row < 8; ++row)
        paintBars(painter, list.adjusted(16, 20 + row * 64, -16, 0), {0.75, 0.5}, index, elapsed, c.border,
                  12, 10);
    // The text block is at most 680 wide, with at least 32 px of editor on each side, and is
    // centred in the editor.
    const qreal textWidth = std::min<qreal>(editor.width() - 64, 680);
    const QRectF text(editor.left() + (editor.width() - textWidth) / 2.0, 40, textWidth, height() - 80);
    paintBars(painter, text, {0.45}, index, elapsed, c.border, 24, 28);
    // The 0.0 entry leaves a blank row between two paragraphs of bars.
    paintBars(painter, text.adjusted(0, 52, 0, 0), {0.95, 0.9, 0.97, 0.6, 0.0, 0.92, 0.88, 0.4}, index,
              elapsed, c.border);
}

} // namespace penlet::ui

/*
 * Paints the switch and moves its knob through m_position, from 0 (off) to 1 (on). A
 * QVariantAnimation writes each value it produces into m_position and repaints. A user press goes
 * through nextCheckState and slides from wherever the knob is. setChecked from code goes through
 * checkStateSet and jumps, unless a slide is already running. setCheckedInstantly stops any slide,
 * changes the state without emitting signals and places the knob at once.
 */
#include "ui/common/ToggleSwitch.h"

#include "ui/theme/ThemeService.h"

#include <QPainter>
#include <QVariantAnimation>

namespace penlet::ui {

namespace {
constexpr qreal KNOB = 22;
// 2 px margin + 18 px travel + 22 px knob + 2 px margin fill the 44 px track exactly.
constexpr qreal TRAVEL = 18;
} // namespace

ToggleSwitch::ToggleSwitch(QWidget* parent) : QAbstractButton(parent), m_slide(new QVariantAnimation(this))
{
    setCheckable(true);
    // Fixed at the 48 × 30 hint, so the painted geometry never has to scale.
    setFixedSize(sizeHint());
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    m_slide->setDuration(SLIDE_MS);
    m_slide->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_slide, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_position = value.toReal();
        update();
    });
}

void ToggleSwitch::setCheckedInstantly(bool checked)
{
    m_slide->stop();
    // Blocks toggled and clicked, so an owner mirroring a preference doesn't react to its own
    // update.
    const QSignalBlocker quiet(this);
    setChecked(checked);
    m_position = checked ? 1 : 0;
    update();
}

void ToggleSwitch::checkStateSet()
{
    // setChecked from outside: follow without a slide unless one is already under way.
    if (m_slide->state() != QAbstractAnimation::Running)
        m_position = isChecked() ? 1 : 0;
    update();
}

void ToggleSwitch::nextCheckState()
{
    // A press slides from where the knob is (checkStateSet would have put it at the end).
    const qreal from = m_position;
    QAbstractButton::nextCheckState();
    // The base call has just run checkStateSet, which snapped the knob to the end; restoring the
    // old position lets the slide start from the knob's real place, even mid-slide.
    m_position = from;
    slideTo(isChecked());
}

void ToggleSwitch::slideTo(bool checked)
{
    m_slide->stop();
    m_slide->setStartValue(m_position);
    m_slide->setEndValue(checked ? 1.0 : 0.0);
    m_slide->start();
}

void ToggleSwitch::paintEvent(QPaintEvent*)
{
    const UiColors c = ThemeService::currentColors();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled())
        painter.setOpacity(0.5);
    // Two spare pixels around the track hold the focus ring.
    const QRectF track(2, 2, 44, 26);
    painter.setPen(Qt::NoPen);
    painter.setBrush(isChecked() ? c.accent : c.border);
    painter.drawRoundedRect(track, 13, 13);
    // Example: m_position 0.5 puts the knob's left edge at 2 + 2 + 9 = 13.
    const qreal x = track.left() + 2 + TRAVEL * m_position;
    // A translucent copy 0.5 px lower, under the white knob, acts as its shadow.
    painter.setBrush(QColor(0, 0, 0, 30));
    painter.drawEllipse(QRectF(x, track.top() + 2.5, KNOB, KNOB));
    painter.setBrush(Qt::white);
    painter.drawEllipse(QRectF(x, track.top() + 2, KNOB, KNOB));
    if (hasFocus()) {
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(c.accent, 1.5));
        painter.drawRoundedRect(track.adjusted(-1.5, -1.5, 1.5, 1.5), 14.5, 14.5);
    }
}

} // namespace penlet::ui

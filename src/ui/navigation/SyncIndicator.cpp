/*
 * Shows the sync state from an AppStore as a coloured dot and a label, drawn on a focusable
 * button. follow recomputes the state string and label whenever the store reports a sync status
 * change, and it starts or stops a looping opacity pulse. paintEvent reads the state and the
 * current opacity to draw the dot, with a focus ring when focused. A click emits conflictRequested
 * in the conflict state and syncRequested in any other.
 */
#include "ui/navigation/SyncIndicator.h"

#include "core/shell/AppStore.h"
#include "core/sync/SyncController.h"
#include "ui/theme/ThemeService.h"

#include <QPainter>
#include <QVariantAnimation>

using namespace Qt::StringLiterals;

namespace penlet::ui {

namespace {

constexpr int DOT = 10;
constexpr int PULSE_HALF_MS = 600;

// Error and conflict share the destructive colour; "idle" and any unrecognised state use the
// synced colour.
QColor colourOf(const QString& state)
{
    const UiColors c = ThemeService::currentColors();
    if (state == u"syncing")
        return c.saving;
    if (state == u"error" || state == u"conflict")
        return c.destructive;
    if (state == u"offline")
        return c.textMuted;
    return c.synced;
}

QFont labelFont()
{
    return ThemeService::currentUiFont(13, 500);
}

} // namespace

SyncIndicator::SyncIndicator(const shell::AppStore& store, QWidget* parent)
    : QAbstractButton(parent), m_store(store), m_pulse(new QVariantAnimation(this))
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    // 1 → 0.35 over 600 ms and back over 600 ms, without end.
    m_pulse->setDuration(2 * PULSE_HALF_MS);
    m_pulse->setKeyValueAt(0.0, 1.0);
    m_pulse->setKeyValueAt(0.5, 0.35);
    m_pulse->setKeyValueAt(1.0, 1.0);
    // A loop count of -1 repeats the pulse until follow stops it.
    m_pulse->setLoopCount(-1);
    connect(m_pulse, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_opacity = value.toReal();
        update();
    });
    connect(&store, &shell::AppStore::syncStatusChanged, this, &SyncIndicator::follow);
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (m_state == u"conflict")
            Q_EMIT conflictRequested();
        else
            Q_EMIT syncRequested();
    });
    if (ThemeService* theme = ThemeService::current())
        connect(theme, &ThemeService::themeChanged, this, qOverload<>(&QWidget::update));
    follow();
}

void SyncIndicator::follow()
{
    m_state = sync::syncIndicatorState(m_store.syncStatus(), m_store.conflictCount());
    const QString label = sync::syncIndicatorLabel(m_state);
    setText(label);
    setAccessibleName(u"Sync status: "_s + label);
    setToolTip(label);
    const bool pulses = m_state == u"syncing" || m_state == u"conflict";
    // A pulse already running is left alone, so an update from syncing to conflict does not
    // restart its cycle.
    if (pulses && m_pulse->state() != QAbstractAnimation::Running) {
        m_pulse->start();
    } else if (!pulses) {
        m_pulse->stop();
        // Stopping resets the dot to full opacity, so it never freezes part-way through a pulse.
        m_opacity = 1.0;
    }
    // The label text changes with the state and sizeHint depends on it, so the layout is told to
    // ask again.
    updateGeometry();
    update();
}

QSize SyncIndicator::sizeHint() const
{
    const QFontMetrics metrics(labelFont());
    // The width is the 10 dot, an 8 gap, the label and 16 more. A 60-unit label gives 94 by 32.
    return QSize(DOT + 8 + metrics.horizontalAdvance(text()) + 16, 32);
}

void SyncIndicator::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor colour = colourOf(m_state);
    if (hasFocus()) {
        painter.setPen(QPen(ThemeService::currentColors().accent, 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
    }
    QColor dot = colour;
    dot.setAlphaF(m_opacity);
    painter.setPen(Qt::NoPen);
    painter.setBrush(dot);
    // The dot sits 8 from the left edge, centred vertically, with its alpha taken from the pulse.
    painter.drawEllipse(QRectF(8, (height() - DOT) / 2.0, DOT, DOT));
    painter.setPen(ThemeService::currentColors().textSecondary);
    painter.setFont(labelFont());
    // A narrow pane shortens the label with an ellipsis; the accessible name keeps it whole.
    const QRect label = rect().adjusted(8 + DOT + 8, 0, 0, 0);
    painter.drawText(label, Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetrics(labelFont()).elidedText(text(), Qt::ElideRight, label.width()));
}

} // namespace penlet::ui

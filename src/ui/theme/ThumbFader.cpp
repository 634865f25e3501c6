/*
 * Drives the thumb colour of one scroll bar. target() works out the wanted colour from the theme's
 * darkness, whether the bar is hovered or held, and the global scrolling flag. retarget() animates
 * m_color towards that colour and repaints the bar on each step. Theme changes, scrolling changes
 * and pointer events on the bar all lead to retarget(), while of() finds the fader again by its
 * object name among the bar's direct children.
 */
#include "ui/theme/ThumbFader.h"

#include "ui/theme/OverlayScrollStyle.h"
#include "ui/theme/ScrollActivity.h"
#include "ui/theme/ThemeService.h"

#include <QEvent>
#include <QScrollBar>

namespace penlet::ui {

ThumbFader::ThumbFader(QScrollBar* bar)
    : QObject(bar)
    , m_bar(bar)
{
    // of() searches for exactly this name, so the two strings must stay equal.
    setObjectName(QStringLiteral("thumbFader"));
    m_animation.setDuration(kTransitionMs);
    connect(&m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_color = value.value<QColor>();
        m_bar->update();
    });
    connect(&ScrollActivity::instance(), &ScrollActivity::scrollingChanged, this, &ThumbFader::retarget);
    if (ThemeService* theme = ThemeService::current())
        connect(theme, &ThemeService::themeChanged, this, &ThumbFader::retarget);
    bar->installEventFilter(this);
    // The colour starts at the target with no animation, so a new bar shows its correct state at
    // its first paint.
    m_color = target();
}

ThumbFader* ThumbFader::of(const QWidget* bar)
{
    return bar ? bar->findChild<ThumbFader*>(QStringLiteral("thumbFader"), Qt::FindDirectChildrenOnly)
               : nullptr;
}

QColor ThumbFader::target() const
{
    const ThemeService* theme = ThemeService::current();
    const bool dark = theme ? theme->isDark() : ThemeService::paletteIsDark();
    const bool hovered = m_bar->underMouse() || m_bar->isSliderDown();
    QColor color = OverlayScrollStyle::thumbColor(dark, hovered);
    // Hidden is the same colour without alpha, so a fade never passes through black.
    if (!hovered && !ScrollActivity::instance().isScrolling())
        color.setAlpha(0);
    return color;
}

void ThumbFader::retarget()
{
    const QColor next = target();
    // The fader is already heading to this colour, and restarting would throw away the progress
    // made so far and stretch the fade.
    if (next == m_animation.endValue().value<QColor>() && m_animation.state() == QAbstractAnimation::Running)
        return;
    // The thumb already shows this colour and nothing is moving, so a no-op animation is avoided.
    if (next == m_color)
        return;
    m_animation.stop();
    m_animation.setStartValue(m_color);
    m_animation.setEndValue(next);
    m_animation.start();
}

bool ThumbFader::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::Enter:
    case QEvent::Leave:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
        // After the bar has handled it, so underMouse() and isSliderDown() are current.
        QMetaObject::invokeMethod(this, &ThumbFader::retarget, Qt::QueuedConnection);
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace penlet::ui

/*
 * Shows transient messages as a stack of cards centred at the bottom of its parent window. The
 * host registers itself as the toast sink of UserRequests, so showToast is where every toast
 * arrives. Each toast becomes a ToastView with a deadline taken from the clock. A single-shot
 * timer later calls expireDue, which dismisses only the views whose deadline has passed by that
 * clock. dismiss fades a view out, then removeNow deletes it, and relayout resizes the host to fit
 * the views left, hiding it when there are none. An event filter on the window runs relayout again
 * on every resize.
 */
#include "ui/common/ToastHost.h"

#include "core/common/Clock.h"
#include "ui/common/Accessibility.h"
#include "ui/common/ToastView.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QParallelAnimationGroup>
#include <QPropertyAnimation>
#include <QTimer>
#include <QVBoxLayout>

namespace penlet::ui {
namespace {
// Gap in pixels between the bottom of the stack and the bottom edge of the window.
constexpr int kBottomGap = 24;
// Widest the stack gets; windows narrower than about 565 px give it 92% of their width instead.
constexpr int kMaxWidth = 520;
} // namespace

ToastHost::ToastHost(QWidget* window, Clock& clock)
    : QWidget(window)
    , m_clock(clock)
    , m_stack(new QVBoxLayout(this))
{
    setObjectName(QStringLiteral("toastHost"));
    m_stack->setContentsMargins(0, 0, 0, 0);
    m_stack->setSpacing(8);
    // The host is not in any layout, so it follows window resizes through this filter to stay
    // anchored at the bottom.
    window->installEventFilter(this);
    hide();
    shell::UserRequests::instance().setToastSink(this);
}

ToastHost::~ToastHost()
{
    // Clears the sink only while it still points here, so a host registered after this one keeps
    // its registration.
    if (shell::UserRequests::instance().toastSink() == this)
        shell::UserRequests::instance().setToastSink(nullptr);
}

void ToastHost::showToast(const shell::Toast& toast)
{
    if (!toast.dedupeKey.isEmpty()) {
        // Iterates over a copy because removeNow edits m_views; any older view with the same
        // non-empty key is removed at once, without its exit animation.
        const auto views = m_views;
        for (const QPointer<ToastView>& view : views)
            if (view && view->toast().dedupeKey == toast.dedupeKey)
                removeNow(view);
    }
    // A zero or negative duration falls back to 5000 ms, which is used for both the deadline and
    // the timer.
    const int duration = toast.durationMs > 0 ? toast.durationMs : 5000;
    auto* view = new ToastView(toast, m_clock.monotonicMs() + duration, this);
    connect(view, &ToastView::closeRequested, this, [this, view] { dismiss(view); });
    m_views.append(view);
    m_stack->addWidget(view);
    view->show();
    a11y::announce(view);
    // The timer is parented to the view, so it never fires once the view is deleted. It asks
    // expireDue rather than dismissing this view directly, so a clock that has not advanced keeps
    // the toast on screen.
    QTimer::singleShot(duration, view, [this] { expireDue(); });

    if (m_animated) {
        // Starts transparent and 12 px low, then fades in over 200 ms and rises over 220 ms; the
        // group belongs to the view and deletes itself when it stops.
        view->opacityEffect()->setOpacity(0.0);
        view->setOffset(12);
        auto* group = new QParallelAnimationGroup(view);
        auto* fade = new QPropertyAnimation(view->opacityEffect(), "opacity", group);
        fade->setDuration(200);
        fade->setEndValue(1.0);
        auto* rise = new QPropertyAnimation(view, "offset", group);
        rise->setDuration(220);
        rise->setEndValue(0.0);
        rise->setEasingCurve(QEasingCurve::OutCubic);
        group->start(QAbstractAnimation::DeleteWhenStopped);
    }
    relayout();
}

void ToastHost::expireDue()
{
    // A deadline equal to now counts as due.
    const qint64 now = m_clock.monotonicMs();
    const auto views = m_views;
    for (const QPointer<ToastView>& view : views)
        if (view && !view->isLeaving() && view->deadlineMs() <= now)
            dismiss(view);
}

QStringList ToastHost::visibleMessages() const
{
    QStringList messages;
    for (const QPointer<ToastView>& view : m_views)
        if (view && !view->isLeaving())
            messages.append(view->toast().message);
    return messages;
}

void ToastHost::dismiss(ToastView* view)
{
    // Guards against a second dismissal, for example a close click and an expiry arriving
    // together.
    if (!view || view->isLeaving())
        return;
    view->setLeaving();
    if (!m_animated) {
        removeNow(view);
        return;
    }
    auto* group = new QParallelAnimationGroup(view);
    auto* fade = new QPropertyAnimation(view->opacityEffect(), "opacity", group);
    fade->setDuration(160);
    fade->setEndValue(0.0);
    auto* sink = new QPropertyAnimation(view, "offset", group);
    sink->setDuration(160);
    sink->setEndValue(8.0);
    // The view leaves the list only when the fade-out ends; until then isLeaving keeps it out of
    // visibleMessages and expireDue.
    connect(group, &QAbstractAnimation::finished, this, [this, view] { removeNow(view); });
    group->start(QAbstractAnimation::DeleteWhenStopped);
}

void ToastHost::removeNow(ToastView* view)
{
    m_views.removeAll(view);
    // Also drops any entries whose views were already destroyed elsewhere.
    m_views.removeAll(nullptr);
    m_stack->removeWidget(view);
    view->hide();
    // Deferred deletion, because this can run from the view's own animation or close signal.
    view->deleteLater();
    relayout();
}

bool ToastHost::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        relayout();
    return QWidget::eventFilter(watched, event);
}

void ToastHost::relayout()
{
    QWidget* window = parentWidget();
    if (m_views.isEmpty()) {
        hide();
        return;
    }
    // Example: a 400 px window gives min(520, 368) = 368; a 1000 px window gives 520.
    const int width = std::min(kMaxWidth, int(window->width() * 0.92));
    int height = 0;
    for (const QPointer<ToastView>& view : std::as_const(m_views))
        if (view)
            height += view->heightForWidth(width);
    // n views have n − 1 gaps; e.g. views 48 and 68 high give 48 + 68 + 8 = 124, so the top sits
    // at windowHeight − 24 − 124.
    height += m_stack->spacing() * int(std::max<qsizetype>(0, m_views.size() - 1));
    setGeometry((window->width() - width) / 2, window->height() - kBottomGap - height, width, height);
    show();
    // The host goes above its siblings first, then any visible dialog host is raised above it
    // again.
    raise();
    // Dialogs stay above toasts.
    for (QObject* child : window->children())
        if (child->objectName() == QLatin1String("dialogHost"))
            if (auto* dialog = qobject_cast<QWidget*>(child); dialog && dialog->isVisible())
                dialog->raise();
}

} // namespace penlet::ui

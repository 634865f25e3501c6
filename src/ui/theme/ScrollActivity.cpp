#include "ui/theme/ScrollActivity.h"

#include <QApplication>
#include <QEvent>

namespace penlet::ui {

ScrollActivity& ScrollActivity::instance()
{
    // Parented to the application so it goes before QApplication does.
    static ScrollActivity* activity = new ScrollActivity;
    return *activity;
}

ScrollActivity::ScrollActivity()
    : QObject(qApp)
{
    m_quiet.setSingleShot(true);
    m_quiet.setInterval(kQuietMs);
    connect(&m_quiet, &QTimer::timeout, this, [this] { setScrolling(false); });
    qApp->installEventFilter(this);
}

void ScrollActivity::poke()
{
    m_quiet.start();
    setScrolling(true);
}

void ScrollActivity::setScrolling(bool scrolling)
{
    if (scrolling == m_scrolling)
        return;
    m_scrolling = scrolling;
    Q_EMIT scrollingChanged(scrolling);
}

bool ScrollActivity::eventFilter(QObject* watched, QEvent* event)
{
    // A wheel event that travels up the parent chain pokes more than once; that is harmless.
    if (event->type() == QEvent::Wheel && watched->isWidgetType())
        poke();
    return QObject::eventFilter(watched, event);
}

} // namespace penlet::ui

/*
 * Collects a container's Tab stops by walking the focus chain once round, and moves the focus only
 * among them, wrapping at both ends.
 */
#include "ui/common/FocusRing.h"

#include <QApplication>
#include <QWidget>

namespace penlet::ui {

QList<QWidget*> tabStops(QWidget* container)
{
    QList<QWidget*> stops;
    for (QWidget* w = container->nextInFocusChain(); w && w != container; w = w->nextInFocusChain())
        if (container->isAncestorOf(w) && w->isVisible() && w->isEnabled() &&
            (w->focusPolicy() & Qt::TabFocus) && !w->focusProxy())
            stops.append(w);
    return stops;
}

bool moveFocusWithin(QWidget* container, bool next)
{
    const QList<QWidget*> stops = tabStops(container);
    if (stops.isEmpty())
        return false;
    const qsizetype count = stops.size();
    const qsizetype at = stops.indexOf(QApplication::focusWidget());
    // Adding count - 1 steps back without going negative: at 0 of 3, previous gives 2. With
    // nothing inside focused, next takes the first stop and previous the last.
    const qsizetype target = at < 0 ? (next ? 0 : count - 1) : (at + (next ? 1 : count - 1)) % count;
    stops[target]->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

} // namespace penlet::ui

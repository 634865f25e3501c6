/*
 * Installs F6 and Shift+F6 on the scope window and, on each press, asks for the pane list afresh
 * and moves the focus to the first Tab stop of the next usable pane.
 */
#include "ui/frame/PaneCycler.h"

#include "ui/common/FocusRing.h"

#include <QApplication>
#include <QShortcut>
#include <QWidget>

#include <utility>

namespace penlet::ui {

PaneCycler::PaneCycler(QWidget* scope, std::function<QList<QWidget*>()> panes)
    : QObject(scope), m_panes(std::move(panes))
{
    for (const bool forward : {true, false}) {
        auto* shortcut =
            new QShortcut(forward ? QKeySequence(Qt::Key_F6) : QKeySequence(Qt::SHIFT | Qt::Key_F6), scope);
        shortcut->setContext(Qt::WindowShortcut); // also when nothing has the focus yet
        connect(shortcut, &QShortcut::activated, this, [this, forward] { cycle(forward); });
    }
}

void PaneCycler::cycle(bool forward)
{
    // Asked again at every press, so panes swapped in since construction count.
    const QList<QWidget*> panes = m_panes();
    const qsizetype count = panes.size();
    QWidget* focus = QApplication::focusWidget();
    qsizetype current = -1;
    // The last pane holding the focus wins, so with nested panes the later one in the list counts
    // as current.
    for (qsizetype i = 0; i < count; ++i)
        if (panes[i] && focus && (panes[i] == focus || panes[i]->isAncestorOf(focus)))
            current = i;
    for (qsizetype step = 1; step <= count; ++step) {
        // With no current pane, forward tries from index 0 and backward from the last; otherwise
        // it wraps: count 3, current 0, backward step 1 gives ((0 - 1) % 3 + 3) % 3 = 2.
        const qsizetype at = current < 0 ? (forward ? step - 1 : count - step)
                                         : ((current + (forward ? step : -step)) % count + count) % count;
        QWidget* pane = panes[at];
        if (!pane || !pane->isVisible() || pane->width() == 0)
            continue;
        // A pane without Tab stops is passed over; if none qualifies, the focus stays where it
        // was.
        if (const QList<QWidget*> stops = tabStops(pane); !stops.isEmpty()) {
            stops.first()->setFocus(Qt::ShortcutFocusReason);
            return;
        }
    }
}

} // namespace penlet::ui

#include "ui/frame/PaneCycler.h"

#include "ui/common/FocusRing.h"

#include <QApplication>
#include <QShortcut>
#include <QWidget>

namespace penlet::ui {

PaneCycler::PaneCycler(QWidget* scope, QList<QWidget*> panes) : QObject(scope)
{
    for (QWidget* pane : panes)
        m_panes.append(pane);
    for (const bool forward : {true, false}) {
        auto* shortcut = new QShortcut(forward ? QKeySequence(Qt::Key_F6) : QKeySequence(Qt::SHIFT | Qt::Key_F6),
                                       scope);
        shortcut->setContext(Qt::WindowShortcut); // also when nothing has the focus yet
        connect(shortcut, &QShortcut::activated, this, [this, forward] { cycle(forward); });
    }
}

void PaneCycler::cycle(bool forward)
{
    const qsizetype count = m_panes.size();
    QWidget* focus = QApplication::focusWidget();
    qsizetype current = -1;
    for (qsizetype i = 0; i < count; ++i)
        if (m_panes[i] && focus && (m_panes[i] == focus || m_panes[i]->isAncestorOf(focus)))
            current = i;
    for (qsizetype step = 1; step <= count; ++step) {
        const qsizetype at = current < 0 ? (forward ? step - 1 : count - step)
                                         : ((current + (forward ? step : -step)) % count + count) % count;
        QWidget* pane = m_panes[at];
        if (!pane || !pane->isVisible() || pane->width() == 0)
            continue;
        if (const QList<QWidget*> stops = tabStops(pane); !stops.isEmpty()) {
            stops.first()->setFocus(Qt::ShortcutFocusReason);
            return;
        }
    }
}

} // namespace penlet::ui

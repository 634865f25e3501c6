#include "ui/frame/GlobalInput.h"

#include <QApplication>
#include <QKeyEvent>

#include <utility>

namespace penlet::ui {
namespace {

bool isControlChord(const QKeyEvent& event, Qt::Key key)
{
    // Qt reports macOS's Command as Control. Shift may be down (an upper-case K); Alt may not.
    const Qt::KeyboardModifiers mods = event.modifiers() & ~Qt::KeypadModifier;
    return event.key() == key && (mods & Qt::ControlModifier) &&
           !(mods & (Qt::AltModifier | Qt::MetaModifier));
}

} // namespace

GlobalInput::GlobalInput(QWidget* scope, std::function<void()> toggleSearch, std::function<bool()> find)
    : QObject(scope)
    , m_scope(scope)
    , m_toggleSearch(std::move(toggleSearch))
    , m_find(std::move(find))
{
    qApp->installEventFilter(this);
}

GlobalInput::~GlobalInput()
{
    qApp->removeEventFilter(this);
}

bool GlobalInput::isSearchToggle(const QKeyEvent& event)
{
    return isControlChord(event, Qt::Key_K);
}

bool GlobalInput::isFind(const QKeyEvent& event)
{
    return isControlChord(event, Qt::Key_F);
}

bool GlobalInput::inScope(QObject* watched) const
{
    auto* widget = qobject_cast<QWidget*>(watched);
    return widget && m_scope && m_scope->isVisible() && widget->window() == m_scope->window();
}

bool GlobalInput::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if ((type != QEvent::KeyPress && type != QEvent::ShortcutOverride) || !inScope(watched))
        return QObject::eventFilter(watched, event);
    const auto& key = *static_cast<QKeyEvent*>(event);
    if (isSearchToggle(key)) {
        // Claiming the override keeps shortcuts and text fields from taking the key first.
        if (type == QEvent::ShortcutOverride)
            event->accept();
        else if (!key.isAutoRepeat())
            m_toggleSearch();
        return true;
    }
    if (isFind(key) && m_find) {
        // The handler runs once, at the first of the two events; when it declines, the key goes
        // on to the editor's own find.
        if (type == QEvent::ShortcutOverride) {
            m_findTaken = m_find();
            if (m_findTaken)
                event->accept();
            return m_findTaken;
        }
        if (std::exchange(m_findTaken, false))
            return true;
        return m_find();
    }
    return QObject::eventFilter(watched, event);
}

} // namespace penlet::ui

/*
 * An application-wide filter turns Return or Enter on a focused, enabled push or tool button into
 * a Space key event sent to that button. Dialogs' auto-default push buttons are left to their
 * dialog.
 */
#include "ui/common/ReturnPressesButton.h"

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QPushButton>
#include <QToolButton>

namespace penlet::ui {
namespace {

bool isReturn(const QKeyEvent& key)
{
    // The keypad flag is masked off so that Enter on the number pad counts as plain Return; any
    // other modifier leaves the key alone.
    const Qt::KeyboardModifiers mods = key.modifiers() & ~Qt::KeypadModifier;
    return (key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter) && mods == Qt::NoModifier;
}

// A dialog's own buttons already answer Return (the default button, or the focused one).
bool dialogHandles(const QAbstractButton* button)
{
    const auto* push = qobject_cast<const QPushButton*>(button);
    return push && push->autoDefault() && qobject_cast<const QDialog*>(button->window());
}

} // namespace

void ReturnPressesButton::install()
{
    // The function-local static makes the filter be created and installed only on the first call.
    // It is parented to the application, which deletes it.
    static ReturnPressesButton* filter = [] {
        auto* created = new ReturnPressesButton(qApp);
        qApp->installEventFilter(created);
        return created;
    }();
    Q_UNUSED(filter);
}

bool ReturnPressesButton::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::KeyRelease)
        return false;
    auto* button = qobject_cast<QAbstractButton*>(watched);
    if (!button || !button->hasFocus() || !button->isEnabled() || dialogHandles(button))
        return false;
    if (!qobject_cast<QPushButton*>(button) && !qobject_cast<QToolButton*>(button))
        return false;
    const auto& key = *static_cast<QKeyEvent*>(event);
    if (!isReturn(key))
        return false;
    // Down on press, clicked on release: the button's Space handling does the rest.
    QKeyEvent space(type, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "), key.isAutoRepeat());
    QCoreApplication::sendEvent(button, &space);
    return true;
}

} // namespace penlet::ui

/*
 * Wires the settings screen into the root frame. installSettingsScreen registers a factory, and
 * each time the frame calls it a new SettingsBody is built with the frame's close callback.
 * addSettingsAction adds a menu entry that opens settings and is enabled only while the store
 * reports both sign-in and a master key.
 */
#include "ui/settings/InstallSettings.h"

#include "core/shell/AppStore.h"
#include "ui/frame/RootFrame.h"
#include "ui/settings/SettingsBody.h"

#include <QAction>
#include <QMenu>

namespace penlet::ui {

void installSettingsScreen(RootFrame& frame, SettingsContext context)
{
    // The context is captured by value, so every body the frame asks for is built from the same
    // copy.
    frame.setSettingsFactory([context](QWidget* parent, std::function<void()> close) -> QWidget* {
        return new SettingsBody(context, std::move(close), parent);
    });
}

QAction* addSettingsAction(QMenu& menu, RootFrame& frame, const shell::AppStore& app)
{
    QAction* separator = menu.addSeparator();
    QAction* action = menu.addAction(QStringLiteral("Settings\u2026"));
    // A reload builds the action again: its separator goes with it.
    QObject::connect(action, &QObject::destroyed, separator, [separator] { delete separator; });
    action->setObjectName(QStringLiteral("open_settings"));
    action->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Comma));
    action->setShortcutContext(Qt::WindowShortcut);
    action->setMenuRole(QAction::PreferencesRole);
    // Either signal re-runs the same check, since either condition can change on its own. The
    // action is the receiver, so the connections end with it.
    const auto follow = [action, &app] { action->setEnabled(app.isAuthenticated() && app.hasMasterKey()); };
    QObject::connect(&app, &shell::AppStore::authChanged, action, follow);
    QObject::connect(&app, &shell::AppStore::masterKeyChanged, action, follow);
    // Sets the starting state, because neither signal fires until something changes.
    follow();
    QObject::connect(action, &QAction::triggered, &frame, &RootFrame::openSettings);
    return action;
}

} // namespace penlet::ui

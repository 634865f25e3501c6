#pragma once

#include "ui/settings/SettingsContext.h"

class QMenu;
class QAction;

namespace penlet::ui {

class RootFrame;

// Makes `frame` show the settings screen on "/settings": in the main area of the three-pane
// layout (with "Done") and as the narrow route. Open it with RootFrame::openSettings().
void installSettingsScreen(RootFrame& frame, SettingsContext context);

// "Settings…" (Ctrl+,) at the end of `menu`, opening settings in `frame`; enabled while
// `app` is signed in and unlocked. The action belongs to the menu.
QAction* addSettingsAction(QMenu& menu, RootFrame& frame, const shell::AppStore& app);

} // namespace penlet::ui

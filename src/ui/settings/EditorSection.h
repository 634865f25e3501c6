#pragma once

#include "ui/settings/SettingsGroup.h"

namespace penlet::shell {
class AppStore;
}

namespace penlet::ui::settings {

class ActionRow;
class SwitchRow;

// "Editor": the default view mode, line numbers, the column width and wrapping.
class EditorSection : public SettingsSection
{
    Q_OBJECT

public:
    EditorSection(shell::AppStore& app, QWidget* parent = nullptr);

private:
    void follow();

    shell::AppStore& m_app;
    ActionRow* m_viewMode;
    SwitchRow* m_lineNumbers;
    ActionRow* m_maxWidth;
    SwitchRow* m_wrap;
};

} // namespace penlet::ui::settings

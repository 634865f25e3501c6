#pragma once

#include "ui/settings/SettingsGroup.h"
#include "ui/theme/FontPickerSheet.h"

namespace penlet::shell {
class AppStore;
}

namespace penlet::ui::settings {

class ActionRow;
class FontSizeRow;

// The editor's font size and the three font pickers, in a group without heading.
class FontsGroup : public SettingsSection
{
    Q_OBJECT

public:
    FontsGroup(shell::AppStore& app, QWidget* parent = nullptr);

Q_SIGNALS:
    void fontPickerRequested(penlet::ui::FontSetting setting);

private:
    void follow();

    shell::AppStore& m_app;
    FontSizeRow* m_size;
    ActionRow* m_editor;
    ActionRow* m_product;
    ActionRow* m_mono;
};

} // namespace penlet::ui::settings

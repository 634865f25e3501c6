#pragma once

#include "ui/settings/SettingsGroup.h"

namespace penlet::shell {
class AppStore;
}

namespace penlet::ui::settings {

class InfoRow;

// "Privacy & sync": how entries are protected, and the sync state as the application store has it.
class PrivacySection : public SettingsSection
{
    Q_OBJECT

public:
    PrivacySection(const shell::AppStore& app, QWidget* parent = nullptr);

private:
    InfoRow* m_status;
};

} // namespace penlet::ui::settings

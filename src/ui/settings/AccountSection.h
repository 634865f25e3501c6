#pragma once

#include "ui/settings/SettingsContext.h"
#include "ui/settings/SettingsGroup.h"

namespace penlet::ui::settings {

class InfoRow;

// "Account": the e-mail address and "Sign out".
class AccountSection : public SettingsSection
{
    Q_OBJECT

public:
    AccountSection(const SettingsContext& context, QWidget* parent = nullptr);

private:
    void follow();

    std::function<QString()> m_email;
    InfoRow* m_emailRow;
};

} // namespace penlet::ui::settings

#pragma once

#include "ui/settings/SettingsContext.h"
#include "ui/settings/SettingsGroup.h"

#include <QPointer>

namespace penlet::ui::settings {

class InfoRow;

// "Privacy & sync": how entries are protected, the recovery phrase shown again behind the
// passphrase, and the sync state as the application store has it.
class PrivacySection : public SettingsSection
{
    Q_OBJECT

public:
    PrivacySection(const SettingsContext& context, QWidget* parent = nullptr);

private:
    void showRecoveryPhrase();

    shell::AppStore& m_app;
    SettingsContext::CheckPassphrase m_checkPassphrase;
    InfoRow* m_status;
    QPointer<QWidget> m_open; // the passphrase prompt or the phrase, one at a time
};

} // namespace penlet::ui::settings

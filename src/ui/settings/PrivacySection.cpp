#include "ui/settings/PrivacySection.h"

#include "core/shell/AppStore.h"
#include "ui/settings/InfoRow.h"

namespace penlet::ui::settings {

PrivacySection::PrivacySection(const shell::AppStore& app, QWidget* parent)
    : SettingsSection(QStringLiteral("Privacy & sync"), {}, parent),
      m_status(new InfoRow(QStringLiteral("Sync status"), app.syncStatus(), QStringLiteral("refresh-cw")))
{
    SettingsGroup* group = addGroup();
    group->addRow(new InfoRow(QStringLiteral("Encryption"), QStringLiteral("End to end"), QStringLiteral("lock")));
    group->addRow(new InfoRow(QStringLiteral("Master key"), QStringLiteral("On device only"), QStringLiteral("lock")));
    group->addRow(m_status);
    // The state's own word, as the sync indicator reads it.
    connect(&app, &shell::AppStore::syncStatusChanged, this, [this, &app] { m_status->setValue(app.syncStatus()); });
}

} // namespace penlet::ui::settings

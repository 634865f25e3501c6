#pragma once

#include "ui/settings/SettingsGroup.h"

namespace penlet::shell {
class AppStore;
}

namespace penlet::ui::settings {

class DateFormatRow;

// "Date & time": the nine formats with their samples; the chosen one carries a check mark.
class DateTimeSection : public SettingsSection
{
    Q_OBJECT

public:
    DateTimeSection(shell::AppStore& app, QWidget* parent = nullptr);
    const QList<DateFormatRow*>& rows() const { return m_rows; }

private:
    void follow();

    shell::AppStore& m_app;
    QList<DateFormatRow*> m_rows;
};

} // namespace penlet::ui::settings

#pragma once

#include "ui/settings/SettingsGroup.h"

namespace penlet::ui {
class ExportFlow;
}

namespace penlet::ui::settings {

class ActionRow;

// The import and export rows, in a group without heading. The export row reads "Exporting…"
// while a run is under way; presses meanwhile are ignored by the flow.
class TransferGroup : public SettingsSection
{
    Q_OBJECT

public:
    TransferGroup(ExportFlow& exportFlow, QWidget* parent = nullptr);

Q_SIGNALS:
    void importRequested();

private:
    ExportFlow& m_export;
    ActionRow* m_exportRow;
};

} // namespace penlet::ui::settings

#pragma once

#include "ui/settings/SettingsGroup.h"

namespace penlet::shell {
class FeatureSwitches;
}

namespace penlet::ui::settings {

class LibraryRow;

// "Library": whether Journal and Notes are shown; the last one shown cannot be switched off.
class LibrarySection : public SettingsSection
{
    Q_OBJECT

public:
    LibrarySection(shell::FeatureSwitches& features, QWidget* parent = nullptr);

private:
    void follow();

    shell::FeatureSwitches& m_features;
    LibraryRow* m_journal;
    LibraryRow* m_notes;
};

} // namespace penlet::ui::settings

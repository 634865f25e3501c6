#pragma once

#include "ui/settings/SettingsGroup.h"

namespace penlet::shell {
class AppStore;
}

namespace penlet::ui::settings {

class SegmentedRow;

// "Notes list": the sort key and the direction; the direction's words follow the key.
class NotesListSection : public SettingsSection
{
    Q_OBJECT

public:
    NotesListSection(shell::AppStore& app, QWidget* parent = nullptr);

private:
    void follow();

    shell::AppStore& m_app;
    SegmentedRow* m_key;
    SegmentedRow* m_direction;
};

} // namespace penlet::ui::settings

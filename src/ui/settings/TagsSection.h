#pragma once

#include "ui/settings/SettingsGroup.h"

namespace penlet::shell {
class AppStore;
}

namespace penlet::ui::settings {

class SegmentedRow;

// "Tags": the tag tree by name or in the user's own order.
class TagsSection : public SettingsSection
{
    Q_OBJECT

public:
    TagsSection(shell::AppStore& app, QWidget* parent = nullptr);

private:
    shell::AppStore& m_app;
    SegmentedRow* m_mode;
};

} // namespace penlet::ui::settings

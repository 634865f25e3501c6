#pragma once

#include "ui/settings/SettingsGroup.h"

namespace penlet::ui {
class ThemeService;
}

namespace penlet::ui::settings {

class SegmentedRow;

// "Appearance": light, dark or following the system, and the theme picker.
class AppearanceSection : public SettingsSection
{
    Q_OBJECT

public:
    AppearanceSection(ThemeService& theme, QWidget* parent = nullptr);

Q_SIGNALS:
    void themePickerRequested();

private:
    void follow();

    ThemeService& m_theme;
    SegmentedRow* m_mode;
};

} // namespace penlet::ui::settings

/*
 * Links the light/dark/auto segments to the theme service's mode both ways, and passes the theme
 * picker row's clicks on as themePickerRequested. Picking a segment writes the mode; the segment
 * is set again from the service on every themeChanged.
 */
#include "ui/settings/AppearanceSection.h"

#include "ui/settings/SegmentedRow.h"
#include "ui/settings/ThemeRow.h"
#include "ui/theme/ThemeService.h"

#include <optional>

namespace penlet::ui::settings {
namespace {

// Compares the name with themePreferenceName of each of the three preferences; an unknown name
// gives nullopt.
std::optional<shell::ThemePreference> preferenceNamed(const QString& name)
{
    for (const shell::ThemePreference p :
         {shell::ThemePreference::Light, shell::ThemePreference::Dark, shell::ThemePreference::Auto})
        if (shell::themePreferenceName(p) == name)
            return p;
    return std::nullopt;
}

} // namespace

AppearanceSection::AppearanceSection(ThemeService& theme, QWidget* parent)
    : SettingsSection(QStringLiteral("Appearance"), {}, parent), m_theme(theme),
      m_mode(new SegmentedRow(QStringLiteral("Mode"), {{QStringLiteral("light"), QStringLiteral("Light"), QStringLiteral("Light mode")},
                                                     {QStringLiteral("dark"), QStringLiteral("Dark"), QStringLiteral("Dark mode")},
                                                     {QStringLiteral("auto"), QStringLiteral("Auto"), QStringLiteral("Auto mode")}}))
{
    SettingsGroup* group = addGroup();
    group->addRow(m_mode);
    auto* picker = new ThemeRow(theme);
    group->addRow(picker);
    connect(m_mode, &SegmentedRow::chosen, this, [this](const QString& value) {
        // Only a recognised name changes the mode, so the segment values must equal
        // themePreferenceName's strings.
        if (const auto preference = preferenceNamed(value))
            m_theme.state().setThemeMode(*preference);
    });
    connect(picker, &ThemeRow::clicked, this, &AppearanceSection::themePickerRequested);
    connect(&theme, &ThemeService::themeChanged, this, &AppearanceSection::follow);
    // Shows the current mode before any theme change arrives.
    follow();
}

void AppearanceSection::follow()
{
    m_mode->setValue(shell::themePreferenceName(m_theme.state().themeMode()));
}

} // namespace penlet::ui::settings

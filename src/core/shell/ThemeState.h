#pragma once

#include "core/shell/Themes.h"

#include <QObject>

namespace penlet {
class PreferenceStorage;
}

namespace penlet::shell {

// The preference: a fixed mode, or following the operating system.
enum class ThemePreference { Light, Dark, Auto };

namespace themeKeys {
inline const QString themeMode = QStringLiteral("@penlet/themeMode");
inline const QString lightThemeId = QStringLiteral("@penlet/lightThemeId");
inline const QString darkThemeId = QStringLiteral("@penlet/darkThemeId");
// Earlier generations: a single theme id (migrated once) and a custom accent (dropped).
inline const QString legacyThemeId = QStringLiteral("@penlet/themeId");
inline const QString legacyAccentColor = QStringLiteral("@penlet/accentColor");
} // namespace themeKeys

QString themePreferenceName(ThemePreference preference); // "light" / "dark" / "auto"

// The chosen light and dark themes, the mode preference and what they resolve to. Both chosen
// themes are kept at all times so that a mode switch swaps between them. The operating system's
// appearance is fed in by the widget layer (setSystemDark), which keeps this class GUI-free.
class ThemeState : public QObject
{
    Q_OBJECT

public:
    explicit ThemeState(PreferenceStorage& storage, QObject* parent = nullptr);

    // Reads the stored choices, migrates the earlier single theme id and removes the retired keys.
    // Invalid or unreadable values leave the defaults ("auto", "paper", "ink").
    void load();
    bool isLoaded() const { return m_loaded; }

    ThemePreference themeMode() const { return m_mode; }
    const QString& lightThemeId() const { return m_lightThemeId; }
    const QString& darkThemeId() const { return m_darkThemeId; }
    bool systemDark() const { return m_systemDark; }

    ThemeMode resolvedMode() const;
    const Theme& activeTheme() const;
    const Palette& colors() const { return activeTheme().colors; }

    void setThemeMode(ThemePreference mode);
    // Ignored unless the id names a theme of the matching mode.
    void setLightThemeId(const QString& id);
    void setDarkThemeId(const QString& id);
    void setSystemDark(bool dark);

Q_SIGNALS:
    // Any change of the choices or of what they resolve to.
    void changed();

private:
    PreferenceStorage& m_storage;
    ThemePreference m_mode = ThemePreference::Auto;
    QString m_lightThemeId = DEFAULT_LIGHT_THEME_ID;
    QString m_darkThemeId = DEFAULT_DARK_THEME_ID;
    bool m_systemDark = false;
    bool m_loaded = false;
};

} // namespace penlet::shell

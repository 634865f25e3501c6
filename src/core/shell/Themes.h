#pragma once

#include <QList>
#include <QString>

namespace penlet::shell {

enum class ThemeMode { Light, Dark };

QString themeModeName(ThemeMode mode); // "light" / "dark"

// The eleven colour roles, each "#RRGGBB". The core holds colours as text; the widget layer
// turns them into QColor.
struct Palette
{
    QString bg;
    QString surface;
    QString text;
    QString textSecondary;
    QString textMuted;
    QString border;
    QString accent;
    QString accentLight;
    QString destructive;
    QString saving;
    QString synced;

    bool operator==(const Palette&) const = default;
};

struct Theme
{
    QString id;
    QString label;
    QString description;
    ThemeMode mode = ThemeMode::Light;
    Palette colors;
};

inline const QString DEFAULT_LIGHT_THEME_ID = QStringLiteral("paper");
inline const QString DEFAULT_DARK_THEME_ID = QStringLiteral("ink");

// The catalogue in display order; the light and dark members keep that order.
const QList<Theme>& THEMES();
const QList<Theme>& LIGHT_THEMES();
const QList<Theme>& DARK_THEMES();

// The theme with that id in its mode, else the first of the mode ("paper" / "cocoa").
const Theme& getLightTheme(const QString& id);
const Theme& getDarkTheme(const QString& id);
bool isLightThemeId(const QString& id);
bool isDarkThemeId(const QString& id);

// The soft tint of an accent: same hue, saturation capped (42 light / 36 dark), lightness 90 / 20.
// Answers lower-case "#rrggbb".
QString deriveAccentLight(const QString& accentHex, ThemeMode mode);

// A role colour with a two-digit hexadecimal alpha appended ("#D97742" + 0x33 → "#D9774233").
QString withAlpha(const QString& hex, int alpha);

} // namespace penlet::shell

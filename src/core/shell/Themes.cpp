/*
 * Builds the fixed theme catalogue and the colour arithmetic behind it. makeTheme fills a Palette
 * from hex literals, derives accentLight from the accent through an HSL round trip, and adds
 * status colours chosen by mode. LIGHT_THEMES and DARK_THEMES are filtered from THEMES once and
 * cached. The id lookups fall back to the first theme of their mode, and withAlpha appends an
 * alpha byte to a role colour.
 */
#include "core/shell/Themes.h"

#include <algorithm>
#include <cmath>

namespace penlet::shell {
namespace {

struct Rgb
{
    double r, g, b; // 0..255
};

// The leading '#' is optional and only the first six digits are read. Fewer than six digits, or
// text that is not hexadecimal, gives black. "#D97742" gives 217, 119, 66.
Rgb parseHex(const QString& hex)
{
    const QString digits = hex.startsWith(u'#') ? hex.mid(1) : hex;
    bool ok = false;
    const uint value = digits.left(6).toUInt(&ok, 16);
    if (!ok || digits.size() < 6)
        return {0, 0, 0};
    return {double((value >> 16) & 0xff), double((value >> 8) & 0xff), double(value & 0xff)};
}

// Hue 0..360, saturation and lightness 0..100; a grey answers hue and saturation 0.
void toHsl(const Rgb& c, double& h, double& s, double& l)
{
    // Worked with #D97742: the channels are 0.851, 0.467 and 0.259, so l = 0.555 and d = 0.592.
    // Because l > 0.5, s = 0.592 / 0.890 = 66.5%. Red is the maximum, so h = (0.467 − 0.259) /
    // 0.592 × 60 ≈ 21°.
    const double r = c.r / 255.0, g = c.g / 255.0, b = c.b / 255.0;
    const double maxC = std::max({r, g, b}), minC = std::min({r, g, b});
    l = (maxC + minC) / 2.0;
    if (maxC == minC) {
        h = s = 0;
    } else {
        const double d = maxC - minC;
        s = l > 0.5 ? d / (2.0 - maxC - minC) : d / (maxC + minC);
        if (maxC == r)
            h = (g - b) / d + (g < b ? 6.0 : 0.0);
        else if (maxC == g)
            h = (b - r) / d + 2.0;
        else
            h = (r - g) / d + 4.0;
        h *= 60.0;
    }
    s *= 100.0;
    l *= 100.0;
}

double hueToRgb(double p, double q, double t)
{
    // A single wrap is enough because the callers shift the hue by at most one third either way.
    if (t < 0)
        t += 1;
    if (t > 1)
        t -= 1;
    if (t < 1.0 / 6)
        return p + (q - p) * 6 * t;
    if (t < 1.0 / 2)
        return q;
    if (t < 2.0 / 3)
        return p + (q - p) * (2.0 / 3 - t) * 6;
    return p;
}

QString fromHsl(double h, double s, double l)
{
    const double hh = h / 360.0, ss = s / 100.0, ll = l / 100.0;
    double r = ll, g = ll, b = ll;
    // Zero saturation is grey, so all three channels keep the lightness.
    if (ss != 0) {
        const double q = ll < 0.5 ? ll * (1 + ss) : ll + ss - ll * ss;
        const double p = 2 * ll - q;
        r = hueToRgb(p, q, hh + 1.0 / 3);
        g = hueToRgb(p, q, hh);
        b = hueToRgb(p, q, hh - 1.0 / 3);
    }
    const auto channel = [](double v) {
        // Each channel is rounded, clamped to 0..255 and written as two lower-case hexadecimal
        // digits, zero-padded.
        const int n = std::clamp(int(std::lround(v * 255.0)), 0, 255);
        return QStringLiteral("%1").arg(n, 2, 16, QLatin1Char('0'));
    };
    return u'#' + channel(r) + channel(g) + channel(b);
}

Theme makeTheme(const char* id, const char* label, const char* description, ThemeMode mode,
                const char* bg, const char* surface, const char* text, const char* textSecondary,
                const char* textMuted, const char* border, const char* accent)
{
    Theme theme;
    theme.id = QLatin1String(id);
    theme.label = QLatin1String(label);
    theme.description = QString::fromUtf8(description);
    theme.mode = mode;
    Palette& p = theme.colors;
    p.bg = QLatin1String(bg);
    p.surface = QLatin1String(surface);
    p.text = QLatin1String(text);
    p.textSecondary = QLatin1String(textSecondary);
    p.textMuted = QLatin1String(textMuted);
    p.border = QLatin1String(border);
    p.accent = QLatin1String(accent);
    p.accentLight = deriveAccentLight(p.accent, mode);
    const bool light = mode == ThemeMode::Light;
    // The destructive, saving and synced colours depend only on the mode, so every theme of one
    // mode shares them.
    p.destructive = light ? QStringLiteral("#CE5E4D") : QStringLiteral("#E58B7A");
    p.saving = light ? QStringLiteral("#C08B3A") : QStringLiteral("#D8AC63");
    p.synced = light ? QStringLiteral("#5B8F63") : QStringLiteral("#86BE8E");
    return theme;
}

QList<Theme> ofMode(ThemeMode mode)
{
    // Keeps catalogue order, so the first light theme is "paper" and the first dark one is
    // "cocoa".
    QList<Theme> out;
    for (const Theme& theme : THEMES())
        if (theme.mode == mode)
            out.append(theme);
    return out;
}

const Theme* findIn(const QList<Theme>& list, const QString& id)
{
    // Returns a pointer into the list passed in; the callers pass the cached static lists, so the
    // pointer stays valid.
    for (const Theme& theme : list)
        if (theme.id == id)
            return &theme;
    return nullptr;
}

} // namespace

QString themeModeName(ThemeMode mode)
{
    return mode == ThemeMode::Dark ? QStringLiteral("dark") : QStringLiteral("light");
}

const QList<Theme>& THEMES()
{
    static const QList<Theme> themes{
        makeTheme("paper", "Paper", "Warm paper, ink, rust", ThemeMode::Light, "#F4EAD9", "#FFFBF1",
                  "#2A1F14", "#6E5E4B", "#9B8A75", "#E7D9C0", "#D97742"),
        makeTheme("honey", "Honey", "Soft amber on cream", ThemeMode::Light, "#F8ECC8", "#FFFAEA",
                  "#2A2014", "#6B5A3F", "#998669", "#E8D9B5", "#B26A28"),
        makeTheme("sage", "Sage", "Cool sage with mauve", ThemeMode::Light, "#E8E6D4", "#F6F5E8",
                  "#26302A", "#5C6A5F", "#8B978E", "#D7D6C2", "#8A5A7A"),
        makeTheme("mist", "Mist", "Slate fog, deep blue", ThemeMode::Light, "#E6E7E4", "#F5F6F3",
                  "#1F2528", "#566066", "#8A949A", "#D3D5D1", "#4A7AA3"),
        makeTheme("cocoa", "Cocoa", "Dark roast, honey accent", ThemeMode::Dark, "#1A130C", "#2A1F14",
                  "#F4EAD9", "#C8B69A", "#8E7E68", "#3A2C1E", "#F6C95A"),
        makeTheme("ink", "Ink", "Charcoal with rust", ThemeMode::Dark, "#14120F", "#1F1D1A", "#F3ECE4",
                  "#BFB6AB", "#8C857C", "#2E2A26", "#E48450"),
        makeTheme("forest", "Forest", "Deep moss, low light", ThemeMode::Dark, "#0F1714", "#1A221C",
                  "#E8EEE8", "#B5C2B7", "#7B8A7E", "#28302A", "#8FBE8F"),
        makeTheme("midnight", "Midnight", "Inky blue, cool steel", ThemeMode::Dark, "#0E1320", "#1A2030",
                  "#E6EAF2", "#B0B9C9", "#7A8392", "#28304A", "#7DB4D6"),
    };
    return themes;
}

const QList<Theme>& LIGHT_THEMES()
{
    // Computed on the first call and reused after that.
    static const QList<Theme> themes = ofMode(ThemeMode::Light);
    return themes;
}

const QList<Theme>& DARK_THEMES()
{
    static const QList<Theme> themes = ofMode(ThemeMode::Dark);
    return themes;
}

const Theme& getLightTheme(const QString& id)
{
    const Theme* found = findIn(LIGHT_THEMES(), id);
    // An unknown id, including an empty one, falls back to the first light theme; the catalogue
    // has light entries, so first() has an element.
    return found ? *found : LIGHT_THEMES().first();
}

const Theme& getDarkTheme(const QString& id)
{
    const Theme* found = findIn(DARK_THEMES(), id);
    return found ? *found : DARK_THEMES().first();
}

bool isLightThemeId(const QString& id) { return findIn(LIGHT_THEMES(), id) != nullptr; }
bool isDarkThemeId(const QString& id) { return findIn(DARK_THEMES(), id) != nullptr; }

QString deriveAccentLight(const QString& accentHex, ThemeMode mode)
{
    double h = 0, s = 0, l = 0;
    toHsl(parseHex(accentHex), h, s, l);
    // Paper's accent (hue 21, saturation 66.5) becomes hue 21, saturation 42, lightness 90: a pale
    // tint. Dark themes get a deep tint at lightness 20 instead.
    if (mode == ThemeMode::Light)
        return fromHsl(h, std::min(s, 42.0), 90);
    return fromHsl(h, std::min(s, 36.0), 20);
}

QString withAlpha(const QString& hex, int alpha)
{
    // Only the first seven characters are kept, so an existing alpha is replaced. The alpha is
    // clamped and written as upper case: 300 becomes "FF" and 5 becomes "05".
    return hex.left(7) + QStringLiteral("%1").arg(std::clamp(alpha, 0, 255), 2, 16, QLatin1Char('0')).toUpper();
}

} // namespace penlet::shell

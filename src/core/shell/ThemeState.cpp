/*
 * Holds the theme mode and the chosen light and dark theme ids, persists each choice and resolves
 * them to the theme to draw. load reads the stored keys once, falling back to the earlier single
 * id, then deletes the retired keys and marks the state loaded. Each setter writes storage first
 * and emits changed only when the value in memory differs. setSystemDark supplies the system
 * appearance, which matters only under Auto.
 */
#include "core/shell/ThemeState.h"

#include "core/common/PreferenceStorage.h"

#include <QDebug>

namespace penlet::shell {

QString themePreferenceName(ThemePreference preference)
{
    switch (preference) {
    case ThemePreference::Light:
        return QStringLiteral("light");
    case ThemePreference::Dark:
        return QStringLiteral("dark");
    case ThemePreference::Auto:
        // Auto leaves the switch and shares the final return with any value that is not Light or
        // Dark.
        break;
    }
    return QStringLiteral("auto");
}

ThemeState::ThemeState(PreferenceStorage& storage, QObject* parent)
    : QObject(parent)
    , m_storage(storage)
{
}

void ThemeState::load()
{
    // A storage failure must never keep the interface from drawing: it starts with the defaults.
    try {
        // All four reads come before any field is set. If any read throws, every field keeps its
        // default.
        const QString mode = m_storage.getItem(themeKeys::themeMode);
        const QString light = m_storage.getItem(themeKeys::lightThemeId);
        const QString dark = m_storage.getItem(themeKeys::darkThemeId);
        const QString legacy = m_storage.getItem(themeKeys::legacyThemeId);

        if (mode == QLatin1String("light"))
            m_mode = ThemePreference::Light;
        else if (mode == QLatin1String("dark"))
            m_mode = ThemePreference::Dark;
        else
            m_mode = ThemePreference::Auto;

        // The single earlier id fills whichever mode it belongs to. For example, a stored "cocoa"
        // with no dark key makes cocoa the dark theme and leaves light at "paper".
        if (isLightThemeId(light))
            m_lightThemeId = light;
        else if (isLightThemeId(legacy))
            m_lightThemeId = legacy;
        if (isDarkThemeId(dark))
            m_darkThemeId = dark;
        else if (isDarkThemeId(legacy))
            m_darkThemeId = legacy;
    } catch (const std::exception& error) {
        qWarning() << "[penlet] theme load failed:" << error.what();
    }
    for (const QString& retired : {themeKeys::legacyThemeId, themeKeys::legacyAccentColor}) {
        // Each removal has its own try, so one failure does not stop the other key from being
        // removed.
        try {
            m_storage.removeItem(retired);
        } catch (const std::exception&) {
        }
    }
    m_loaded = true;
    // Emitted even when nothing differed from the defaults, so listeners draw the loaded state
    // once.
    Q_EMIT changed();
}

ThemeMode ThemeState::resolvedMode() const
{
    switch (m_mode) {
    case ThemePreference::Light:
        return ThemeMode::Light;
    case ThemePreference::Dark:
        return ThemeMode::Dark;
    case ThemePreference::Auto:
        break;
    }
    return m_systemDark ? ThemeMode::Dark : ThemeMode::Light;
}

const Theme& ThemeState::activeTheme() const
{
    return resolvedMode() == ThemeMode::Dark ? getDarkTheme(m_darkThemeId) : getLightTheme(m_lightThemeId);
}

namespace {
void storeQuietly(PreferenceStorage& storage, const QString& key, const QString& value)
{
    try {
        storage.setItem(key, value);
    } catch (const std::exception&) {
        // Theme choices are best effort: the running interface already shows them.
    }
}
} // namespace

void ThemeState::setThemeMode(ThemePreference mode)
{
    // Storage is written before the equality check, so the stored text is rewritten even when the
    // mode in memory is unchanged.
    storeQuietly(m_storage, themeKeys::themeMode, themePreferenceName(mode));
    if (m_mode == mode)
        return;
    m_mode = mode;
    Q_EMIT changed();
}

void ThemeState::setLightThemeId(const QString& id)
{
    // An id of the wrong mode or an unknown id is neither stored nor applied.
    if (!isLightThemeId(id))
        return;
    storeQuietly(m_storage, themeKeys::lightThemeId, id);
    if (m_lightThemeId == id)
        return;
    m_lightThemeId = id;
    Q_EMIT changed();
}

void ThemeState::setDarkThemeId(const QString& id)
{
    if (!isDarkThemeId(id))
        return;
    storeQuietly(m_storage, themeKeys::darkThemeId, id);
    if (m_darkThemeId == id)
        return;
    m_darkThemeId = id;
    Q_EMIT changed();
}

void ThemeState::setSystemDark(bool dark)
{
    if (m_systemDark == dark)
        return;
    m_systemDark = dark;
    // Under a fixed mode, resolvedMode ignores the system appearance, so the field updates without
    // a signal.
    if (m_mode == ThemePreference::Auto)
        Q_EMIT changed();
}

} // namespace penlet::shell

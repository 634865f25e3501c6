#pragma once

#include "core/shell/Fonts.h"
#include "core/shell/ThemeState.h"
#include "ui/theme/Colors.h"

#include <QObject>
#include <QPointer>

class QWidget;

namespace penlet::shell {
class AppStore;
}

namespace penlet::ui {

class PortalColorScheme;

// The theme as widgets see it: the active palette, the chosen faces, and the operating system's
// appearance fed into the theme state while the program runs. One instance per interface;
// widgets find it through current().
class ThemeService : public QObject
{
    Q_OBJECT

public:
    explicit ThemeService(PreferenceStorage& storage, QObject* parent = nullptr);
    ~ThemeService() override;

    static ThemeService* current();
    // The active palette; the light default while no interface exists (widgets built on their own).
    static UiColors currentColors();
    // The product face at a size from the current interface; the default face while none exists.
    static QFont currentUiFont(int pixelSize, int weight = 400);

    shell::ThemeState& state() { return m_state; }
    const shell::ThemeState& state() const { return m_state; }
    const UiColors& colors() const { return m_colors; }
    bool isDark() const { return m_state.resolvedMode() == shell::ThemeMode::Dark; }

    // The chosen faces. Ids outside their list fall back to the first font of the list.
    const shell::FontOption& productFont() const { return shell::findSansFont(m_productFontId); }
    const shell::FontOption& editorFont() const { return shell::findSansFont(m_editorFontId); }
    const shell::FontOption& monoFont() const { return shell::findMonoFont(m_monoFontId); }
    int editorFontSize() const { return m_editorFontSize; }
    void setProductFontId(const QString& id);
    void setEditorFontId(const QString& id);
    void setMonoFontId(const QString& id);
    void setEditorFontSize(int size); // clamped to the size bounds
    // Takes the four font settings from the store now and whenever they change there (a picker,
    // hydration from the settings rows, a sync). Until then the faces come from the device's
    // stored preferences, read at construction.
    void followSettings(const shell::AppStore& store);

    QFont uiFont(int pixelSize, int weight = 400) const;
    QFont monoUiFont(int pixelSize, int weight = 400) const;

    // Paints a window with the active palette and product font, and keeps it so on every change.
    void applyTo(QWidget* window);

    // Whether the operating system currently shows a dark appearance: the desktop portal's colour
    // scheme where it states one, else the application's palette, which the interface never
    // overrides (themes are set per window).
    bool systemPrefersDark() const;
    // The palette's answer alone.
    static bool paletteIsDark();

Q_SIGNALS:
    void themeChanged();
    void fontsChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refresh();
    void fontsUpdated();
    void paint(QWidget* window) const;

    shell::ThemeState m_state;
    UiColors m_colors;
    QString m_productFontId = shell::DEFAULT_PRODUCT_FONT_ID;
    QString m_editorFontId = shell::DEFAULT_EDITOR_FONT_ID;
    QString m_monoFontId = shell::DEFAULT_MONO_FONT_ID;
    int m_editorFontSize = shell::DEFAULT_EDITOR_FONT_SIZE;
    QList<QPointer<QWidget>> m_windows;
    QMetaObject::Connection m_settingsConnection;
    PortalColorScheme* m_portal = nullptr;
};

} // namespace penlet::ui

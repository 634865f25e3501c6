/*
 * Holds the application theme: colours resolved from a ThemeState, four font settings, and the
 * windows it paints. Construction registers the bundled fonts and installs the overlay scroll
 * style. It then publishes itself as the current service, seeds the fonts from stored synced
 * settings, and sets the system dark preference (portal first, then palette) on the state. Any
 * state change, font setter call or followed store change ends in refresh(), which re-resolves
 * colours, repaints every registered window and emits themeChanged. Font changes also emit
 * fontsChanged. Static helpers give colours and fonts, with fallbacks when no service exists.
 */
#include "ui/theme/ThemeService.h"

#include "core/shell/AppStore.h"
#include "core/shell/SyncedSettings.h"
#include "ui/theme/FontLibrary.h"
#include "ui/theme/OverlayScrollStyle.h"
#include "ui/theme/PortalColorScheme.h"

#include <QApplication>
#include <QEvent>
#include <QMenuBar>
#include <QPalette>
#include <QWidget>

#include <algorithm>

namespace penlet::ui {
namespace {
// This is the most recently constructed service. The destructor clears it only if it still points
// at that instance.
ThemeService* g_current = nullptr;
}

ThemeService::ThemeService(PreferenceStorage& storage, QObject* parent)
    : QObject(parent)
    , m_state(storage)
{
    FontLibrary::registerBundledFonts();
    OverlayScrollStyle::install();
    g_current = this;
    // The faces are right from the first paint: the device keeps the last choice.
    const shell::SyncedSettings stored = shell::readSyncedSettings(storage);
    m_productFontId = stored.productFontId;
    m_editorFontId = stored.editorFontId;
    m_monoFontId = stored.monoFontId;
    m_editorFontSize = stored.editorFontSize;
    m_portal = new PortalColorScheme(this);
    // Portal changes and palette or theme events both lead to the same setSystemDark call.
    connect(m_portal, &PortalColorScheme::changed, this, [this] { m_state.setSystemDark(systemPrefersDark()); });
    m_state.setSystemDark(systemPrefersDark());
    // The system preference is set before load(), and colours are read only after both.
    m_state.load();
    m_colors = UiColors::from(m_state.colors());
    // Connected only after the first colours are read, so the initial setup triggers no refresh().
    connect(&m_state, &shell::ThemeState::changed, this, &ThemeService::refresh);
    // An application-wide filter, used to catch palette and theme change events sent to qApp.
    qApp->installEventFilter(this);
}

ThemeService::~ThemeService()
{
    if (g_current == this)
        g_current = nullptr;
}

ThemeService* ThemeService::current()
{
    return g_current;
}

UiColors ThemeService::currentColors()
{
    if (g_current)
        return g_current->colors();
    // With no service, colours come from the light theme looked up with an empty id.
    return UiColors::from(shell::getLightTheme({}).colors);
}

bool ThemeService::systemPrefersDark() const
{
    // The portal's answer wins. The palette is the fallback when the portal states no preference
    // or is absent.
    return m_portal->prefersDark().value_or(paletteIsDark());
}

bool ThemeService::paletteIsDark()
{
    const QPalette palette = QGuiApplication::palette();
    // Dark means the window background is darker than its text. For example, lightness 30 against
    // 220 counts as dark.
    return palette.color(QPalette::Window).lightness() < palette.color(QPalette::WindowText).lightness();
}

bool ThemeService::eventFilter(QObject* watched, QEvent* event)
{
    // Only events on the application object count, not palette changes of single widgets.
    if (watched == qApp
        && (event->type() == QEvent::ApplicationPaletteChange || event->type() == QEvent::ThemeChange))
        m_state.setSystemDark(systemPrefersDark());
    return QObject::eventFilter(watched, event);
}

void ThemeService::refresh()
{
    m_colors = UiColors::from(m_state.colors());
    // Windows destroyed since they were registered leave null QPointers, which are dropped before
    // painting.
    m_windows.removeAll(nullptr);
    for (const QPointer<QWidget>& window : std::as_const(m_windows))
        paint(window);
    Q_EMIT themeChanged();
}

void ThemeService::setProductFontId(const QString& id)
{
    // An unchanged id causes no refresh and no signals. The same holds for the other font setters.
    if (id == m_productFontId)
        return;
    m_productFontId = id;
    fontsUpdated();
}

void ThemeService::setEditorFontId(const QString& id)
{
    if (id == m_editorFontId)
        return;
    m_editorFontId = id;
    fontsUpdated();
}

void ThemeService::setMonoFontId(const QString& id)
{
    if (id == m_monoFontId)
        return;
    m_monoFontId = id;
    fontsUpdated();
}

void ThemeService::setEditorFontSize(int size)
{
    // The size is clamped before the comparison, so an out-of-range value that clamps to the
    // current size changes nothing.
    size = std::clamp(size, shell::MIN_EDITOR_FONT_SIZE, shell::MAX_EDITOR_FONT_SIZE);
    if (size == m_editorFontSize)
        return;
    m_editorFontSize = size;
    fontsUpdated();
}

void ThemeService::fontsUpdated()
{
    // Widgets that set a font of their own restyle on themeChanged; the windows get the new
    // product font through refresh().
    refresh();
    // fontsChanged follows the themeChanged that refresh() emitted.
    Q_EMIT fontsChanged();
}

void ThemeService::followSettings(const shell::AppStore& store)
{
    const auto adopt = [this, &store] {
        const shell::SyncedSettings& s = store.settings();
        // Only a difference in one of the four font fields triggers a refresh.
        const bool changed = s.productFontId != m_productFontId || s.editorFontId != m_editorFontId
                             || s.monoFontId != m_monoFontId || s.editorFontSize != m_editorFontSize;
        if (!changed)
            return;
        m_productFontId = s.productFontId;
        m_editorFontId = s.editorFontId;
        m_monoFontId = s.monoFontId;
        m_editorFontSize = std::clamp(s.editorFontSize, shell::MIN_EDITOR_FONT_SIZE, shell::MAX_EDITOR_FONT_SIZE);
        fontsUpdated();
    };
    // Only one store is followed at a time. Disconnecting an empty connection has no effect.
    disconnect(m_settingsConnection); // one store at a time
    m_settingsConnection = connect(&store, &shell::AppStore::settingsChanged, this, adopt);
    // The store's current settings are applied at once, not just on its next change.
    adopt();
}

QFont ThemeService::currentUiFont(int pixelSize, int weight)
{
    if (ThemeService* theme = current())
        return theme->uiFont(pixelSize, weight);
    // Without a service, the default product font is used.
    return FontLibrary::font(shell::findSansFont(shell::DEFAULT_PRODUCT_FONT_ID).family, pixelSize, weight);
}

QFont ThemeService::uiFont(int pixelSize, int weight) const
{
    return FontLibrary::font(productFont().family, pixelSize, weight);
}

QFont ThemeService::monoUiFont(int pixelSize, int weight) const
{
    QFont font = FontLibrary::font(monoFont().family, pixelSize, weight);
    // The monospace hint steers Qt's fallback if the family cannot be matched.
    font.setStyleHint(QFont::Monospace);
    return font;
}

void ThemeService::applyTo(QWidget* window)
{
    // Each window is registered once and held by QPointer, so a later refresh() repaints it or
    // skips it once destroyed.
    if (!m_windows.contains(window))
        m_windows.append(window);
    paint(window);
}

void ThemeService::paint(QWidget* window) const
{
    QPalette palette = window->palette();
    const UiColors& c = m_colors;
    // Active and Inactive get identical colours, so unfocused windows look the same. Disabled only
    // changes the three text roles.
    for (auto group : {QPalette::Active, QPalette::Inactive}) {
        palette.setColor(group, QPalette::Window, c.bg);
        palette.setColor(group, QPalette::Base, c.surface);
        palette.setColor(group, QPalette::AlternateBase, c.bg);
        palette.setColor(group, QPalette::WindowText, c.text);
        palette.setColor(group, QPalette::Text, c.text);
        palette.setColor(group, QPalette::Button, c.surface);
        palette.setColor(group, QPalette::ButtonText, c.text);
        palette.setColor(group, QPalette::Highlight, c.accent);
        // Selected text takes the surface colour on the accent highlight.
        palette.setColor(group, QPalette::HighlightedText, c.surface);
        palette.setColor(group, QPalette::PlaceholderText, c.textMuted);
        palette.setColor(group, QPalette::Mid, c.border);
        palette.setColor(group, QPalette::Link, c.accent);
        palette.setColor(group, QPalette::ToolTipBase, c.surface);
        palette.setColor(group, QPalette::ToolTipText, c.text);
    }
    palette.setColor(QPalette::Disabled, QPalette::WindowText, c.textMuted);
    palette.setColor(QPalette::Disabled, QPalette::Text, c.textMuted);
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, c.textMuted);
    window->setPalette(palette);
    // Auto-fill makes the window paint its background from the Window role just set.
    window->setAutoFillBackground(true);
    window->setFont(uiFont(14));
    // The menu bar keeps the chrome's colours readable in every theme. The style sheet goes on the
    // bar only: on the window it would make Qt restore a stale palette after a system change.
    if (QMenuBar* bar = window->findChild<QMenuBar*>(QString(), Qt::FindDirectChildrenOnly)) {
        const QString sheet =
            QStringLiteral("QMenuBar { background: %1; color: %2; } QMenuBar::item:selected { background: %3; }"
                           " QMenu { background: %4; color: %2; border: 1px solid %5; }"
                           " QMenu::item:selected { background: %3; }")
                .arg(c.bg.name(), c.text.name(), c.accentLight.name(), c.surface.name(), c.border.name());
        // Setting a style sheet again, even the same one, repolishes the bar, and the style sheet
        // style then restores the font the bar had before its first style sheet: the system font.
        // So the sheet is set only when it changes, and the font is the bar's own.
        if (bar->styleSheet() != sheet)
            bar->setStyleSheet(sheet);
        // The bar's font is set again on every paint, because a repolish of the bar can reset it.
        bar->setFont(uiFont(14));
    }
}

} // namespace penlet::ui

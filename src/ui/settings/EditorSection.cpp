/*
 * Editor settings: two action rows cycle a stored value on each click, and two switch rows write
 * their booleans straight to the store. Clicks never set the rows directly; follow reads the store
 * again on every settingsChanged, so all four rows show the stored values, including after this
 * section's own writes.
 */
#include "ui/settings/EditorSection.h"

#include "core/shell/AppStore.h"
#include "ui/settings/ActionRow.h"
#include "ui/settings/SwitchRow.h"

namespace penlet::ui::settings {
namespace {

// narrow → wide → full → narrow.
QString nextMaxWidth(const QString& current)
{
    // Any value other than narrow or wide, empty or unknown included, goes to narrow.
    if (current == QStringLiteral("narrow"))
        return QStringLiteral("wide");
    if (current == QStringLiteral("wide"))
        return QStringLiteral("full");
    return QStringLiteral("narrow");
}

QString maxWidthLabel(const QString& value)
{
    // An unknown value is labelled "Wide", while a click on it stores narrow; for example an empty
    // value shows "Wide" and the next click stores "narrow".
    if (value == QStringLiteral("narrow"))
        return QStringLiteral("Narrow");
    if (value == QStringLiteral("full"))
        return QStringLiteral("Full");
    return QStringLiteral("Wide");
}

} // namespace

EditorSection::EditorSection(shell::AppStore& app, QWidget* parent)
    : SettingsSection(QStringLiteral("Editor"),
                      QStringLiteral("Defaults for how notes render. View mode also has a quick toggle in the editor "
                                     "toolbar."),
                      parent),
      m_app(app), m_viewMode(new ActionRow(QStringLiteral("Default view mode"))),
      m_lineNumbers(new SwitchRow(QStringLiteral("Show line numbers"), QStringLiteral("Toggle line numbers"))),
      m_maxWidth(new ActionRow(QStringLiteral("Max width"))),
      m_wrap(new SwitchRow(QStringLiteral("Wrap long lines"), QStringLiteral("Toggle text wrap")))
{
    SettingsGroup* group = addGroup();
    group->addRow(m_viewMode);
    group->addRow(m_lineNumbers);
    group->addRow(m_maxWidth);
    group->addRow(m_wrap);
    // Flips between raw and simple; any value other than "raw" counts as simple, so such a value
    // becomes "raw".
    connect(m_viewMode, &ActionRow::clicked, this, [this] {
        m_app.setEditorViewMode(m_app.settings().editorViewMode == QStringLiteral("raw") ? QStringLiteral("simple")
                                                                                         : QStringLiteral("raw"));
    });
    connect(m_maxWidth, &ActionRow::clicked, this,
            [this] { m_app.setEditorMaxWidth(nextMaxWidth(m_app.settings().editorMaxWidth)); });
    // Switch toggles go straight to the store's setters.
    connect(m_lineNumbers, &SwitchRow::toggled, &app, &shell::AppStore::setShowLineNumbers);
    connect(m_wrap, &SwitchRow::toggled, &app, &shell::AppStore::setEditorTextWrap);
    connect(&app, &shell::AppStore::settingsChanged, this, &EditorSection::follow);
    follow();
}

void EditorSection::follow()
{
    const shell::SyncedSettings& s = m_app.settings();
    // Any view mode other than "raw" is shown as "Live preview".
    m_viewMode->setValue(s.editorViewMode == QStringLiteral("raw") ? QStringLiteral("Raw markdown")
                                                                   : QStringLiteral("Live preview"));
    m_lineNumbers->setChecked(s.showLineNumbers);
    m_maxWidth->setValue(maxWidthLabel(s.editorMaxWidth));
    m_wrap->setChecked(s.editorTextWrap);
}

} // namespace penlet::ui::settings

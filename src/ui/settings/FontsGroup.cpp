/*
 * Builds the fonts group and keeps it in step with the application store. The size row asks the
 * store for a new editor font size, and each picker row's click leaves as fontPickerRequested with
 * its own setting. Every settingsChanged runs follow(), which writes the store's current size and
 * font labels back into the rows.
 */
#include "ui/settings/FontsGroup.h"

#include "core/shell/AppStore.h"
#include "ui/settings/ActionRow.h"
#include "ui/settings/FontSizeRow.h"

namespace penlet::ui::settings {

FontsGroup::FontsGroup(shell::AppStore& app, QWidget* parent)
    : SettingsSection({}, {}, parent), m_app(app), m_size(new FontSizeRow),
      m_editor(new ActionRow(FontPickerSheet::title(FontSetting::Editor))),
      m_product(new ActionRow(FontPickerSheet::title(FontSetting::Product))),
      m_mono(new ActionRow(FontPickerSheet::title(FontSetting::Monospace)))
{
    SettingsGroup* group = addGroup();
    group->addRow(m_size);
    const std::pair<ActionRow*, FontSetting> pickers[] = {
        {m_editor, FontSetting::Editor}, {m_product, FontSetting::Product}, {m_mono, FontSetting::Monospace}};
    for (const auto& [row, setting] : pickers) {
        row->setChevron(true);
        group->addRow(row);
        // The lambda captures `setting` by value, so each row reports its own font setting and not
        // the loop's last one.
        connect(row, &ActionRow::clicked, this, [this, setting] { Q_EMIT fontPickerRequested(setting); });
    }
    connect(m_size, &FontSizeRow::sizeRequested, this, [this](int size) { m_app.setEditorFontSize(size); });
    connect(&app, &shell::AppStore::settingsChanged, this, &FontsGroup::follow);
    // Runs once here so the rows show the current settings before any change signal arrives.
    follow();
}

void FontsGroup::follow()
{
    const shell::SyncedSettings& s = m_app.settings();
    m_size->setSize(s.editorFontSize);
    m_editor->setValue(shell::findSansFont(s.editorFontId).label);
    m_product->setValue(shell::findSansFont(s.productFontId).label);
    m_mono->setValue(shell::findMonoFont(s.monoFontId).label);
}

} // namespace penlet::ui::settings

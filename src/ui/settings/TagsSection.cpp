/*
 * The Tags section is one card with a Name/Custom segmented row. Choosing a segment writes the
 * mode to AppStore. Every settingsChanged pushes the stored mode back into the row, so the row
 * follows changes made anywhere, and the direct call sets the starting state.
 */
#include "ui/settings/TagsSection.h"

#include "core/shell/AppStore.h"
#include "ui/settings/SegmentedRow.h"

namespace penlet::ui::settings {

TagsSection::TagsSection(shell::AppStore& app, QWidget* parent)
    : SettingsSection(QStringLiteral("Tags"),
                      QStringLiteral("How tags appear in the navigation pane. In Custom mode, right-click a tag and pick "
                                     "Move up / Move down to reorder. Children only swap with their siblings."),
                      parent),
      m_app(app),
      m_mode(new SegmentedRow(QStringLiteral("Sort by"),
                              {{QStringLiteral("name"), QStringLiteral("Name"), QStringLiteral("Tags Name")},
                               {QStringLiteral("custom"), QStringLiteral("Custom"), QStringLiteral("Tags Custom")}}))
{
    addGroup()->addRow(m_mode);
    // The chosen value string, "name" or "custom", goes straight to the store.
    connect(m_mode, &SegmentedRow::chosen, &app, &shell::AppStore::setTagsSortMode);
    // The row shows what the store holds, not just the last press.
    const auto follow = [this] { m_mode->setValue(m_app.settings().tagsSortMode); };
    connect(&app, &shell::AppStore::settingsChanged, this, follow);
    follow();
}

} // namespace penlet::ui::settings

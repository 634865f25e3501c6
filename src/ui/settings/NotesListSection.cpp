/*
 * Shows two segmented rows for how the notes list is ordered: the sort key and the direction. A
 * choice goes straight to the store's matching setter. On each settingsChanged, follow() checks
 * the stored key and direction and relabels the direction options so their words suit the key.
 */
#include "ui/settings/NotesListSection.h"

#include "core/shell/AppStore.h"
#include "ui/settings/SegmentedRow.h"

namespace penlet::ui::settings {
namespace {

// The values are always "desc" and "asc"; only the texts change. With "name", desc reads "Z → A",
// and with any other key, such as "editTime", it reads "Newest first". Label and accessible name
// get the same text.
QList<SegmentOption> directionOptions(const QString& sortKey)
{
    const bool byName = sortKey == QStringLiteral("name");
    return {{QStringLiteral("desc"), byName ? QStringLiteral("Z \u2192 A") : QStringLiteral("Newest first"),
             byName ? QStringLiteral("Z \u2192 A") : QStringLiteral("Newest first")},
            {QStringLiteral("asc"), byName ? QStringLiteral("A \u2192 Z") : QStringLiteral("Oldest first"),
             byName ? QStringLiteral("A \u2192 Z") : QStringLiteral("Oldest first")}};
}

SegmentOption sortOption(const char* value, const char* label)
{
    const QString text = QString::fromLatin1(label);
    // Example: ("name", "Name") gives value "name", label "Name" and accessible name "Sort by
    // Name".
    return {QString::fromLatin1(value), text, QStringLiteral("Sort by ") + text};
}

} // namespace

NotesListSection::NotesListSection(shell::AppStore& app, QWidget* parent)
    : SettingsSection(QStringLiteral("Notes list"),
                      QStringLiteral("How notes (and tag-filtered notes) are ordered in the middle pane. Pinned notes "
                                     "always stay on top."),
                      parent),
      m_app(app),
      m_key(new SegmentedRow(QStringLiteral("Sort by"), {sortOption("editTime", "Edited"),
                                                         sortOption("createTime", "Created"), sortOption("name", "Name")})),
      m_direction(new SegmentedRow(QStringLiteral("Direction"), directionOptions(app.settings().notesSortKey)))
{
    SettingsGroup* group = addGroup();
    group->addRow(m_key);
    group->addRow(m_direction);
    connect(m_key, &SegmentedRow::chosen, &app, &shell::AppStore::setNotesSortKey);
    connect(m_direction, &SegmentedRow::chosen, &app, &shell::AppStore::setNotesSortDir);
    connect(&app, &shell::AppStore::settingsChanged, this, &NotesListSection::follow);
    follow();
}

void NotesListSection::follow()
{
    const shell::SyncedSettings& s = m_app.settings();
    m_key->setValue(s.notesSortKey);
    // The options keep the same values in the same order, so only the button texts change;
    // setValue then checks the stored direction.
    m_direction->setOptions(directionOptions(s.notesSortKey));
    m_direction->setValue(s.notesSortDir);
}

} // namespace penlet::ui::settings

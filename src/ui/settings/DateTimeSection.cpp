/*
 * Adds a row for each format in DATE_TIME_FORMAT_OPTIONS and stores the clicked format's id; the
 * check mark follows the stored setting on every settingsChanged.
 */
#include "ui/settings/DateTimeSection.h"

#include "core/entries/DateTimeFormats.h"
#include "core/shell/AppStore.h"
#include "ui/settings/DateFormatRow.h"

namespace penlet::ui::settings {

DateTimeSection::DateTimeSection(shell::AppStore& app, QWidget* parent)
    : SettingsSection(QStringLiteral("Date & time"),
                      QStringLiteral("How dates and times appear at the top of journal entries."), parent),
      m_app(app)
{
    SettingsGroup* group = addGroup();
    for (const entries::DateTimeFormatOption& option : entries::DATE_TIME_FORMAT_OPTIONS) {
        auto* row = new DateFormatRow(option);
        group->addRow(row);
        m_rows.append(row);
        connect(row, &DateFormatRow::clicked, this, [this, id = option.id] { m_app.setDateTimeFormat(id); });
    }
    connect(&app, &shell::AppStore::settingsChanged, this, &DateTimeSection::follow);
    follow();
}

void DateTimeSection::follow()
{
    // Only the matching row is set checked; auto-exclusivity clears the others. When no id
    // matches, the earlier check stays.
    for (DateFormatRow* row : std::as_const(m_rows))
        if (row->formatId() == m_app.settings().dateTimeFormat)
            row->setChecked(true);
}

} // namespace penlet::ui::settings

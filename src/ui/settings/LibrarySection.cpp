/*
 * Shows the Journal and Notes switches and keeps at least one surface shown. Each toggle writes to
 * FeatureSwitches and then runs follow(), which rereads both flags and sets both rows. follow()
 * also runs on the features' changed signal. The row of the only surface still shown gets its
 * switch disabled.
 */
#include "ui/settings/LibrarySection.h"

#include "core/shell/FeatureSwitches.h"
#include "ui/settings/LibraryRow.h"
#include "ui/settings/SettingsLook.h"
#include "ui/theme/Icons.h"
#include "ui/theme/ThemeService.h"

#include <QHBoxLayout>

namespace penlet::ui::settings {

LibrarySection::LibrarySection(shell::FeatureSwitches& features, QWidget* parent)
    : SettingsSection(QStringLiteral("Library"), QStringLiteral("Pick which surfaces are available in the app."), parent),
      m_features(features),
      m_journal(new LibraryRow(QStringLiteral("book-open"), QStringLiteral("Journal"),
                               QStringLiteral("Date-stamped entries in a calendar timeline."),
                               QStringLiteral("Show Journal in navigation"))),
      m_notes(new LibraryRow(QStringLiteral("file"), QStringLiteral("Notes"),
                             QStringLiteral("Free-form notes with custom titles and icons. Create as many as you like."),
                             QStringLiteral("Show Notes in navigation")))
{
    SettingsGroup* group = addGroup();
    group->addRow(m_journal);
    group->addRow(m_notes);

    auto* footnote = new QWidget(this);
    auto* line = new QHBoxLayout(footnote);
    line->setContentsMargins(ROW_PADDING_X, 8, ROW_PADDING_X, 0);
    line->setSpacing(6);
    auto* icon = new QLabel(footnote);
    // The pixmap is rebuilt in the current muted tone on each theme change, since the label keeps
    // whatever pixmap it was last given.
    const auto paintIcon = [icon] { icon->setPixmap(featherPixmap(QStringLiteral("info"), toneColor(Tone::Muted), 12, icon->devicePixelRatioF())); };
    paintIcon();
    if (ThemeService* theme = ThemeService::current())
        connect(theme, &ThemeService::themeChanged, icon, paintIcon);
    line->addWidget(icon);
    line->addWidget(new ThemedLabel(QStringLiteral("At least one must stay enabled."), Tone::Muted, 11, 400, footnote), 1);
    addWidget(footnote);

    // The switches refuse to turn off the last surface themselves (with their alert); the rows then
    // show what they kept.
    connect(m_journal, &LibraryRow::toggled, this, [this](bool on) {
        m_features.setJournalEnabled(on);
        // Running follow() right after the write makes the rows show what FeatureSwitches kept,
        // whether or not it took the change.
        follow();
    });
    connect(m_notes, &LibraryRow::toggled, this, [this](bool on) {
        m_features.setNotesEnabled(on);
        follow();
    });
    connect(&features, &shell::FeatureSwitches::changed, this, &LibrarySection::follow);
    // Sets both rows from the current flags before any change arrives.
    follow();
}

void LibrarySection::follow()
{
    const bool journal = m_features.journalEnabled();
    const bool notes = m_features.notesEnabled();
    // A row is locked only when its surface is on and the other is off. Example: journal on and
    // notes off gives Journal (true, true) and Notes (false, false), so only the Notes switch can
    // be used, to turn Notes on. With both on, neither row is locked.
    m_journal->setState(journal, journal && !notes);
    m_notes->setState(notes, notes && !journal);
}

} // namespace penlet::ui::settings

/*
 * Maps each of the five shell sections to its English display name; any other value falls through
 * the switch and gets an empty string.
 */
#include "ui/frame/SectionTitle.h"

namespace penlet::ui {

QString sectionTitle(shell::Section section)
{
    switch (section) {
    case shell::Section::Journal:
        return QStringLiteral("Journal");
    case shell::Section::Notes:
        return QStringLiteral("Notes");
    case shell::Section::Pinned:
        return QStringLiteral("Pinned");
    case shell::Section::Trash:
        return QStringLiteral("Trash");
    case shell::Section::Settings:
        return QStringLiteral("Settings");
    }
    return {};
}

} // namespace penlet::ui

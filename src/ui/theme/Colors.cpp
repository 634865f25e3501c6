/*
 * Converts a palette of colour strings into QColors, one by one, in the order the struct declares
 * its fields.
 */
#include "ui/theme/Colors.h"

namespace penlet::ui {

UiColors UiColors::from(const shell::Palette& p)
{
    // A string that QColor cannot parse gives an invalid colour rather than an error.
    const auto c = [](const QString& hex) { return QColor::fromString(hex); };
    return UiColors{c(p.bg),     c(p.surface), c(p.text),        c(p.textSecondary), c(p.textMuted), c(p.border),
                    c(p.accent), c(p.accentLight), c(p.destructive), c(p.saving),    c(p.synced)};
}

} // namespace penlet::ui

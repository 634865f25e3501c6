#pragma once

#include "core/shell/Themes.h"

#include <QColor>

namespace penlet::ui {

// The active palette as QColors, for painting.
struct UiColors
{
    QColor bg, surface, text, textSecondary, textMuted, border, accent, accentLight, destructive, saving, synced;

    static UiColors from(const shell::Palette& palette);
};

} // namespace penlet::ui

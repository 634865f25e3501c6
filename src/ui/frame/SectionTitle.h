#pragma once

#include "core/shell/Location.h"

#include <QString>

namespace penlet::ui {

// The name a section goes by in the panes and tabs: "Journal", "Notes", …
QString sectionTitle(shell::Section section);

} // namespace penlet::ui

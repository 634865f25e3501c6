#pragma once

#include "ui/search/SearchPalette.h"

#include <functional>

namespace penlet::ui {

class RootFrame;

// Makes `frame` show the search palette while search is open: a chosen result replaces the
// location and closes it, Escape and the backdrop close it. `wire` connects each new palette to
// whatever announces index changes.
void installSearchPalette(RootFrame& frame, SearchPaletteContext context,
                          std::function<void(SearchPalette&)> wire = {});

} // namespace penlet::ui

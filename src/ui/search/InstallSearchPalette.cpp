/*
 * Gives the frame a factory that makes a new search palette on request, connects its close and
 * open signals to the frame and then hands it to the optional `wire` callback.
 */
#include "ui/search/InstallSearchPalette.h"

#include "ui/frame/RootFrame.h"

namespace penlet::ui {

void installSearchPalette(RootFrame& frame, SearchPaletteContext context, std::function<void(SearchPalette&)> wire)
{
    frame.setSearchPaletteFactory([context, wire = std::move(wire)](RootFrame& host) -> QWidget* {
        auto* palette = new SearchPalette(context, &host);
        // `host` is captured by reference; it is also the connection context, so these connections
        // end when it does.
        QObject::connect(palette, &SearchPalette::closeRequested, &host, [&host] { host.setSearchOpen(false); });
        QObject::connect(palette, &SearchPalette::openRequested, &host, [&host](const shell::Location& location) {
            host.setLocation(location);
            host.setSearchOpen(false);
        });
        if (wire)
            wire(*palette);
        return palette;
    });
}

} // namespace penlet::ui

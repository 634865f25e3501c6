#pragma once

#include <QList>
#include <QString>

#include <functional>

namespace penlet::ui {

// One row of a ContextMenu.
struct MenuItem
{
    QString label;
    QString icon; // glyph name from the icon set, e.g. "scissors"
    std::function<void()> onPress;
    bool separator = false; // draw a divider above the item
    bool destructive = false;
    bool disabled = false;
};

using MenuItems = QList<MenuItem>;

} // namespace penlet::ui

#pragma once

class QWidget;

namespace penlet::ui {

// Which Edit-menu items can act on the focused widget: the text widgets' own undo history,
// selection, read-only state and the clipboard. Nothing is available without a text widget.
struct EditAvailability
{
    bool undo = false;
    bool redo = false;
    bool cut = false;
    bool copy = false;
    bool paste = false;
    bool selectAll = false;
};

EditAvailability editAvailability(const QWidget* focus);

} // namespace penlet::ui

#pragma once

#include <QList>

class QWidget;

namespace penlet::ui {

// The widgets inside `container` that Tab stops at (shown, enabled, taking Tab focus), in the
// order Tab visits them.
QList<QWidget*> tabStops(QWidget* container);

// Moves the focus to the next (or previous) tab stop inside `container`, going round, so that the
// focus never leaves it (a dialog or a sheet over the window). False when nothing inside takes it.
bool moveFocusWithin(QWidget* container, bool next);

} // namespace penlet::ui

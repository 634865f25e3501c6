#pragma once

#include <QWidget>

#include <functional>

namespace penlet::ui {

// Builds the settings screen for a layout: with a close action in the three-pane layout ("Done"),
// without one in the narrow layout.
using SettingsFactory = std::function<QWidget*(QWidget* parent, std::function<void()> close)>;

} // namespace penlet::ui

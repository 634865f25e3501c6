#pragma once

#include "ui/frame/DatabaseState.h"

class QStackedLayout;
class QWidget;

namespace penlet::ui {

class DatabaseErrorView;

// Both layouts put the skeleton and the error view beside their content in one stack.
void showDatabaseState(QStackedLayout& states, const DatabaseState& state, QWidget* content, QWidget* skeleton,
                       DatabaseErrorView* error);

} // namespace penlet::ui

#pragma once

#include "ui/common/SheetFrame.h"

namespace penlet::ui {

// "More", behind the narrow layout's Others tab: Search, Trash and Settings. Choosing a row
// closes the sheet first, then announces the choice.
class OthersSheet : public SheetFrame
{
    Q_OBJECT

public:
    explicit OthersSheet(QWidget* window);

Q_SIGNALS:
    void searchChosen();
    void trashChosen();
    void settingsChosen();
};

} // namespace penlet::ui

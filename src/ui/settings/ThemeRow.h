#pragma once

#include "ui/settings/ActionRow.h"

namespace penlet::ui {
class ThemeService;
}

namespace penlet::ui::settings {

// "Theme": two round swatches (the chosen light, then the chosen dark theme, each split into its
// background and accent) before "{light} · {dark}" and a chevron.
class ThemeRow : public ActionRow
{
    Q_OBJECT

public:
    ThemeRow(ThemeService& theme, QWidget* parent = nullptr);

protected:
    int paintDecoration(QPainter& painter, int right) override;

private:
    void follow();

    ThemeService& m_theme;
};

} // namespace penlet::ui::settings

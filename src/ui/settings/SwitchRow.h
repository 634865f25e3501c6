#pragma once

#include <QWidget>

namespace penlet::ui {
class ToggleSwitch;
}

namespace penlet::ui::settings {

// The label and a switch at the right.
class SwitchRow : public QWidget
{
    Q_OBJECT

public:
    SwitchRow(const QString& label, const QString& switchName, QWidget* parent = nullptr);
    ToggleSwitch* toggle() const { return m_switch; }
    // Mirrors the preference without animating.
    void setChecked(bool checked);

Q_SIGNALS:
    void toggled(bool checked);

private:
    ToggleSwitch* m_switch;
};

} // namespace penlet::ui::settings

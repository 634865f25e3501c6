#pragma once

#include <QWidget>

namespace penlet::ui {
class ToggleSwitch;
}

namespace penlet::ui::settings {

class ThemedLabel;

// One surface of the library: an icon tile, the title with a small "Visible"/"Hidden" status, a
// description, and the switch that shows or hides the surface in navigation.
class LibraryRow : public QWidget
{
    Q_OBJECT

public:
    LibraryRow(const QString& glyph, const QString& title, const QString& description, const QString& switchName,
               QWidget* parent = nullptr);
    ToggleSwitch* toggle() const { return m_switch; }
    // `on`: the surface is shown; `locked`: it is the last one shown, so the switch is disabled.
    void setState(bool on, bool locked);
    QString status() const;

Q_SIGNALS:
    void toggled(bool on);

private:
    QWidget* m_tile;
    ThemedLabel* m_status;
    ToggleSwitch* m_switch;
};

} // namespace penlet::ui::settings

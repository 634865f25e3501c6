/*
 * A preference row with a label and a switch. User clicks are re-emitted as toggled, while
 * setChecked mirrors outside changes without animation.
 */
#include "ui/settings/SwitchRow.h"

#include "ui/common/ToggleSwitch.h"
#include "ui/settings/SettingsLook.h"

#include <QHBoxLayout>

namespace penlet::ui::settings {

SwitchRow::SwitchRow(const QString& label, const QString& switchName, QWidget* parent)
    : QWidget(parent), m_switch(new ToggleSwitch(this))
{
    m_switch->setAccessibleName(switchName);
    auto* row = new QHBoxLayout(this);
    // Vertical padding is ROW_PADDING_Y minus 5 (9 with 14), and the right padding is 2 less than
    // the left.
    row->setContentsMargins(ROW_PADDING_X, ROW_PADDING_Y - 5, ROW_PADDING_X - 2, ROW_PADDING_Y - 5);
    row->addWidget(new ThemedLabel(label, Tone::Text, 15, 400, this), 1);
    row->addWidget(m_switch);
    // Forwards clicked, which comes from the user, rather than a change of state.
    connect(m_switch, &ToggleSwitch::clicked, this, &SwitchRow::toggled);
}

void SwitchRow::setChecked(bool checked)
{
    // Nothing happens when the switch is already in that state, so repeated mirroring leaves it
    // untouched.
    if (m_switch->isChecked() != checked)
        m_switch->setCheckedInstantly(checked);
}

} // namespace penlet::ui::settings

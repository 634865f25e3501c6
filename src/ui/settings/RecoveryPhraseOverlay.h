#pragma once

#include "ui/common/ModalCard.h"

namespace penlet::ui {

class RecoveryScreen;

namespace settings {

// The recovery screen's read-only form over the whole window, opened from the settings screen
// once the passphrase was checked. "Done" or Escape closes it; the phrase is wiped with it.
class RecoveryPhraseOverlay : public ModalCard
{
    Q_OBJECT

public:
    static RecoveryPhraseOverlay* open(QWidget* window, const QString& phrase);

    RecoveryScreen* screen() const { return m_screen; }

protected:
    void placePanel() override;

private:
    RecoveryPhraseOverlay(QWidget* window, const QString& phrase);

    RecoveryScreen* m_screen;
};

} // namespace settings
} // namespace penlet::ui

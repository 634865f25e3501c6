/*
 * Puts the recovery screen's show-again form in a modal card that covers the whole window. The
 * screen's closeRequested closes the card.
 */
#include "ui/settings/RecoveryPhraseOverlay.h"

#include "ui/auth/RecoveryScreen.h"

#include <QVBoxLayout>

namespace penlet::ui::settings {

RecoveryPhraseOverlay* RecoveryPhraseOverlay::open(QWidget* window, const QString& phrase)
{
    auto* overlay = new RecoveryPhraseOverlay(window, phrase);
    overlay->show();
    overlay->raise();
    return overlay;
}

RecoveryPhraseOverlay::RecoveryPhraseOverlay(QWidget* window, const QString& phrase)
    : ModalCard(window, QStringLiteral("Close recovery phrase")), m_screen(RecoveryScreen::showAgain(phrase))
{
    // Zero margins let the screen fill the panel edge to edge.
    auto* layout = new QVBoxLayout(panel());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_screen);
    // Closing goes through the card, so the screen leaves together with its overlay.
    connect(m_screen, &RecoveryScreen::closeRequested, this, &QWidget::close);
    placePanel();
}

void RecoveryPhraseOverlay::placePanel()
{
    // The screen is a page of its own: it covers the window.
    panel()->setGeometry(rect());
}

} // namespace penlet::ui::settings

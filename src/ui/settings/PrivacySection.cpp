/*
 * Shows two fixed protection facts, an optional recovery-phrase action and the live sync status.
 * The action is added only when the context brings a passphrase check. Clicking it opens the
 * passphrase prompt, and `verified` turns the master key into its phrase and opens the overlay.
 * m_open holds whichever of the two is open, and the overlay closes itself once the master key is
 * gone.
 */
#include "ui/settings/PrivacySection.h"

#include "core/crypto/RecoveryPhrase.h"
#include "core/shell/AppStore.h"
#include "ui/settings/ActionRow.h"
#include "ui/settings/InfoRow.h"
#include "ui/settings/PassphrasePrompt.h"
#include "ui/settings/RecoveryPhraseOverlay.h"

namespace penlet::ui::settings {

PrivacySection::PrivacySection(const SettingsContext& context, QWidget* parent)
    : SettingsSection(QStringLiteral("Privacy & sync"), {}, parent), m_app(context.app),
      m_checkPassphrase(context.checkPassphrase),
      m_status(
          new InfoRow(QStringLiteral("Sync status"), context.app.syncStatus(), QStringLiteral("refresh-cw")))
{
    SettingsGroup* group = addGroup();
    group->addRow(new InfoRow(QStringLiteral("Encryption"), QStringLiteral("End to end"), QStringLiteral("lock")));
    group->addRow(new InfoRow(QStringLiteral("Master key"), QStringLiteral("On device only"), QStringLiteral("lock")));
    // An empty check leaves the recovery-phrase row out.
    if (m_checkPassphrase) {
        auto* phrase = new ActionRow(QStringLiteral("Show recovery phrase"));
        phrase->setChevron(true);
        group->addRow(phrase);
        connect(phrase, &ActionRow::clicked, this, &PrivacySection::showRecoveryPhrase);
    }
    group->addRow(m_status);
    // The state's own word, as the sync indicator reads it.
    connect(&m_app, &shell::AppStore::syncStatusChanged, this,
            [this] { m_status->setValue(m_app.syncStatus()); });
}

void PrivacySection::showRecoveryPhrase()
{
    // m_open is a QPointer, so it turns null when the prompt or overlay is destroyed, and only
    // then can another open.
    if (m_open || !m_app.hasMasterKey())
        return;
    auto* prompt = PassphrasePrompt::open(window(), m_checkPassphrase);
    m_open = prompt;
    connect(prompt, &PassphrasePrompt::verified, this, [this] {
        const crypto::MasterKey* key = m_app.masterKey();
        // The key may be gone by the time the prompt is verified; then nothing is shown.
        if (!key)
            return;
        auto* overlay = RecoveryPhraseOverlay::open(window(), crypto::masterKeyToRecoveryPhrase(key->view()));
        // The overlay takes the prompt's place in m_open, so clicks while the phrase is on screen
        // are ignored too.
        m_open = overlay;
        // Signed out meanwhile (the menu, or the server): the phrase goes with the key.
        connect(&m_app, &shell::AppStore::masterKeyChanged, overlay, [this, overlay] {
            if (!m_app.hasMasterKey())
                overlay->close();
        });
    });
}

} // namespace penlet::ui::settings

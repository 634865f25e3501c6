#pragma once

#include <QString>
#include <QStringView>

#include <optional>

namespace penlet {
class PreferenceStorage;
}

namespace penlet::keys {

// The preference item naming the accounts whose new recovery phrase has not been confirmed on
// this device: a JSON object from user id to the welcome note to open afterwards ("" for none).
inline constexpr QStringView RECOVERY_PENDING_ITEM = u"penlet_recovery_pending";

// First-time set-up marks the account before its key is stored anywhere, so that any start that
// finds the key also finds the mark and returns to the recovery screen; confirming the phrase
// removes it. An account without a mark counts as confirmed, which covers every account set up
// before the mark existed. The mark survives sign-out (preferences stay on the device): the same
// account signing in again still owes the confirmation.
void markRecoveryPending(PreferenceStorage& storage, const QString& userId, const QString& welcomeId = {});
void markRecoveryConfirmed(PreferenceStorage& storage, const QString& userId);
// While the account's phrase is unconfirmed: the welcome note id given with the mark (may be
// empty); otherwise nothing.
std::optional<QString> pendingRecovery(const PreferenceStorage& storage, const QString& userId);

} // namespace penlet::keys

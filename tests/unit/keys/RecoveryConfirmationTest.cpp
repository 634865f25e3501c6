#include "core/keys/RecoveryConfirmation.h"
#include "core/common/MemoryPreferenceStorage.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace penlet::keys::test {
namespace {

TEST(RecoveryConfirmation, MarksEachAccountUntilItConfirms)
{
    MemoryPreferenceStorage storage;
    const QString ada = u"00000000-0000-4000-8000-00000000000a"_s;
    const QString bob = u"00000000-0000-4000-8000-00000000000b"_s;
    // An account from before the mark existed has none: it counts as confirmed.
    EXPECT_EQ(pendingRecovery(storage, ada), std::nullopt);

    markRecoveryPending(storage, ada);
    markRecoveryPending(storage, bob, u"welcome-b"_s);
    EXPECT_EQ(pendingRecovery(storage, ada), QString());
    markRecoveryPending(storage, ada, u"welcome-a"_s); // the welcome note, once it exists
    EXPECT_EQ(pendingRecovery(storage, ada), u"welcome-a"_s);

    markRecoveryConfirmed(storage, ada);
    EXPECT_EQ(pendingRecovery(storage, ada), std::nullopt);
    EXPECT_EQ(pendingRecovery(storage, bob), u"welcome-b"_s); // the other account still owes it
    markRecoveryConfirmed(storage, bob);
    EXPECT_FALSE(storage.contains(RECOVERY_PENDING_ITEM.toString())); // nothing left behind

    EXPECT_EQ(pendingRecovery(storage, QString()), std::nullopt);
    storage.setItem(RECOVERY_PENDING_ITEM.toString(), u"[not an object"_s);
    EXPECT_EQ(pendingRecovery(storage, ada), std::nullopt);
    markRecoveryPending(storage, ada); // a damaged item is replaced, not kept
    EXPECT_EQ(pendingRecovery(storage, ada), QString());
}

} // namespace
} // namespace penlet::keys::test

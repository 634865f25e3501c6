#pragma once

#include "core/crypto/MasterKey.h"

#include <QByteArrayView>

#include <memory>

namespace penlet::crypto {

// The master key as it travels: one immutable key object shared by the application store, the
// coroutine frames and the database jobs that use it, wiped when the last of them lets go. Null
// while locked. Copies of the pointer share the one key; nothing copies its bytes.
using SharedKey = std::shared_ptr<const MasterKey>;

// Takes `key` over (its bytes move, the source is wiped); null for an empty key.
inline SharedKey shareKey(MasterKey key)
{
    if (key.isEmpty())
        return nullptr;
    return std::make_shared<const MasterKey>(std::move(key));
}

// The bytes for one synchronous call into the store or crypto functions; empty while locked.
// Borrowed: valid while `key` is held.
inline QByteArrayView keyView(const SharedKey& key) noexcept
{
    return key ? key->view() : QByteArrayView();
}

} // namespace penlet::crypto

#include "TestBytes.h"

#include "core/crypto/MasterKey.h"
#include "core/crypto/WipeBytes.h"

#include <algorithm>
#include <array>
#include <memory>
#include <new>

using namespace penlet::crypto;
using namespace penlet::crypto::test;

namespace {

bool allZero(const unsigned char* data, size_t size)
{
    return std::all_of(data, data + size, [](unsigned char b) { return b == 0; });
}

} // namespace

TEST(MasterKey, HoldsExactlyThirtyTwoBytes)
{
    EXPECT_EQ(errorOf([] { MasterKey::fromBytes(repeated('\x01', 31)); }),
              QStringLiteral("Invalid key length: expected 32 bytes, got 31"));
    const MasterKey key = MasterKey::fromBytes(repeated('\x01', 32));
    EXPECT_FALSE(key.isEmpty());
    EXPECT_EQ(key.view().toByteArray(), repeated('\x01', 32));
    EXPECT_TRUE(MasterKey().view().isEmpty());
}

TEST(MasterKey, ClearMoveAndCloneLeaveNoStrayKey)
{
    MasterKey key = MasterKey::fromBytes(repeated('\x05', 32));
    const MasterKey copy = key.clone();
    EXPECT_TRUE(copy == key);

    MasterKey moved = std::move(key);
    EXPECT_TRUE(key.isEmpty()); // NOLINT(bugprone-use-after-move): the point of the test
    EXPECT_TRUE(moved == copy);

    moved.clear();
    EXPECT_TRUE(moved.isEmpty());
    EXPECT_TRUE(moved.view().isEmpty());
    EXPECT_FALSE(moved == copy);
}

TEST(MasterKey, DestructionWipesTheBytes)
{
    alignas(MasterKey) std::array<unsigned char, sizeof(MasterKey)> storage{};
    auto* key = new (storage.data()) MasterKey(MasterKey::fromBytes(repeated('\x7f', 32)));
    ASSERT_FALSE(allZero(storage.data(), storage.size()));
    std::destroy_at(key);
    EXPECT_TRUE(allZero(storage.data(), storage.size()));
}

TEST(WipeBytes, ZeroesBuffersAndLeavesAbsentOnesAlone)
{
    wipeBytes(static_cast<QByteArray*>(nullptr));
    QByteArray empty;
    wipeBytes(&empty);
    EXPECT_TRUE(empty.isEmpty());

    QByteArray secret("secret bytes");
    wipeBytes(&secret);
    EXPECT_EQ(secret, QByteArray(12, '\0'));

    std::array<std::byte, 4> raw{std::byte{1}, std::byte{2}, std::byte{3}, std::byte{4}};
    wipeBytes(std::span<std::byte>(raw));
    EXPECT_TRUE(allZero(reinterpret_cast<const unsigned char*>(raw.data()), raw.size()));
    wipeBytes(std::span<std::byte>());
}

/*
 * Tests the lifetime rules of MasterKey and SharedKey, and the wipe helpers they depend on.
 * MasterKey takes exactly 32 bytes, comes out empty after a move or clear, and zeroes its own
 * storage when it is destroyed, which placement new into a zeroed array makes visible. SharedKey
 * copies point at one key, and a custom allocator passed to allocate_shared inspects the freed
 * block to prove that the bytes are gone once the last holder resets. wipeBytes and wipeText must
 * zero an implicitly shared buffer in place, and must leave null, empty and literal text
 * untouched.
 */
#include "TestBytes.h"

#include "core/crypto/MasterKey.h"
#include "core/crypto/SharedKey.h"
#include "core/crypto/WipeBytes.h"

#include <algorithm>
#include <array>
#include <memory>
#include <new>

using namespace penlet::crypto;
using namespace penlet::crypto::test;

namespace {

// Gives true for a size of 0, since all_of over an empty range is true.
bool allZero(const unsigned char* data, size_t size)
{
    return std::all_of(data, data + size, [](unsigned char b) { return b == 0; });
}

// Gives the shared key its block and, when the block comes back, records whether the key's bytes
// were still in it: the block is read just before it is freed, never after.
struct BlockReport
{
    // The key bytes to look for in the freed block.
    QByteArray pattern;
    // Counts deallocations, so a test can tell that the shared block was freed exactly once.
    int returned = 0;
    // Overwritten on each deallocation, so it describes the most recently freed block.
    bool keyLeftBehind = false;
};

template <typename T> struct InspectingAllocator
{
    using value_type = T;
    explicit InspectingAllocator(BlockReport* r) : report(r) {}
    // allocate_shared rebinds the allocator to its own internal type; this converting constructor
    // keeps the same report pointer across that rebind.
    template <typename U> InspectingAllocator(const InspectingAllocator<U>& other) : report(other.report) {}

    T* allocate(size_t n) { return static_cast<T*>(::operator new(n * sizeof(T))); }
    void deallocate(T* block, size_t n)
    {
        // fromRawData reads the block in place without copying it, and the read happens before
        // operator delete.
        const QByteArray seen = QByteArray::fromRawData(reinterpret_cast<const char*>(block),
                                                        static_cast<qsizetype>(n * sizeof(T)));
        report->keyLeftBehind = seen.indexOf(report->pattern) >= 0;
        ++report->returned;
        ::operator delete(block);
    }
    // Two allocators count as equal only when they feed the same report.
    template <typename U> bool operator==(const InspectingAllocator<U>& other) const
    {
        return report == other.report;
    }

    BlockReport* report;
};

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
    // The storage starts zeroed and stays owned by the test, so its bytes can still be read after
    // destroy_at without touching freed memory.
    alignas(MasterKey) std::array<unsigned char, sizeof(MasterKey)> storage{};
    auto* key = new (storage.data()) MasterKey(MasterKey::fromBytes(repeated('\x7f', 32)));
    // Construction must leave something non-zero in the storage, or the later all-zero check would
    // prove nothing.
    ASSERT_FALSE(allZero(storage.data(), storage.size()));
    std::destroy_at(key);
    EXPECT_TRUE(allZero(storage.data(), storage.size()));
}

TEST(WipeBytes, ZeroesBuffersAndLeavesAbsentOnesAlone)
{
    // A null pointer, an empty array and an empty span must each be accepted without effect.
    wipeBytes(static_cast<QByteArray*>(nullptr));
    QByteArray empty;
    wipeBytes(&empty);
    EXPECT_TRUE(empty.isEmpty());

    QByteArray secret("secret bytes");
    wipeBytes(&secret);
    // The length is kept at 12; only the contents become zero.
    EXPECT_EQ(secret, QByteArray(12, '\0'));

    std::array<std::byte, 4> raw{std::byte{1}, std::byte{2}, std::byte{3}, std::byte{4}};
    wipeBytes(std::span<std::byte>(raw));
    EXPECT_TRUE(allZero(reinterpret_cast<const unsigned char*>(raw.data()), raw.size()));
    wipeBytes(std::span<std::byte>());
}

TEST(SharedKey, CopiesShareOneKeyThatIsWipedWhenTheLastLetsGo)
{
    // The pattern is 32 bytes of 0x7f, and the key is built from those same bytes.
    BlockReport report{repeated('\x7f', 32)};
    SharedKey first = std::allocate_shared<MasterKey>(InspectingAllocator<MasterKey>(&report),
                                                      MasterKey::fromBytes(report.pattern));
    // The copy shares the key, so both pointers name the same object.
    SharedKey second = first;             // as a database job captures it
    EXPECT_EQ(second.get(), first.get()); // one set of bytes, not two

    first.reset();
    // The first reset must not free anything while the second holder remains.
    EXPECT_EQ(report.returned, 0);
    EXPECT_EQ(keyView(second).toByteArray(), report.pattern); // still there for the last holder

    second.reset();
    // The last reset frees the one block, and the key pattern must not be found in it.
    ASSERT_EQ(report.returned, 1);
    EXPECT_FALSE(report.keyLeftBehind);
}

TEST(SharedKey, TakesTheKeyOverAndIsNullWhileLocked)
{
    MasterKey key = MasterKey::fromBytes(repeated('\x21', 32));
    // shareKey takes the key over, leaving the source empty; an empty key yields nullptr, and
    // keyView of nullptr is an empty view.
    const SharedKey shared = shareKey(std::move(key));
    EXPECT_TRUE(key.isEmpty()); // NOLINT(bugprone-use-after-move): the source is wiped
    ASSERT_TRUE(shared);
    EXPECT_EQ(keyView(shared).toByteArray(), repeated('\x21', 32));
    EXPECT_EQ(shareKey(MasterKey()), nullptr);
    EXPECT_TRUE(keyView(nullptr).isEmpty());
}

TEST(WipeBytes, WipesTheSharedBufferItselfNotADetachedCopy)
{
    QString secret(20, u'x');
    // Copying a QString shares its buffer, so zeros seen through the sharer prove that the wipe
    // wrote into that buffer instead of a detached copy.
    const QString sharer = secret; // another holder of the same buffer
    wipeText(&secret);
    EXPECT_EQ(sharer, QString(20, QChar(u'\0')));

    QByteArray bytes(12, 's');
    const QByteArray copy = bytes;
    wipeBytes(&bytes);
    EXPECT_EQ(copy, QByteArray(12, '\0'));

    // Text the buffer does not own (a literal in read-only memory) is left alone.
    QString literal = QStringLiteral("literal");
    // A QStringLiteral points at static data, which must come back unchanged.
    wipeText(&literal);
    EXPECT_EQ(literal, QStringLiteral("literal"));
    wipeText(nullptr);
}

// A change's frames are built from one shared serialisation of its row; each subscriber's frame
// must still read exactly as if it had been built alone.
#include "realtime/ChangePayload.h"
#include "realtime/Serializer.h"

#include <gtest/gtest.h>

using namespace penlet::server;
using namespace penlet::server::realtime;
using ojson = nlohmann::ordered_json;

TEST(ChangePayloadTest, EverySubscribersFrameMatchesTheFrameBuiltForItAlone)
{
    const rest::Table* entries = rest::findTable("encrypted_entries");
    ASSERT_NE(entries, nullptr);
    // Quotes, non-ASCII text and a byte that is not UTF-8 (stored values are replaced, not refused).
    ojson record = {{"id", "e\"1"},
                    {"user_id", "u1"},
                    {"date", "2024-05-14"},
                    {"entry_type", "note"},
                    {"encrypted_blob", "caf\xC3\xA9 \xFF"},
                    {"nonce", "n"},
                    {"updated_at", "v1"}};
    ojson old = record;
    old["updated_at"] = "v0";
    const std::vector<Change> changes = {
        {entries, ChangeType::Insert, "u1", record, ojson(), 1715644800123},
        {entries, ChangeType::Update, "u1", record, old, 1715644800123},
        {entries, ChangeType::Delete, "u1", ojson(), old, 1715644800123},
    };
    const std::vector<std::pair<std::string, ojson>> subscribers = {
        {"realtime:entries:u1", ojson::array({7})},
        {"realtime:\"quoted\" \xE2\x9C\x93", ojson::array({7, 134217727})},
        {"realtime:entries:u1", ojson::array({3})},
    };
    for (const Change& change : changes) {
        ChangePayload shared(change);
        for (const Vsn vsn : {Vsn::V2, Vsn::V1})
            for (const auto& [topic, ids] : subscribers) {
                const Frame alone{nullptr, nullptr, topic, "postgres_changes",
                                  ojson{{"ids", ids}, {"data", ChangePayload::data(change)}}};
                EXPECT_EQ(shared.frame(vsn, topic, ids), encodeFrame(alone, vsn));
            }
    }
}

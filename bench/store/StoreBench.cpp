// Local-store figures on 10,000 entries of about 2 KB each (PENLET_BENCH_ENTRIES sets another size).
#include "BenchCorpus.h"
#include "core/bridge/Connection.h"
#include "core/common/Clock.h"
#include "core/common/Ids.h"
#include "core/crypto/Envelope.h"
#include "core/store/EntryBody.h"
#include "core/store/EntryRepository.h"
#include "core/store/Migrations.h"
#include "core/store/TagIndex.h"
#include "core/store/TagRename.h"
#include "RunBenchmarks.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sodium.h>
#include <sqlite3.h>

#include <algorithm>
#include <memory>
#include <vector>

using namespace Qt::StringLiterals;
using namespace penlet;

namespace {

// Entry count from PENLET_BENCH_ENTRIES (10000 when unset or not positive); only the first
// RENAMED_ENTRIES bodies carry #renamed/child, e.g. 1000 of 10000, or all 500 when the count is
// 500, which is the figure the rename benchmark checks.
const int ENTRY_COUNT = bench::corpusSize();
const int RENAMED_ENTRIES = std::min(1000, ENTRY_COUNT);

// One store shared by every benchmark here: a migrated database in a temporary folder, a fixed
// 32-byte key the bodies are encrypted with, the entry ids in insertion order and a manual clock
// for timestamps.
struct Corpus
{
    QTemporaryDir dir;
    std::unique_ptr<bridge::Connection> db;
    QByteArray key = QByteArray(32, '\x42');
    QStringList ids;
    ManualClock clock;
};

// ~2 KB of Markdown with a title, a few tags and paragraphs.
QString bodyFor(int i)
{
    // Example: i = 41 gives "# Entry 41", tags #topic1, #area/sub6 and, since 41 is below
    // RENAMED_ENTRIES, #renamed/child; the filler sentence is then appended until the text reaches
    // at least 2000 characters.
    QString text = u"# Entry "_s + QString::number(i) + u"\n\n#topic"_s + QString::number(i % 40) +
                   u" #area/sub"_s + QString::number(i % 7) +
                   (i < RENAMED_ENTRIES ? u" #renamed/child"_s : QString()) + u"\n\n"_s;
    while (text.size() < 2000)
        text +=
            u"Lorem ipsum dolor sit amet, consectetur adipiscing elit, sed do eiusmod tempor incididunt. "_s;
    return text;
}

Corpus& corpus()
{
    // Built on the first call and never freed, so all benchmarks share one database and see what
    // earlier ones changed (tags renamed, index timestamps reset). Each benchmark calls corpus()
    // before its timing loop, so the build is not counted.
    static Corpus* c = [] {
        auto* made = new Corpus;
        made->db = bridge::Connection::open(made->dir.filePath(u"penlet.db"_s));
        store::runMigrations(*made->db);
        // All inserts in one transaction; rows go in as already synced journal entries, each one
        // second after the previous, so no two dates are equal.
        made->db->transaction([&] {
            for (int i = 0; i < ENTRY_COUNT; ++i) {
                const auto body = crypto::encrypt(bodyFor(i), made->key);
                const QString id = newEntryId();
                const QString t = toIsoTimestamp(made->clock.now().addSecs(i));
                made->db->run(
                    u"INSERT INTO entries (id, date, entry_type, encrypted_blob, nonce, created_at, "
                    "updated_at, sync_status) VALUES (?, ?, 'journal', ?, ?, ?, ?, 'synced')"_s,
                    {id, t, body.ciphertext, body.nonce, t, t});
                made->ids.append(id);
            }
        });
        // Tags are indexed once here so the benchmarks start from an indexed store, as after a
        // sync.
        store::indexDirtyEntryTags(*made->db, made->key);
        return made;
    }();
    return *c;
}

void BM_getEntriesPageDecrypted(benchmark::State& state)
{
    Corpus& c = corpus();
    for (auto _ : state) {
        // First page of 50 with every body decrypted; summing the lengths keeps the work from
        // being optimised away.
        const auto page = store::getEntries(*c.db, 50, 0);
        qsizetype total = 0;
        for (const auto& entry : page)
            total += store::readEntryContent(entry, c.key).size();
        benchmark::DoNotOptimize(total);
    }
}
BENCHMARK(BM_getEntriesPageDecrypted)->Unit(benchmark::kMicrosecond);

// The same query through SQLite's C API and the same bodies opened with libsodium directly.
void BM_rawPageAndSecretboxOpen(benchmark::State& state)
{
    Corpus& c = corpus();
    sqlite3* raw = nullptr;
    // A second, read-only connection to the same file, opened once outside the timed loop.
    sqlite3_open_v2(c.db->filePath().toUtf8().constData(), &raw, SQLITE_OPEN_READONLY, nullptr);
    const char* sql =
        "SELECT * FROM entries WHERE deleted_at IS NULL ORDER BY pinned_at DESC, (date IS NULL) ASC, "
        "date DESC, updated_at DESC, id ASC LIMIT ? OFFSET ?";
    std::vector<unsigned char> cipher(8192), plain(8192);
    unsigned char nonce[crypto_secretbox_NONCEBYTES];
    const auto* key = reinterpret_cast<const unsigned char*>(c.key.constData());
    for (auto _ : state) {
        sqlite3_stmt* stmt = nullptr;
        // Prepared again on every iteration, as a fresh query would be.
        sqlite3_prepare_v2(raw, sql, -1, &stmt, nullptr);
        sqlite3_bind_int(stmt, 1, 50);
        sqlite3_bind_int(stmt, 2, 0);
        const int columns = sqlite3_column_count(stmt);
        size_t total = 0;
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            int blobColumn = -1, nonceColumn = -1;
            // Column positions are looked up by name on each row and every column is read as text,
            // so this path does the work of building a whole row, not only the body.
            for (int col = 0; col < columns; ++col) {
                const char* name = sqlite3_column_name(stmt, col);
                if (qstrcmp(name, "encrypted_blob") == 0)
                    blobColumn = col;
                else if (qstrcmp(name, "nonce") == 0)
                    nonceColumn = col;
                benchmark::DoNotOptimize(sqlite3_column_text(stmt, col));
            }
            size_t cipherLen = 0, nonceLen = 0;
            const auto* blob = reinterpret_cast<const char*>(sqlite3_column_text(stmt, blobColumn));
            const auto* nonceText = reinterpret_cast<const char*>(sqlite3_column_text(stmt, nonceColumn));
            // Base64 text is decoded into the 8192-byte buffers, room enough for a ~2 KB body; the
            // plaintext length counted is the ciphertext length less the MAC.
            sodium_base642bin(cipher.data(), cipher.size(), blob,
                              size_t(sqlite3_column_bytes(stmt, blobColumn)), nullptr, &cipherLen, nullptr,
                              sodium_base64_VARIANT_ORIGINAL);
            sodium_base642bin(nonce, sizeof nonce, nonceText, size_t(sqlite3_column_bytes(stmt, nonceColumn)),
                              nullptr, &nonceLen, nullptr, sodium_base64_VARIANT_ORIGINAL);
            if (crypto_secretbox_open_easy(plain.data(), cipher.data(), cipherLen, nonce, key) == 0)
                total += cipherLen - crypto_secretbox_MACBYTES;
        }
        sqlite3_finalize(stmt);
        benchmark::DoNotOptimize(total);
    }
    sqlite3_close(raw);
}
BENCHMARK(BM_rawPageAndSecretboxOpen)->Unit(benchmark::kMicrosecond);

void BM_indexDirtyEntryTagsAllStale(benchmark::State& state)
{
    Corpus& c = corpus();
    for (auto _ : state) {
        // Clearing tags_indexed_at marks every entry stale and is kept out of the timing; the
        // indexer is then expected to report all ENTRY_COUNT entries.
        state.PauseTiming();
        c.db->run(u"UPDATE entries SET tags_indexed_at = NULL"_s);
        state.ResumeTiming();
        const int count = store::indexDirtyEntryTags(*c.db, c.key);
        if (count != ENTRY_COUNT)
            state.SkipWithError("not every entry was indexed");
    }
}
BENCHMARK(BM_indexDirtyEntryTagsAllStale)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_renameTagOn1000Entries(benchmark::State& state)
{
    Corpus& c = corpus();
    // Each round renames the previous round's name to a fresh one (renamed, renamed1, renamed2,
    // …), so every round has the same RENAMED_ENTRIES entries to rewrite; the clock moves 1 ms so
    // each rewrite gets a new timestamp.
    int round = 0;
    QString current = u"renamed"_s;
    for (auto _ : state) {
        const QString next = u"renamed"_s + QString::number(++round);
        c.clock.advanceMs(1);
        const auto result = store::renameTag(*c.db, c.clock, current, next, c.key);
        if (result.affectedCount != RENAMED_ENTRIES)
            state.SkipWithError("unexpected number of entries rewritten");
        current = next;
    }
}
BENCHMARK(BM_renameTagOn1000Entries)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_getTagsByEntry10000(benchmark::State& state)
{
    Corpus& c = corpus();
    for (auto _ : state) {
        // Tags of every entry in the store, looked up by the ids kept when the corpus was built.
        const auto map = store::getTagsByEntry(*c.db, c.ids);
        benchmark::DoNotOptimize(map.size());
    }
}
BENCHMARK(BM_getTagsByEntry10000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // libsodium must be initialised before the corpus is built inside the first benchmark.
    if (sodium_init() < 0)
        return 1;
    return penlet::bench::runBenchmarks(argc, argv);
}

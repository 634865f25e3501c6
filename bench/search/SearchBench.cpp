// Search figures on the benchmark library (corpus.mjs: ~1.6 KB Markdown entries with nested tags),
// stored encrypted as the app stores it: building the index from the store on the pool, queries
// of one to three words with prefixes and typos (p50/p99), the index's memory, and a refresh after
// one edited entry. PENLET_BENCH_ENTRIES sets the size (default 10000); PENLET_BENCH_CORPUS names
// a ready JSONL file instead of running node.
#include "BenchCorpus.h"
#include "core/bridge/Connection.h"
#include "core/bridge/DatabaseAdapter.h"
#include "core/common/Clock.h"
#include "core/crypto/Envelope.h"
#include "core/crypto/MasterKey.h"
#include "core/search/SearchService.h"
#include "core/store/EntryRepository.h"
#include "core/store/EntryVersions.h"
#include "core/store/LocalDb.h"
#include "core/store/Migrations.h"
#include "RunBenchmarks.h"

#include <QCoreApplication>
#include <QCoroFuture>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFutureWatcher>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QThreadPool>

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sodium.h>

#include <algorithm>
#include <climits>
#include <memory>
#include <vector>

using namespace Qt::StringLiterals;
using namespace penlet;

namespace {

// Uses the corpus script path the build passes in PENLET_CORPUS_SCRIPT.
QByteArray corpusLines()
{
    return bench::corpusLines(QStringLiteral(PENLET_CORPUS_SCRIPT));
}

using bench::residentMb;

double heapInUseMb()
{
    // glibc's uordblks is the bytes held in allocated chunks, converted here to MiB.
    return double(mallinfo2().uordblks) / (1024.0 * 1024.0);
}

// Blocks this thread on a local event loop until the future finishes, so queued work keeps
// running. The loop is skipped when the future has already finished.
void wait(const QFuture<void>& future)
{
    QFutureWatcher<void> watcher;
    QEventLoop loop;
    QObject::connect(&watcher, &QFutureWatcher<void>::finished, &loop, &QEventLoop::quit);
    watcher.setFuture(future);
    if (!future.isFinished())
        loop.exec();
}

// One fixture shared by every benchmark: an encrypted database seeded from the corpus and the same
// bridge → adapter → LocalDb → SearchService chain the app builds. ids and bodies keep each
// entry's id and plaintext in insertion order so the benchmarks can edit entries and check the
// results.
struct Library
{
    QTemporaryDir dir;
    ManualClock clock;
    search::SharedKey key;
    std::unique_ptr<bridge::SqlBridge> bridge;
    std::unique_ptr<bridge::DatabaseAdapter> adapter;
    std::unique_ptr<store::LocalDb> local;
    QThreadPool pool; // as many threads as cores, like the application's
    std::unique_ptr<search::SearchService> search;
    bridge::DatabaseHandle db;
    QStringList ids;
    QStringList bodies;

    Library()
    {
        // Draws a 32-byte master key from libsodium, which is why main must run sodium_init()
        // before any benchmark.
        QByteArray raw(32, Qt::Uninitialized);
        randombytes_buf(raw.data(), size_t(raw.size()));
        key = std::make_shared<const crypto::MasterKey>(crypto::MasterKey::fromBytes(raw));
        auto seed = bridge::Connection::open(dir.filePath(u"penlet.db"_s));
        store::runMigrations(*seed);
        seed->transaction([&] {
            // The corpus is JSON Lines: one entry object per line. Empty lines, such as the one
            // after a trailing newline, are skipped.
            for (const QByteArray& line : corpusLines().split('\n')) {
                if (line.isEmpty())
                    continue;
                const QJsonObject o = QJsonDocument::fromJson(line).object();
                const QString body = o.value(u"body"_s).toString();
                const auto envelope = crypto::encrypt(body, key->view());
                // Advances the clock one second per entry, so created_at and updated_at differ
                // from row to row.
                clock.advanceMs(1000);
                const QString t = nowIso(clock);
                // An entry without a string date gets a NULL date.
                const QJsonValue date = o.value(u"date"_s);
                seed->run(u"INSERT INTO entries (id, date, entry_type, encrypted_blob, nonce, created_at, "
                          u"updated_at, "
                          "sync_status) VALUES (?, ?, ?, ?, ?, ?, ?, 'synced')"_s,
                          {o.value(u"id"_s).toString(),
                           date.isString() ? QVariant(date.toString()) : QVariant(),
                           o.value(u"type"_s).toString(), envelope.ciphertext, envelope.nonce, t, t});
                ids.append(o.value(u"id"_s).toString());
                bodies.append(body);
            }
        });
        // Closes the seeding connection before the bridge opens the same file.
        seed.reset();
        bridge = std::make_unique<bridge::SqlBridge>(dir.path());
        adapter = std::make_unique<bridge::DatabaseAdapter>(*bridge);
        local = std::make_unique<store::LocalDb>(*adapter);
        search = std::make_unique<search::SearchService>(*local, pool);
        // Open (and migrate) once, so the figures below are the index's own.
        QEventLoop loop;
        // The coroutine is invoked immediately. self and done are parameters rather than captures
        // because a coroutine frame keeps its parameters, while a lambda's captures die with the
        // temporary lambda object.
        auto opening = [](Library& self, QEventLoop& done) -> QCoro::Task<void> {
            auto getting = self.local->getDb();
            self.db = co_await getting;
            done.quit();
        }(*this, loop);
        loop.exec();
    }
};

Library& library()
{
    // Built on first use and never deleted, so every benchmark reuses one seeded library.
    static Library* made = new Library;
    return *made;
}

void BM_buildFromEncryptedStore(benchmark::State& state)
{
    Library& l = library();
    l.search->clear();
    // Clears the index and trims the heap before the baseline, so the before-figures exclude an
    // earlier index.
    malloc_trim(0);
    const double heapBefore = heapInUseMb();
    const double residentBefore = residentMb();
    double heapAfter = 0;
    double residentAfter = 0;
    bool first = true;
    for (auto _ : state) {
        state.PauseTiming();
        l.search->clear();
        state.ResumeTiming();
        wait(l.search->build(l.key));
        // Memory is sampled after the first build only, with trimming first, so heap_index_MB is
        // that build's growth.
        if (first) {
            malloc_trim(0);
            heapAfter = heapInUseMb();
            residentAfter = residentMb();
            first = false;
        }
    }
    // Fails the run unless the index is ready and holds exactly one document per seeded entry.
    if (!l.search->isReady() || l.search->index()->documentCount() != l.ids.size())
        state.SkipWithError("not every entry was indexed");
    state.counters["entries"] = double(l.ids.size());
    state.counters["terms"] = double(l.search->index()->termCount());
    state.counters["heap_index_MB"] = heapAfter - heapBefore;
    state.counters["rss_before_MB"] = residentBefore;
    state.counters["rss_after_MB"] = residentAfter;
    // The index's own count of its bytes, set beside the measured heap growth.
    state.counters["counted_index_MB"] = double(l.search->index()->memoryBytes()) / (1024.0 * 1024.0);
}
BENCHMARK(BM_buildFromEncryptedStore)->Unit(benchmark::kMillisecond)->Iterations(5);

// The parts of a build, one at a time: reading the rows, then decrypting and tokenising them.
void BM_buildStepReadEntries(benchmark::State& state)
{
    Library& l = library();
    for (auto _ : state) {
        QFutureWatcher<QList<store::EntryRecord>> watcher;
        QEventLoop loop;
        QObject::connect(&watcher, &QFutureWatcherBase::finished, &loop, &QEventLoop::quit);
        auto future =
            l.db.job([](bridge::Connection& c) { return store::getLiveEntryBodies(c, 0, INT_MAX).entries; });
        watcher.setFuture(future);
        if (!future.isFinished())
            loop.exec();
        benchmark::DoNotOptimize(future.result().size());
    }
}
BENCHMARK(BM_buildStepReadEntries)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_buildStepAnalyseOnOneThread(benchmark::State& state)
{
    Library& l = library();
    QList<store::EntryRecord> entries;
    {
        auto future =
            l.db.job([](bridge::Connection& c) { return store::getLiveEntryBodies(c, 0, INT_MAX).entries; });
        // The rows are read once, outside the timed loop, so only decrypting and analysing are
        // measured.
        future.waitForFinished();
        entries = future.result();
    }
    for (auto _ : state) {
        // Analyses the entries on the calling thread, to compare with the pooled build.
        const search::AnalyzedBatch batch = search::analyzeEntriesHere(entries, *l.key);
        benchmark::DoNotOptimize(batch.documents.size());
    }
}
BENCHMARK(BM_buildStepAnalyseOnOneThread)->Unit(benchmark::kMillisecond)->Iterations(3);

// One to three words as people type them: whole words, prefixes, typos, tags, mixtures.
const QStringList QUERIES = {
    u"meeting"_s,
    u"proj"_s,
    u"meetng"_s,
    u"coffee garden"_s,
    u"revew"_s,
    u"design sync"_s,
    u"plan"_s,
    u"roadmap quarter retro"_s,
    u"walk prk"_s,
    u"famly"_s,
    u"encrypt search editor"_s,
    u"mountain river"_s,
    u"m"_s,
    u"lunch dinner walk"_s,
    u"travel 2024"_s,
    u"alpha meetings"_s,
    u"bug fix"_s,
    u"deadlin"_s,
    u"follow-up client"_s,
    u"sleap focus"_s,
    u"re"_s,
    u"journal morning coffee"_s,
    u"recipe"_s,
    u"chaptr poem"_s,
    u"work"_s,
    u"summary decison"_s,
    u"standup"_s,
    u"launch feature roadmap"_s,
    u"helth"_s,
    u"book reading"_s,
};

void BM_query(benchmark::State& state)
{
    Library& l = library();
    // Builds the index only if no earlier benchmark left a ready one.
    if (!l.search->isReady())
        wait(l.search->build(l.key));
    std::vector<double> micros;
    qsizetype results = 0;
    // Each iteration times all 30 queries one by one. At 50 iterations that is 1,500 samples, so
    // p99 is sorted index 1,500 × 99 / 100 = 1,485.
    for (auto _ : state) {
        for (const QString& q : QUERIES) {
            QElapsedTimer timer;
            timer.start();
            const auto found = l.search->query(q, search::DEFAULT_RESULT_LIMIT);
            micros.push_back(double(timer.nsecsElapsed()) / 1000.0);
            results += found.size();
        }
    }
    std::sort(micros.begin(), micros.end());
    state.counters["p50_us"] = micros[micros.size() / 2];
    state.counters["p99_us"] = micros[micros.size() * 99 / 100];
    state.counters["max_us"] = micros.back();
    // Averages the result count over every timed query.
    state.counters["results_per_query"] = double(results) / double(micros.size());
}
BENCHMARK(BM_query)->Unit(benchmark::kMillisecond)->Iterations(50);

// Cycles through the entries, appending a unique word "zanzibar<round>". The database write
// happens while timing is paused, so only the refresh is timed.
void BM_refreshAfterOneEdit(benchmark::State& state)
{
    Library& l = library();
    if (!l.search->isReady())
        wait(l.search->build(l.key));
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const QString id = l.ids.at(round % l.ids.size());
        const QString body =
            l.bodies.at(round % l.bodies.size()) + u"\nedited zanzibar"_s + QString::number(round);
        ++round;
        l.clock.advanceMs(1000);
        wait(l.db.job([&l, id, body](bridge::Connection& c) {
            store::updateEntryContent(c, l.clock, id, body, l.key->view());
        }));
        state.ResumeTiming();
        wait(l.search->refresh(l.key));
    }
    // The exact word first; its neighbours (zanzibar1, zanzibar18, …) follow within two edits.
    const auto found = l.search->query(QString(u"zanzibar"_s + QString::number(round - 1)));
    if (found.isEmpty() || found.first().id != l.ids.at((round - 1) % l.ids.size()))
        state.SkipWithError("the edit was not indexed");
}
BENCHMARK(BM_refreshAfterOneEdit)->Unit(benchmark::kMillisecond)->Iterations(20);

// The same edit announced by id (a change feed), so only that entry is read.
void BM_refreshAfterOneEditById(benchmark::State& state)
{
    Library& l = library();
    if (!l.search->isReady())
        wait(l.search->build(l.key));
    int round = 0;
    QString id;
    for (auto _ : state) {
        state.PauseTiming();
        // A stride of 7 gives 20 distinct entries (indices 0, 7, …, 133) whenever the library has
        // more than 133 entries.
        id = l.ids.at((round * 7) % l.ids.size());
        // Each edited entry keeps its "quokka" because none is edited twice. After n rounds n
        // entries match, which the check below expects within its limit of 100.
        const QString body = l.bodies.at((round * 7) % l.bodies.size()) + u"\nnoted quokka"_s;
        ++round;
        l.clock.advanceMs(1000);
        wait(l.db.job([&l, id, body](bridge::Connection& c) {
            store::updateEntryContent(c, l.clock, id, body, l.key->view());
        }));
        state.ResumeTiming();
        // Names the single changed entry, so the refresh reads only that one.
        wait(l.search->refresh(l.key, search::EntryChanges{{id}, {}}));
    }
    const auto found = l.search->query(u"quokka"_s, 100);
    if (found.size() != round)
        state.SkipWithError("the edits were not indexed");
}
BENCHMARK(BM_refreshAfterOneEditById)->Unit(benchmark::kMillisecond)->Iterations(20);

// What the full comparison reads: id and updated_at of every live entry (a scan of the table).
void BM_refreshStepReadVersions(benchmark::State& state)
{
    Library& l = library();
    for (auto _ : state) {
        auto future = l.db.job([](bridge::Connection& c) { return store::getLiveEntryVersions(c); });
        future.waitForFinished();
        benchmark::DoNotOptimize(future.result().size());
    }
}
BENCHMARK(BM_refreshStepReadVersions)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // libsodium must initialise before the library draws its key or encrypts anything; if it
    // fails, the program exits with 1.
    if (sodium_init() < 0)
        return 1;
    return penlet::bench::runBenchmarks(argc, argv);
}

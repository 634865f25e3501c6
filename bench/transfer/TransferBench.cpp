// Export and import figures on the shared benchmark library (10,000 encrypted entries of ~1.6 KB),
// with the peak resident memory of each beside the archive's size.
#include "core/transfer/ImportPreparation.h"
#include "core/transfer/ImportRunner.h"
#include "core/transfer/ZipReader.h"
#include "core/transfer/ZipWriter.h"
#include "ExportedLibrary.h"
#include "RunBenchmarks.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QThreadPool>

#include <benchmark/benchmark.h>

#include <algorithm>

using namespace Qt::StringLiterals;
using namespace penlet;

namespace {

using Corpus = bench::ExportedLibrary;

Corpus& corpus()
{
    return bench::exportedLibrary();
}

// Everything the export does: read, decrypt, serialise, compress (in parallel) and pack.
void BM_exportAll(benchmark::State& state)
{
    Corpus& c = corpus();
    bench::resetPeakResident();
    const double before = bench::residentMb();
    for (auto _ : state) {
        const auto archive =
            transfer::exportEntries(*c.db, c.key, c.clock.now(), *QThreadPool::globalInstance());
        benchmark::DoNotOptimize(archive.bytes.size());
    }
    state.counters["archive_MB"] = double(c.archive.size()) / 1e6;
    state.counters["rss_before_MB"] = before;
    state.counters["peak_rss_MB"] = bench::peakResidentMb();
}
BENCHMARK(BM_exportAll)->Unit(benchmark::kMillisecond);

// Its packing part, on already serialised members.
void BM_exportPack(benchmark::State& state)
{
    Corpus& c = corpus();
    QList<transfer::ZipEntry> members;
    for (const auto& m : transfer::readZipBytes(c.archive))
        members.append({m.path, m.data});
    for (auto _ : state)
        benchmark::DoNotOptimize(
            transfer::writeZipBytes(members, c.clock.now(), *QThreadPool::globalInstance()).size());
}
BENCHMARK(BM_exportPack)->Unit(benchmark::kMillisecond);

// Unpacking and parsing the exported archive (nothing written).
void BM_prepareImport(benchmark::State& state)
{
    Corpus& c = corpus();
    for (auto _ : state)
        benchmark::DoNotOptimize(transfer::prepareImport(c.archive, QThreadPool::globalInstance()).total);
}
BENCHMARK(BM_prepareImport)->Unit(benchmark::kMillisecond);

// Writing the 10,000 entries into a fresh store, each in its own transaction.
void BM_runImport(benchmark::State& state)
{
    Corpus& c = corpus();
    const transfer::PreparedImport prepared = transfer::prepareImport(c.archive);
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir dir;
        auto db = bridge::Connection::open(dir.filePath(u"penlet.db"_s));
        store::runMigrations(*db);
        state.ResumeTiming();
        benchmark::DoNotOptimize(
            transfer::runImport(
                *db, c.clock, prepared,
                {c.key, transfer::DailyChoice::Journal, nullptr, {}, QThreadPool::globalInstance()})
                .imported);
    }
}
BENCHMARK(BM_runImport)->Unit(benchmark::kMillisecond)->Iterations(1);

// The whole import of the exported archive: unpack, parse, encrypt, store and index tags, into a
// fresh store each time.
void BM_importAll(benchmark::State& state)
{
    Corpus& c = corpus();
    double before = 0;
    double peak = 0;
    int imported = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir dir;
        auto db = bridge::Connection::open(dir.filePath(u"penlet.db"_s));
        store::runMigrations(*db);
        bench::resetPeakResident();
        before = bench::residentMb();
        state.ResumeTiming();
        const transfer::PreparedImport prepared =
            transfer::prepareImport(c.archive, QThreadPool::globalInstance());
        imported = transfer::runImport(
                       *db, c.clock, prepared,
                       {c.key, transfer::DailyChoice::Journal, nullptr, {}, QThreadPool::globalInstance()})
                       .imported;
        state.PauseTiming();
        peak = std::max(peak, bench::peakResidentMb());
        state.ResumeTiming();
    }
    state.counters["entries"] = imported;
    state.counters["archive_MB"] = double(c.archive.size()) / 1e6;
    state.counters["rss_before_MB"] = before;
    state.counters["peak_rss_MB"] = peak;
}
BENCHMARK(BM_importAll)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    return penlet::bench::runBenchmarks(argc, argv);
}

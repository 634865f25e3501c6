// The database half of unlocking, in one process: open "penlet.db" holding 10,000 entries and run
// the migration checks through the same SqlBridge → DatabaseAdapter → LocalDb chain the app uses.
// Every iteration starts from a fresh bridge, so the file is opened anew each time.
#include "BenchCorpus.h"
#include "RunBenchmarks.h"
#include "StartupCorpus.h"

#include "core/bridge/DatabaseAdapter.h"
#include "core/bridge/SqlBridge.h"
#include "core/store/LocalDb.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace penlet;

namespace {

// Runs the opening to completion on this thread's event loop.
void openOnce(const QString& folder)
{
    bridge::SqlBridge sqlBridge(folder);
    bridge::DatabaseAdapter adapter(sqlBridge);
    store::LocalDb localDb(adapter);
    QEventLoop loop;
    bool failed = false;
    bool done = false;
    auto run = [&]() -> QCoro::Task<void> {
        try {
            auto opening = localDb.getDb();
            co_await opening;
        } catch (...) {
            failed = true;
        }
        done = true;
        loop.quit();
    };
    auto task = run();
    if (!done)
        loop.exec();
    if (failed)
        throw std::runtime_error("opening failed");
}

void BM_OpenAndMigrate(benchmark::State& state)
{
    const int entries = int(state.range(0));
    QTemporaryDir dir;
    bench::writeStartupCorpus(dir.path(), entries);
    for (auto _ : state) {
        try {
            openOnce(dir.path());
        } catch (const std::exception& e) {
            state.SkipWithError(e.what());
            break;
        }
    }
    state.counters["entries"] = entries;
}
BENCHMARK(BM_OpenAndMigrate)->Arg(penlet::bench::corpusSize())->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    return penlet::bench::runBenchmarks(argc, argv);
}

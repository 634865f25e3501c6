// Opening a 10,000-entry database written by the first release: both rebuilds, the date widening
// and every later step, as one opening of the app would run them.
#include "BenchCorpus.h"
#include "core/bridge/Connection.h"
#include "core/store/Migrations.h"
#include "RunBenchmarks.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

using penlet::bridge::Connection;

// Builds the first release's layout: a single table with a UNIQUE date and no entry type. Row i is
// dated i days after 1990-01-01, so no two dates collide; 10,000 rows run into 2017.
QString makeLayout1(const QString& path, int rows)
{
    auto db = Connection::open(path);
    db->execScript(QStringLiteral(
        "CREATE TABLE entries (id TEXT PRIMARY KEY, date TEXT NOT NULL UNIQUE, content TEXT NOT NULL,\n"
        "  created_at TEXT NOT NULL, updated_at TEXT NOT NULL, sync_status TEXT DEFAULT 'dirty');"));
    const QString body = QStringLiteral("# A day\n\n") + QString(400, u'x');
    // All the inserts share one transaction, so seeding does not commit once per row.
    db->transaction([&] {
        for (int i = 0; i < rows; ++i) {
            const QString date = QDate(1990, 1, 1).addDays(i).toString(Qt::ISODate);
            db->run(QStringLiteral("INSERT INTO entries VALUES (?, ?, ?, ?, ?, ?)"),
                    {QStringLiteral("id-%1").arg(i), date, body,
                     QString(date + QStringLiteral("T08:00:00.000Z")),
                     QString(date + QStringLiteral("T09:00:00.000Z")),
                     i % 2 ? QStringLiteral("synced") : QStringLiteral("dirty")});
        }
    });
    return path;
}

void BM_MigrateLayout1(benchmark::State& state)
{
    const int rows = int(state.range(0));
    QTemporaryDir dir;
    const QString templatePath = makeLayout1(dir.filePath(QStringLiteral("template.db")), rows);
    const QString work = dir.filePath(QStringLiteral("work.db"));
    for (auto _ : state) {
        // Resetting the file is paused, so only the open and the migrations are timed. The WAL and
        // shm sidecars are removed too, so none are left from the previous iteration.
        state.PauseTiming();
        for (const char* suffix : {"", "-wal", "-shm"})
            QFile::remove(work + QLatin1String(suffix));
        // Each iteration migrates a fresh copy of the untouched template.
        QFile::copy(templatePath, work);
        state.ResumeTiming();

        auto db = Connection::open(work);
        penlet::store::runMigrations(*db);
    }
    state.counters["rows"] = rows;
}
BENCHMARK(BM_MigrateLayout1)->Arg(penlet::bench::corpusSize())->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    return penlet::bench::runBenchmarks(argc, argv);
}

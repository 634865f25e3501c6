// Export and import figures on 10,000 encrypted entries of about 2 KB each.
#include "core/bridge/Connection.h"
#include "core/common/Clock.h"
#include "core/common/Ids.h"
#include "core/crypto/Envelope.h"
#include "core/store/Migrations.h"
#include "core/store/TagIndex.h"
#include "core/transfer/Exporter.h"
#include "core/transfer/ImportPreparation.h"
#include "core/transfer/ImportRunner.h"
#include "core/transfer/ZipReader.h"
#include "core/transfer/ZipWriter.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QThreadPool>

#include <benchmark/benchmark.h>

#include <memory>

using namespace Qt::StringLiterals;
using namespace penlet;

namespace {

constexpr int ENTRY_COUNT = 10000;

struct Corpus
{
    QTemporaryDir dir;
    std::unique_ptr<bridge::Connection> db;
    QByteArray key = QByteArray(32, '\x42');
    ManualClock clock;
    QByteArray archive;
};

QString bodyFor(int i)
{
    QString text = u"# Entry "_s + QString::number(i) + u"\n\n#topic"_s + QString::number(i % 40) +
                   u" #area/sub"_s + QString::number(i % 7) + u"\n\n"_s;
    while (text.size() < 2000)
        text +=
            u"Lorem ipsum dolor sit amet, consectetur adipiscing elit, sed do eiusmod tempor incididunt. "_s;
    return text;
}

Corpus& corpus()
{
    static Corpus* c = [] {
        auto* made = new Corpus;
        made->db = bridge::Connection::open(made->dir.filePath(u"penlet.db"_s));
        store::runMigrations(*made->db);
        made->db->transaction([&] {
            for (int i = 0; i < ENTRY_COUNT; ++i) {
                const auto body = crypto::encrypt(bodyFor(i), made->key);
                const QString t = toIsoTimestamp(made->clock.now().addSecs(i));
                made->db->run(
                    u"INSERT INTO entries (id, date, entry_type, encrypted_blob, nonce, created_at, "
                    "updated_at, sync_status) VALUES (?, ?, ?, ?, ?, ?, ?, 'synced')"_s,
                    {newEntryId(), i % 5 ? QVariant(t) : QVariant(), i % 5 ? u"journal"_s : u"note"_s,
                     body.ciphertext, body.nonce, t, t});
            }
        });
        store::indexDirtyEntryTags(*made->db, made->key);
        made->archive = transfer::buildExportZip(transfer::readExportSource(*made->db), made->key,
                                                 made->clock.now(), *QThreadPool::globalInstance())
                            .bytes;
        return made;
    }();
    return *c;
}

// Everything the export does: read, decrypt, serialise, compress (in parallel) and pack.
void BM_exportAll(benchmark::State& state)
{
    Corpus& c = corpus();
    for (auto _ : state) {
        const auto archive = transfer::buildExportZip(transfer::readExportSource(*c.db), c.key, c.clock.now(),
                                                      *QThreadPool::globalInstance());
        benchmark::DoNotOptimize(archive.bytes.size());
    }
    state.counters["archive_MB"] = double(c.archive.size()) / 1e6;
}
BENCHMARK(BM_exportAll)->Unit(benchmark::kMillisecond);

// Its parts: the store read, and the packing of already serialised members.
void BM_exportRead(benchmark::State& state)
{
    Corpus& c = corpus();
    for (auto _ : state)
        benchmark::DoNotOptimize(transfer::readExportSource(*c.db).entries.size());
}
BENCHMARK(BM_exportRead)->Unit(benchmark::kMillisecond);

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
        benchmark::DoNotOptimize(transfer::prepareImport(c.archive).total);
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
            transfer::runImport(*db, c.clock, prepared, {c.key, transfer::DailyChoice::Journal, nullptr, {}})
                .imported);
    }
}
BENCHMARK(BM_runImport)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

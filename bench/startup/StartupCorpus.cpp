/*
 * Fills a folder's penlet.db with generated encrypted entries for the start-up and calendar
 * benchmarks. addStartupCorpus migrates the schema and inserts each body, of at least 1,000
 * characters and carrying one of forty #topic tags, encrypted with the given key, in one
 * transaction. It then indexes tags. writeStartupCorpus first deletes any existing database with
 * its WAL and shm files and draws a random 32-byte key.
 */
#include "StartupCorpus.h"

#include "core/bridge/Connection.h"
#include "core/common/Clock.h"
#include "core/common/Ids.h"
#include "core/crypto/Envelope.h"
#include "core/store/Migrations.h"
#include "core/store/TagIndex.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>

using namespace Qt::StringLiterals;

namespace penlet::bench {

void addStartupCorpus(const QString& folder, int entries, QByteArrayView key, int noteEvery,
                      double hoursApart)
{
    auto db = bridge::Connection::open(QDir(folder).filePath(u"penlet.db"_s));
    store::runMigrations(*db);
    ManualClock clock;
    db->transaction([&] {
        for (int i = 0; i < entries; ++i) {
            QString body =
                u"# Entry "_s + QString::number(i) + u"\n\n#topic"_s + QString::number(i % 40) + u"\n\n"_s;
            while (body.size() < 1000)
                body += u"Lorem ipsum dolor sit amet, consectetur adipiscing elit, sed do eiusmod tempor. "_s;
            const auto envelope = crypto::encrypt(body, key);
            // With noteEvery 10, entries 0, 10, 20 and so on become notes with a NULL date; 0
            // disables notes.
            const bool note = noteEvery > 0 && i % noteEvery == 0;
            // Entry i is dated i × hoursApart hours after the clock's start, multiplied in double
            // before the cast to whole seconds.
            const QString t = toIsoTimestamp(clock.now().addSecs(qint64(i * hoursApart * 3600)));
            db->run(
                u"INSERT INTO entries (id, date, entry_type, encrypted_blob, nonce, created_at, updated_at, "
                "sync_status, base_updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, 'synced', ?)"_s,
                {newEntryId(), note ? QVariant() : QVariant(t), note ? u"note"_s : u"journal"_s,
                 envelope.ciphertext, envelope.nonce, t, t, t});
        }
    });
    store::indexDirtyEntryTags(*db, key);
}

void writeStartupCorpus(const QString& folder, int entries)
{
    QDir().mkpath(folder);
    const QString path = QDir(folder).filePath(u"penlet.db"_s);
    for (const QString& suffix : {u""_s, u"-wal"_s, u"-shm"_s})
        QFile::remove(path + suffix);
    QByteArray key(32, Qt::Uninitialized);
    // Fills the key as 32 / 4 = 8 random 32-bit words.
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(key.data()), key.size() / 4);
    addStartupCorpus(folder, entries, key);
}

} // namespace penlet::bench

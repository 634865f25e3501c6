#include "core/transfer/ImportRunner.h"

#include "core/bridge/Connection.h"
#include "core/entries/TextTrim.h"
#include "core/store/EntrySave.h"
#include "core/transfer/ParallelFor.h"
#include "core/transfer/TextHelpers.h"

#include <algorithm>
#include <optional>
#include <utility>

using namespace Qt::StringLiterals;

namespace penlet::transfer {
namespace {

QString trimEnd(const QString& text)
{
    qsizetype end = text.size();
    while (end > 0 && entries::isBlank(text.at(end - 1)))
        --end;
    return text.left(end);
}

// The stored body: the item's text, then its tags as a line of hashtags, then one line break.
QString finalBody(const QString& body, const QStringList& tags)
{
    QString text = trimEnd(body);
    if (!tags.isEmpty())
        text += u"\n\n#"_s + tags.join(u" #"_s);
    return text + u'\n';
}

// Items handed to a worker at a time while sealing.
constexpr qsizetype SEAL_BATCH = 16;

// Entries are committed in batches, so ten thousand do not cost ten thousand journal syncs. The
// store step that writes an entry removes it again when it fails half-way, so a failing entry
// leaves nothing behind and the rest of its batch stands.
class BatchWriter
{
public:
    static constexpr int BATCH = 500;

    explicit BatchWriter(bridge::Connection& db) : m_db(db) {}
    ~BatchWriter()
    {
        if (m_open)
            abandon();
    }

    // Runs `write` as one entry; false when it failed (and left nothing).
    template <typename Fn> bool entry(const QString& path, Fn write)
    {
        try {
            if (!m_open) {
                m_db.run(u"BEGIN"_s);
                m_open = true;
            }
            write();
        } catch (const std::exception&) {
            if (m_open && !m_db.inTransaction()) {
                // SQLite ended the transaction itself (or the entry could not be removed): the
                // batch's entries are gone with it.
                m_open = false;
                m_lost += std::exchange(m_pending, {});
            }
            return false;
        }
        m_pending << path;
        return true;
    }

    // Commits what is pending; answers the paths of the entries lost (a failed commit, or a batch
    // abandoned earlier).
    QStringList commit()
    {
        QStringList lost = std::exchange(m_lost, {});
        if (!m_open)
            return lost;
        try {
            m_db.run(u"COMMIT"_s);
            m_open = false;
            m_pending.clear();
        } catch (const std::exception&) {
            abandon();
            lost += std::exchange(m_lost, {});
        }
        return lost;
    }

private:
    void abandon()
    {
        m_db.rollbackQuietly();
        m_open = false;
        m_lost += std::exchange(m_pending, {});
    }

    bridge::Connection& m_db;
    bool m_open = false;
    QStringList m_pending;
    QStringList m_lost;
};

// SQLite's default page cache (2 MiB) is far smaller than the indexes ten thousand new entries
// touch: every insert then re-read index pages from the file. The import runs with a larger cache
// and gives the memory back when done.
class LargerPageCache
{
public:
    static constexpr int KIB = 32 * 1024;

    explicit LargerPageCache(bridge::Connection& db) : m_db(db)
    {
        try {
            const auto row = m_db.first(u"PRAGMA cache_size"_s);
            m_previous = row ? row->value(u"cache_size"_s).toLongLong() : 0;
            if (m_previous && *m_previous > -KIB)
                m_db.run(u"PRAGMA cache_size = -"_s + QString::number(KIB));
            else
                m_previous.reset();
        } catch (const std::exception&) {
            m_previous.reset(); // only slower
        }
    }
    ~LargerPageCache()
    {
        try {
            if (m_previous)
                m_db.run(u"PRAGMA cache_size = "_s + QString::number(*m_previous));
        } catch (const std::exception&) {
        }
    }

private:
    bridge::Connection& m_db;
    std::optional<qint64> m_previous;
};

// One item on its way into the store, planned in archive order.
struct PlannedEntry
{
    const QString* path = nullptr;
    QString type;
    std::optional<QString> date;
    QStringList tags;                        // the item's, then the folder tag
    QString body;                            // as stored
    std::optional<store::SealedBody> sealed; // empty when sealing failed
};

// The items of the import, in order. Planning one (its folder tag, the daily-note decision, the
// stored body) reads the prepared import only, so items are planned on worker threads.
class ImportPlan
{
public:
    ImportPlan(const PreparedImport& prepared, DailyChoice dailyChoice)
        : m_prepared(prepared), m_dailyChoice(dailyChoice)
    {
        for (qsizetype file = 0; file < prepared.files.size(); ++file) {
            for (qsizetype item = 0; item < prepared.files.at(file).items.size(); ++item)
                m_items.append({file, item});
        }
    }

    qsizetype size() const { return m_items.size(); }

    PlannedEntry plan(qsizetype index) const
    {
        const ImportFile& file = m_prepared.files.at(m_items.at(index).first);
        const ImportItem& item = file.items.at(m_items.at(index).second);
        const QString& path = file.member.path;
        PlannedEntry entry{&path, item.type, item.date, item.tags, {}, {}};
        if (!m_prepared.manifest && m_dailyChoice == DailyChoice::Journal && file.items.size() == 1 &&
            item.type == u"note"_s) {
            if (const auto day = m_prepared.dailyDateOf.constFind(path);
                day != m_prepared.dailyDateOf.cend()) {
                entry.type = u"journal"_s;
                entry.date = *day;
            }
        }
        if (!m_prepared.manifest) {
            if (const QString folderTag = pathToTag(parentDir(path)); !folderTag.isEmpty())
                entry.tags << folderTag;
        }
        entry.tags.removeDuplicates(); // the first occurrence stays
        entry.body = finalBody(item.body, entry.tags);
        return entry;
    }

private:
    const PreparedImport& m_prepared;
    DailyChoice m_dailyChoice;
    QList<std::pair<qsizetype, qsizetype>> m_items; // (file, item)
};

} // namespace

ImportResult runImport(bridge::Connection& db, const Clock& clock, const PreparedImport& prepared,
                       const ImportOptions& options)
{
    SkipList skips = prepared.skips;
    ImportResult result;
    const LargerPageCache cache(db);
    BatchWriter batch(db);
    const auto loseUncommitted = [&](const QStringList& lost) {
        for (const QString& path : lost)
            skips.add(SkipReason::ParseError, path);
        result.imported -= static_cast<int>(lost.size());
    };
    result.total = prepared.total;
    const auto cancelled = [&] { return options.cancel && options.cancel->load(); };

    // A pipeline over chunks of one batch: while this (the database) thread writes a chunk, in
    // order, one insert per entry, the pool plans and seals the next one, so encryption and SQLite
    // run side by side.
    const ImportPlan plan(prepared, options.dailyChoice);
    const auto sealer = [&](qsizetype start, PlannedEntry* planned) {
        return [&plan, &options, &cancelled, start, planned](qsizetype i) {
            if (cancelled())
                return; // never written
            planned[i] = plan.plan(start + i);
            if (entries::trimBlank(planned[i].body).isEmpty())
                return;
            try {
                planned[i].sealed = store::sealEntryBody(planned[i].body, options.masterKey, planned[i].tags);
            } catch (const std::exception&) {
                // counted when its turn comes
            }
        };
    };
    const auto chunkAt = [&](qsizetype start) {
        return QList<PlannedEntry>(std::min<qsizetype>(BatchWriter::BATCH, plan.size() - start));
    };
    QList<PlannedEntry> chunk = chunkAt(0);
    parallelFor(options.pool, chunk.size(), SEAL_BATCH, sealer(0, chunk.data()));
    for (qsizetype start = 0; start < plan.size() && !result.cancelled; start += BatchWriter::BATCH) {
        const qsizetype nextStart = start + BatchWriter::BATCH;
        QList<PlannedEntry> next = nextStart < plan.size() ? chunkAt(nextStart) : QList<PlannedEntry>();
        std::optional<BackgroundFor> sealingNext;
        if (options.pool && !next.isEmpty())
            sealingNext.emplace(*options.pool, next.size(), SEAL_BATCH, sealer(nextStart, next.data()));

        for (PlannedEntry& entry : chunk) {
            if (cancelled() || !entry.path) { // left unplanned only once cancelled
                result.cancelled = true;
                break;
            }
            if (entries::trimBlank(entry.body).isEmpty()) {
                skips.add(SkipReason::EmptyAfterParse, *entry.path);
                continue;
            }
            const bool written = entry.sealed && batch.entry(*entry.path, [&] {
                store::createEntryWithBody(db, clock, entry.date, entry.type, *entry.sealed);
            });
            if (!written) {
                skips.add(SkipReason::ParseError, *entry.path);
                continue;
            }
            ++result.imported;
            if (options.onProgress)
                options.onProgress(result.imported, result.total);
        }
        loseUncommitted(batch.commit());

        if (sealingNext)
            sealingNext->finish();
        else if (!result.cancelled)
            parallelFor(options.pool, next.size(), SEAL_BATCH, sealer(nextStart, next.data()));
        chunk = std::move(next);
    }
    loseUncommitted(batch.commit());

    for (const SkipGroup& group : skips.groups()) {
        if (!group.paths.isEmpty()) {
            result.skipsByReason.append(SkipCount{group.reason, static_cast<int>(group.paths.size())});
            result.skipped += static_cast<int>(group.paths.size());
        }
    }
    return result;
}

} // namespace penlet::transfer

#include "core/transfer/ImportRunner.h"

#include "core/bridge/Connection.h"
#include "core/entries/TextTrim.h"
#include "core/store/EntryRepository.h"
#include "core/store/TagIndex.h"
#include "core/transfer/MarkdownReading.h"
#include "core/transfer/TextHelpers.h"

#include <utility>

using namespace Qt::StringLiterals;

namespace penlet::transfer {
namespace {

QStringList withoutDuplicates(const QStringList& tags)
{
    QStringList unique;
    for (const QString& tag : tags) {
        if (!unique.contains(tag))
            unique << tag;
    }
    return unique;
}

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

// Entries are committed in batches, so ten thousand do not cost ten thousand journal syncs; each
// entry is written inside a savepoint of its own, so a failing one leaves nothing behind and the
// rest of its batch stands.
class BatchWriter
{
public:
    static constexpr int BATCH = 100;

    explicit BatchWriter(bridge::Connection& db) : m_db(db) {}
    ~BatchWriter()
    {
        if (m_open)
            abandon();
    }

    // Runs `write` as one entry; false when it failed (and was undone).
    template <typename Fn> bool entry(const QString& path, Fn write)
    {
        try {
            if (!m_open) {
                m_db.run(u"BEGIN"_s);
                m_open = true;
            }
            m_db.run(u"SAVEPOINT import_entry"_s);
        } catch (const std::exception&) {
            return false;
        }
        try {
            write();
            m_db.run(u"RELEASE import_entry"_s);
        } catch (const std::exception&) {
            try {
                m_db.run(u"ROLLBACK TO import_entry"_s);
                m_db.run(u"RELEASE import_entry"_s);
            } catch (const std::exception&) {
                abandon(); // the batch cannot be trusted any more
            }
            return false;
        }
        m_pending << path;
        return true;
    }

    bool full() const { return m_pending.size() >= BATCH; }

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
        try {
            m_db.run(u"ROLLBACK"_s);
        } catch (const std::exception&) {
        }
        m_open = false;
        m_lost += std::exchange(m_pending, {});
    }

    bridge::Connection& m_db;
    bool m_open = false;
    QStringList m_pending;
    QStringList m_lost;
};

} // namespace

ImportResult runImport(bridge::Connection& db, const Clock& clock, const PreparedImport& prepared,
                       const ImportOptions& options)
{
    SkipList skips = prepared.skips;
    ImportResult result;
    BatchWriter batch(db);
    const auto loseUncommitted = [&](const QStringList& lost) {
        for (const QString& path : lost)
            skips.add(SkipReason::ParseError, path);
        result.imported -= static_cast<int>(lost.size());
    };
    result.total = prepared.total;
    const auto cancelled = [&] { return options.cancel && options.cancel->load(); };

    for (const ImportFile& file : prepared.files) {
        if (cancelled()) {
            result.cancelled = true;
            break;
        }
        const QString& path = file.member.path;
        const QString folderTag = prepared.manifest ? QString() : pathToTag(parentDir(path));
        const bool asDailyJournal = !prepared.manifest && options.dailyChoice == DailyChoice::Journal &&
                                    prepared.dailyDateOf.contains(path) && file.items.size() == 1 &&
                                    file.items.first().type == u"note"_s;
        for (const ImportItem& item : file.items) {
            if (cancelled()) {
                result.cancelled = true;
                break;
            }
            QString type = item.type;
            std::optional<QString> date = item.date;
            if (asDailyJournal) {
                type = u"journal"_s;
                date = prepared.dailyDateOf.value(path);
            }
            QStringList tags = item.tags;
            if (!folderTag.isEmpty())
                tags << folderTag;
            tags = withoutDuplicates(tags);
            const QString body = finalBody(item.body, tags);
            if (entries::trimBlank(body).isEmpty()) {
                skips.add(SkipReason::EmptyAfterParse, path);
                continue;
            }
            const bool written = batch.entry(path, [&] {
                const store::EntryRecord entry = store::createEntry(db, clock, date, type, options.masterKey);
                store::updateEntryContent(db, clock, entry.id, body, options.masterKey);
                const QStringList indexed = withoutDuplicates(tags + hashtagsOf(body));
                if (!indexed.isEmpty())
                    store::updateEntryTags(db, entry.id, indexed);
            });
            if (!written) {
                skips.add(SkipReason::ParseError, path);
                continue;
            }
            ++result.imported;
            if (options.onProgress)
                options.onProgress(result.imported, result.total);
            if (batch.full())
                loseUncommitted(batch.commit());
        }
        if (result.cancelled)
            break;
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

#pragma once

#include "core/store/EntryRecord.h"

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPromise>
#include <QString>

#include <memory>

namespace penlet::shell {
class AppStore;
}
namespace penlet::store {
class EntryChangeFeed;
class LocalDb;
} // namespace penlet::store

namespace penlet::lists {

enum class ListKind { Journal, Notes, Tag, Pinned, Trash };

struct ListParams
{
    ListKind kind = ListKind::Journal;
    QString tag;                                  // Tag lists only
    QString sortKey = QStringLiteral("editTime"); // notes and tag lists: "editTime", "createTime", "name"
    QString sortDir = QStringLiteral("desc");     // "asc" or "desc"
    bool enabled = true;

    bool operator==(const ListParams&) const = default;
};

// A listed entry with its decrypted body (empty when it cannot be decrypted or no key is held).
// The ciphertext fields of `entry` are left empty: a list holds each body once.
struct ListRow
{
    store::EntryRecord entry;
    QString content;
};

// One list of entries, page by page, kept current by the change feed: a change re-reads the
// loaded window in one query and decrypts only the rows whose stamp moved, so a pull of many
// rows or a saved keystroke costs one query, not a reload of every page.
class EntryListLoader : public QObject
{
    Q_OBJECT

public:
    static constexpr int PAGE_SIZE = 30;

    EntryListLoader(store::LocalDb& localDb, shell::AppStore& app, store::EntryChangeFeed& changes,
                    QObject* parent = nullptr);

    void setParams(const ListParams& params);
    const ListParams& params() const { return m_params; }

    const QList<ListRow>& rows() const { return m_rows; }
    bool loading() const { return m_loading; }
    bool hasMore() const { return m_hasMore; }
    qint64 totalCount() const { return m_totalCount; }

    // The next page, when more exist and no load runs.
    void loadMore();
    // The first page afresh.
    void refresh();
    // Completes when no load is running (tests, benchmarks).
    QCoro::Task<void> settled();

Q_SIGNALS:
    // rows, loading, hasMore or totalCount changed.
    void changed();

private:
    struct Fetched;
    enum class Mode { Fresh, More, Follow };

    void request(Mode mode);
    QCoro::Task<void> fetch(Mode mode, quint64 generation);
    bool canLoad() const;
    void releaseIdleWaiters();

    store::LocalDb& m_localDb;
    shell::AppStore& m_app;
    ListParams m_params;
    QList<ListRow> m_rows;
    bool m_loading = false;
    bool m_hasMore = false;
    qint64 m_totalCount = 0;
    quint64 m_generation = 0;
    bool m_followQueued = false; // a change arrived while a load ran
    bool m_freshQueued = false;
    int m_followGrowth = 0;
    QList<std::shared_ptr<QPromise<void>>> m_idleWaiters;
};

} // namespace penlet::lists

#include "core/sync/PagedSelect.h"

#include <QJsonArray>
#include <QJsonObject>

#include <algorithm>
#include <optional>

namespace penlet::sync {

bool PageSize::nextPage(int& asked, qsizetype got)
{
    if (got >= asked) {
        // A smaller ask, made because a page came back short, was filled: that is the cap.
        m_rows = std::min(m_rows, asked);
        return true;
    }
    if (got < SMALLEST_ROW_CAP)
        return false;
    asked = static_cast<int>(got);
    return true;
}

namespace {

struct Equal
{
    QString column;
    QString value;
};

QCoro::Task<RestResult> pagesOf(RestClient& rest, PageSize& size, PageRequest base, QStringList key,
                                QList<Equal> fixed)
{
    const QString lead = key.first();
    const QString order = key.join(QStringLiteral(".asc,")) + QStringLiteral(".asc");
    std::optional<QString> from;
    bool fromInclusive = false;
    int asked = size.rows();
    QJsonArray all;
    for (;;) {
        RestRequest request = base();
        for (const Equal& equal : fixed)
            request.eq(equal.column, equal.value);
        if (from)
            request.filter(lead, fromInclusive ? QStringLiteral("gte") : QStringLiteral("gt"), *from);
        request.orderBy(order).limit(asked);
        auto executing = rest.execute(std::move(request));
        const RestResult page = co_await executing;
        if (!page.ok())
            co_return page;
        const QJsonArray rows = page.data.toArray();
        if (!size.nextPage(asked, rows.size())) {
            for (const QJsonValue& row : rows)
                all.append(row);
            break;
        }
        const QString last = rows.last().toObject().value(lead).toString();
        if (key.size() == 1) {
            // The last key column names one row: the next page starts right after it.
            for (const QJsonValue& row : rows)
                all.append(row);
            from = last;
            fromInclusive = false;
            continue;
        }
        // Rows sharing the last row's lead value may go on past this page: they are read again
        // with the next one, which starts at that value.
        qsizetype boundary = rows.size();
        while (boundary > 0 && rows.at(boundary - 1).toObject().value(lead).toString() == last)
            --boundary;
        if (boundary == 0) {
            // The whole page shares one lead value (rows stamped at one instant): that group is
            // read on its own, by the rest of the key, and the next page starts after it.
            QList<Equal> within = fixed;
            within.append({lead, last});
            auto reading = pagesOf(rest, size, base, key.mid(1), within);
            const RestResult group = co_await reading;
            if (!group.ok())
                co_return group;
            for (const QJsonValue& row : group.data.toArray())
                all.append(row);
            from = last;
            fromInclusive = false;
            continue;
        }
        for (qsizetype i = 0; i < boundary; ++i)
            all.append(rows.at(i));
        from = last;
        fromInclusive = true;
    }
    RestResult done;
    done.status = 200;
    done.data = all;
    co_return done;
}

} // namespace

QCoro::Task<RestResult> selectPages(RestClient& rest, PageSize& size, PageRequest base, QStringList key)
{
    return pagesOf(rest, size, std::move(base), std::move(key), {});
}

} // namespace penlet::sync

#pragma once

#include "core/sync/RestClient.h"

#include <QStringList>

#include <functional>

namespace penlet::sync {

// A backend may cap the rows of one answer (a hosted project's max rows setting, 1,000 by default)
// and says nothing when it does: a select past the cap answers only the first rows of its order.
// Reads that may match many rows therefore go in pages.

// No backend is taken to cap an answer below this many rows: a page shorter than this is the last.
// Requests that name their rows (by id) name at most this many.
inline constexpr int SMALLEST_ROW_CAP = 50;
// Rows asked for per page until a smaller cap shows.
inline constexpr int PAGE_ROWS = 1000;

// How many rows a page asks for, learned from the answers. A page answering fewer rows than asked
// ends the read only when it is shorter than SMALLEST_ROW_CAP; a longer one may have met a cap,
// so the next page asks for that many, and once such a page is filled the cap is taken as known.
class PageSize
{
public:
    int rows() const { return m_rows; }
    // Whether another page may follow one that answered `got` of `asked` rows; sets what the next
    // page asks for.
    bool nextPage(int& asked, qsizetype got);

private:
    int m_rows = PAGE_ROWS;
};

// The request for a page without bounds, order or limit: the table, its columns and filters.
using PageRequest = std::function<RestRequest()>;

// Every row `base` matches, ordered by `key` (columns whose values together name one row, all of
// them text, the first usually `updated_at`), read in pages. Each page starts where the last one
// ended (a key bound, not an offset): a row written meanwhile moves to a later page or stays
// where it was, and no row slides across a page boundary unread as it could past an offset. The
// answer: all rows as one array, or the first refused page's result.
QCoro::Task<RestResult> selectPages(RestClient& rest, PageSize& size, PageRequest base, QStringList key);

} // namespace penlet::sync

#pragma once

#include "core/transfer/ImportTypes.h"

#include <QByteArrayView>

#include <atomic>
#include <functional>

class QThreadPool;

namespace penlet {
class Clock;
}
namespace penlet::bridge {
class Connection;
}

namespace penlet::transfer {

enum class DailyChoice { Journal, Notes };

struct ImportOptions
{
    QByteArrayView masterKey;
    DailyChoice dailyChoice = DailyChoice::Journal;
    // Read before each file and each item; once set, the import stops after the entry being written.
    const std::atomic<bool>* cancel = nullptr;
    // Called with (done, total) after each created entry.
    std::function<void(int done, int total)> onProgress;
    // Bodies are encrypted here (the calling thread helps); without a pool, on the calling thread.
    QThreadPool* pool = nullptr;
};

// Creates one entry per prepared item (new id, encrypted body, tags indexed), one insert each with
// its final body. An entry whose writing fails leaves no part of it behind; it is counted under
// parse_error and the import goes on. Entries are committed in batches of 500 (and at the end,
// also after a cancel); entries already committed stay. Bodies of the next batch are sealed on the
// pool while one is written. Runs on the database thread as one job, so other store work waits for
// it; never fails as a whole.
ImportResult runImport(bridge::Connection& db, const Clock& clock, const PreparedImport& prepared,
                       const ImportOptions& options);

} // namespace penlet::transfer

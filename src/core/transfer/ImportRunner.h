#pragma once

#include "core/transfer/ImportTypes.h"

#include <QByteArrayView>

#include <atomic>
#include <functional>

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
};

// Creates one entry per prepared item (new id, encrypted body, tags indexed), each in a
// transaction of its own so that a failure leaves no part of that entry behind; the failure is
// counted under parse_error and the import goes on. Entries already created stay, also after a
// cancel. Runs on the database thread; never fails as a whole.
ImportResult runImport(bridge::Connection& db, const Clock& clock, const PreparedImport& prepared,
                       const ImportOptions& options);

} // namespace penlet::transfer

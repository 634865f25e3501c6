/*
 * Runs a caller's store work through the database handle's job and writes the text it returns to
 * standard output, adding a final newline only when the text lacks one.
 */
#include "cli/CliJob.h"

#include "cli/CliIo.h"
#include "cli/CliSession.h"
#include "cli/Commands.h"
#include "core/bridge/Connection.h"
#include "core/common/Error.h"

#include <QCoroFuture>

namespace penlet::cli {

QCoro::Task<int> runStoreJob(CliSession& session, std::function<QString(bridge::Connection&)> work)
{
    try {
        auto opening = openDatabase(session);
        const bridge::DatabaseHandle db = co_await opening;
        auto running = db.job([work = std::move(work)](bridge::Connection& c) { return work(c); });
        const QString text = co_await running;
        if (!text.isEmpty())
            out() << text << (text.endsWith(u'\n') ? "" : "\n") << Qt::flush;
    } catch (const Error& e) {
        co_return fail(e.message(), EXIT_FAILURE_);
    }
    co_return EXIT_OK;
}

} // namespace penlet::cli

#pragma once

#include <QCoroTask>
#include <QString>

#include <functional>

namespace penlet::bridge {
class Connection;
}

namespace penlet::cli {

class CliSession;

// Runs one unit of store work on the database thread and prints what it
// answers (nothing for an empty answer). A store error becomes "penlet-cli: message", exit 1.
QCoro::Task<int> runStoreJob(CliSession& session, std::function<QString(bridge::Connection&)> work);

} // namespace penlet::cli

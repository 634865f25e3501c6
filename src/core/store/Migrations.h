#pragma once

namespace penlet::bridge {
class Connection;
}

namespace penlet::store {

// The layout version every successful opening stamps into _meta.
inline constexpr int kSchemaVersion = 11;

// Brings a database written by any earlier release to the current layout. Every step checks
// whether it is needed, so the sequence is safe to repeat and resumes after a failure where it
// stopped; the two table rebuilds are each one transaction, so a failure inside a rebuild never
// leaves the entries half copied. Every step takes the write lock while it checks and acts, so
// several processes may open one file at once.
void runMigrations(bridge::Connection& db);

} // namespace penlet::store

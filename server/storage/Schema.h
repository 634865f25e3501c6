#pragma once

namespace penlet::server {
class Database;

// Creates or upgrades the server's tables (accounts, sessions, codes, and the user-owned data).
void migrate(Database& db);

} // namespace penlet::server

#pragma once
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace penlet::server {

struct Config
{
    std::string listenHost = "127.0.0.1";
    std::uint16_t listenPort = 54321;
    std::string dataDir = "./penlet-server-data";
    // Empty: the embedded SQLite file in the data folder. "postgresql://…": that PostgreSQL database.
    std::string database;
    // Connections to PostgreSQL that serve REST requests side by side, each on its own worker thread.
    int databasePoolSize = 8;
    std::string publishableKey; // empty: generated on first start and kept in the data folder
    // The web site named in sign-in mails; none by default, and then the mail carries no link.
    std::string siteUrl;
    std::string smtpUrl;
    std::string smtpFrom;
    // smtp:// upgrades with STARTTLS and refuses to go on in the clear unless this is set.
    bool smtpAllowPlaintext = false;
    bool dev = false;
    std::string outboxDir; // empty: <data>/outbox

    std::size_t maxBodyBytes = 8 * 1024 * 1024;
    std::chrono::milliseconds requestTimeout{30000};
    std::chrono::milliseconds websocketIdleTimeout{60000};
    int jwtLifetimeSeconds = 3600;
    int codeLifetimeSeconds = 600;
    int resendIntervalSeconds = 60;
    // Per client address, per five minutes (burst = min(limit, 30)).
    int otpRateLimit = 30;
    int verifyRateLimit = 30;
    int tokenRateLimit = 150;
    // Canonical addresses whose X-Forwarded-For is believed (a reverse proxy in front). Default none.
    std::vector<std::string> trustedProxies;
    // A rotated refresh token may be used again this long after its first use (two processes
    // sharing one stored session); a later reuse is taken as theft and ends the session.
    int refreshReuseIntervalSeconds = 10;
    // The most rows one read answers, as a hosted project's max rows setting caps them; 0: no cap.
    int maxRows = 0;
};

struct ParseResult
{
    std::optional<Config> config;
    bool showHelp = false;
    std::string error;
};

// Environment first (PENLET_SERVER_*), then the command line on top.
ParseResult parseConfig(const std::vector<std::string>& args, char** environment);
std::string helpText();

} // namespace penlet::server

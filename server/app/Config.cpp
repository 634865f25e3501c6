#include "app/Config.h"

#include "http/ClientAddress.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <functional>
#include <map>

namespace penlet::server {
namespace {

bool parseInt(const std::string& text, long long min, long long max, long long& out)
{
    long long v = 0;
    const auto* end = text.data() + text.size();
    const auto [p, ec] = std::from_chars(text.data(), end, v);
    if (ec != std::errc() || p != end || v < min || v > max)
        return false;
    out = v;
    return true;
}

bool parseListen(const std::string& text, Config& c)
{
    const auto colon = text.rfind(':');
    if (colon == std::string::npos || colon == 0)
        return false;
    long long port = 0;
    if (!parseInt(text.substr(colon + 1), 0, 65535, port))
        return false;
    std::string host = text.substr(0, colon);
    if (host.size() > 2 && host.front() == '[' && host.back() == ']')
        host = host.substr(1, host.size() - 2);
    c.listenHost = host;
    c.listenPort = static_cast<std::uint16_t>(port);
    return true;
}

bool parseAddressList(const std::string& text, Config& c)
{
    c.trustedProxies.clear();
    std::size_t start = 0;
    while (start <= text.size()) {
        const auto comma = std::min(text.find(',', start), text.size());
        const auto address = canonicalAddress(std::string_view(text).substr(start, comma - start));
        if (!address)
            return false;
        c.trustedProxies.push_back(*address);
        start = comma + 1;
    }
    return true;
}

bool truthy(const std::string& v)
{
    return v == "1" || v == "true" || v == "yes" || v == "on";
}

using Setter = std::function<bool(Config&, const std::string&)>;

struct Option
{
    std::string flag;
    std::string env;
    bool takesValue;
    Setter set;
};

Setter intSetter(int Config::*member, long long min, long long max)
{
    return [member, min, max](Config& c, const std::string& v) {
        long long n = 0;
        if (!parseInt(v, min, max, n))
            return false;
        c.*member = static_cast<int>(n);
        return true;
    };
}

Setter msSetter(std::chrono::milliseconds Config::*member)
{
    return [member](Config& c, const std::string& v) {
        long long n = 0;
        if (!parseInt(v, 1, 86400000, n))
            return false;
        c.*member = std::chrono::milliseconds(n);
        return true;
    };
}

const std::vector<Option>& options()
{
    static const std::vector<Option> all = {
        {"--listen", "PENLET_SERVER_LISTEN", true,
         [](Config& c, const std::string& v) { return parseListen(v, c); }},
        {"--data", "PENLET_SERVER_DATA", true,
         [](Config& c, const std::string& v) {
             c.dataDir = v;
             return !v.empty();
         }},
        {"--database", "PENLET_SERVER_DATABASE", true,
         [](Config& c, const std::string& v) {
             c.database = v;
             return !v.empty();
         }},
        {"--database-pool", "PENLET_SERVER_DATABASE_POOL", true,
         intSetter(&Config::databasePoolSize, 1, 256)},
        {"--publishable-key", "PENLET_SERVER_PUBLISHABLE_KEY", true,
         [](Config& c, const std::string& v) {
             c.publishableKey = v;
             return v.size() >= 16;
         }},
        {"--site-url", "PENLET_SERVER_SITE_URL", true,
         [](Config& c, const std::string& v) {
             c.siteUrl = v;
             return true;
         }},
        {"--smtp-url", "PENLET_SERVER_SMTP_URL", true,
         [](Config& c, const std::string& v) {
             c.smtpUrl = v;
             return true;
         }},
        {"--smtp-from", "PENLET_SERVER_SMTP_FROM", true,
         [](Config& c, const std::string& v) {
             c.smtpFrom = v;
             return true;
         }},
        {"--smtp-allow-plaintext", "PENLET_SERVER_SMTP_ALLOW_PLAINTEXT", false,
         [](Config& c, const std::string& v) {
             c.smtpAllowPlaintext = truthy(v);
             return true;
         }},
        {"--dev", "PENLET_SERVER_DEV", false,
         [](Config& c, const std::string& v) {
             c.dev = truthy(v);
             return true;
         }},
        {"--outbox", "PENLET_SERVER_OUTBOX", true,
         [](Config& c, const std::string& v) {
             c.outboxDir = v;
             return true;
         }},
        {"--max-body-bytes", "PENLET_SERVER_MAX_BODY_BYTES", true,
         [](Config& c, const std::string& v) {
             long long n = 0;
             if (!parseInt(v, 1024, 1LL << 30, n))
                 return false;
             c.maxBodyBytes = static_cast<std::size_t>(n);
             return true;
         }},
        {"--request-timeout-ms", "PENLET_SERVER_REQUEST_TIMEOUT_MS", true, msSetter(&Config::requestTimeout)},
        {"--websocket-idle-timeout-ms", "PENLET_SERVER_WEBSOCKET_IDLE_TIMEOUT_MS", true,
         msSetter(&Config::websocketIdleTimeout)},
        {"--jwt-lifetime", "PENLET_SERVER_JWT_LIFETIME", true,
         intSetter(&Config::jwtLifetimeSeconds, 5, 604800)},
        {"--code-lifetime", "PENLET_SERVER_CODE_LIFETIME", true,
         intSetter(&Config::codeLifetimeSeconds, 1, 86400)},
        {"--resend-interval", "PENLET_SERVER_RESEND_INTERVAL", true,
         intSetter(&Config::resendIntervalSeconds, 0, 86400)},
        {"--otp-rate-limit", "PENLET_SERVER_OTP_RATE_LIMIT", true,
         intSetter(&Config::otpRateLimit, 1, 1000000)},
        {"--verify-rate-limit", "PENLET_SERVER_VERIFY_RATE_LIMIT", true,
         intSetter(&Config::verifyRateLimit, 1, 1000000)},
        {"--token-rate-limit", "PENLET_SERVER_TOKEN_RATE_LIMIT", true,
         intSetter(&Config::tokenRateLimit, 1, 1000000)},
        {"--trusted-proxies", "PENLET_SERVER_TRUSTED_PROXIES", true,
         [](Config& c, const std::string& v) {
             return v.empty() ? (c.trustedProxies.clear(), true) : parseAddressList(v, c);
         }},
        {"--refresh-reuse-interval", "PENLET_SERVER_REFRESH_REUSE_INTERVAL", true,
         intSetter(&Config::refreshReuseIntervalSeconds, 0, 3600)},
        {"--max-rows", "PENLET_SERVER_MAX_ROWS", true, intSetter(&Config::maxRows, 0, 1000000000)},
    };
    return all;
}

} // namespace

ParseResult parseConfig(const std::vector<std::string>& args, char** environment)
{
    ParseResult result;
    Config c;
    std::map<std::string, std::string> env;
    for (char** e = environment; e && *e; ++e) {
        const char* eq = std::strchr(*e, '=');
        if (eq)
            env[std::string(*e, static_cast<std::size_t>(eq - *e))] = eq + 1;
    }
    for (const auto& o : options()) {
        auto it = env.find(o.env);
        if (it != env.end() && !o.set(c, it->second)) {
            result.error = "invalid value in " + o.env;
            return result;
        }
    }
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string arg = args[i];
        if (arg == "--help" || arg == "-h") {
            result.showHelp = true;
            return result;
        }
        std::string value;
        bool inlineValue = false;
        if (const auto eq = arg.find('='); eq != std::string::npos && arg.rfind("--", 0) == 0) {
            value = arg.substr(eq + 1);
            arg = arg.substr(0, eq);
            inlineValue = true;
        }
        const Option* match = nullptr;
        for (const auto& o : options())
            if (o.flag == arg)
                match = &o;
        if (!match) {
            result.error = "unknown option " + arg + " (see --help)";
            return result;
        }
        if (match->takesValue && !inlineValue) {
            if (i + 1 >= args.size()) {
                result.error = arg + " needs a value";
                return result;
            }
            value = args[++i];
        } else if (!match->takesValue && !inlineValue) {
            value = "1";
        }
        if (!match->set(c, value)) {
            result.error = "invalid value for " + arg;
            return result;
        }
    }
    result.config = c;
    return result;
}

std::string helpText()
{
    return R"(Usage: penlet-server [options]

The self-hostable sync backend for Penlet: e-mail sign-in codes, the user-owned tables and the
realtime change feed, speaking the same protocol subset as a Supabase project.

Options (each also read from the environment variable shown):
  --listen HOST:PORT         address to listen on (PENLET_SERVER_LISTEN, default 127.0.0.1:54321;
                             port 0 picks a free port)
  --data DIR                 data folder: database, JWT secret, publishable key, outbox
                             (PENLET_SERVER_DATA, default ./penlet-server-data)
  --database URL             keep the data in this PostgreSQL database, e.g.
                             postgresql://penlet@db.example/penlet (PENLET_SERVER_DATABASE; default:
                             the SQLite file DIR/penlet-server.db)
  --database-pool N          PostgreSQL connections serving requests side by side, each on its own
                             worker thread (PENLET_SERVER_DATABASE_POOL, default 8)
  --publishable-key KEY      the client key to accept (PENLET_SERVER_PUBLISHABLE_KEY; default: one
                             is generated on first start and kept in DIR/publishable_key)
  --site-url URL             the web site named in sign-in mails (PENLET_SERVER_SITE_URL)
  --smtp-url URL             send mail through this SMTP server, e.g. smtps://user:pass@host:465
                             (PENLET_SERVER_SMTP_URL; prefer the variable: the command line of a
                             process is visible to every user); smtp:// must upgrade with STARTTLS
  --smtp-from ADDRESS        sender address of sign-in mails (PENLET_SERVER_SMTP_FROM)
  --smtp-allow-plaintext     let smtp:// go on without TLS when the server offers no STARTTLS;
                             password and codes then cross the network in the clear
                             (PENLET_SERVER_SMTP_ALLOW_PLAINTEXT=1)
  --dev                      development mode: mails go to an outbox folder (one file each) and one
                             console line, and POST /dev/v1/clock {"advance_seconds":N} moves the
                             server's clock forward for tests (PENLET_SERVER_DEV=1)
  --outbox DIR               the outbox folder in --dev mode (PENLET_SERVER_OUTBOX, default DIR/outbox)
  --max-body-bytes N         largest request body (default 8388608)
  --request-timeout-ms N     time allowed to send one request (default 30000)
  --websocket-idle-timeout-ms N   close a realtime socket silent for this long (default 60000)
  --jwt-lifetime SECONDS     access-token lifetime (default 3600)
  --code-lifetime SECONDS    sign-in code lifetime (default 600)
  --resend-interval SECONDS  minimum time between two codes to one address (default 60)
  --otp-rate-limit N         code requests per client address per 5 minutes (default 30)
  --verify-rate-limit N      code checks per client address per 5 minutes (default 30)
  --token-rate-limit N       session refreshes per client address per 5 minutes (default 150)
  --trusted-proxies A[,B..]  reverse proxies whose X-Forwarded-For names the client address for
                             the rate limits (PENLET_SERVER_TRUSTED_PROXIES, default none)
  --refresh-reuse-interval SECONDS   a used refresh token is honoured again for this long; a later
                             reuse ends its session as stolen (default 10)
  --max-rows N               the most rows one read answers, however many match or its limit
                             asks for (PENLET_SERVER_MAX_ROWS, default 0: no cap)
  --help                     show this text

Without --dev and without --smtp-url the server refuses to start: it could never deliver a code.
)";
}

} // namespace penlet::server

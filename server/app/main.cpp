// penlet-server: e-mail code sign-in, user-owned tables and a realtime change feed over the
// protocol subset Penlet's client speaks, on SQLite, for self-hosting, local use and tests.
#include <utility>

#include <boost/asio/io_context.hpp>
#include <boost/asio/signal_set.hpp>
#include <boost/asio/thread_pool.hpp>

#include "app/Config.h"
#include "app/Secrets.h"
#include "auth/AuthHandler.h"
#include "auth/AuthStore.h"
#include "auth/Identity.h"
#include "auth/SharedRateBuckets.h"
#include "http/HttpServer.h"
#include "http/Router.h"
#include "mail/DevOutbox.h"
#include "mail/SmtpMailer.h"
#include "realtime/Hub.h"
#include "realtime/PostgresPeerLink.h"
#include "rest/RestHandler.h"
#include "storage/Database.h"
#include "storage/QueryWorkers.h"
#include "storage/Schema.h"
#include "util/Log.h"

#include <curl/curl.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <iostream>
#include <memory>

// Declared so that parseConfig can read the process environment as well as the arguments.
extern char** environ;

namespace {

using namespace penlet::server;

// Creates the folder readable only by the owner. A path that already exists counts only if stat
// confirms it is a directory, so an existing plain file makes this return false.
bool makeFolder(const std::string& path)
{
    if (::mkdir(path.c_str(), 0700) == 0 || errno == EEXIST) {
        struct stat st
        {
        };
        return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    }
    return false;
}

// Many idle realtime sockets need many descriptors; take what the hard limit allows.
void raiseDescriptorLimit()
{
    // Only the soft limit is raised; the hard limit is the ceiling an unprivileged process may
    // reach.
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &limit);
    }
}

// Sets up in order: the data folder, then the database with migrations and secrets, then the
// mailer, the auth and REST handlers, and finally the single-threaded I/O loop. Returns 1 on any
// setup failure and 0 once a signal has stopped the loop.
int run(const Config& config)
{
    if (!makeFolder(config.dataDir)) {
        std::cerr << "penlet-server: cannot create the data folder " << config.dataDir << ": "
                  << std::strerror(errno) << "\n";
        return 1;
    }
    std::unique_ptr<Database> database;
    Secrets secrets;
    // A PostgreSQL URL switches several choices below: secrets kept in the database, shared rate
    // buckets, pooled query workers and the realtime peer link.
    const bool shared = isPostgresUrl(config.database);
    try {
        // An empty database setting falls back to an SQLite file in the data folder, e.g. dataDir
        // "/srv/penlet" gives "/srv/penlet/penlet-server.db".
        database =
            openDatabase(config.database.empty() ? config.dataDir + "/penlet-server.db" : config.database);
        // Migrations run before anything below reads or writes the database.
        migrate(*database);
        secrets = shared ? loadOrCreateSharedSecrets(*database, config.dataDir, config.publishableKey)
                         : loadOrCreateSecrets(config.dataDir, config.publishableKey);
    } catch (const std::exception& e) {
        std::cerr << "penlet-server: " << e.what() << "\n";
        return 1;
    }
    // Every component below holds this reference, so `database` must live until run returns.
    Database& db = *database;

    std::unique_ptr<Mailer> mailer;
    if (config.dev) {
        // An unset outbox folder defaults to "outbox" inside the data folder.
        const std::string outbox = config.outboxDir.empty() ? config.dataDir + "/outbox" : config.outboxDir;
        if (!makeFolder(outbox)) {
            std::cerr << "penlet-server: cannot create the outbox folder " << outbox << "\n";
            return 1;
        }
        mailer = std::make_unique<DevOutbox>(outbox);
        log::info("development mode: sign-in mails go to " + outbox);
    } else {
        mailer = std::make_unique<SmtpMailer>(config.smtpUrl, config.smtpFrom, config.smtpAllowPlaintext);
        if (config.smtpAllowPlaintext)
            log::info("SMTP may go on without TLS (--smtp-allow-plaintext)");
    }

    // Mail delivery is handed to these two threads, off the single I/O thread.
    boost::asio::thread_pool mailPool(2);
    realtime::Hub hub;
    auth::AuthStore store(db);
    auth::Identity identity(secrets, store);
    // Servers sharing a PostgreSQL database share the rate limits and realtime too.
    std::unique_ptr<auth::SharedRateBuckets> sharedBuckets =
        shared ? std::make_unique<auth::SharedRateBuckets>(db) : nullptr;
    // The callback captures the hub by reference. This is sound because the hub was declared
    // earlier and so is destroyed after the handler.
    auth::AuthHandler authHandler(
        config, secrets, store, identity, *mailer, mailPool,
        [&hub](const std::string& userId) { hub.sessionsEnded(userId); }, sharedBuckets.get());
    // On PostgreSQL, REST requests run side by side on pooled connections; the embedded file is
    // fastest queried right on the I/O thread.
    std::unique_ptr<QueryWorkers> workers =
        shared ? std::make_unique<QueryWorkers>(static_cast<std::size_t>(config.databasePoolSize),
                                                [&config] { return openDatabase(config.database); })
               : nullptr;
    // A null workers pointer, as with SQLite, makes REST queries run on the I/O thread.
    rest::RestHandler restHandler(db, identity, hub, workers.get(), config.maxRows);
    Router router(identity, authHandler, restHandler, config.dev);
    {
        // A concurrency hint of 1 matches the single thread that calls io.run below.
        boost::asio::io_context io(1);
        std::unique_ptr<realtime::PostgresPeerLink> peers;
        if (shared) {
            // The peer link is created, registered with the hub and started before the server
            // begins accepting connections.
            peers = std::make_unique<realtime::PostgresPeerLink>(io, config.database, db, hub);
            hub.setPeerLink(peers.get());
            peers->start();
        }
        HttpServer server(io, config, router, identity, hub);
        const auto port = server.bind();
        server.start();
        boost::asio::signal_set signals(io, SIGINT, SIGTERM);
        // SIGINT or SIGTERM stops the server and then the loop, so io.run returns and shutdown
        // continues below.
        signals.async_wait([&](const boost::system::error_code&, int) {
            log::info("shutting down");
            server.stop();
            io.stop();
        });
        log::info("publishable key: " + secrets.publishableKey);
        log::info("listening on http://" + config.listenHost + ":" + std::to_string(port));
        io.run();
        if (workers)
            workers->join();
        // The hub is cleared before `peers` is destroyed at the end of this block, so it never
        // keeps a pointer to a destroyed link.
        hub.setPeerLink(nullptr);
    }
    // Waits for mail deliveries still queued after the loop has ended.
    mailPool.join();
    return 0;
}

} // namespace

// Exits with 0 after printing help, with 2 for configuration errors, and with 1 when run fails or
// throws.
int main(int argc, char** argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    const auto parsed = parseConfig(args, environ);
    if (parsed.showHelp) {
        std::cout << helpText();
        return 0;
    }
    if (!parsed.config) {
        std::cerr << "penlet-server: " << parsed.error << "\n";
        return 2;
    }
    const Config& config = *parsed.config;
    // Outside development mode a sign-in code can only be delivered by SMTP, so both the URL and
    // the sender are required.
    if (!config.dev && config.smtpUrl.empty()) {
        std::cerr << "penlet-server: no way to deliver sign-in codes: pass --smtp-url (and --smtp-from) for "
                     "real mail, "
                     "or --dev for the development outbox\n";
        return 2;
    }
    if (!config.dev && config.smtpFrom.empty()) {
        std::cerr << "penlet-server: --smtp-from is required with --smtp-url\n";
        return 2;
    }
    // The database, secrets and outbox are for the server's account only.
    ::umask(077);
    // Writing to a closed socket then returns an error instead of killing the process.
    std::signal(SIGPIPE, SIG_IGN);
    raiseDescriptorLimit();
    // libcurl needs global initialisation before any other use and a single cleanup at the end,
    // which brackets run here.
    curl_global_init(CURL_GLOBAL_DEFAULT);
    // Starts at 1 so that an exception escaping run still yields a failure exit code.
    int rc = 1;
    try {
        rc = run(config);
    } catch (const std::exception& e) {
        std::cerr << "penlet-server: " << e.what() << "\n";
        rc = 1;
    }
    curl_global_cleanup();
    return rc;
}

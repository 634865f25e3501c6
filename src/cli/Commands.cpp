/*
 * Implements the account commands signin, unlock, status and signout as coroutines over a
 * CliSession, and publishes them together with the other command groups in one list. Prompts go to
 * standard error, and codes and secrets are read line by line from standard input, so standard
 * output carries only results. unlock needs a completed signin, and a first-time unlock ends with
 * confirming the recovery phrase; status runs in any state.
 */
#include "cli/Commands.h"

#include "cli/CliIo.h"
#include "cli/CliSession.h"
#include "core/account/AuthMessages.h"
#include "core/common/Clock.h"
#include "core/common/Error.h"
#include "core/crypto/RecoveryPhrase.h"
#include "core/keys/MasterKeySetup.h"
#include "core/keys/RecoveryConfirmation.h"
#include "core/keys/WelcomeNote.h"
#include "core/store/EntryRepository.h"

#include <QCoroFuture>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTextStream>

namespace penlet::cli {

namespace {

QCoro::Task<int> signIn(CliSession& session, const QStringList& args)
{
    // Exactly one argument is taken, and one starting with '-' is treated as a misplaced option
    // rather than an address.
    if (args.size() != 1 || args.first().startsWith(u'-'))
        co_return fail(QStringLiteral("usage: penlet-cli signin EMAIL"), EXIT_USAGE);
    const QString email = args.first().trimmed();
    auto requesting = session.auth.requestOtp(email);
    const auto sendError = co_await requesting;
    // A network failure exits with EXIT_OFFLINE and any other send error with EXIT_FAILURE_, with
    // the message built by the send-failure wording.
    if (sendError)
        co_return fail(account::sendFailureMessage(sync::readableMessage(*sendError), sendError->status),
                       sync::isNetworkError(sendError) ? EXIT_OFFLINE : EXIT_FAILURE_);
    err() << "We sent a 6-digit code to " << email << ".\nCode: " << Qt::flush;
    const QString code = readLine().trimmed();
    // The code is trimmed and must be six digit characters; anything else fails here without
    // calling verifyOtp.
    if (code.size() != 6 || !std::all_of(code.begin(), code.end(), [](QChar c) { return c.isDigit(); }))
        co_return fail(QStringLiteral("Enter the 6-digit code."), EXIT_USAGE);
    auto verifying = session.auth.verifyOtp(email, code);
    const auto verifyError = co_await verifying;
    if (verifyError)
        co_return fail(account::verifyFailureMessage(sync::readableMessage(*verifyError)),
                       sync::isNetworkError(verifyError) ? EXIT_OFFLINE : EXIT_FAILURE_);
    out() << "Signed in as " << email << Qt::endl;
    co_return EXIT_OK;
}

// Shown until confirmed, like the recovery screen: the user must give it back before going on.
int confirmRecoveryPhrase(CliSession& session)
{
    const QString userId = session.app.userId().value_or(QString());
    // masterKey() is dereferenced, so this must run only while a key is held; both callers reach
    // it after hasMasterKey or after a successful submit.
    const QString phrase = crypto::masterKeyToRecoveryPhrase(session.app.masterKey()->view());
    out() << "Save your recovery phrase offline. It is the only way to recover your account if you lose "
             "every device:\n"
          << phrase << Qt::endl;
    err() << "Paste the recovery phrase to confirm: " << Qt::flush;
    const QString confirmPhrase = readLine().trimmed();
    if (confirmPhrase.isEmpty())
        return fail(QStringLiteral("Please paste your recovery phrase."));
    // The pasted phrase must match exactly after trimming; on either failure the confirmation is
    // not recorded and the exit code is 1.
    if (confirmPhrase != phrase)
        return fail(QStringLiteral("That doesn't match. Please copy carefully."));
    keys::markRecoveryConfirmed(session.preferences, userId);
    out() << "Unlocked." << Qt::endl;
    return EXIT_OK;
}

QCoro::Task<int> unlock(CliSession& session, const QStringList& args)
{
    if (!args.isEmpty())
        co_return fail(QStringLiteral("usage: penlet-cli unlock"), EXIT_USAGE);
    if (!session.app.isAuthenticated())
        co_return fail(QStringLiteral("Not signed in. Run: penlet-cli signin EMAIL"), EXIT_SIGNED_OUT);
    if (session.app.hasMasterKey()) {
        // When the key is already held, a recovery still pending for this user sends the run
        // straight to confirmation instead of reporting success.
        if (keys::pendingRecovery(session.preferences, session.app.userId().value_or(QString())))
            co_return confirmRecoveryPhrase(session);
        out() << "Already unlocked." << Qt::endl;
        co_return EXIT_OK;
    }
    const QString userId = session.app.userId().value_or(QString());
    auto loading = keys::loadMasterKeyState(session.keyRecords, userId);
    const keys::MasterKeyState state = co_await loading;
    // loadMasterKeyState decides whether a key is being created (FirstTime) or entered; an Error
    // state stops before any prompt.
    if (state.kind == keys::MasterKeyState::Kind::Error)
        co_return fail(state.message);
    const bool firstTime = state.kind == keys::MasterKeyState::Kind::FirstTime;

    err() << (firstTime ? "Create your master key: " : "Master key: ") << Qt::flush;
    // The passphrase is not trimmed, so leading or trailing spaces are part of it, unlike the
    // sign-in code.
    const QString passphrase = readLine();
    QString confirmation;
    if (firstTime) {
        err() << "Confirm master key: " << Qt::flush;
        // Only a first-time setup asks for a confirmation; otherwise an empty one is passed to
        // submitMasterKey.
        confirmation = readLine();
    }
    keys::MasterKeySubmitContext context = session.masterKeyContext();
    auto submitting = keys::submitMasterKey(context, state, passphrase, confirmation);
    const keys::MasterKeySubmitResult result = co_await submitting;
    if (result.error)
        co_return fail(*result.error);
    if (!firstTime) {
        out() << "Unlocked." << Qt::endl;
        co_return EXIT_OK;
    }
    // A newly created key shows its recovery phrase at once, and the run's exit code comes from
    // that confirmation.
    co_return confirmRecoveryPhrase(session);
}

QCoro::Task<int> status(CliSession& session, const QStringList& args)
{
    QJsonObject report{
        {QStringLiteral("signedIn"), session.app.isAuthenticated()},
        {QStringLiteral("unlocked"), session.app.hasMasterKey()},
    };
    if (session.auth.session()) {
        report.insert(QStringLiteral("email"), session.auth.session()->email());
        report.insert(QStringLiteral("userId"), session.auth.session()->userId());
    }
    try {
        auto opening = session.localDb.getDb();
        const bridge::DatabaseHandle db = co_await opening;
        // All counts come from one query. Each SUM adds the 0-or-1 result of its condition, so
        // trash counts every deleted entry of any type, and pinned leaves deleted ones out.
        auto counting = db.getFirstAsync(
            QStringLiteral("SELECT SUM(deleted_at IS NULL AND entry_type = 'note') AS notes, "
                           "SUM(deleted_at IS NULL AND entry_type = 'journal') AS journal, SUM(deleted_at IS "
                           "NOT NULL) AS trash, "
                           "SUM(pinned_at IS NOT NULL AND deleted_at IS NULL) AS pinned, SUM(sync_status = "
                           "'dirty') AS unsynced, "
                           "SUM(sync_status = 'conflict') AS conflicts FROM entries"));
        const std::optional<bridge::SqlRow> row = co_await counting;
        QJsonObject counts;
        for (const char* name : {"notes", "journal", "trash", "pinned", "unsynced", "conflicts"})
            counts.insert(QLatin1String(name), row ? row->value(QLatin1String(name)).toLongLong() : 0);
        report.insert(QStringLiteral("counts"), counts);
    } catch (const Error& e) {
        // A database failure is reported in the output under databaseError, and the command still
        // exits 0.
        report.insert(QStringLiteral("databaseError"), e.message());
    }
    if (wantsJson(args)) {
        out() << QJsonDocument(report).toJson(QJsonDocument::Compact) << Qt::endl;
    } else {
        out() << "signed in: " << (report.value(QStringLiteral("signedIn")).toBool() ? "yes" : "no");
        if (report.contains(QStringLiteral("email")))
            out() << " (" << report.value(QStringLiteral("email")).toString() << ")";
        out() << "\nunlocked: " << (report.value(QStringLiteral("unlocked")).toBool() ? "yes" : "no") << "\n";
        const QJsonObject counts = report.value(QStringLiteral("counts")).toObject();
        // QJsonObject keeps its keys sorted, so the lines come out as conflicts, journal, notes,
        // pinned, trash, unsynced.
        for (auto it = counts.begin(); it != counts.end(); ++it)
            out() << it.key() << ": " << it.value().toInteger() << "\n";
        out() << Qt::flush;
    }
    co_return EXIT_OK;
}

QCoro::Task<int> signOut(CliSession& session, const QStringList& args)
{
    if (!args.isEmpty())
        co_return fail(QStringLiteral("usage: penlet-cli signout"), EXIT_USAGE);
    try {
        // An Error from signOut becomes exit 1 with its message on standard error, and nothing
        // goes to standard output.
        auto signingOut = session.auth.signOut();
        co_await signingOut;
    } catch (const Error& e) {
        co_return fail(e.message());
    }
    out() << "Signed out." << Qt::endl;
    co_return EXIT_OK;
}

} // namespace

const QList<Command>& commands()
{
    // The list is built once, on the first call. The four account commands come first, followed by
    // the entry, tag, search, sync and transfer groups in that order, each item giving a name, a
    // usage line, a help text and a handler.
    static const QList<Command> list =
        QList<Command>{
            {QStringLiteral("signin"), QStringLiteral("signin EMAIL"),
             QStringLiteral(
                 "Sends a sign-in code to EMAIL (creating the account when new) and reads the 6-digit code\n"
                 "from standard input."),
             &signIn},
            {QStringLiteral("unlock"), QStringLiteral("unlock"),
             QStringLiteral(
                 "Sets up the master key (first time: passphrase and confirmation, then the recovery phrase\n"
                 "is printed once and must be pasted back) or unlocks with it. Everything is read from\n"
                 "standard input, one line each."),
             &unlock},
            {QStringLiteral("status"), QStringLiteral("status [--json]"),
             QStringLiteral(
                 "Shows whether this device is signed in and unlocked, and how many entries it holds."),
             &status},
            {QStringLiteral("signout"), QStringLiteral("signout"),
             QStringLiteral("Signs out: empties the local database, deletes the stored key and the session.\n"
                            "Preferences stay."),
             &signOut},
        } +
        entryCommands() + tagCommands() + searchCommands() + syncCommands() + transferCommands();
    return list;
}

} // namespace penlet::cli

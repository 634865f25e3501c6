#include "core/keys/QtKeychainStore.h"

#include "core/common/Error.h"
#include "core/crypto/WipeBytes.h"

#include <qt6keychain/keychain.h>

#include <QCoroFuture>
#include <QFuture>
#include <QPromise>

#include <memory>

using namespace Qt::StringLiterals;

namespace penlet::keys {
namespace {

// The longest account name any of the platform stores accepts (the Windows user-name limit).
constexpr qsizetype MAX_ACCOUNT_LENGTH = 512;

void checkAccount(const QString& account)
{
    if (account.isEmpty())
        throw Error(u"keychain entry: Invalid account: it must not be empty"_s);
    if (account.size() > MAX_ACCOUNT_LENGTH)
        throw Error(u"keychain entry: Invalid account: longer than "_s + QString::number(MAX_ACCOUNT_LENGTH) +
                    u" characters"_s);
}

// The store's failure as the user reads it: either the store could not be reached at all, or it
// was reached and failed.
QString reasonOf(const QKeychain::Job& job)
{
    switch (job.error()) {
    case QKeychain::NoBackendAvailable:
    case QKeychain::AccessDenied:
    case QKeychain::AccessDeniedByUser:
        return u"Couldn't access platform secure storage: "_s + job.errorString();
    default:
        return u"Platform secure storage failure: "_s + job.errorString();
    }
}

// Starts the job and completes when it has finished. The future is taken before the start, so a
// job that finishes at once is not missed.
QFuture<void> run(QKeychain::Job& job)
{
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    QFuture<void> finished = promise->future();
    QObject::connect(&job, &QKeychain::Job::finished, &job,
                     [promise](QKeychain::Job*) { promise->finish(); });
    job.start();
    return finished;
}

template <typename JobType> std::unique_ptr<JobType> makeJob(const QString& service, const QString& account)
{
    auto job = std::make_unique<JobType>(service);
    job->setAutoDelete(false);
    job->setInsecureFallback(false); // never a plain file
    job->setKey(account);
    return job;
}

} // namespace

QtKeychainStore::QtKeychainStore(QString service) : m_service(std::move(service)) {}

QCoro::Task<void> QtKeychainStore::keychainSet(QString account, QString secret)
{
    checkAccount(account);
    auto job = makeJob<QKeychain::WritePasswordJob>(m_service, account);
    job->setTextData(secret); // the job keeps a UTF-8 copy of its own
    // The buffer the caller handed over, not a detached copy of it.
    crypto::wipeText(&secret);
    auto done = run(*job);
    co_await done;
    if (job->error() != QKeychain::NoError)
        throw Error(u"keychain set: "_s + reasonOf(*job));
}

QCoro::Task<std::optional<QString>> QtKeychainStore::keychainGet(QString account)
{
    checkAccount(account);
    auto job = makeJob<QKeychain::ReadPasswordJob>(m_service, account);
    auto done = run(*job);
    co_await done;
    if (job->error() == QKeychain::EntryNotFound)
        co_return std::nullopt;
    if (job->error() != QKeychain::NoError)
        throw Error(u"keychain get: "_s + reasonOf(*job));
    // The job's own buffer is wiped once the text is taken from it.
    QByteArray stored = job->binaryData();
    std::optional<QString> secret = QString::fromUtf8(stored);
    crypto::wipeBytes(&stored);
    co_return secret;
}

QCoro::Task<void> QtKeychainStore::keychainDelete(QString account)
{
    checkAccount(account);
    auto job = makeJob<QKeychain::DeletePasswordJob>(m_service, account);
    auto done = run(*job);
    co_await done;
    if (job->error() != QKeychain::NoError && job->error() != QKeychain::EntryNotFound)
        throw Error(u"keychain delete: "_s + reasonOf(*job));
}

} // namespace penlet::keys

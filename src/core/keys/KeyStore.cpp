#include "core/keys/KeyStore.h"

#include "core/common/AppIdentity.h"
#include "core/common/Error.h"
#include "core/crypto/RecoveryPhrase.h"
#include "core/shell/PreferenceStorage.h"

#include <QCoroSignal>
#include <QDebug>
#include <qt6keychain/keychain.h>

namespace penlet::keys {

namespace {

// Runs one QtKeychain job to its end; the job deletes itself afterwards.
QCoro::Task<QKeychain::Job*> runJob(QKeychain::Job* job)
{
    job->setAutoDelete(true);
    job->start();
    auto finishing = qCoro(job, &QKeychain::Job::finished);
    co_await finishing;
    co_return job;
}

} // namespace

QCoro::Task<void> KeychainCredentialStore::setSecret(QString account, QString secret)
{
    auto* job = new QKeychain::WritePasswordJob(identity::identifier());
    job->setKey(account);
    job->setTextData(secret);
    auto running = runJob(job);
    QKeychain::Job* done = co_await running;
    if (done->error() != QKeychain::NoError)
        throw Error(done->errorString());
}

QCoro::Task<std::optional<QString>> KeychainCredentialStore::getSecret(QString account)
{
    auto* job = new QKeychain::ReadPasswordJob(identity::identifier());
    job->setKey(account);
    auto running = runJob(job);
    QKeychain::Job* done = co_await running;
    if (done->error() == QKeychain::EntryNotFound)
        co_return std::nullopt;
    if (done->error() != QKeychain::NoError)
        throw Error(done->errorString());
    co_return static_cast<QKeychain::ReadPasswordJob*>(done)->textData();
}

QCoro::Task<void> KeychainCredentialStore::deleteSecret(QString account)
{
    auto* job = new QKeychain::DeletePasswordJob(identity::identifier());
    job->setKey(account);
    auto running = runJob(job);
    QKeychain::Job* done = co_await running;
    if (done->error() != QKeychain::NoError && done->error() != QKeychain::EntryNotFound)
        throw Error(done->errorString());
}

KeyStore::KeyStore(CredentialStore& credentials, shell::PreferenceStorage& storage)
    : m_credentials(credentials)
    , m_storage(storage)
{
}

QCoro::Task<void> KeyStore::storeMasterKey(const crypto::MasterKey& key)
{
    const QString phrase = crypto::masterKeyToRecoveryPhrase(key.view());
    bool failed = false;
    try {
        auto writing = m_credentials.setSecret(KEYCHAIN_ACCOUNT, phrase);
        co_await writing;
    } catch (const std::exception& e) {
        qWarning() << "[keystore] keychain persist failed" << e.what();
        failed = true;
    }
    if (failed)
        throw Error(KEYCHAIN_UNAVAILABLE);
    m_storage.removeItem(KEYCHAIN_ACCOUNT);
}

QCoro::Task<std::optional<crypto::MasterKey>> KeyStore::getMasterKey()
{
    std::optional<QString> stored;
    try {
        auto reading = m_credentials.getSecret(KEYCHAIN_ACCOUNT);
        stored = co_await reading;
    } catch (const std::exception& e) {
        qWarning() << "[keystore] keychain read failed" << e.what();
        co_return std::nullopt;
    }
    if (stored)
        co_return crypto::recoveryPhraseToMasterKey(*stored);
    const QString legacy = m_storage.getItem(KEYCHAIN_ACCOUNT);
    if (legacy.isNull())
        co_return std::nullopt;
    crypto::MasterKey key = crypto::recoveryPhraseToMasterKey(legacy);
    bool failed = false;
    try {
        auto writing = m_credentials.setSecret(KEYCHAIN_ACCOUNT, legacy);
        co_await writing;
    } catch (const std::exception& e) {
        qWarning() << "[keystore] keychain migration failed" << e.what();
        failed = true;
    }
    if (failed)
        throw Error(KEYCHAIN_UNAVAILABLE);
    m_storage.removeItem(KEYCHAIN_ACCOUNT);
    co_return key;
}

QCoro::Task<void> KeyStore::clearMasterKey()
{
    auto deleting = m_credentials.deleteSecret(KEYCHAIN_ACCOUNT);
    co_await deleting;
    m_storage.removeItem(KEYCHAIN_ACCOUNT);
}

} // namespace penlet::keys

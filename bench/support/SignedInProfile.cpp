/*
 * The constructor opens the folder's database through the app store, sets the master key and keeps
 * a database handle; context() passes these members and the given clock to the entry pipeline.
 */
#include "SignedInProfile.h"

#include "core/crypto/MasterKey.h"
#include "support/Await.h"

#include <sodium.h>

namespace penlet::bench {

QByteArray randomMasterKey()
{
    if (sodium_init() < 0)
        qFatal("libsodium cannot be initialised");
    QByteArray key(32, Qt::Uninitialized);
    randombytes_buf(key.data(), size_t(key.size()));
    return key;
}

SignedInProfile::SignedInProfile(const QString& folder, const QByteArray& masterKey)
    : key(masterKey), sqlBridge(folder)
{
    // Blocks until the database is ready, so the key is set and the handle taken only afterwards.
    test::await(app.initDb(localDb));
    app.setMasterKey(crypto::MasterKey::fromBytes(key));
    db = test::await(localDb.getDb());
}

editing::EntryPipelineContext SignedInProfile::context(const Clock& clock)
{
    return {localDb, app, observers, changes, clock, systemTimers()};
}

} // namespace penlet::bench

#pragma once

#include <QCoroTask>
#include <QString>

#include <optional>

namespace penlet::keys {

// Every credential of the application is filed under this service.
inline constexpr QStringView KEYCHAIN_SERVICE = u"com.penlet.desktop";

// The operating system's credential store: one text secret per account name. Failures throw
// penlet::Error whose text begins with "keychain entry: ", "keychain set: ", "keychain get: " or
// "keychain delete: ". A missing entry is not a failure: get answers nothing and delete succeeds.
// Set wipes the secret's buffer once it has handed it on (whatever shares it reads as NULs then):
// pass a string that holds the secret for this call alone.
class CredentialStore
{
public:
    virtual ~CredentialStore() = default;
    virtual QCoro::Task<void> keychainSet(QString account, QString secret) = 0;
    virtual QCoro::Task<std::optional<QString>> keychainGet(QString account) = 0;
    virtual QCoro::Task<void> keychainDelete(QString account) = 0;
};

} // namespace penlet::keys

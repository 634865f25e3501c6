#pragma once

#include <QCoroTask>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <optional>

namespace penlet::keys {

// Where each account's key-verification record is kept (the backend's table, in the application).
class KeyVerificationStore
{
public:
    virtual ~KeyVerificationStore() = default;
    // The account's record as stored: a null value when it has none; nothing when it could not be
    // read.
    virtual QCoro::Task<std::optional<QJsonValue>> readRecord(QString userId) = 0;
    // False when the record was not saved.
    virtual QCoro::Task<bool> insertRecord(QJsonObject record) = 0;
};

} // namespace penlet::keys

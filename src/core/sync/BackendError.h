#pragma once

#include "core/common/Error.h"

#include <QString>

#include <optional>

namespace penlet::sync {

// A failure reported by the backend or on the way to it. Backend calls never throw; they answer
// with one of these. A connection that could not be made reads "Failed to fetch" (auth) or
// "TypeError: Failed to fetch" (tables), as the callers' network classification expects; its
// details then say, for people, which server could not be reached and why.
struct BackendError
{
    QString message;
    int status = 0; // HTTP status; 0 when no response arrived
    QString code;   // the backend's error code, when it gave one
    QString details;
    QString hint;
};

// What a person is shown: the details of a connection that could not be made, else the message.
QString readableMessage(const BackendError& error);

// A backend failure thrown by the sync engine: what() is the message that code classifies
// (isNetworkError), readable() what a person is shown.
class BackendFailure : public Error
{
public:
    explicit BackendFailure(const BackendError& error) : Error(error.message), m_readable(readableMessage(error)) {}
    const QString& readable() const noexcept { return m_readable; }

private:
    QString m_readable;
};

// True when the failure looks like a connectivity problem (its message mentions the network, a
// fetch, a timeout, a connection or being offline). No failure is never a network error.
bool isNetworkError(const QString& message);
bool isNetworkError(const std::optional<BackendError>& error);

} // namespace penlet::sync

#pragma once

#include <QString>

namespace penlet::account {

// The short sentence shown when a sign-in code could not be sent, from the backend's message
// (may be empty) and HTTP status (0 when none).
QString sendFailureMessage(const QString& text, int status);

// The short sentence shown when a sign-in code was refused.
QString verifyFailureMessage(const QString& text);

} // namespace penlet::account

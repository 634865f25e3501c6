/*
 * Decides whether a backend failure looks like a connectivity problem by searching its lowercased
 * message for a few fixed words, and picks what a person is shown from the same fields.
 */
#include "core/sync/BackendError.h"

#include <array>

namespace penlet::sync {

bool isNetworkError(const QString& message)
{
    static const std::array<QString, 6> needles = {
        QStringLiteral("network"), QStringLiteral("fetch"),      QStringLiteral("failed to fetch"),
        QStringLiteral("timeout"), QStringLiteral("connection"), QStringLiteral("offline"),
    };
    // The words are lowercase, so lowering the message makes the match ignore case: "TypeError:
    // Failed to fetch" matches on "fetch".
    const QString text = message.toLower();
    for (const QString& needle : needles) {
        if (text.contains(needle))
            return true;
    }
    return false;
}

QString readableMessage(const BackendError& error)
{
    // Status 0 means no response arrived; only then, with details present and a network-like
    // message, do the details replace the message.
    if (error.status == 0 && !error.details.isEmpty() && isNetworkError(error.message))
        return error.details;
    return error.message;
}

bool isNetworkError(const std::optional<BackendError>& error)
{
    return error.has_value() && isNetworkError(error->message);
}

} // namespace penlet::sync

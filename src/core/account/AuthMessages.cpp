/*
 * Turns a backend's error text and HTTP status into one short sentence for a failed sign-in code
 * request or code check. Each function tests case-insensitive substrings in a fixed order, and the
 * first match decides. Text that matches nothing is returned unchanged, and empty text gets a
 * generic sentence.
 */
#include "core/account/AuthMessages.h"

#include <QRegularExpression>

namespace penlet::account {

namespace {

bool has(const QString& text, const char* needle)
{
    return text.contains(QLatin1String(needle), Qt::CaseInsensitive);
}

} // namespace

// Order matters: a 429 whose text contains "once every 60 seconds" gets the wait message, not the
// rate-limit one. The pattern matches "rate limit", "rate-limit" and "ratelimit". A 500 whose text
// says "invalid email" gets the server message, because the 500 check comes first.
QString sendFailureMessage(const QString& text, int status)
{
    static const QRegularExpression rateLimit(QStringLiteral("rate.?limit"), QRegularExpression::CaseInsensitiveOption);
    if (has(text, "once every 60 seconds"))
        return QStringLiteral("Wait a moment before requesting another code.");
    if (rateLimit.match(text).hasMatch() || status == 429)
        return QStringLiteral("Too many requests. Try again in a minute.");
    if (has(text, "magic link"))
        return QStringLiteral("Couldn't send the sign-in code. Check your email and try again.");
    if (status == 500 || has(text, "server error"))
        return QStringLiteral("Couldn't send the sign-in code right now. Try again in a moment.");
    if (has(text, "invalid email"))
        return QStringLiteral("That email doesn't look right.");
    return text.isEmpty() ? QStringLiteral("Couldn't send the sign-in code.") : text;
}

// "expired" is tested first, so "Token has expired" reports an expired code. Any other text
// containing "invalid" or "token" is treated as a wrong code.
QString verifyFailureMessage(const QString& text)
{
    if (has(text, "expired"))
        return QStringLiteral("Code expired. Request a new one.");
    if (has(text, "invalid") || has(text, "token"))
        return QStringLiteral("That code isn't right. Check it and try again.");
    return text.isEmpty() ? QStringLiteral("Couldn't verify the code.") : text;
}

} // namespace penlet::account

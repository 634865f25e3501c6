/*
 * Table-driven checks of how sendFailureMessage and verifyFailureMessage turn a server error text,
 * and for sends an HTTP status, into the line shown to the user. Each row is one input and its
 * exact expected output.
 */
#include "core/account/AuthMessages.h"

#include <gtest/gtest.h>

namespace penlet::account {
namespace {

TEST(AuthMessages, SendFailureTable)
{
    struct Case
    {
        const char* text;
        int status;
        const char* expected;
    };
    // The rows fix the order of rules. A 429 whose text mentions the once-per-60-seconds limit
    // gets the wait message. "rate limit" in any case, spaced, hyphenated or joined counts even
    // with status 0, but split words pass through unchanged. A known 500 text gets a specific
    // line, while 503 with no text gets only the plain fallback.
    const Case cases[] = {
        {"For security purposes, you can only request this once every 60 seconds", 429,
         "Wait a moment before requesting another code."},
        {"", 429, "Too many requests. Try again in a minute."},
        {"email rate limit exceeded", 0, "Too many requests. Try again in a minute."},
        {"Rate-Limit reached", 400, "Too many requests. Try again in a minute."},
        {"Request ratelimit", 400, "Too many requests. Try again in a minute."},
        {"rate is over the limit", 400, "rate is over the limit"},
        {"Error sending magic link email", 500, "Couldn't send the sign-in code. Check your email and try again."},
        {"", 500, "Couldn't send the sign-in code right now. Try again in a moment."},
        {"Internal Server Error", 502, "Couldn't send the sign-in code right now. Try again in a moment."},
        {"Invalid email address", 400, "That email doesn't look right."},
        {"Signups not allowed for otp", 422, "Signups not allowed for otp"},
        {"", 0, "Couldn't send the sign-in code."},
        {"", 503, "Couldn't send the sign-in code."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(sendFailureMessage(QString::fromUtf8(c.text), c.status), QString::fromUtf8(c.expected))
            << c.text << " / " << c.status;
}

TEST(AuthMessages, VerifyFailureTable)
{
    // Expiry wins over other words, as the first row holds both expired and invalid. Unknown text
    // is passed through, and only empty text gets the fallback.
    const std::pair<const char*, const char*> cases[] = {
        {"Token has expired or is invalid", "Code expired. Request a new one."},
        {"EXPIRED", "Code expired. Request a new one."},
        {"Invalid code", "That code isn't right. Check it and try again."},
        {"bad token", "That code isn't right. Check it and try again."},
        {"User is banned", "User is banned"},
        {"", "Couldn't verify the code."},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(verifyFailureMessage(QString::fromUtf8(text)), QString::fromUtf8(expected)) << text;
}

} // namespace
} // namespace penlet::account

/*
 * Tests NetworkPolicy: which backend addresses it accepts at construction, and which URLs allows()
 * lets through for a given backend. It also checks that a transport refuses a disallowed request
 * with a policy failure and no response.
 */
#include "core/common/Error.h"
#include "core/sync/HttpTransport.h"
#include "core/sync/NetworkPolicy.h"
#include "support/Await.h"

#include <gtest/gtest.h>

namespace penlet::sync {
namespace {

TEST(NetworkPolicy, BackendAddresses)
{
    const std::pair<const char*, bool> cases[] = {
        {"https://abcdefghijkl.supabase.co", true},
        {"http://127.0.0.1:54321", true},
        {"http://localhost:8000", true},
        {"http://example.org", false},
        {"http://10.0.0.1:54321", false},
        {"ftp://127.0.0.1", false},
        {"https://user:pw@example.org", false},
        {"not a url", false},
    };
    for (const auto& [url, ok] : cases) {
        if (ok)
            EXPECT_NO_THROW(NetworkPolicy{QUrl(QString::fromUtf8(url))}) << url;
        else
            EXPECT_THROW(NetworkPolicy{QUrl(QString::fromUtf8(url))}, Error) << url;
    }
}

TEST(NetworkPolicy, OnlyTheBackendOriginAndItsSocketTwin)
{
    const NetworkPolicy https(QUrl(QStringLiteral("https://project.example.org")));
    const NetworkPolicy local(QUrl(QStringLiteral("http://127.0.0.1:54321")));
    // A URL passes only with the backend's scheme, host and port. wss pairs with https and ws with
    // http, and an explicit 443 equals the https default. Hosts are compared as written, so
    // localhost does not match 127.0.0.1.
    const std::tuple<const NetworkPolicy*, const char*, bool> cases[] = {
        {&https, "https://project.example.org/rest/v1/t?x=1", true},
        {&https, "https://project.example.org:443/auth/v1/otp", true},
        {&https, "wss://project.example.org/realtime/v1/websocket", true},
        {&https, "ws://project.example.org/realtime/v1/websocket", false},
        {&https, "http://project.example.org/rest/v1/t", false},
        {&https, "https://other.example.org/", false},
        {&https, "https://project.example.org:8443/", false},
        {&https, "https://project.example.org.evil.test/", false},
        {&local, "http://127.0.0.1:54321/auth/v1/otp", true},
        {&local, "ws://127.0.0.1:54321/realtime/v1/websocket", true},
        {&local, "http://127.0.0.1:54322/auth/v1/otp", false},
        {&local, "http://localhost:54321/auth/v1/otp", false},
    };
    for (const auto& [policy, url, allowed] : cases)
        EXPECT_EQ(policy->allows(QUrl(QString::fromUtf8(url))), allowed) << url;
}

TEST(NetworkPolicy, RefusedRequestNeverLeaves)
{
    HttpTransport transport(NetworkPolicy(QUrl(QStringLiteral("http://127.0.0.1:1"))));
    // The URL's origin differs from the policy's backend, so the request is refused before any
    // answer exists.
    const HttpResponse response =
        test::await(transport.send({"GET", QUrl(QStringLiteral("https://example.org/")), {}, {}}));
    EXPECT_TRUE(response.policyRefused);
    EXPECT_FALSE(response.hasResponse());
    EXPECT_TRUE(response.failure.startsWith(u"Blocked by network policy")) << response.failure.toStdString();
}

} // namespace
} // namespace penlet::sync

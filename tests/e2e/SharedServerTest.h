#pragma once

#include "support/ServerProcess.h"

#include <gtest/gtest.h>

namespace penlet::test {

// One penlet-server for a whole suite. Several devices sign in to it in quick succession, so the
// per-address resend interval is switched off.
class SharedServerTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { server = new ServerProcess({"--resend-interval", "0"}); }
    static void TearDownTestSuite()
    {
        delete server;
        server = nullptr;
    }
    static inline ServerProcess* server = nullptr;
};

} // namespace penlet::test

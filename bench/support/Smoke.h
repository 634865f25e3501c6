#pragma once

#include <cstring>

namespace penlet::bench {

// `--smoke`: the test pass runs every benchmark once on a small profile to prove it still runs.
// Its figures mean nothing.
inline bool smokeRun(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--smoke") == 0)
            return true;
    return false;
}

} // namespace penlet::bench

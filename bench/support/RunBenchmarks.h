#pragma once

#include <benchmark/benchmark.h>

#include <vector>

namespace penlet::bench {

// Prints like the library's console reporter and counts the cases that stopped with an error
// (SkipWithError), which the library alone would still answer with exit status 0.
class ErrorCountingReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& reports) override
    {
        for (const Run& run : reports)
            if (run.error_occurred)
                ++m_errors;
        ConsoleReporter::ReportRuns(reports);
    }
    int errors() const { return m_errors; }

private:
    int m_errors = 0;
};

// The main of a Google Benchmark program: runs the cases its arguments select and fails when one
// failed or an argument was not understood. (Output is the console format; --benchmark_out still
// writes JSON to a file.)
inline int runBenchmarks(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 2;
    ErrorCountingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return reporter.errors() == 0 ? 0 : 1;
}

} // namespace penlet::bench

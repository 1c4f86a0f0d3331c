#pragma once

#include <benchmark/benchmark.h>
#include <map>
#include <string>

// The console report, plus the time per iteration of each benchmark kept for comparing them afterwards.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override;
    // Nanoseconds per iteration of the named benchmark; 0 when it did not run.
    double nanoseconds(const std::string& name) const;
    // Prints "label: a / b = ratio (goal)" and answers the ratio.
    double printRatio(const std::string& label, const std::string& numerator, const std::string& denominator,
                      const std::string& goal) const;

private:
    std::map<std::string, double> m_nanoseconds;
};

// Runs the registered benchmarks with a RatioReporter; the caller prints its ratios afterwards.
#define ORVIX_BENCHMARK_MAIN_WITH(report)                                                                    \
    int main(int argc, char** argv) {                                                                        \
        benchmark::Initialize(&argc, argv);                                                                  \
        RatioReporter reporter;                                                                              \
        benchmark::RunSpecifiedBenchmarks(&reporter);                                                        \
        report(reporter);                                                                                    \
        benchmark::Shutdown();                                                                               \
        return 0;                                                                                            \
    }

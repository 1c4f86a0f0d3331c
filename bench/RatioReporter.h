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
    // The named counter of the named benchmark's last run; 0 when it did not run.
    double counter(const std::string& name, const std::string& counter) const;
    // Prints "label: a / b = ratio (goal)" and answers the ratio.
    double printRatio(const std::string& label, const std::string& numerator, const std::string& denominator,
                      const std::string& goal) const;

private:
    std::map<std::string, double> m_nanoseconds;
    std::map<std::string, benchmark::UserCounters> m_counters;
};

// Runs the registered benchmarks with a RatioReporter, then the report, which prints its ratios.
int runBenchmarks(int& argc, char** argv, void (*report)(const RatioReporter&));

#define ORVIX_BENCHMARK_MAIN_WITH(report)                                                                    \
    int main(int argc, char** argv) {                                                                        \
        return runBenchmarks(argc, argv, report);                                                            \
    }

// The same inside a Qt application of the given class, for benchmarks that need an event loop or widgets.
#define ORVIX_QT_BENCHMARK_MAIN_WITH(Application, report)                                                    \
    int main(int argc, char** argv) {                                                                        \
        Application application(argc, argv);                                                                 \
        return runBenchmarks(argc, argv, report);                                                            \
    }

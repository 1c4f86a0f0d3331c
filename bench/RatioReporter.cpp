/*
 * Keeps the time and counters of finished benchmarks by function name, while the console report
 * prints as usual. runBenchmarks calls the report only after all runs have been filed. The lookups
 * answer 0 for a name that is not held, so a filtered run still prints its report.
 */
#include "RatioReporter.h"

#include <cstdio>

void RatioReporter::ReportRuns(const std::vector<Run>& runs) {
    for (const Run& run : runs) {
        // Aggregates over repetitions and runs without iterations are left out; of repeated runs
        // the last one stays.
        if (run.run_type == Run::RT_Iteration && run.iterations > 0) {
            m_nanoseconds[run.run_name.function_name] = run.GetAdjustedRealTime();
            m_counters[run.run_name.function_name] = run.counters;
        }
    }
    ConsoleReporter::ReportRuns(runs);
}

double RatioReporter::nanoseconds(const std::string& name) const {
    auto it = m_nanoseconds.find(name);
    return it == m_nanoseconds.end() ? 0 : it->second;
}

double RatioReporter::counter(const std::string& name, const std::string& counter) const {
    auto run = m_counters.find(name);
    if (run == m_counters.end())
        return 0;
    auto it = run->second.find(counter);
    return it == run->second.end() ? 0 : double(it->second);
}

double RatioReporter::printRatio(const std::string& label, const std::string& numerator,
                                 const std::string& denominator, const std::string& goal) const {
    const double a = nanoseconds(numerator);
    const double b = nanoseconds(denominator);
    const double ratio = b > 0 ? a / b : 0;
    // Times are held in nanoseconds: 1500 against 3000 prints as 1.5 us / 3.0 us = 0.50.
    std::printf("%s: %.1f us / %.1f us = %.2f (goal: %s)\n", label.c_str(), a / 1000, b / 1000, ratio,
                goal.c_str());
    return ratio;
}

int runBenchmarks(int& argc, char** argv, void (*report)(const RatioReporter&)) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    report(reporter);
    benchmark::Shutdown();
    return 0;
}

#pragma once

// Ratios of benchmarks measured in the same run. A program registers pairs (subject,
// baseline, goal) or reports a ratio it measured itself; VAT_BENCH_MAIN runs the Google
// Benchmark cases (their tables go to stderr) and prints one line per figure on stdout:
//   name: ratio R (goal <= G)

#include <benchmark/benchmark.h>

#include <cstdio>
#include <iostream>
#include <map>
#include <string>
#include <vector>

namespace vatbench {

struct Figure {
    std::string name;
    std::string subject;   // benchmark names; empty for a ratio reported directly
    std::string baseline;
    double goal = 1;
    double ratio = -1;
};

inline std::vector<Figure>& figures()
{
    static std::vector<Figure> all;
    return all;
}

inline int RegisterPair(const char* name, const char* subject, const char* baseline, double goal)
{
    figures().push_back({name, subject, baseline, goal});
    return 0;
}

inline void ReportRatio(const std::string& name, double ratio, double goal)
{
    figures().push_back({name, {}, {}, goal, ratio});
}

// Keeps the seconds per iteration of every run beside the console table; of repeated runs
// the fastest, which is the least disturbed by other work on the machine.
class CollectingReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> seconds;
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& r : runs) {
            if (r.iterations <= 0 || r.run_type != Run::RT_Iteration)
                continue;
            const double perIteration = r.real_accumulated_time / double(r.iterations);
            // Repetitions of one case share its name without the "/repeats:N" part.
            std::string name = r.benchmark_name();
            if (const size_t at = name.find("/repeats:"); at != std::string::npos) {
                const size_t end = name.find('/', at + 1);
                name.erase(at, end == std::string::npos ? std::string::npos : end - at);
            }
            const auto it = seconds.find(name);
            if (it == seconds.end() || perIteration < it->second)
                seconds[name] = perIteration;
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

inline int RunAndReport(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    CollectingReporter reporter;
    reporter.SetOutputStream(&std::cerr);
    reporter.SetErrorStream(&std::cerr);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    int missing = 0;
    for (Figure& f : figures()) {
        if (!f.subject.empty()) {
            const auto s = reporter.seconds.find(f.subject), b = reporter.seconds.find(f.baseline);
            if (s == reporter.seconds.end() || b == reporter.seconds.end() || b->second <= 0) {
                std::printf("%s: not measured\n", f.name.c_str());
                ++missing;
                continue;
            }
            f.ratio = s->second / b->second;
        }
        std::printf("%s: ratio %.3f (goal <= %g)\n", f.name.c_str(), f.ratio, f.goal);
    }
    std::fflush(stdout);
    return missing ? 1 : 0;
}

}  // namespace vatbench

#define VAT_BENCH_CAT2(a, b) a##b
#define VAT_BENCH_CAT(a, b) VAT_BENCH_CAT2(a, b)
#define VAT_BENCH_RATIO(name, subject, baseline, goal) \
    static const int VAT_BENCH_CAT(vatRatio_, __LINE__) = vatbench::RegisterPair(name, subject, baseline, goal)
#define VAT_BENCH_MAIN() \
    int main(int argc, char** argv) { return vatbench::RunAndReport(argc, argv); }

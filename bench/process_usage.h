#pragma once
// What a benchmark's rounds cost the process beyond processor time: page
// faults (memory handed back to the system and taken again) and context
// switches (threads waiting on each other or on the scheduler), per round,
// counted over all of the process's threads.
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <algorithm>

namespace verdane::bench {

class ProcessUsage {
public:
    ProcessUsage() : start_(now()) {}

    // Sets the counters "pageFaults" and "contextSwitches" to the means per round since construction.
    void report(benchmark::State& state) const {
        const rusage end = now();
        const double rounds = double(std::max<benchmark::IterationCount>(state.iterations(), 1));
        state.counters["pageFaults"] = double(end.ru_minflt + end.ru_majflt - start_.ru_minflt - start_.ru_majflt) / rounds;
        state.counters["contextSwitches"] =
            double(end.ru_nvcsw + end.ru_nivcsw - start_.ru_nvcsw - start_.ru_nivcsw) / rounds;
    }

private:
    static rusage now() {
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        return usage;
    }

    rusage start_;
};

}  // namespace verdane::bench

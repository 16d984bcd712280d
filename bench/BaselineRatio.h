// Every benchmark measures our code against a baseline doing the same work in the same run. The
// two are timed alternately in each iteration, so both see the same machine load; the counter
// "ratio" is our time divided by the baseline's (1 is as fast, below 1 faster).
#pragma once

#include <benchmark/benchmark.h>

#include <chrono>

namespace bench {

// Adds up the time of our code and of the baseline over the iterations of one benchmark.
class BaselineRatio {
public:
    template <class Work> void TimeOurs(Work&& work) { ours_ += Time_(work); }
    template <class Work> void TimeBaseline(Work&& work) { baseline_ += Time_(work); }

    double OursSeconds() const { return Seconds_(ours_); }
    double BaselineSeconds() const { return Seconds_(baseline_); }

    // Sets the counter of the given name to ours / baseline.
    void Report(benchmark::State& state, const char* counter = "ratio") const {
        state.counters[counter] = OursSeconds() / BaselineSeconds();
    }

private:
    using Clock = std::chrono::steady_clock;

    template <class Work> static Clock::duration Time_(Work& work) {
        const auto start = Clock::now();
        work();
        return Clock::now() - start;
    }
    static double Seconds_(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

    Clock::duration ours_{};
    Clock::duration baseline_{};
};

// Runs the baseline, then ours, in every iteration, and reports the ratio.
template <class Ours, class Baseline>
BaselineRatio CompareWithBaseline(benchmark::State& state, Ours ours, Baseline baseline) {
    BaselineRatio ratio;
    for (auto _ : state) {
        ratio.TimeBaseline(baseline);
        ratio.TimeOurs(ours);
    }
    ratio.Report(state);
    return ratio;
}

} // namespace bench

// Every benchmark measures our code against a baseline doing the same work in the same run. The
// two sides alternate within the loop, ours first in every other iteration, so neither profits
// from caches the other warmed or from running first. Counters:
//   ratio       our time divided by the baseline's (1 is as fast, below 1 faster)
//   ours_s      our time per iteration, in seconds ("3.2m" is 3.2 ms)
//   baseline_s  the baseline's time per iteration
// Register these benchmarks with ->UseManualTime(): the Time column then counts our side only.
// A growth figure (the same work ten times larger, timed the same way) is the counter "scale",
// with large_s and small_s per side.
#pragma once

#include <benchmark/benchmark.h>

#include <chrono>

namespace bench {

// The time each of two sides took over the iterations of one benchmark.
class SideTimes {
public:
    double FirstSeconds() const { return Seconds_(first_); }
    double SecondSeconds() const { return Seconds_(second_); }

    // Runs first and second once each, in alternating order, and gives the benchmark the time
    // of first as the iteration's manual time. Both sides go through the same out-of-line timer
    // and the same bookkeeping, so the compiler cannot treat one side's code differently.
    template <class First, class Second>
    void RunPair(benchmark::State& state, First& first, Second& second) {
        Clock::duration firstTime;
        Clock::duration secondTime;
        if (firstLeads_) {
            firstTime = Time_(first);
            secondTime = Time_(second);
        } else {
            secondTime = Time_(second);
            firstTime = Time_(first);
        }
        first_ += firstTime;
        second_ += secondTime;
        state.SetIterationTime(Seconds_(firstTime));
        firstLeads_ = !firstLeads_;
    }

    // Sets the counter named figure to first / second, and the per-iteration times of both.
    void Report(benchmark::State& state, const char* figure, const char* firstTime,
                const char* secondTime) const {
        state.counters[figure] = FirstSeconds() / SecondSeconds();
        const auto perIteration = [](double seconds) {
            return benchmark::Counter(seconds, benchmark::Counter::kAvgIterations);
        };
        state.counters[firstTime] = perIteration(FirstSeconds());
        state.counters[secondTime] = perIteration(SecondSeconds());
    }

private:
    using Clock = std::chrono::steady_clock;

    template <class Work> [[gnu::noinline]] static Clock::duration Time_(Work& work) {
        const auto start = Clock::now();
        work();
        return Clock::now() - start;
    }
    static double Seconds_(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

    Clock::duration first_{};
    Clock::duration second_{};
    bool firstLeads_ = true;
};

// Times ours against the baseline in every iteration and reports ratio = ours / baseline.
template <class Ours, class Baseline>
SideTimes CompareWithBaseline(benchmark::State& state, Ours ours, Baseline baseline) {
    SideTimes times;
    for (auto _ : state) {
        times.RunPair(state, ours, baseline);
    }
    times.Report(state, "ratio", "ours_s", "baseline_s");
    return times;
}

// Times the same work at ten times the size against the size itself in every iteration and
// reports scale = large / small (10 is linear growth).
template <class Large, class Small>
SideTimes CompareGrowth(benchmark::State& state, Large large, Small small) {
    SideTimes times;
    for (auto _ : state) {
        times.RunPair(state, large, small);
    }
    times.Report(state, "scale", "large_s", "small_s");
    return times;
}

} // namespace bench

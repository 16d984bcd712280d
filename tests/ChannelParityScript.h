// One script of channel operations run on two double vectors, one in memory and one swapped,
// which must agree after every step: lengths, flags, counts, and bit for bit the values at
// every set position and every position the script never wrote.
#pragma once

#include "values/ToChaVecOv.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <functional>
#include <set>
#include <vector>

namespace mivosr_test {

// One step of the script and the positions whose values it writes.
struct ChannelScriptStep {
    const char* name;
    std::function<Orvel::cErrCodeOv(ToChaAbsOv<double>&)> run;
    std::int32_t firstWritten = 0;
    std::int32_t lastWritten = -1;
};

// The vectors start with 20 positions and a chunk of 8 values.
inline void ExpectParityThroughScript(ToChaVecOv<double>& memory, ToChaVecOv<double>& swapped) {
    const double three[] = {0.1, -0.0, 1e300};
    const auto unset = [](std::int32_t position) {
        return [position](ToChaAbsOv<double>& v) {
            v.UnSet(position);
            return Orvel::ERR_OK;
        };
    };
    const std::vector<ChannelScriptStep> script = {
        // A whole number of chunks: a fill writes the value into the rest of its last chunk.
        {"init", [](auto& v) { return v.InitValues(0.5, 16); }, 1, 16},
        {"write inside", [](auto& v) { return v.SetValue(3, 1.25); }, 3, 3},
        {"write beyond the end", [](auto& v) { return v.SetValue(30, -2.5); }, 30, 30},
        {"write a range beyond", [&](auto& v) { return v.SetValues(34, 3, three); }, 34, 36},
        {"unset", unset(3)},
        {"unset beyond", unset(99)},
        {"set bit",
         [](auto& v) {
             v.SetBit(20);
             return Orvel::ERR_OK;
         }},
        {"shrink", [](auto& v) { return v.SetChannelLength(10, 0); }},
        {"regrow", [](auto& v) { return v.SetChannelLength(44, 0); }},
        {"fill", [](auto& v) { return v.FillValues(7.0, 15, 26); }, 15, 26},
        {"empty fill", [](auto& v) { return v.FillValues(7.0, 27, 26); }},
        {"grow by an empty range", [](auto& v) { return v.SetValues(50, 0, nullptr); }},
    };
    std::set<std::int32_t> written;
    for (const ChannelScriptStep& step : script) {
        SCOPED_TRACE(step.name);
        EXPECT_EQ(step.run(memory), step.run(swapped));
        for (std::int32_t p = step.firstWritten; p <= step.lastWritten; ++p) {
            written.insert(p);
        }
        const std::int32_t length = memory.GetChannelLength();
        ASSERT_EQ(swapped.GetChannelLength(), length);
        EXPECT_EQ(swapped.CountSetValues(), memory.CountSetValues());
        std::vector<double> inMemory(static_cast<std::size_t>(length));
        std::vector<double> inRecord(static_cast<std::size_t>(length));
        ASSERT_EQ(memory.GetValues(1, length, inMemory.data()), Orvel::ERR_OK);
        ASSERT_EQ(swapped.GetValues(1, length, inRecord.data()), Orvel::ERR_OK);
        for (std::int32_t p = 1; p <= length; ++p) {
            ASSERT_EQ(swapped.IsSet(p), memory.IsSet(p)) << "position " << p;
            if (memory.IsSet(p) != 0 || written.count(p) == 0) {
                const std::size_t i = static_cast<std::size_t>(p - 1);
                EXPECT_EQ(std::bit_cast<std::uint64_t>(inRecord[i]),
                          std::bit_cast<std::uint64_t>(inMemory[i]))
                    << "position " << p;
            }
        }
    }
}

} // namespace mivosr_test

// Helpers for the typed value array tests: sample arrays of every value type, and the code
// thrown by a call.
#pragma once

#include "values/ErrCodeOv.h"
#include "values/ToGenValsOv.h"
#include "values/ValTypOv.h"

#include "FakePluginInstance.h"

#include <initializer_list>
#include <vector>

// Every value type that typed value arrays hold.
inline const std::vector<Orvel::cValTypOv>& ElementTypes() {
    // The static list is built on the first call and then shared by reference. It leaves out
    // TYP_NONE and TYP_BLOB. Each of its 13 entries has a case in ThreeSamples; a type added here
    // but not there would fall into the default branch and be tested with an array that holds no
    // samples.
    static const std::vector<Orvel::cValTypOv> types = {
        Orvel::TYP_U8,  Orvel::TYP_I16,  Orvel::TYP_I32,    Orvel::TYP_I64, Orvel::TYP_F32,
        Orvel::TYP_F64, Orvel::TYP_TIME, Orvel::TYP_STRING, Orvel::TYP_REF, Orvel::TYP_U64,
        Orvel::TYP_U32, Orvel::TYP_U16,  Orvel::TYP_I8};
    return types;
}

// Handles the reference samples point to; nothing counts their references.
inline FakePluginInstance& SampleHandle(int i) {
    // Static storage keeps the addresses valid after the call, which matters because ThreeSamples
    // puts pointers to handles 0 and 2 into its arrays. The index is not checked: 0 to 2 are the
    // valid values.
    static FakePluginInstance handles[3] = {{1, u"Measurement"}, {2, u"Measurement"}, {3, u"Test"}};
    return handles[i];
}

// Three different values of the given type.
inline Orvel::ToGenValsOv ThreeSamples(Orvel::cValTypOv type) {
    Orvel::ToGenValsOv values;
    // The type code is never passed to SetValues. The element type of the local array v alone
    // decides what the array holds, so each v must be declared with exactly the C++ type that
    // belongs to its case.
    switch (type) {
    case Orvel::TYP_U8: {
        const std::uint8_t v[] = {1, 200, 255};
        values.SetValues(3, v);
        break;
    }
    case Orvel::TYP_I16: {
        const std::int16_t v[] = {-32768, 0, 32767};
        values.SetValues(3, v);
        break;
    }
    case Orvel::TYP_I32: {
        const std::int32_t v[] = {-7, 0, 2147483647};
        values.SetValues(3, v);
        break;
    }
    case Orvel::TYP_I64: {
        // The last value is 2^62, whose low 32 bits are all zero, so a path that narrows to 32
        // bits turns it into 0 and shows up.
        const std::int64_t v[] = {-1, 1, std::int64_t{1} << 62};
        values.SetValues(3, v);
        break;
    }
    case Orvel::TYP_F32: {
        const float v[] = {-1.5f, 0.25f, 3.0e38f};
        values.SetValues(3, v);
        break;
    }
    case Orvel::TYP_F64: {
        // 1.0e-300 and 6.0e200 lie outside the range of float: a detour through single precision
        // would give 0 and infinity.
        const double v[] = {-2.5, 1.0e-300, 6.0e200};
        values.SetValues(3, v);
        break;
    }
    case Orvel::TYP_TIME: {
        const Orvel::ToTimeOv v[] = {Orvel::ToTimeOv(), Orvel::ToTimeOv(60084288000.0),
                                     Orvel::ToTimeOv(63000000000.0, 0.5)};
        values.SetValues(3, v);
        break;
    }
    case Orvel::TYP_STRING: {
        const ko::xel::StringBase v[] = {u"", u"Name", u"a longer text than the others"};
        values.SetValues(3, v);
        break;
    }
    case Orvel::TYP_REF: {
        // The null in the middle makes an empty reference part of the samples, between two set
        // ones.
        Orvel::IPluginInstanceOv* const v[] = {&SampleHandle(0), nullptr, &SampleHandle(2)};
        values.SetValues(3, v);
        break;
    }
    case Orvel::TYP_U64: {
        const std::uint64_t v[] = {0, 1, ~std::uint64_t{0}};
        values.SetValues(3, v);
        break;
    }
    case Orvel::TYP_U32: {
        // 70000 does not fit 16 bits, and 4294967295 would read as -1 if taken for a signed 32-bit
        // value.
        const std::uint32_t v[] = {0, 70000, 4294967295u};
        values.SetValues(3, v);
        break;
    }
    case Orvel::TYP_U16: {
        const std::uint16_t v[] = {0, 1, 65535};
        values.SetValues(3, v);
        break;
    }
    case Orvel::TYP_I8: {
        const std::int8_t v[] = {-128, 0, 127};
        values.SetValues(3, v);
        break;
    }
    default:
        break;
    }
    return values;
}

inline Orvel::ToGenValsOv Doubles(std::initializer_list<double> list) {
    Orvel::ToGenValsOv values;
    values.SetValues(static_cast<std::int32_t>(list.size()), list.begin());
    return values;
}

inline std::vector<double> DoublesOf(const Orvel::ToGenValsOv& values) {
    std::vector<double> result;
    // Indexes run from 0 to GetCount() - 1, and an array without values gives an empty vector.
    for (std::int32_t i = 0; i < values.GetCount(); ++i)
        result.push_back(values.GetAsDouble(i));
    return result;
}

// The cErrCodeOv that call throws, or ERR_OK when it returns.
template <class Call> Orvel::cErrCodeOv CodeOf(Call&& call) {
    // An exception of another type is not caught here and fails the test that made the call.
    try {
        call();
    } catch (Orvel::cErrCodeOv code) {
        return code;
    }
    return Orvel::ERR_OK;
}

// Channel storage in memory: the slot contract of single-value, block and vector storage, run as
// one table of cases over several element types.
#include "foundation/osdep/TaskAllocator.h"
#include "tests/TestFolder.h"
#include "tests/VirtualSlot.h"
#include "values/ToChaBlockOv.h"
#include "values/ToChaOneOv.h"
#include "values/ToChaVecOv.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <climits>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

using Orvel::cErrCodeOv;
using Orvel::cValTypOv;

namespace {

// The test value v of element type T; 0 is T's zero value. References are fake addresses that
// are never followed.
template <class T> T Value(int v) {
    // Handled first so that 0 gives an empty string, not the text "0". It is the same default that
    // the table expects at positions never written.
    if (v == 0) {
        return T{};
    }
    if constexpr (std::is_same_v<T, ko::xel::StringBase>) {
        return mivosr_test::Wide(std::to_string(v));
    } else if constexpr (std::is_pointer_v<T>) {
        // Multiples of 16 keep the fake addresses distinct and non-null: 3 becomes address 48.
        return reinterpret_cast<T>(static_cast<std::uintptr_t>(v) * 16);
    } else if constexpr (std::is_same_v<T, Orvel::ToTimeOv>) {
        return Orvel::ToTimeOv(static_cast<double>(v) * 3600.0);
    } else {
        return static_cast<T>(v);
    }
}

// 'O' ignores length, and a letter other than 'O' and 'B' gives a vector. The vector's constructor
// reports errors through result, which is checked here; the nullptr means no swap state.
template <class T> std::unique_ptr<ToChaAbsOv<T>> MakeStorage(char kind, std::int32_t length) {
    if (kind == 'O') {
        return std::make_unique<ToChaOneOv<T>>();
    }
    if (kind == 'B') {
        return std::make_unique<ToChaBlockOv<T>>(length);
    }
    cErrCodeOv result = Orvel::ERR_OK;
    auto storage = std::make_unique<ToChaVecOv<T>>(length, nullptr, result);
    EXPECT_EQ(result, Orvel::ERR_OK);
    return storage;
}

// Selects the call in RunCase and with it the meaning of columns a and b: Fill takes them as first
// and last, Sets and Gets as position and count, Length as length and keepAddedFlags. The other
// slots ignore b, and Count ignores both.
enum class Slot { Length, Init, Fill, Set, Sets, Get, Gets, UnSet, SetBit, IsSet, Count };

// One row holds a starting state, one call and the state expected afterwards. For example, "block:
// set values beyond" starts empty and calls SetValues(3, 2), which writes 7 and 8 at positions 3
// and 4. The length becomes 4 and the gap stays unset, so the flags are 0011 and the values 0078.
struct SlotCase {
    const char* name;
    char kind; // 'O' single value, 'B' block, 'V' vector
    cValTypOv type;
    // Positions before the slot runs: '1' set to the position's number, 'u' the same but then
    // unset, '0' never written. Single-value storage takes one position.
    const char* before;
    Slot slot;
    std::int32_t a;      // position, first, length or count
    std::int32_t b;      // count, last or keepAddedFlags
    // UnSet and SetBit return nothing, so their rows carry 0 here, the initial value of answer.
    std::int32_t result; // the code, or the answer of IsSet and CountSetValues
    const char* after;   // the set flags afterwards
    // The stored values afterwards, one digit per position ('0' T's zero value, '.' not
    // checked); for Get and Gets the values read, '5' for an output left as it was.
    const char* values;
};

// Values written: SetValue, InitValues and FillValues write 9, SetValues writes 7, 8, 9.
const SlotCase kCases[] = {
    {"one: new", 'O', Orvel::TYP_F64, "0", Slot::Count, 0, 0, 0, "0", "."},
    {"one: set position 2", 'O', Orvel::TYP_F64, "0", Slot::Set, 2, 0, 14, "0", "."},
    {"one: set position 1", 'O', Orvel::TYP_STRING, "0", Slot::Set, 1, 0, 0, "1", "9"},
    {"one: get unset", 'O', Orvel::TYP_F64, "0", Slot::Get, 1, 0, 26, "0", "5"},
    {"one: get set", 'O', Orvel::TYP_I32, "1", Slot::Get, 1, 0, 0, "1", "1"},
    {"one: get position 0", 'O', Orvel::TYP_I32, "1", Slot::Get, 0, 0, 14, "1", "5"},
    {"one: length 0 unsets", 'O', Orvel::TYP_F64, "1", Slot::Length, 0, 0, 0, "0", "."},
    {"one: length 5 keeps", 'O', Orvel::TYP_F64, "1", Slot::Length, 5, 0, 0, "1", "1"},
    {"one: length -1 keeps", 'O', Orvel::TYP_F64, "1", Slot::Length, -1, 0, 0, "1", "1"},
    {"one: unset any position", 'O', Orvel::TYP_F64, "1", Slot::UnSet, 3, 0, 0, "0", "."},
    {"one: set bit any position", 'O', Orvel::TYP_I16, "0", Slot::SetBit, 7, 0, 0, "1", "0"},
    {"one: is set 3", 'O', Orvel::TYP_F64, "1", Slot::IsSet, 3, 0, 0, "1", "1"},
    {"one: get 2 values", 'O', Orvel::TYP_F64, "1", Slot::Gets, 1, 2, 14, "1", "55"},
    {"one: unset int read", 'O', Orvel::TYP_I32, "0", Slot::Gets, 1, 1, 0, "0", "5"},
    {"one: unset reference read", 'O', Orvel::TYP_REF, "0", Slot::Gets, 1, 1, 0, "0", "0"},
    {"one: set values 1, 1", 'O', Orvel::TYP_U64, "0", Slot::Sets, 1, 1, 0, "1", "7"},
    {"one: set values 1, 2", 'O', Orvel::TYP_U64, "0", Slot::Sets, 1, 2, 14, "0", "."},
    {"one: set values 2, 1", 'O', Orvel::TYP_U64, "0", Slot::Sets, 2, 1, 14, "0", "."},
    {"one: init", 'O', Orvel::TYP_F64, "0", Slot::Init, 3, 0, 24, "0", "."},
    {"one: fill", 'O', Orvel::TYP_F64, "0", Slot::Fill, 1, 1, 24, "0", "."},

    {"block: new empty", 'B', Orvel::TYP_F64, "", Slot::Count, 0, 0, 0, "", ""},
    {"block: set grows", 'B', Orvel::TYP_F64, "", Slot::Set, 1, 0, 0, "1", "9"},
    {"block: set position 0", 'B', Orvel::TYP_F64, "1", Slot::Set, 0, 0, 14, "1", "1"},
    {"block: length 0", 'B', Orvel::TYP_F64, "11", Slot::Length, 0, 0, 14, "11", "12"},
    {"block: length -4", 'B', Orvel::TYP_F64, "11", Slot::Length, -4, 0, 14, "11", "12"},
    {"block: shrink", 'B', Orvel::TYP_I16, "11111", Slot::Length, 2, 0, 0, "11", "12"},
    {"block: grow", 'B', Orvel::TYP_STRING, "1", Slot::Length, 3, 0, 0, "100", "100"},
    {"block: set values beyond", 'B', Orvel::TYP_F64, "", Slot::Sets, 3, 2, 0, "0011", "0078"},
    {"block: set 0 values grows", 'B', Orvel::TYP_F64, "", Slot::Sets, 2, 0, 0, "0", "0"},
    {"block: set -3 values", 'B', Orvel::TYP_F64, "11", Slot::Sets, 5, -3, 0, "11", "12"},
    {"block: set values past INT32_MAX", 'B', Orvel::TYP_F64, "1", Slot::Sets, INT32_MAX, 2, 14,
     "1", "1"},
    {"block: read unset as stored", 'B', Orvel::TYP_I32, "1u11", Slot::Gets, 1, 4, 0, "1011",
     "1234"},
    {"block: read unset reference", 'B', Orvel::TYP_REF, "1u1", Slot::Gets, 1, 3, 0, "101", "103"},
    {"block: read beyond", 'B', Orvel::TYP_F64, "11", Slot::Gets, 2, 2, 14, "11", "55"},
    {"block: read past INT32_MAX", 'B', Orvel::TYP_F64, "11", Slot::Gets, INT32_MAX, 2, 14, "11",
     "55"},
    {"block: read -1 values", 'B', Orvel::TYP_F64, "11", Slot::Gets, 1, -1, 0, "11", "55"},
    {"block: read 0 values after the end", 'B', Orvel::TYP_F64, "11", Slot::Gets, 4, 0, 14, "11",
     "55"},
    {"block: get beyond", 'B', Orvel::TYP_F64, "11", Slot::Get, 3, 0, 14, "11", "5"},
    {"block: init", 'B', Orvel::TYP_F64, "1", Slot::Init, 3, 0, 24, "1", "1"},
    {"block: fill", 'B', Orvel::TYP_F64, "1", Slot::Fill, 1, 1, 24, "1", "1"},
    {"block: set bit beyond", 'B', Orvel::TYP_F64, "0", Slot::SetBit, 2, 0, 0, "0", "0"},

    {"vector: new", 'V', Orvel::TYP_F64, "000", Slot::Count, 0, 0, 0, "000", "000"},
    {"vector: length -1", 'V', Orvel::TYP_F64, "111", Slot::Length, -1, 0, 14, "111", "123"},
    {"vector: length 0", 'V', Orvel::TYP_F64, "111", Slot::Length, 0, 0, 0, "", ""},
    {"vector: set beyond", 'V', Orvel::TYP_F64, "000", Slot::Set, 7, 0, 0, "0000001", "0000009"},
    {"vector: set string beyond", 'V', Orvel::TYP_STRING, "", Slot::Set, 3, 0, 0, "001", "009"},
    {"vector: read beyond", 'V', Orvel::TYP_F64, "111", Slot::Gets, 2, 5, 14, "111", "55555"},
    {"vector: read unset as stored", 'V', Orvel::TYP_F64, "1u0", Slot::Gets, 1, 3, 0, "100", "120"},
    {"vector: read unset reference", 'V', Orvel::TYP_REF, "1u1", Slot::Gets, 1, 3, 0, "101", "103"},
    {"vector: get unset", 'V', Orvel::TYP_I32, "1u1", Slot::Get, 2, 0, 26, "101", "5"},
    {"vector: init other length", 'V', Orvel::TYP_F64, "101", Slot::Init, 4, 0, 0, "1111", "9999"},
    {"vector: init same length", 'V', Orvel::TYP_STRING, "u01", Slot::Init, 3, 0, 0, "111", "999"},
    {"vector: init 0", 'V', Orvel::TYP_F64, "11", Slot::Init, 0, 0, 0, "", ""},
    {"vector: init -1", 'V', Orvel::TYP_F64, "11", Slot::Init, -1, 0, 14, "11", "12"},
    {"vector: fill", 'V', Orvel::TYP_F64, "0000", Slot::Fill, 2, 3, 0, "0110", "0990"},
    {"vector: fill nothing", 'V', Orvel::TYP_F64, "00", Slot::Fill, 3, 2, 0, "00", "00"},
    {"vector: fill from 0", 'V', Orvel::TYP_F64, "00", Slot::Fill, 0, 1, 14, "00", "00"},
    {"vector: fill beyond", 'V', Orvel::TYP_F64, "000", Slot::Fill, 2, 5, 14, "000", "000"},
    {"vector: fill backwards", 'V', Orvel::TYP_F64, "000", Slot::Fill, 3, 1, 14, "000", "000"},
    {"vector: set values past INT32_MAX", 'V', Orvel::TYP_F64, "1", Slot::Sets, INT32_MAX, 2, 14,
     "1", "1"},
    {"vector: set -2 values", 'V', Orvel::TYP_F64, "1", Slot::Sets, 2, -2, 0, "1", "1"},
    {"vector: set 0 values grows", 'V', Orvel::TYP_F64, "1", Slot::Sets, 3, 0, 0, "10", "10"},
    {"vector: set values inside", 'V', Orvel::TYP_TIME, "1111", Slot::Sets, 2, 2, 0, "1111",
     "1784"},
    {"vector: count", 'V', Orvel::TYP_F64, "1u01", Slot::Count, 0, 0, 2, "1001", "1204"},
    {"vector: is set 0", 'V', Orvel::TYP_F64, "111", Slot::IsSet, 0, 0, 0, "111", "123"},
    {"vector: is set beyond", 'V', Orvel::TYP_F64, "111", Slot::IsSet, 4, 0, 0, "111", "123"},
    {"vector: unset keeps the value", 'V', Orvel::TYP_U8, "111", Slot::UnSet, 2, 0, 0, "101",
     "123"},
    {"vector: set bit", 'V', Orvel::TYP_I64, "101", Slot::SetBit, 2, 0, 0, "111", "103"},
    {"vector: set bit beyond", 'V', Orvel::TYP_F64, "1", Slot::SetBit, 9, 0, 0, "1", "1"},
};

// Brings new storage into the state c.before describes, makes the one call, then compares its
// answer, the set flags and the values. T has to be the element type of c.type. A failing ASSERT
// leaves only this function, so the remaining rows still run.
template <class T> void RunCase(const SlotCase& c) {
    const std::int32_t before = static_cast<std::int32_t>(std::strlen(c.before));
    auto storage = MakeStorage<T>(c.kind, c.kind == 'O' ? 1 : before);
    for (std::int32_t p = 1; p <= before; ++p) {
        if (c.before[p - 1] != '0') {
            ASSERT_EQ(storage->SetValue(p, Value<T>(p)), Orvel::ERR_OK);
        }
        // Setting first and unsetting afterwards leaves a value without its flag. The block row
        // with 1u11 thus has flags 1011, while its bulk read of integers still gives 1234.
        if (c.before[p - 1] == 'u') {
            storage->UnSet(p);
        }
    }
    // Filled with 5 so that an output the call left alone can be told from one it wrote. Eight
    // elements cover the largest read the table asks for, which is five.
    std::vector<T> out(8, Value<T>(5));
    // A Sets row may ask for three values at most, the size of this array.
    const T written[] = {Value<T>(7), Value<T>(8), Value<T>(9)};
    std::int32_t answer = 0;
    switch (c.slot) {
    case Slot::Length:
        answer = storage->SetChannelLength(c.a, c.b);
        break;
    case Slot::Init:
        answer = storage->InitValues(Value<T>(9), c.a);
        break;
    case Slot::Fill:
        answer = storage->FillValues(Value<T>(9), c.a, c.b);
        break;
    case Slot::Set:
        answer = storage->SetValue(c.a, Value<T>(9));
        break;
    case Slot::Sets:
        answer = storage->SetValues(c.a, c.b, written);
        break;
    case Slot::Get:
        answer = storage->GetValue(c.a, out.data());
        break;
    case Slot::Gets:
        answer = storage->GetValues(c.a, c.b, out.data());
        break;
    case Slot::UnSet:
        storage->UnSet(c.a);
        break;
    case Slot::SetBit:
        storage->SetBit(c.a);
        break;
    case Slot::IsSet:
        answer = storage->IsSet(c.a);
        break;
    case Slot::Count:
        answer = storage->CountSetValues();
        break;
    }
    EXPECT_EQ(answer, c.result);

    const std::int32_t length = storage->GetChannelLength();
    std::string flags;
    // Single-value storage is asked for position 1 alone, because its IsSet does not tell
    // positions apart: the row that asks for position 3 expects 1.
    for (std::int32_t p = 1; p <= (c.kind == 'O' ? 1 : length); ++p) {
        flags += storage->IsSet(p) != 0 ? '1' : '0';
    }
    EXPECT_EQ(flags, c.after);
    EXPECT_EQ(storage->CountSetValues(), std::count(flags.begin(), flags.end(), '1'));

    const bool reads = c.slot == Slot::Get || c.slot == Slot::Gets;
    // The spare element keeps data() a usable pointer when the length is 0.
    std::vector<T> stored(static_cast<std::size_t>(length) + 1);
    // After the other slots the whole storage is read back with GetValues, since GetValue refuses
    // an unset position with code 26 and would hide what is stored there. On empty storage this
    // asks for 0 values from position 1, which has to succeed.
    if (!reads) {
        ASSERT_EQ(storage->GetValues(1, length, stored.data()), Orvel::ERR_OK);
    }
    const std::vector<T>& values = reads ? out : stored;
    for (std::size_t i = 0; c.values[i] != '\0'; ++i) {
        // The dot is needed where an unset single double is read back: it comes out as NaN, which
        // compares unequal even to itself.
        if (c.values[i] != '.') {
            EXPECT_TRUE(values[i] == Value<T>(c.values[i] - '0')) << "position " << i + 1;
        }
    }
}

} // namespace

TEST(ChannelStorageTest, SlotTable) {
    for (const SlotCase& c : kCases) {
        SCOPED_TRACE(c.name);
        // Turns the row's runtime type code into a compile-time type: the first lambda gets a tag
        // whose type member picks the RunCase instance. A code without a channel type reaches the
        // second lambda and fails the test.
        Orvel::VisitValType<ToInstOv*>(
            c.type, [&](auto tag) { RunCase<typename decltype(tag)::type>(c); },
            [] { FAIL() << "no channel element type"; });
    }
}

// Pins the index of each virtual method in the table of virtual functions. The methods of
// ToChaBaseOv take 2 to 7 and those of ToChaAbsOv follow from 8, so a virtual method inserted,
// removed or moved ahead of others shifts their indices and fails here.
TEST(ChannelStorageTest, SlotOrder) {
    using Abs = ToChaAbsOv<double>;
    // Slots 0 and 1: the two destructor entries g++ makes of the virtual destructor.
    EXPECT_EQ(VirtualSlot(&ToChaBaseOv::CountSetValues), 2);
    EXPECT_EQ(VirtualSlot(&ToChaBaseOv::GetChannelLength), 3);
    EXPECT_EQ(VirtualSlot(&ToChaBaseOv::SetChannelLength), 4);
    EXPECT_EQ(VirtualSlot(&ToChaBaseOv::IsSet), 5);
    EXPECT_EQ(VirtualSlot(&ToChaBaseOv::UnSet), 6);
    EXPECT_EQ(VirtualSlot(&ToChaBaseOv::SetBit), 7);
    EXPECT_EQ(VirtualSlot(&Abs::InitValues), 8);
    EXPECT_EQ(VirtualSlot(&Abs::FillValues), 9);
    EXPECT_EQ(VirtualSlot(&Abs::SetValue), 10);
    EXPECT_EQ(VirtualSlot(&Abs::GetValue), 11);
    EXPECT_EQ(VirtualSlot(&Abs::SetValues), 12);
    EXPECT_EQ(VirtualSlot(&Abs::GetValues), 13);
    EXPECT_EQ(VirtualSlot(&Abs::GetDataPointer), 14);
    EXPECT_EQ(VirtualSlot(&Abs::GetValueType), 15);
}

TEST(ChannelStorageTest, EveryKindAnswersTheCodeOfItsElementType) {
    for (const cValTypOv type :
         {Orvel::TYP_U8, Orvel::TYP_I16, Orvel::TYP_I32, Orvel::TYP_I64, Orvel::TYP_F32,
          Orvel::TYP_F64, Orvel::TYP_TIME, Orvel::TYP_STRING, Orvel::TYP_REF, Orvel::TYP_U64}) {
        SCOPED_TRACE(type);
        Orvel::VisitValType<ToInstOv*>(
            type,
            [&](auto tag) {
                using T = typename decltype(tag)::type;
                for (const char kind : {'O', 'B', 'V'}) {
                    std::unique_ptr<ToChaBaseOv> storage = MakeStorage<T>(kind, 2);
                    // The storage is held through its untyped base, so the typed interface has to
                    // be reachable by dynamic_cast; the reference form throws std::bad_cast if it
                    // is not.
                    EXPECT_EQ(dynamic_cast<ToChaAbsOv<T>&>(*storage).GetValueType(), type);
                }
            },
            [] { FAIL(); });
    }
    // Arrays only: no channel of these codes.
    for (const cValTypOv type : {Orvel::TYP_U32, Orvel::TYP_U16, Orvel::TYP_I8, Orvel::TYP_BLOB}) {
        // The first lambda answers true and the fallback false, so false shows that no element
        // type was found for the code.
        EXPECT_FALSE(Orvel::VisitValType<ToInstOv*>(
            type, [](auto) { return true; }, [] { return false; }));
    }
}

// An unset single float overwrites the output, whereas an unset integer leaves it alone, as the
// table's row "one: unset int read" expects with its 5.
TEST(ChannelStorageTest, UnsetSingleFloatsReadAsTheQuietNaN) {
    ToChaOneOv<float> single;
    float f = 1.0f;
    EXPECT_EQ(single.GetValues(1, 1, &f), Orvel::ERR_OK);
    // Bits are compared because NaN never equals itself. 0x7FC00000 has a clear sign bit, all
    // eight exponent bits set and only the top fraction bit set.
    EXPECT_EQ(std::bit_cast<std::uint32_t>(f), 0x7FC00000u);
    ToChaOneOv<double> doubleValue;
    double d = 1.0;
    EXPECT_EQ(doubleValue.GetValues(1, 1, &d), Orvel::ERR_OK);
    EXPECT_EQ(std::bit_cast<std::uint64_t>(d), 0x7FF8000000000000u);
    // Starts at 7 so that the 0 must have been written by GetDataPointer, even though there is no
    // array to give.
    std::int32_t kind = 7;
    EXPECT_EQ(doubleValue.GetDataPointer(kind), nullptr);
    EXPECT_EQ(kind, 0);
}

TEST(ChannelStorageTest, VectorAndBlockValuesLieContiguously) {
    cErrCodeOv result = Orvel::ERR_OK;
    ToChaVecOv<double> vector(3, nullptr, result);
    std::int32_t kind = 7;
    EXPECT_NE(vector.GetDataPointer(kind), nullptr);
    EXPECT_EQ(kind, 0);
    ToChaVecOv<double> empty(0, nullptr, result);
    // Empty storage gives a null pointer, so a caller has to check before indexing.
    EXPECT_EQ(empty.GetDataPointer(kind), nullptr);

    ToChaBlockOv<std::int16_t> block(0);
    EXPECT_EQ(block.GetDataPointer(kind), nullptr);
    // Each write lands one past the end and grows the block by one value, so the loop crosses many
    // block boundaries. The pointer is fetched after the last growth, and position p must then lie
    // at element p - 1.
    for (std::int16_t p = 1; p <= 1000; ++p) {
        ASSERT_EQ(block.SetValue(p, p), Orvel::ERR_OK);
    }
    kind = 7;
    const std::int16_t* data = block.GetDataPointer(kind);
    EXPECT_EQ(kind, 0);
    for (std::int16_t p = 1; p <= 1000; ++p) {
        ASSERT_EQ(data[p - 1], p); // well beyond one block of 64 values
    }
}

// Growth allocates the values and the flags separately. If the second request fails after the
// first succeeded, the length and the flags must stay as they were, or a later call could use a
// position that only one of the two arrays has.
TEST(ChannelStorageTest, ValuesAndFlagsNeverGrowApart) {
    // The second allocation of a growth is the flag array's.
    ToChaBlockOv<double> block(3);
    ASSERT_EQ(block.SetValue(2, 1.5), Orvel::ERR_OK);
    {
        // The braces end the injected failure before the retry below, which has to allocate
        // normally.
        ko::xel::osdep::ScopedAllocationFailure fail(2);
        EXPECT_THROW(block.SetChannelLength(5000, 0), ko::xel::BadAlloc);
        // Shows that the growth did reach its second allocation, so the exception stems from the
        // flag array.
        EXPECT_TRUE(fail.Fired());
    }
    EXPECT_EQ(block.GetChannelLength(), 3);
    EXPECT_EQ(block.CountSetValues(), 1);
    // The retry goes from length 3 to 5000 in one write. Positions 2 and 5000 are then set, which
    // makes the count 2, and 4999 shows that the flags added in between start cleared.
    EXPECT_EQ(block.SetValue(5000, 2.5), Orvel::ERR_OK);
    EXPECT_EQ(block.CountSetValues(), 2);
    EXPECT_EQ(block.IsSet(4999), 0);

    cErrCodeOv result = Orvel::ERR_OK;
    ToChaVecOv<double> vector(3, nullptr, result);
    {
        ko::xel::osdep::ScopedAllocationFailure fail(2);
        // The same failure reaches the caller of a vector as a code, not as an exception.
        EXPECT_EQ(vector.SetChannelLength(5000, 0), Orvel::ERR_SWAP_FILE); // no swap state
    }
    EXPECT_EQ(vector.GetChannelLength(), 3);
    EXPECT_EQ(vector.SetChannelLength(5000, 0), Orvel::ERR_OK);
    EXPECT_EQ(vector.IsSet(5000), 0);
}

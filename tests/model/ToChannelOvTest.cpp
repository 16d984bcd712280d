// The channel front over the attributes of one entity of a real store: the storage each
// attribute gets, the type gates, the range loops, the copy of a whole channel, the pointers
// the fast accessors read through, and what a channel without storage answers.
#include "model/ToChannelOv.h"

#include "foundation/MemAlloc.h"
#include "foundation/osdep/TaskAllocator.h"
#include "model/GlobalsCodeOv.h"
#include "model/ToEntityOv.h"
#include "model/ToStructureOv.h"
#include "tests/SwapTestSupport.h"
#include "values/FastValueAccessors.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <tuple>
#include <type_traits>
#include <vector>

using ko::xel::StringBase;
using mivosr_test::Wide;
using Orvel::cErrCodeOv;
using Orvel::cValTypOv;

// Friend of ToChannelOv: one store with one entity whose attributes the tests add, and the
// entity-side bind that the instance's bind is made of.
class ToChannelOvTest : public mivosr_test::SwapFolderTest {
protected:
    ToChannelOvTest() : store_(ToStructureOv::CreateDastru()) {
        entity_ = std::make_unique<ToEntityOv>(Wide("Measurement"), store_);
    }
    ~ToChannelOvTest() override {
        // Entity before store, because it was built on the store. Left to the member's own
        // destruction it would go after this body, when the store is already deleted.
        entity_.reset();
        ToStructureOv::DeleteDastru(store_);
    }

    // The number of a new attribute.
    std::int32_t Add(const char* name, cValTypOv type, std::int32_t aggregate = AGGR_VALUE,
                     std::int32_t lower = 1, std::int32_t upper = 1) {
        // ASSERT cannot be used in a function that returns a value, so after a refused attribute
        // the test runs on with the number of the previous one.
        EXPECT_EQ(entity_->AddAttribute(Wide(name), type, static_cast<cAggregateDimOv>(aggregate),
                                        lower, upper),
                  Orvel::ERR_OK);
        // Attributes are numbered from 1 in the order added, so the count is the number of the
        // newest.
        return entity_->CountAttributes();
    }

    // Binds by the entity alone, without an instance. Errors come back as the code, but a failed
    // allocation passes through as an exception.
    cErrCodeOv Bind(ToChannelOv& channel, std::int32_t number) {
        cErrCodeOv result = Orvel::ERR_NOT_SET; // must be overwritten
        channel.Initialize_(entity_.get(), number, result);
        return result;
    }

    // A channel bound to a new attribute, which must give storage.
    std::unique_ptr<ToChannelOv> Make(cValTypOv type, std::int32_t aggregate = AGGR_VALUE,
                                      std::int32_t lower = 1, std::int32_t upper = 1) {
        // Names a1, a2 and so on stay unique within a test because added_ grows with each call.
        // The defaults give a single value; AGGR_SEQUENCE gives a block of open length for upper
        // -1 and a vector for a real upper bound, and lower becomes the starting length.
        auto channel = std::make_unique<ToChannelOv>();
        EXPECT_EQ(Bind(*channel, Add(("a" + std::to_string(++added_)).c_str(), type, aggregate,
                                     lower, upper)),
                  Orvel::ERR_OK);
        EXPECT_EQ(channel->IsInitialized(), 1);
        return channel;
    }

    // Forced swapping beyond chunks of 8 values in the test's folder.
    void ForceSwapping() {
        // Call this before Make: the pointer operations then report kind 1 for a vector longer
        // than one chunk, such as the 20 values used below.
        store_->SetGlobals(GLOB_SWAP_MODE, 1, 0, StringBase());
        store_->SetGlobals(GLOB_SWAP_FOLDER, 0, 0, mivosr_test::Utf16(scratch_.MakeFolder("swap")));
        store_->SetGlobals(GLOB_SWAP_CHUNK, 8, 0, StringBase());
    }

    mivosr_test::FixedDiskSpace disk_{std::uint64_t(1) << 40};
    ToStructureOv* store_;
    std::unique_ptr<ToEntityOv> entity_;
    int added_ = 0;
};

namespace {

// Positions of a channel as text: '1' set, '0' unset.
std::string Flags(ToChannelOv& channel) {
    // Positions start at 1 and the text is as long as the channel, so one comparison checks length
    // and flags together; an empty channel gives an empty text.
    std::string flags;
    for (std::int32_t p = 1; p <= channel.GetChannelLength(); ++p) {
        flags += channel.IsSet(p) == 1 ? '1' : '0';
    }
    return flags;
}

// Writes value p * 1.5 at every position of a double channel whose flag is '1' in flags and
// unsets the others (the channel takes the length of flags).
void WriteDoubles(ToChannelOv& channel, const std::string& flags) {
    // A failed ASSERT leaves just this helper, not the test that called it.
    ASSERT_EQ(channel.SetChannelLength(static_cast<std::int32_t>(flags.size()), 0), Orvel::ERR_OK);
    for (std::int32_t p = 1; p <= static_cast<std::int32_t>(flags.size()); ++p) {
        if (flags[static_cast<std::size_t>(p - 1)] == '1') {
            ASSERT_EQ(channel.SetValue(p, p * 1.5), Orvel::ERR_OK);
        } else {
            // Needed because the channel may hold set positions from earlier writes. For 101 the
            // result is 1.5 and 4.5 around an unset position 2, whose old value stays in place.
            channel.UnSet(p);
        }
    }
}

using ChannelTypes = std::tuple<std::uint8_t, std::int16_t, std::int32_t, std::int64_t, float,
                                double, Orvel::ToTimeOv, StringBase, ToInstOv*, std::uint64_t>;

// The numeric 7 is exact in float and double as well, so a value read back can be compared with
// ==. It also differs from the zero that T{} gives.
template <class T> T Sample() {
    if constexpr (std::is_same_v<T, StringBase>) {
        return Wide("text");
    } else if constexpr (std::is_pointer_v<T>) {
        return reinterpret_cast<T>(std::uintptr_t(64)); // never followed
    } else if constexpr (std::is_same_v<T, Orvel::ToTimeOv>) {
        return Orvel::ToTimeOv(7200.0);
    } else {
        return static_cast<T>(7);
    }
}

} // namespace

TEST_F(ToChannelOvTest, BindingChoosesTheStorageOfTheAttribute) {
    struct Case {
        const char* name;
        cValTypOv type;
        std::int32_t aggregate, lower, upper;
        cErrCodeOv result;
        std::int32_t initialized, length;
        // What tells the kinds apart: length 0 is refused by single values (nothing changes)
        // and blocks (14), whole-range fills by both (24).
        cErrCodeOv empty, fill;
    };
    // lower sets the starting length of a sequence: 5 gives five positions, -3 is raised to none,
    // and upper -1 makes the length open. A single value has length 1. A binding can succeed
    // without storage: blob and no type report ERR_OK with initialized 0, while kind 2 is an
    // error.
    const Case cases[] = {
        {"scalar short", Orvel::TYP_I16, 0, 1, 1, Orvel::ERR_OK, 1, 1, Orvel::ERR_OK,
         Orvel::ERR_AGGREGATE},
        {"lower 5, upper 10", Orvel::TYP_F64, 1, 5, 10, Orvel::ERR_OK, 1, 5, Orvel::ERR_OK,
         Orvel::ERR_OK},
        {"lower -3, upper 10", Orvel::TYP_F64, 1, -3, 10, Orvel::ERR_OK, 1, 0, Orvel::ERR_OK,
         Orvel::ERR_OK},
        {"open length", Orvel::TYP_F64, 1, 5, -1, Orvel::ERR_OK, 1, 5, Orvel::ERR_RANGE,
         Orvel::ERR_AGGREGATE},
        {"blob", Orvel::TYP_BLOB, 0, 1, 1, Orvel::ERR_OK, 0, 0, Orvel::ERR_TYPE_NOT_ALLOWED,
         Orvel::ERR_TYPE_NOT_ALLOWED},
        {"no type", Orvel::TYP_NONE, 1, 1, 4, Orvel::ERR_OK, 0, 0, Orvel::ERR_TYPE_NOT_ALLOWED,
         Orvel::ERR_TYPE_NOT_ALLOWED},
        {"kind 2", Orvel::TYP_F64, 2, 1, 1, Orvel::ERR_AGGREGATE, 0, 0, Orvel::ERR_TYPE_NOT_ALLOWED,
         Orvel::ERR_TYPE_NOT_ALLOWED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ToChannelOv channel;
        EXPECT_EQ(Bind(channel, Add(c.name, c.type, c.aggregate, c.lower, c.upper)), c.result);
        EXPECT_EQ(channel.IsInitialized(), c.initialized);
        EXPECT_EQ(channel.GetChannelLength(), c.length);
        EXPECT_EQ(Flags(channel), std::string(static_cast<std::size_t>(c.length), '0'));
        // The attribute is known whether or not there is storage.
        EXPECT_EQ(mivosr_test::Ascii(channel.GetName()), c.name);
        EXPECT_EQ(channel.GetValueType(), c.type);
        EXPECT_EQ(channel.GetAggregateType(), c.aggregate);
        // The same address, so the channel points at the entity's record instead of holding a
        // copy.
        EXPECT_EQ(channel.GetAttributeInfo(), entity_->GetAttributInfo(entity_->CountAttributes()));
        double value = 2.0;
        // These two calls come last, since they can change the length checked above. Read as fill
        // and empty, the codes name the kind: ERR_AGGREGATE with OK is a single value, OK twice a
        // vector, ERR_AGGREGATE with ERR_RANGE a block.
        EXPECT_EQ(channel.InitChannelValues(&value, c.type, 1, 0), c.fill);
        EXPECT_EQ(channel.SetChannelLength(0, 0), c.empty);
    }
}

TEST_F(ToChannelOvTest, ANumberWithoutAttributeCreatesNothing) {
    const std::int32_t shorts = Add("shorts", Orvel::TYP_I16, AGGR_SEQUENCE, 3, 10);
    const std::int32_t name = Add("name", Orvel::TYP_STRING);
    // The entity has attributes 1 and 2, so 0 and 3 lie just outside the valid numbers.
    for (const std::int32_t number : {0, -1, 3}) {
        ToChannelOv channel;
        EXPECT_EQ(Bind(channel, number), Orvel::ERR_ATTR_NUMBER) << number;
        EXPECT_EQ(channel.IsInitialized(), 0);
        EXPECT_EQ(channel.GetAttributeInfo(), nullptr);
    }
    // A channel with storage keeps it and its attribute: a second bind would change its kind
    // and leak the first storage.
    ToChannelOv channel;
    ASSERT_EQ(Bind(channel, shorts), Orvel::ERR_OK);
    channel.SetValue(2, std::int16_t(5));
    // Gives ERR_OK although nothing is rebound; a number without attribute is still refused below,
    // so existing storage does not hide a bad number.
    EXPECT_EQ(Bind(channel, name), Orvel::ERR_OK);
    EXPECT_EQ(Bind(channel, 9), Orvel::ERR_ATTR_NUMBER);
    EXPECT_EQ(mivosr_test::Ascii(channel.GetName()), "shorts");
    // Position 2 alone is set, so the value written before the extra binds survived.
    EXPECT_EQ(Flags(channel), "010");
    // Deinitialize ends both, and the channel may be bound again.
    channel.Deinitialize();
    EXPECT_EQ(channel.IsInitialized(), 0);
    EXPECT_EQ(channel.GetAttributeInfo(), nullptr);
    EXPECT_EQ(Bind(channel, name), Orvel::ERR_OK);
    EXPECT_EQ(channel.GetValueType(), Orvel::TYP_STRING);
}

TEST_F(ToChannelOvTest, OutOfMemoryWhileBindingLeavesNoStorage) {
    const std::int32_t number = Add("values", Orvel::TYP_F64, AGGR_SEQUENCE, 100, -1);
    ToChannelOv channel;
    {
        // One allocation has succeeded by the time the second fails, and what it made must not
        // remain as the channel's storage.
        const ko::xel::osdep::ScopedAllocationFailure fail(2); // the block's initial values
        EXPECT_THROW(Bind(channel, number), ko::xel::BadAlloc);
        // Without this the test could not tell the planned failure from another BadAlloc.
        EXPECT_TRUE(fail.Fired());
    }
    EXPECT_EQ(channel.IsInitialized(), 0);
    EXPECT_EQ(Bind(channel, number), Orvel::ERR_OK);
    EXPECT_EQ(channel.GetChannelLength(), 100);
}

TEST_F(ToChannelOvTest, ChannelWithoutStorageRefusesEverything) {
    ToChannelOv unbound;
    ToChannelOv blob;
    // Binding a blob reports ERR_OK but gives no storage, so this channel knows its attribute and
    // otherwise answers like the unbound one.
    ASSERT_EQ(Bind(blob, Add("blob", Orvel::TYP_BLOB, AGGR_SEQUENCE, 1, 10)), Orvel::ERR_OK);
    auto target = Make(Orvel::TYP_F64, AGGR_SEQUENCE, 2, 10);
    EXPECT_EQ(mivosr_test::Ascii(unbound.GetName()), "");
    EXPECT_EQ(unbound.GetValueType(), Orvel::TYP_NONE);
    EXPECT_EQ(unbound.GetAggregateType(), AGGR_VALUE);
    EXPECT_EQ(unbound.GetAttributeInfo(), nullptr);
    for (ToChannelOv* channel : {&unbound, &blob}) {
        EXPECT_EQ(channel->IsInitialized(), 0);
        EXPECT_EQ(channel->GetChannelLength(), 0);
        EXPECT_EQ(channel->SetChannelLength(4, 0), Orvel::ERR_TYPE_NOT_ALLOWED);
        EXPECT_EQ(channel->IsSet(1), 0);
        // These four return nothing; the test can merely show that they run with no storage to act
        // on.
        channel->UnSet(1);
        channel->SetBit(1);
        channel->UnSetBehind(0);
        channel->SetBitsAsSet(1);
        double values[2] = {1.0, 2.0};
        EXPECT_EQ(channel->Setvalues(Orvel::TYP_F64, 1, 2, values), Orvel::ERR_TYPE_NOT_ALLOWED);
        EXPECT_EQ(channel->Getvalues(Orvel::TYP_F64, 1, 2, values), Orvel::ERR_TYPE_NOT_ALLOWED);
        EXPECT_EQ(channel->SetValue(1, 1.0), Orvel::ERR_TYPE_NOT_ALLOWED);
        EXPECT_EQ(channel->GetValue(1, values), Orvel::ERR_TYPE_NOT_ALLOWED);
        EXPECT_EQ(channel->InitChannelValues(values, Orvel::TYP_F64, 1, 2),
                  Orvel::ERR_TYPE_NOT_ALLOWED);
        // No expected kind is -7, so finding it unchanged shows that the call wrote nothing.
        std::int32_t kind = -7;
        EXPECT_EQ(channel->GetDoublePointer(kind), nullptr);
        EXPECT_EQ(kind, -7);
        // Neither as source nor as target of a copy.
        EXPECT_EQ(channel->CopyChannel(target.get()), Orvel::ERR_TYPE_NOT_ALLOWED);
        EXPECT_EQ(target->CopyChannel(channel), Orvel::ERR_TYPE_NOT_ALLOWED);
    }
    EXPECT_EQ(unbound.CopyChannel(&blob), Orvel::ERR_TYPE_NOT_ALLOWED);
    // Still its starting length, so the refused copies did not resize the target.
    EXPECT_EQ(target->GetChannelLength(), 2);
}

TEST_F(ToChannelOvTest, RangeOperationsTakeTheChannelsOwnElements) {
    auto shorts = Make(Orvel::TYP_I16, AGGR_SEQUENCE, 0, 10);
    const std::int16_t written[] = {1, -2, 3};
    // Codes without channel elements do nothing.
    for (const cValTypOv code : {Orvel::TYP_NONE, Orvel::TYP_BLOB, Orvel::TYP_U32, Orvel::TYP_U16,
                                 Orvel::TYP_I8, static_cast<cValTypOv>(40)}) {
        // ERR_OK does not mean that values moved: the length stays 0 and the buffer keeps its 9,
        // so a caller with such a code gets no warning.
        EXPECT_EQ(shorts->Setvalues(code, 1, 3, const_cast<std::int16_t*>(written)), Orvel::ERR_OK);
        std::int16_t read[3] = {9, 9, 9};
        EXPECT_EQ(shorts->Getvalues(code, 1, 3, read), Orvel::ERR_OK);
        EXPECT_EQ(read[0], 9);
    }
    EXPECT_EQ(shorts->GetChannelLength(), 0);
    // Any channel code reaches the slot, the buffer holding 16-bit integers all the same.
    EXPECT_EQ(shorts->Setvalues(Orvel::TYP_F64, 1, 3, const_cast<std::int16_t*>(written)),
              Orvel::ERR_OK);
    std::int16_t read[3] = {};
    EXPECT_EQ(shorts->Getvalues(Orvel::TYP_STRING, 1, 3, read), Orvel::ERR_OK);
    EXPECT_EQ(std::vector<std::int16_t>(read, read + 3), std::vector<std::int16_t>({1, -2, 3}));
    // The write above grew the vector from 0 to 3; positions 2 to 4 go one past that.
    EXPECT_EQ(shorts->Getvalues(Orvel::TYP_I16, 2, 3, read), Orvel::ERR_RANGE);
}

TEST_F(ToChannelOvTest, TypedFormsServeOnlyTheChannelsOwnType) {
    // Two nested folds try the 10 types of ChannelTypes against each other, 100 pairs in all.
    // type_identity hands a type to the inner lambda as an argument it can deduce, and the outer
    // fold makes one fresh channel per type.
    std::apply(
        [&]<class... Own>(Own...) {
            (
                [&]<class T>(std::type_identity<T>) {
                    auto channel = Make(Orvel::ValTypOf<T>, AGGR_SEQUENCE, 0, 4);
                    std::apply(
                        [&]<class... Other>(Other...) {
                            (
                                [&]<class U>(std::type_identity<U>) {
                                    SCOPED_TRACE(testing::Message()
                                                 << "channel " << Orvel::ValTypOf<T> << ", value "
                                                 << Orvel::ValTypOf<U>);
                                    U value = Sample<U>();
                                    U two[2] = {};
                                    const cErrCodeOv expected = std::is_same_v<T, U>
                                                                    ? Orvel::ERR_OK
                                                                    : Orvel::ERR_TYPE_NOT_ALLOWED;
                                    // Writes come before reads, so in the matching pair positions
                                    // 1 and 2 hold something when they are read.
                                    EXPECT_EQ(channel->SetValue(1, value), expected);
                                    EXPECT_EQ(channel->SetValues(2, 1, &value), expected);
                                    EXPECT_EQ(channel->GetValue(1, &value), expected);
                                    EXPECT_EQ(channel->GetValues(1, 2, two), expected);
                                }(std::type_identity<Other>{}),
                                ...);
                        },
                        ChannelTypes{});
                    // Two positions from the one matching round; the nine refused ones did not
                    // lengthen the channel.
                    EXPECT_EQ(Flags(*channel), "11");
                    T read{};
                    EXPECT_EQ(channel->GetValue(2, &read), Orvel::ERR_OK);
                    EXPECT_TRUE(read == Sample<T>());
                }(std::type_identity<Own>{}),
                ...);
        },
        ChannelTypes{});
}

// One typed form per element type, as callers with a text literal or a null reference expect.
TEST_F(ToChannelOvTest, TypedFormsTakeWhatConvertsToTheirElement) {
    auto names = Make(Orvel::TYP_STRING);
    // Compiles because the form takes a StringBase and the literal converts to it; a template
    // deducing its value type would not offer that.
    EXPECT_EQ(names->SetValue(1, u"literal"), Orvel::ERR_OK);
    StringBase read;
    ASSERT_EQ(names->GetValue(1, &read), Orvel::ERR_OK);
    EXPECT_EQ(mivosr_test::Ascii(read), "literal");

    auto references = Make(Orvel::TYP_REF, AGGR_SEQUENCE, 2, 4);
    EXPECT_EQ(references->SetValue(2, nullptr), Orvel::ERR_OK);
    // Starts as a non-null address, so the null read below must have come from the channel.
    ToInstOv* reference = Sample<ToInstOv*>();
    ASSERT_EQ(references->GetValue(2, &reference), Orvel::ERR_OK);
    EXPECT_EQ(reference, nullptr);
    // A stored null reference counts as set; position 1 was never written.
    EXPECT_EQ(Flags(*references), "01");
}

TEST_F(ToChannelOvTest, StringAndTimeFormsStoreCopies) {
    auto names = Make(Orvel::TYP_STRING);
    StringBase name = Wide("first");
    ASSERT_EQ(names->SetValue(1, name), Orvel::ERR_OK);
    // Changing the variable after the store would show up below if the channel kept a reference to
    // it.
    name = Wide("changed");
    StringBase read;
    ASSERT_EQ(names->GetValue(1, &read), Orvel::ERR_OK);
    EXPECT_EQ(mivosr_test::Ascii(read), "first");
    auto times = Make(Orvel::TYP_TIME, AGGR_SEQUENCE, 1, 3);
    Orvel::ToTimeOv time(60.0);
    ASSERT_EQ(times->SetValue(1, time), Orvel::ERR_OK);
    time = Orvel::ToTimeOv(120.0);
    Orvel::ToTimeOv readTime;
    ASSERT_EQ(times->GetValue(1, &readTime), Orvel::ERR_OK);
    EXPECT_TRUE(readTime == Orvel::ToTimeOv(60.0));
}

TEST_F(ToChannelOvTest, InitChannelValuesByTypeAndKind) {
    struct Case {
        const char* name;
        cValTypOv channelType;
        std::int32_t aggregate, upper;
        cValTypOv type;
        std::int32_t first, count;
        cErrCodeOv result;
        const char* flags; // of a channel of length 10 with position 10 set before
    };
    // A fill from 1 makes the length equal count, shorter (4) or longer (12) than the 10 before. A
    // fill from a later position keeps the length and must end inside it: first 3 with count 2
    // sets 3 and 4, first 9 with count 3 would need position 11. For first 2 and count INT32_MAX
    // the last position is 2147483648, one more than a signed 32-bit number can hold.
    const Case cases[] = {
        {"long channel, type 3", Orvel::TYP_I32, 1, 20, Orvel::TYP_I32, 1, 4,
         Orvel::ERR_TYPE_NOT_ALLOWED, "0000000001"},
        {"double channel, type 2", Orvel::TYP_F64, 1, 20, Orvel::TYP_I16, 1, 4,
         Orvel::ERR_TYPE_NOT_ALLOWED, "0000000001"},
        {"from 1: exactly count positions", Orvel::TYP_F64, 1, 20, Orvel::TYP_F64, 1, 4,
         Orvel::ERR_OK, "1111"},
        {"from 1, longer", Orvel::TYP_I16, 1, 20, Orvel::TYP_I16, 1, 12, Orvel::ERR_OK,
         "111111111111"},
        {"from 3: positions 3 and 4", Orvel::TYP_F64, 1, 20, Orvel::TYP_F64, 3, 2, Orvel::ERR_OK,
         "0011000001"},
        {"strings from 9", Orvel::TYP_STRING, 1, 20, Orvel::TYP_STRING, 9, 2, Orvel::ERR_OK,
         "0000000011"},
        {"beyond the length", Orvel::TYP_F64, 1, 20, Orvel::TYP_F64, 9, 3, Orvel::ERR_RANGE,
         "0000000001"},
        {"last beyond 32 bits", Orvel::TYP_F64, 1, 20, Orvel::TYP_F64, 2, INT32_MAX,
         Orvel::ERR_RANGE, "0000000001"},
        {"open length", Orvel::TYP_F64, 1, -1, Orvel::TYP_F64, 1, 4, Orvel::ERR_AGGREGATE,
         "0000000001"},
        {"open length from 3", Orvel::TYP_I16, 1, -1, Orvel::TYP_I16, 3, 2, Orvel::ERR_AGGREGATE,
         "0000000001"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto channel = Make(c.channelType, c.aggregate, 10, c.upper);
        // A mark at the end: it vanishes when the channel is cut to 4 and stays when a fill is
        // refused or touches other positions.
        channel->SetBit(10);
        double real = 2.5;
        std::int16_t integer = -4;
        StringBase text = Wide("same");
        // The pointer is passed untyped, so it has to match the type code. The TYP_I32 row falls
        // to the text address, which works because that call is refused by type.
        void* value = c.type == Orvel::TYP_F64   ? static_cast<void*>(&real)
                      : c.type == Orvel::TYP_I16 ? static_cast<void*>(&integer)
                                                 : static_cast<void*>(&text);
        EXPECT_EQ(channel->InitChannelValues(value, c.type, c.first, c.count), c.result);
        EXPECT_EQ(Flags(*channel), c.flags);
        if (c.result == Orvel::ERR_OK && c.type == Orvel::TYP_F64) {
            double read = 0.0;
            EXPECT_EQ(channel->GetValue(c.first, &read), Orvel::ERR_OK);
            EXPECT_EQ(read, 2.5);
        }
    }
    auto scalar = Make(Orvel::TYP_F64);
    double real = 1.0;
    // A single value refuses the fill even for its own position 1.
    EXPECT_EQ(scalar->InitChannelValues(&real, Orvel::TYP_F64, 1, 1), Orvel::ERR_AGGREGATE);
    EXPECT_EQ(scalar->InitChannelValues(&real, Orvel::TYP_F64, 2, 1), Orvel::ERR_AGGREGATE);
}

TEST_F(ToChannelOvTest, InitChannelValuesOnASwappedVector) {
    ForceSwapping();
    auto doubles = Make(Orvel::TYP_F64, AGGR_SEQUENCE, 20, 100);
    std::int32_t kind = 0;
    ASSERT_NE(doubles->GetDoublePointer(kind), nullptr);
    // Without kind 1 the test would run on an in-memory vector and show nothing about swapping.
    ASSERT_EQ(kind, 1);
    double real = 0.5;
    // From position 1 a swapped vector grows too, here from 20 to 30.
    EXPECT_EQ(doubles->InitChannelValues(&real, Orvel::TYP_F64, 1, 30), Orvel::ERR_OK);
    EXPECT_EQ(Flags(*doubles), std::string(30, '1'));
    doubles->UnSetBehind(0);
    // Positions 11 to 20 begin inside one chunk of 8 (9 to 16) and end inside the next (17 to 24),
    // so partly filled chunks are covered.
    EXPECT_EQ(doubles->InitChannelValues(&real, Orvel::TYP_F64, 11, 10), Orvel::ERR_OK);
    EXPECT_EQ(Flags(*doubles), std::string(10, '0') + std::string(10, '1') + std::string(10, '0'));
}

TEST_F(ToChannelOvTest, CopyChannelCopiesLengthValuesAndFlags) {
    auto source = Make(Orvel::TYP_F64, AGGR_SEQUENCE, 0, 10);
    WriteDoubles(*source, "101");
    auto target = Make(Orvel::TYP_F64, AGGR_SEQUENCE, 0, 10);
    // Longer than the source and fully set, so the copy has to shorten it to 3 and clear the flag
    // at position 2.
    WriteDoubles(*target, "11111");
    EXPECT_EQ(source->CopyChannel(target.get()), Orvel::ERR_OK);
    EXPECT_EQ(Flags(*target), "101");
    double values[3] = {};
    // The range read succeeds across the unset position 2.
    ASSERT_EQ(target->Getvalues(Orvel::TYP_F64, 1, 3, values), Orvel::ERR_OK);
    EXPECT_EQ(values[0], 1.5);
    EXPECT_EQ(values[2], 4.5);
    // The target's old value stays behind its unset flag, as an unset value does.
    EXPECT_EQ(values[1], 3.0);

    // A source whose last position is unset succeeds as well.
    WriteDoubles(*source, "110");
    EXPECT_EQ(source->CopyChannel(target.get()), Orvel::ERR_OK);
    EXPECT_EQ(Flags(*target), "110");
}

TEST_F(ToChannelOvTest, CopyOfAnEmptyChannelLeavesOneUnsetPosition) {
    auto empty = Make(Orvel::TYP_F64, AGGR_SEQUENCE, 0, 10);
    auto target = Make(Orvel::TYP_F64, AGGR_SEQUENCE, 0, 10);
    WriteDoubles(*target, "11111");
    EXPECT_EQ(empty->CopyChannel(target.get()), Orvel::ERR_OK);
    // Position 1 would otherwise still show the value the source lacks.
    EXPECT_EQ(Flags(*target), "0");
    auto block = Make(Orvel::TYP_F64, AGGR_SEQUENCE, 0, -1);
    EXPECT_EQ(empty->CopyChannel(block.get()), Orvel::ERR_OK);
    EXPECT_EQ(Flags(*block), "0");
    // A single value cannot change its length; here the copy shows as a cleared flag alone.
    auto scalar = Make(Orvel::TYP_F64);
    scalar->SetValue(1, 2.0);
    EXPECT_EQ(empty->CopyChannel(scalar.get()), Orvel::ERR_OK);
    EXPECT_EQ(Flags(*scalar), "0");
}

TEST_F(ToChannelOvTest, CopyChannelGates) {
    auto doubles = Make(Orvel::TYP_F64, AGGR_SEQUENCE, 0, 10);
    WriteDoubles(*doubles, "11");
    // No conversion takes place, not even between float and double, and the gate works in both
    // directions.
    for (const cValTypOv type : {Orvel::TYP_F32, Orvel::TYP_I16, Orvel::TYP_STRING}) {
        auto other = Make(type, AGGR_SEQUENCE, 3, 10);
        EXPECT_EQ(doubles->CopyChannel(other.get()), Orvel::ERR_TYPE_NOT_ALLOWED);
        EXPECT_EQ(other->CopyChannel(doubles.get()), Orvel::ERR_TYPE_NOT_ALLOWED);
        EXPECT_EQ(Flags(*other), "000");
    }
    EXPECT_EQ(Flags(*doubles), "11");
}

TEST_F(ToChannelOvTest, CopyChannelBetweenKinds) {
    struct Case {
        const char* name;
        std::int32_t sourceUpper, targetAggregate, targetUpper; // upper -1: block
        const char* source;
        cErrCodeOv result;
        const char* flags;
    };
    // Sequence targets start with 3 positions, so lengths 4 and 2 show that the copy grows and
    // shrinks them. In the ERR_RANGE row position 1 stays copied; the copy is not rolled back.
    const Case cases[] = {
        {"vector into block", 10, 1, -1, "0110", Orvel::ERR_OK, "0110"},
        {"block into vector", -1, 1, 10, "1101", Orvel::ERR_OK, "1101"},
        {"block into block", -1, 1, -1, "01", Orvel::ERR_OK, "01"},
        // A single value holds position 1 only: the copy stops at position 2.
        {"vector into scalar", 10, 0, 1, "11", Orvel::ERR_RANGE, "1"},
        {"one position into scalar", 10, 0, 1, "1", Orvel::ERR_OK, "1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto source = Make(Orvel::TYP_F64, AGGR_SEQUENCE, 1, c.sourceUpper);
        WriteDoubles(*source, c.source);
        auto target = Make(Orvel::TYP_F64, c.targetAggregate, 3, c.targetUpper);
        EXPECT_EQ(source->CopyChannel(target.get()), c.result);
        EXPECT_EQ(Flags(*target), c.flags);
        double first = 0.0;
        // Sources that begin with 0 leave position 1 unset, so the value is compared just where
        // GetValue succeeds.
        if (target->GetValue(1, &first) == Orvel::ERR_OK) {
            EXPECT_EQ(first, 1.5);
        }
    }
    auto scalar = Make(Orvel::TYP_F64);
    scalar->SetValue(1, 8.0);
    auto vector = Make(Orvel::TYP_F64, AGGR_SEQUENCE, 4, 10);
    EXPECT_EQ(scalar->CopyChannel(vector.get()), Orvel::ERR_OK);
    // The vector's 4 positions are cut to the single one of the source.
    EXPECT_EQ(Flags(*vector), "1");
}

TEST_F(ToChannelOvTest, CopyChannelFromASwappedVector) {
    ForceSwapping();
    auto swapped = Make(Orvel::TYP_F64, AGGR_SEQUENCE, 0, 100);
    // 22 positions span three chunks of 8, with irregular flags and a set last position, whose
    // value is 22 * 1.5 = 33.
    const std::string flags = "1101101101101101101011";
    WriteDoubles(*swapped, flags);
    std::int32_t kind = 0;
    swapped->GetDoublePointer(kind);
    ASSERT_EQ(kind, 1);
    auto block = Make(Orvel::TYP_F64, AGGR_SEQUENCE, 0, -1);
    EXPECT_EQ(swapped->CopyChannel(block.get()), Orvel::ERR_OK);
    EXPECT_EQ(Flags(*block), flags);
    double last = 0.0;
    EXPECT_EQ(block->GetValue(22, &last), Orvel::ERR_OK);
    EXPECT_EQ(last, 22 * 1.5);
}

TEST_F(ToChannelOvTest, UnSetBehindStartsBehindSetBitsAsSetAtThePosition) {
    struct Case {
        bool unset; // UnSetBehind on all set, else SetBitsAsSet on none set
        std::int32_t position;
        const char* flags;
    };
    // On four positions UnSetBehind(2) keeps 1 and 2, while SetBitsAsSet(2) sets 2 to 4. Positions
    // below 1 act on the whole channel, and those past the end change nothing. The INT32_MAX and
    // INT32_MIN rows would catch a position + 1 or position - 1 that overflows.
    const Case cases[] = {
        {true, 2, "1100"},  {true, 0, "0000"},         {true, -9, "0000"},
        {true, 4, "1111"},  {true, 7, "1111"},         {false, 2, "0111"},
        {false, 1, "1111"}, {false, 0, "1111"},        {false, 4, "0001"},
        {false, 5, "0000"}, {true, INT32_MAX, "1111"}, {false, INT32_MIN, "1111"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << (c.unset ? "UnSetBehind " : "SetBitsAsSet ") << c.position);
        auto channel = Make(Orvel::TYP_F64, AGGR_SEQUENCE, 4, -1);
        if (c.unset) {
            WriteDoubles(*channel, "1111");
            channel->UnSetBehind(c.position);
        } else {
            channel->SetBitsAsSet(c.position);
        }
        EXPECT_EQ(Flags(*channel), c.flags);
    }
    // A single value: UnSetBehind(0) reaches position 1, UnSetBehind(1) nothing.
    auto scalar = Make(Orvel::TYP_I16);
    scalar->SetBitsAsSet(1);
    scalar->UnSetBehind(1);
    EXPECT_EQ(Flags(*scalar), "1");
    scalar->UnSetBehind(0);
    EXPECT_EQ(Flags(*scalar), "0");
}

TEST_F(ToChannelOvTest, PointerOperationsGateByType) {
    auto doubles = Make(Orvel::TYP_F64, AGGR_SEQUENCE, 3, 10);
    auto floats = Make(Orvel::TYP_F32, AGGR_SEQUENCE, 3, 10);
    auto longs = Make(Orvel::TYP_I32, AGGR_SEQUENCE, 3, 10);
    auto shorts = Make(Orvel::TYP_I16, AGGR_SEQUENCE, 3, 10);
    auto int64s = Make(Orvel::TYP_I64, AGGR_SEQUENCE, 3, 10);
    struct Case {
        ToChannelOv* channel;
        bool d, f, l, s; // which pointer operation serves it
    };
    // 64-bit integers have no pointer operation, hence the row without a true.
    const Case cases[] = {{doubles.get(), true, false, false, false},
                          {floats.get(), false, true, false, false},
                          {longs.get(), false, false, true, false},
                          {shorts.get(), false, false, false, true},
                          {int64s.get(), false, false, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.channel->GetValueType());
        // One marker per operation, so that a refused call is seen to leave its own kind alone.
        std::int32_t kinds[4] = {-7, -7, -7, -7};
        EXPECT_EQ(c.channel->GetDoublePointer(kinds[0]) != nullptr, c.d);
        EXPECT_EQ(c.channel->GetFloatPointer(kinds[1]) != nullptr, c.f);
        EXPECT_EQ(c.channel->GetLongPointer(kinds[2]) != nullptr, c.l);
        EXPECT_EQ(c.channel->GetShortPointer(kinds[3]) != nullptr, c.s);
        EXPECT_EQ(kinds[0], c.d ? 0 : -7);
        EXPECT_EQ(kinds[1], c.f ? 0 : -7);
        EXPECT_EQ(kinds[2], c.l ? 0 : -7);
        EXPECT_EQ(kinds[3], c.s ? 0 : -7);
    }
    // A single value has no array: null, and the storage's kind 0.
    auto scalar = Make(Orvel::TYP_I16);
    std::int32_t kind = -7;
    // Null with kind written differs from null for a refused type, where kind keeps its -7.
    EXPECT_EQ(scalar->GetShortPointer(kind), nullptr);
    EXPECT_EQ(kind, 0);
}

TEST_F(ToChannelOvTest, AccessorsThroughAnInMemoryChannel) {
    auto doubles = Make(Orvel::TYP_F64, AGGR_SEQUENCE, 0, 10);
    WriteDoubles(*doubles, "110");
    std::int32_t kind = -1;
    const double* data = doubles->GetDoublePointer(kind);
    ASSERT_EQ(kind, 0);
    EXPECT_EQ(GetFloat64ValueByVector(2, data), 3.0);
    // Goes straight into the array by address, counted from 1, and past the channel, so the flags
    // do not change, as the check below shows.
    PutFloat64ValueByVector(2, data, 4.5);
    PutFloat64ValueByVector(3, data, 5.5);
    EXPECT_EQ(Flags(*doubles), "110"); // the host marks what it wrote
    // Marks position 3 to the end; the value written through the pointer is then readable by
    // GetValue.
    doubles->SetBitsAsSet(3);
    double read = 0.0;
    EXPECT_EQ(doubles->GetValue(3, &read), Orvel::ERR_OK);
    EXPECT_EQ(read, 5.5);

    // Open length: the address covers every value, beyond the first block of 16 doubles.
    auto block = Make(Orvel::TYP_F64, AGGR_SEQUENCE, 0, -1);
    WriteDoubles(*block, std::string(40, '1'));
    // One address must serve positions 1 to 40, so the values have to lie in one contiguous run by
    // then.
    const double* all = block->GetDoublePointer(kind);
    ASSERT_EQ(kind, 0);
    for (std::uint32_t p = 1; p <= 40; ++p) {
        EXPECT_EQ(GetFloat64ValueByVector(p, all), p * 1.5);
    }
}

TEST_F(ToChannelOvTest, AccessorsThroughASwappedChannel) {
    ForceSwapping();
    auto shorts = Make(Orvel::TYP_I16, AGGR_SEQUENCE, 20, 100);
    ASSERT_EQ(shorts->SetValue(3, std::int16_t(-7)), Orvel::ERR_OK);
    std::int32_t kind = 0;
    // With kind 1 this is a record for the BySwap accessors and not an address of values, so test
    // kind before choosing an accessor.
    const void* record = shorts->GetShortPointer(kind);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(kind, 1);
    EXPECT_EQ(GetInt16ValueBySwap(3, record), -7);
    EXPECT_EQ(GetFloat64ValueByShortSwap(3, record), -7.0);
    // Unlike the in-memory accessor, this one sets the position's flag itself.
    PutInt16ValueBySwap(20, record, 12);
    EXPECT_EQ(shorts->IsSet(20), 1);

    auto doubles = Make(Orvel::TYP_F64, AGGR_SEQUENCE, 20, 100);
    const void* doubleRecord = doubles->GetDoublePointer(kind);
    ASSERT_EQ(kind, 1);
    // Reading an unset position gives 0.0 here and no error, since the accessor has nothing but
    // the value to return.
    EXPECT_EQ(GetFloat64ValueBySwap(2, doubleRecord), 0.0); // never written
    PutFloat64ValueBySwap(2, doubleRecord, 4.5);
    EXPECT_EQ(doubles->IsSet(2), 1);
    double read = 0.0;
    EXPECT_EQ(doubles->GetValue(2, &read), Orvel::ERR_OK);
    EXPECT_EQ(read, 4.5);
}

TEST_F(ToChannelOvTest, MatrixOperationsHaveNoFunction) {
    ToChannelOv unbound;
    auto doubles = Make(Orvel::TYP_F64, AGGR_SEQUENCE, 2, 10);
    for (ToChannelOv* channel : {&unbound, doubles.get()}) {
        EXPECT_EQ(channel->IsMatrix(), 0);
        EXPECT_EQ(channel->SetMatrix(2, 3), Orvel::ERR_NOT_SUPPORTED);
        // Two different start values show that rows and columns are not written, whether or not
        // the channel is bound.
        std::int32_t rows = -1;
        std::int32_t columns = -2;
        EXPECT_EQ(channel->GetMatrix(&rows, &columns), Orvel::ERR_NOT_SUPPORTED);
        EXPECT_EQ(rows, -1);
        EXPECT_EQ(columns, -2);
        EXPECT_EQ(channel->ResetMatrix(), Orvel::ERR_NOT_SUPPORTED);
    }
    // Two pointers are the whole object; a further data member in ToChannelOv would stop this test
    // from compiling.
    static_assert(sizeof(ToChannelOv) == 2 * sizeof(void*));
}

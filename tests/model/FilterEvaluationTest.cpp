// Evaluation of select criteria and filters over instances: the four rules by operand type, the
// case rule, enumerations, patterns, reference chains read in batches, and the tree's
// short-circuits and negations.
#include "model/EvaluateSelectCriterion.h"
#include "model/ToEntityOv.h"
#include "model/ToFilterOv.h"
#include "model/ToInstOv.h"
#include "model/ToSelectCriterionOv.h"
#include "model/ToStructureOv.h"

#include "foundation/osdep/TaskAllocator.h"
#include "tests/model/RecordingInstImpl.h"
#include "tests/model/StoreTestSupport.h"
#include "tests/values/FakePluginInstance.h"
#include "values/IEnumOv.h"
#include "values/ToGenValsOv.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <utility>
#include <vector>

using ko::xel::StringBase;
using namespace Orvel;

namespace {

// Reaches the protected step that validation runs.
struct CriterionSteps : ToSelectCriterionOv {
    using ToSelectCriterionOv::Separate;
};

// An implementation whose reference channel serves a given list of instances and logs each
// read as (start, count); every other operation is the recording fake's.
class ReferenceListImpl : public RecordingInstImpl {
public:
    using RecordingInstImpl::RecordingInstImpl;
    // Static with this signature so that NewReferencing can pass its address to the ToInstOv
    // constructor, which gets its implementation from here instead of from the entity.
    static ToInstAbstractOv* Make(ToInstOv* owner, cErrCodeOv& code) {
        code = ERR_OK;
        return new (std::nothrow) ReferenceListImpl(owner);
    }
    // The attribute number is ignored, so every attribute of such an instance reports the same
    // count: the size of references.
    cErrCodeOv CountValues64(std::int32_t, std::int64_t& out) override {
        out = static_cast<std::int64_t>(references.size());
        return ERR_OK;
    }
    // start counts from 1. With 250 references, start 201 and n 50 give 200 + 50 = 250 and are
    // served, while n 51 would pass the end and give ERR_RANGE.
    cErrCodeOv GetVal64(std::int32_t, std::int64_t start, std::int32_t n, void* buffer,
                        cValTypOv type) override {
        // Logged before the check, so a refused read shows up in reads as well.
        reads.emplace_back(start, n);
        if (type != TYP_REF || start - 1 + n > std::int64_t(references.size()))
            return ERR_RANGE;
        // Only the pointers are copied; the caller receives the same instances the test put in the
        // list.
        std::memcpy(buffer, references.data() + (start - 1), sizeof(ToInstOv*) * std::size_t(n));
        return ERR_OK;
    }
    // Filled by the tests directly. The pointers are not owned here, and null entries are allowed
    // because nothing in this class follows them.
    std::vector<ToInstOv*> references;
    std::vector<std::pair<std::int64_t, std::int32_t>> reads;
};

} // namespace

// A store with entity "Meas" (one instance with values in every attribute), its subtype
// "SubMeas", and "Unit" instances that "Meas" refers to.
class FilterEvaluationTest : public ::testing::Test {
protected:
    // The order of the AddAttribute calls fixes the attribute numbers: x is 1, negzero 2, nan 3,
    // empty 4, n 5. TheRememberedAttributeNumberFollowsEntityAndCaseRule relies on n being 5, so
    // new attributes belong at the end.
    FilterEvaluationTest() {
        // The values run against the alphabet: Red (3) is below Green (5) by value but after it by
        // name. That lets the table tell ordering by value from ordering by text.
        colors_->CreateItem(u"Red", 3);
        colors_->CreateItem(u"Green", 5);
        unit_->AddAttribute(u"name", TYP_STRING);
        for (const char16_t* name : {u"x", u"negzero", u"nan", u"empty"})
            meas_->AddAttribute(name, TYP_F64, AGGR_SEQUENCE, 0, 0);
        meas_->AddAttribute(u"n", TYP_I32, AGGR_SEQUENCE, 0, 0);
        meas_->AddAttribute(u"big", TYP_I64, AGGR_SEQUENCE, 0, 0);
        meas_->AddAttribute(u"t", TYP_TIME, AGGR_SEQUENCE, 0, 0);
        meas_->AddAttribute(u"s", TYP_STRING, AGGR_SEQUENCE, 0, 0);
        meas_->AddAttribute(u"pattern", TYP_STRING, AGGR_SEQUENCE, 0, 0);
        meas_->AddAttribute(u"kind", colors_, AGGR_SEQUENCE, 0, 0);
        meas_->AddAttribute(u"unit", unit_, AGGR_SEQUENCE, 0, 0);
        meas_->AddAttribute(u"many", TYP_I32, AGGR_SEQUENCE, 0, 0);
        subMeas_ = store_->CreateSubEntity(u"SubMeas", meas_, 0);

        instance_ = New(meas_);
        // Two values, so a single operand is already a count mismatch. Several tests use this to
        // get a criterion that fails without an error. The attribute "empty" is deliberately given
        // no values at all.
        Set(u"x", std::vector<double>{0.0, 1.5});
        Set(u"negzero", std::vector<double>{-0.0});
        Set(u"nan", std::vector<double>{std::numeric_limits<double>::quiet_NaN()});
        Set(u"n", std::vector<std::int32_t>{3, 7});
        // The low 32 bits are 1 and bit 32 is set, so a comparison cut to 32 bits would wrongly
        // take this value for 1.
        Set(u"big", std::vector<std::int64_t>{0x100000001LL});
        Set(u"t", std::vector<ToTimeOv>{Time(10)});
        // Mixed case, so folding in either direction changes the text and can be noticed.
        Set(u"s", std::vector<StringBase>{u"Abc"});
        Set(u"pattern", std::vector<StringBase>{u"a?c"});
        Set(u"kind", std::vector<StringBase>{u"Red"});
        std::vector<std::int32_t> many(1000);
        for (std::int32_t i = 0; i < 1000; ++i)
            many[std::size_t(i)] = i;
        // Holds 0 to 999 in ascending order; the operands that meet it come in descending order.
        Set(u"many", many);
        unitA_ = New(unit_);
        unitB_ = New(unit_);
        const StringBase names[] = {u"m", u"s"};
        unitA_->SetVal(1, 1, 1, &names[0], TYP_STRING);
        unitB_->SetVal(1, 1, 1, &names[1], TYP_STRING);
        // The first reference leads to the unit named "m", the second to the one named "s", so
        // "unit.name" can match through either one.
        Set(u"unit", std::vector<ToInstOv*>{unitA_, unitB_});
    }

    static ToInstOv* New(ToEntityOv* entity) {
        // Starts as an error so that the expectation below holds only if CreateInstance really
        // writes ERR_OK.
        cErrCodeOv code = ERR_NO_MEMORY;
        ToInstOv* instance = entity->CreateInstance(&code);
        EXPECT_EQ(code, ERR_OK);
        return instance;
    }
    // Returns void because ASSERT_EQ leaves the function by a plain return, which a constructor
    // does not allow. A failure therefore ends only this call, and the fixture's constructor goes
    // on. The value type is derived from T, so the vector's element type has to be the one the
    // attribute accepts.
    template <class T> void Set(const char16_t* name, const std::vector<T>& values) {
        ASSERT_EQ(
            instance_->SetVal(name, 1, std::int32_t(values.size()), values.data(), ValTypOf<T>),
            ERR_OK)
            << std::u16string(name).size();
    }
    static ToTimeOv Time(std::int64_t seconds) {
        return ToTimeOv(ko::util::Time128::FromParts(seconds, 0));
    }
    // An instance of Meas over an implementation that serves references.
    ToInstOv* NewReferencing(ReferenceListImpl*& impl) {
        cErrCodeOv code = ERR_NO_MEMORY;
        // Built directly rather than through CreateInstance, because only this constructor takes
        // the factory that decides the implementation.
        ToInstOv* instance = new ToInstOv(meas_, &ReferenceListImpl::Make, code);
        EXPECT_EQ(code, ERR_OK);
        // The cast holds because ReferenceListImpl::Make, passed above, creates nothing but a
        // ReferenceListImpl.
        impl = static_cast<ReferenceListImpl*>(instance->impl_);
        return instance;
    }
    // Builds a criterion ready for EvaluateSelectCriterion without a ToFilterOv around it.
    // operands is a local copy that is gone after the return, while the criterion goes on being
    // used. A caseSensitive of -1 leaves the criterion's own default in place; 0 and 1 set it.
    template <class T>
    static CriterionSteps Criterion(const char16_t* name, cFilterOperatorOv op,
                                    std::vector<T> operands, std::int32_t caseSensitive = -1) {
        CriterionSteps criterion;
        EXPECT_EQ(
            criterion.Set(name, op, ValTypOf<T>, operands.data(), std::int32_t(operands.size())),
            ERR_OK);
        if (caseSensitive >= 0)
            criterion.SetCaseSensitivity(caseSensitive);
        // Direct evaluation skips ToFilterOv::Validate, so the step that validation would run on
        // the name has to be run here.
        EXPECT_EQ(criterion.Separate(), ERR_OK);
        return criterion;
    }

    // Must stay the first member: the initializers below call it, and members are initialized in
    // the order of declaration. It is also destroyed last of them.
    mivosr_test::StorePtr store_ = mivosr_test::NewStore();
    IEnumOv* colors_ = store_->CreateEnum(u"colors");
    ToEntityOv* unit_ = store_->CreateEntity(u"Unit", 0);
    ToEntityOv* meas_ = store_->CreateEntity(u"Meas", 0);
    ToEntityOv* subMeas_ = nullptr;
    ToInstOv* instance_ = nullptr;
    ToInstOv* unitA_ = nullptr;
    ToInstOv* unitB_ = nullptr;
};

namespace {

// An evaluation answers in two channels, the result and the error. In these tests a failed
// evaluation has result 0, so only the error tells it from a plain mismatch.
struct Expected {
    std::int32_t result;
    cErrCodeOv error;
};

} // namespace

TEST_F(FilterEvaluationTest, CriterionTable) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The criterion is held by value and built while the table is initialized, so the fixture's
    // instances must exist by then; the rows on references use unitA_ and unitB_.
    struct Case {
        const char* what;
        CriterionSteps criterion;
        Expected expected;
    };
    // The same thousand numbers as "many" in opposite order, so a position-by-position comparison
    // would fail where membership succeeds.
    std::vector<std::int32_t> reversed(1000);
    for (std::int32_t i = 0; i < 1000; ++i)
        reversed[std::size_t(i)] = 999 - i;
    std::vector<std::int32_t> missingOne = reversed;
    // Replaces 499. Now the stored 499 has no operand, which makes OP_IN false, and the operand
    // 5000 has no stored value, which makes OP_NOT_CONTAINS true.
    missingOne[500] = 5000;
    // OP_IN asks whether each stored value is among the operands, OP_CONTAINS whether each operand
    // is among the stored values, so an empty left side is true in both. Equality and order
    // compare by position: {0.0, 1.5} > {-1.0, 2.0} holds for the first pair and fails on 1.5 >
    // 2.0. Equality on doubles is by bits, so -0.0 differs from 0.0, whereas OP_IN finds them
    // equal. NaN fails order and membership alike.
    const Case cases[] = {
        {"count mismatch", Criterion(u"x", OP_EQUAL, std::vector<double>{0.0}), {0, ERR_OK}},
        {"count mismatch inverted",
         Criterion(u"x", OP_NOT_EQUAL, std::vector<double>{0.0}),
         {1, ERR_OK}},
        {"equal", Criterion(u"x", OP_EQUAL, std::vector<double>{0.0, 1.5}), {1, ERR_OK}},
        {"-0.0 = 0.0 by bits",
         Criterion(u"negzero", OP_EQUAL, std::vector<double>{0.0}),
         {0, ERR_OK}},
        {"-0.0 in {0.0}", Criterion(u"negzero", OP_IN, std::vector<double>{0.0}), {1, ERR_OK}},
        {"NaN < 1", Criterion(u"nan", OP_LESS, std::vector<double>{1.0}), {0, ERR_OK}},
        {"NaN >= 1", Criterion(u"nan", OP_GREATER_EQUAL, std::vector<double>{1.0}), {0, ERR_OK}},
        {"NaN in {NaN}", Criterion(u"nan", OP_IN, std::vector<double>{nan}), {0, ERR_OK}},
        {"ordering", Criterion(u"x", OP_LESS_EQUAL, std::vector<double>{0.0, 2.0}), {1, ERR_OK}},
        {"ordering stops",
         Criterion(u"x", OP_GREATER, std::vector<double>{-1.0, 2.0}),
         {0, ERR_OK}},
        {"64 bits above bit 31",
         Criterion(u"big", OP_EQUAL, std::vector<std::int64_t>{1}),
         {0, ERR_OK}},
        {"64-bit order", Criterion(u"big", OP_GREATER, std::vector<std::int64_t>{1}), {1, ERR_OK}},
        {"64-bit member",
         Criterion(u"big", OP_IN, std::vector<std::int64_t>{1, 0x100000001LL}),
         {1, ERR_OK}},
        {"time equal", Criterion(u"t", OP_EQUAL, std::vector<ToTimeOv>{Time(10)}), {1, ERR_OK}},
        {"time less", Criterion(u"t", OP_LESS, std::vector<ToTimeOv>{Time(11)}), {1, ERR_OK}},
        {"time not in", Criterion(u"t", OP_NOT_IN, std::vector<ToTimeOv>{Time(9)}), {1, ERR_OK}},
        {"text case-blind",
         Criterion(u"s", OP_EQUAL, std::vector<StringBase>{u"aBC"}, 0),
         {1, ERR_OK}},
        {"text case-sensitive",
         Criterion(u"s", OP_EQUAL, std::vector<StringBase>{u"aBC"}, 1),
         {0, ERR_OK}},
        {"text order", Criterion(u"s", OP_LESS, std::vector<StringBase>{u"abd"}, 0), {1, ERR_OK}},
        {"text member",
         Criterion(u"s", OP_CONTAINS, std::vector<StringBase>{u"ABC"}, 0),
         {1, ERR_OK}},
        {"item names case-blind",
         Criterion(u"kind", OP_EQUAL, std::vector<StringBase>{u"RED"}, 1),
         {1, ERR_OK}},
        {"items ordered by value",
         Criterion(u"kind", OP_LESS, std::vector<StringBase>{u"Green"}),
         {1, ERR_OK}},
        {"unknown item in order",
         Criterion(u"kind", OP_LESS, std::vector<StringBase>{u"Blue"}),
         {0, ERR_ENUMERATION}},
        {"items member",
         Criterion(u"kind", OP_IN, std::vector<StringBase>{u"green", u"red"}),
         {1, ERR_OK}},
        {"unknown item member",
         Criterion(u"kind", OP_NOT_IN, std::vector<StringBase>{u"Blue"}),
         {0, ERR_ENUMERATION}},
        {"a missing item ends the search before an unknown one",
         Criterion(u"kind", OP_CONTAINS, std::vector<StringBase>{u"Green", u"Blue"}),
         {0, ERR_OK}},
        {"like folded", Criterion(u"s", OP_LIKE, std::vector<StringBase>{u"A*"}, 0), {1, ERR_OK}},
        {"like case-sensitive",
         Criterion(u"s", OP_LIKE, std::vector<StringBase>{u"a*"}, 1),
         {0, ERR_OK}},
        {"not like", Criterion(u"s", OP_NOT_LIKE, std::vector<StringBase>{u"a*"}, 1), {1, ERR_OK}},
        {"not like, other count",
         Criterion(u"s", OP_NOT_LIKE, std::vector<StringBase>{u"*", u"*"}),
         {1, ERR_OK}},
        {"roles exchanged",
         Criterion(u"pattern", OP_LIKE_REVERSED, std::vector<StringBase>{u"abc"}),
         {1, ERR_OK}},
        {"long operand as text",
         Criterion(u"n", OP_LIKE, std::vector<std::int32_t>{3, 7}),
         {1, ERR_OK}},
        {"text patterns on longs",
         Criterion(u"n", OP_LIKE, std::vector<StringBase>{u"3", u"?"}),
         {1, ERR_OK}},
        {"item pattern without wildcards",
         Criterion(u"kind", OP_LIKE, std::vector<StringBase>{u"*"}),
         {0, ERR_OK}},
        {"item pattern case-blind",
         Criterion(u"kind", OP_LIKE, std::vector<StringBase>{u"rED"}, 1),
         {1, ERR_OK}},
        {"item value as pattern",
         Criterion(u"kind", OP_LIKE, std::vector<std::int32_t>{3}),
         {1, ERR_OK}},
        {"operator 12",
         Criterion(u"x", OP_PLUGIN_12, std::vector<double>{0.0, 1.5}),
         {0, ERR_FILTER_ELEMENT}},
        {"operator 13",
         Criterion(u"x", OP_PLUGIN_13, std::vector<double>{}),
         {0, ERR_FILTER_ELEMENT}},
        {"operator 99",
         Criterion(u"x", cFilterOperatorOv(99), std::vector<double>{}),
         {0, ERR_FILTER_ELEMENT}},
        {"order on references",
         Criterion(u"unit", OP_LESS, std::vector<ToInstOv*>{unitA_, unitB_}),
         {0, ERR_TYPE_NOT_ALLOWED}},
        {"references member",
         Criterion(u"unit", OP_CONTAINS, std::vector<ToInstOv*>{unitB_}),
         {1, ERR_OK}},
        {"empty channel in", Criterion(u"empty", OP_IN, std::vector<double>{1.0}), {1, ERR_OK}},
        {"no operands contained", Criterion(u"x", OP_CONTAINS, std::vector<double>{}), {1, ERR_OK}},
        {"empty channel equal", Criterion(u"empty", OP_EQUAL, std::vector<double>{}), {1, ERR_OK}},
        {"large sides member", Criterion(u"many", OP_IN, reversed), {1, ERR_OK}},
        {"large sides, one missing", Criterion(u"many", OP_IN, missingOne), {0, ERR_OK}},
        {"large sides not contained", Criterion(u"many", OP_NOT_CONTAINS, missingOne), {1, ERR_OK}},
        {"unknown attribute",
         Criterion(u"nothing", OP_EQUAL, std::vector<double>{}),
         {0, ERR_ATTR_NOT_FOUND}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Starts as an error, so the rows that expect ERR_OK also prove that a success writes the
        // code.
        cErrCodeOv error = ERR_NO_MEMORY;
        EXPECT_EQ(EvaluateSelectCriterion(instance_, &c.criterion, error), c.expected.result);
        EXPECT_EQ(error, c.expected.error);
    }

    // A type without buffer (10) gives 81.
    CriterionSteps blob;
    // Two operands match the two values of x, so the outcome cannot come from a count mismatch,
    // which would give 0 with ERR_OK.
    ASSERT_EQ(blob.Set(u"x", OP_EQUAL, TYP_BLOB, nullptr, 2), ERR_OK);
    cErrCodeOv error = ERR_OK;
    EXPECT_EQ(EvaluateSelectCriterion(instance_, &blob, error), 0);
    EXPECT_EQ(error, ERR_NO_MEMORY);
    // A missing criterion is reported through the error code, with result 0, and is not
    // dereferenced.
    EXPECT_EQ(EvaluateSelectCriterion(instance_, nullptr, error), 0);
    EXPECT_EQ(error, ERR_NO_CRITERION);
}

TEST_F(FilterEvaluationTest, PatternsAreFoldedOnCopies) {
    // Case-blind, so "A*" and the stored "Abc" have to be brought to one case before they are
    // matched.
    const CriterionSteps like = Criterion(u"s", OP_LIKE, std::vector<StringBase>{u"A*"}, 0);
    cErrCodeOv error = ERR_OK;
    EXPECT_EQ(EvaluateSelectCriterion(instance_, &like, error), 1);
    EXPECT_EQ(static_cast<const StringBase*>(like.GetOperandValue()->GetData())[0],
              StringBase(u"A*"));
    StringBase text;
    // Reads the stored value back after the evaluation: folding it in place would change the
    // instance's data merely by filtering.
    ASSERT_EQ(instance_->GetValByName(u"s", 1, 1, &text, TYP_STRING), ERR_OK);
    EXPECT_EQ(text, StringBase(u"Abc"));
}

TEST_F(FilterEvaluationTest, ChainsReadAHundredReferencesAtATime) {
    ReferenceListImpl* impl = nullptr;
    ToInstOv* referencing = NewReferencing(impl);
    // The first link reads references from the instance, the second reads the name of each unit
    // reached. One unit that satisfies the comparison is enough for the whole criterion.
    const CriterionSteps chain = Criterion(u"unit.name", OP_EQUAL, std::vector<StringBase>{u"m"});
    using Reads = std::vector<std::pair<std::int64_t, std::int32_t>>;

    // The match is the last of 250.
    impl->references.assign(249, unitB_);
    // Makes 249 units named "s" followed by one named "m", so every batch has to be read before
    // the answer is known.
    impl->references.push_back(unitA_);
    cErrCodeOv error = ERR_NO_MEMORY;
    EXPECT_EQ(EvaluateSelectCriterion(referencing, &chain, error), 1);
    EXPECT_EQ(error, ERR_OK);
    // 250 references give two full batches and a rest of 50, with starts that count from 1: 1, 101
    // and 201.
    EXPECT_EQ(impl->reads, (Reads{{1, 100}, {101, 100}, {201, 50}}));

    // The first is a match: nothing is read after the first batch.
    impl->reads.clear();
    // All 250 references are still there; only the position of the first match changes, so the
    // shorter log can come only from stopping early.
    impl->references.front() = unitA_;
    EXPECT_EQ(EvaluateSelectCriterion(referencing, &chain, error), 1);
    EXPECT_EQ(impl->reads, (Reads{{1, 100}}));

    // None matches; a null reference is no error.
    impl->reads.clear();
    impl->references.assign(3, unitB_);
    // Placed between two units that do not match, so the search has to pass over it and go on to
    // the third.
    impl->references[1] = nullptr;
    EXPECT_EQ(EvaluateSelectCriterion(referencing, &chain, error), 0);
    EXPECT_EQ(error, ERR_OK);
    // With no references there is no unit to satisfy the comparison. The result is 0, unlike OP_IN
    // on an empty attribute, which is true.
    impl->references.clear();
    EXPECT_EQ(EvaluateSelectCriterion(referencing, &chain, error), 0);
    EXPECT_EQ(error, ERR_OK);

    // A link through an attribute that is not a reference.
    const CriterionSteps notReference =
        Criterion(u"x.name", OP_EQUAL, std::vector<StringBase>{u"m"});
    EXPECT_EQ(EvaluateSelectCriterion(instance_, &notReference, error), 0);
    EXPECT_EQ(error, ERR_TYPE_NOT_ALLOWED);

    // Through real instances.
    EXPECT_EQ(EvaluateSelectCriterion(instance_, &chain, error), 1);
    // Neither unit has this name, so both real references are followed to the end and the answer
    // is still a plain 0 without an error.
    const CriterionSteps none = Criterion(u"unit.name", OP_EQUAL, std::vector<StringBase>{u"q"});
    EXPECT_EQ(EvaluateSelectCriterion(instance_, &none, error), 0);
    EXPECT_EQ(error, ERR_OK);
}

// Builds a name with 100001 reference links before the final attribute. One nested call per link
// would use stack in proportion to the name's length, so the walk has to keep its state elsewhere.
TEST_F(FilterEvaluationTest, LongChainsAreFollowedWithoutRecursion) {
    // An instance that refers to itself satisfies "a.a. ... .a.v" at every depth.
    ToEntityOv* self = store_->CreateEntity(u"Self", 0);
    self->AddAttribute(u"a", self, AGGR_SEQUENCE, 0, 0);
    self->AddAttribute(u"v", TYP_I32);
    ToInstOv* loop = New(self);
    // The buffer is an array of one instance pointer, hence the address of loop and not loop
    // itself.
    ASSERT_EQ(loop->SetVal(1, 1, 1, &loop, TYP_REF), ERR_OK);
    const std::int32_t one = 1;
    ASSERT_EQ(loop->SetVal(2, 1, 1, &one, TYP_I32), ERR_OK);
    std::u16string name(u"a");
    for (int i = 0; i < 100000; ++i)
        name += u".a";
    name += u".v";
    // The value 1 matches at the end of the chain. The value 2 fails there, which shows that a
    // long chain without a match also ends with ERR_OK.
    for (std::int32_t value : {1, 2}) {
        const CriterionSteps chain =
            Criterion(name.c_str(), OP_EQUAL, std::vector<std::int32_t>{value});
        cErrCodeOv error = ERR_NO_MEMORY;
        EXPECT_EQ(EvaluateSelectCriterion(loop, &chain, error), value == 1 ? 1 : 0);
        EXPECT_EQ(error, ERR_OK);
    }
}

namespace {

// A filter of the words: criteria are taken from the map, the rest are connectives.
ToFilterOv Filter(const std::vector<const char*>& words,
                  const std::vector<std::pair<const char*, const ToSelectCriterionOv*>>& leaves) {
    ToFilterOv filter;
    // Words are handled in order, since the order of the elements is the filter's syntax. A word
    // that is neither a connective nor the name of a leaf adds nothing.
    for (const char* word : words) {
        const std::string w(word);
        if (w == "AND")
            filter.AddFilterElement(FE_AND);
        else if (w == "OR")
            filter.AddFilterElement(FE_OR);
        else if (w == "NOT")
            filter.AddFilterElement(FE_NOT);
        else if (w == "(")
            filter.AddFilterElement(FE_OPEN);
        else if (w == ")")
            filter.AddFilterElement(FE_CLOSE);
        else
            for (const auto& [name, criterion] : leaves)
                if (w == name)
                    filter.AddFilterElement(criterion);
    }
    return filter;
}

} // namespace

TEST_F(FilterEvaluationTest, TheTreeShortCircuitsAndNegates) {
    // x has two values against one operand, so this is 0 through the count mismatch and raises no
    // error.
    const CriterionSteps no = Criterion(u"x", OP_EQUAL, std::vector<double>{9.0});
    const CriterionSteps yes = Criterion(u"n", OP_IN, std::vector<std::int32_t>{3, 7});
    // Operator 13 as a tripwire: evaluating it reports 157.
    const CriterionSteps trip = Criterion(u"x", OP_PLUGIN_13, std::vector<double>{});
    const std::vector<std::pair<const char*, const ToSelectCriterionOv*>> leaves = {
        {"no", &no}, {"yes", &yes}, {"trip", &trip}};
    // The first two rows fix the grouping. "no AND trip OR trip" is free of errors only as no AND
    // (trip OR trip); grouped from the left, the last trip would be evaluated and reported. So AND
    // and OR group to the right, with no precedence between them. "NOT yes AND no" is 0 because
    // NOT takes only the operand next to it. "NOT trip" stays 0: an error is not negated into a
    // match.
    const struct {
        std::vector<const char*> words;
        Expected expected;
    } cases[] = {
        {{"no", "AND", "trip", "OR", "trip"}, {0, ERR_OK}},
        {{"yes", "OR", "trip", "AND", "trip"}, {1, ERR_OK}},
        {{"NOT", "(", "no", "OR", "no", ")"}, {1, ERR_OK}},
        {{"NOT", "(", "no", "OR", "yes", ")"}, {0, ERR_OK}},
        {{"NOT", "NOT", "yes"}, {1, ERR_OK}},
        {{"NOT", "trip"}, {0, ERR_FILTER_ELEMENT}},
        {{"yes", "AND", "NOT", "trip"}, {0, ERR_FILTER_ELEMENT}},
        {{"no", "OR", "NOT", "no"}, {1, ERR_OK}},
        {{"(", "yes", "AND", "no", ")", "OR", "yes"}, {1, ERR_OK}},
        {{"yes", "AND", "no", "OR", "yes"}, {1, ERR_OK}},
        {{"NOT", "yes", "AND", "no"}, {0, ERR_OK}},
    };
    for (const auto& c : cases) {
        std::string text;
        for (const char* word : c.words)
            text += std::string(word) + " ";
        SCOPED_TRACE(text);
        ToFilterOv filter = Filter(c.words, leaves);
        ASSERT_EQ(filter.Validate(meas_), ERR_OK);
        // The second round evaluates the tree made by the repeated validation at the end of the
        // first, so a negation applied twice would turn the NOT rows around.
        for (int round = 0; round < 2; ++round) {
            cErrCodeOv error = ERR_NO_MEMORY;
            EXPECT_EQ(filter.Evaluate(instance_, error), c.expected.result);
            EXPECT_EQ(error, c.expected.error);
            // Validating again negates each NOT once, as the first time.
            ASSERT_EQ(filter.Validate(meas_), ERR_OK);
        }
    }
}

TEST_F(FilterEvaluationTest, EvaluateRefusesOtherEntitiesAndUnvalidatedFilters) {
    const CriterionSteps yes = Criterion(u"n", OP_IN, std::vector<std::int32_t>{3, 7});
    ToFilterOv filter = Filter({"yes"}, {{"yes", &yes}});
    cErrCodeOv error = ERR_OK;
    // Before any validation the filter belongs to no entity, so even an instance of the right
    // entity is refused with ERR_ENTITY.
    EXPECT_EQ(filter.Evaluate(instance_, error), 0);
    EXPECT_EQ(error, ERR_ENTITY);
    ASSERT_EQ(filter.Validate(meas_), ERR_OK);
    EXPECT_EQ(filter.Evaluate(instance_, error), 1);
    EXPECT_EQ(error, ERR_OK);
    EXPECT_EQ(filter.Evaluate(nullptr, error), 0);
    EXPECT_EQ(error, ERR_NULL_OBJECT);
    // SubMeas is derived from Meas, yet its instance is refused: the instance's entity must be the
    // one validated against, not a subtype of it.
    ToInstOv* sub = New(subMeas_);
    EXPECT_EQ(filter.Evaluate(sub, error), 0);
    EXPECT_EQ(error, ERR_ENTITY);
    // A parse that fails after a good validation leaves nothing to evaluate.
    ASSERT_EQ(filter.AddFilterElement(&yes), ERR_OK);
    // The filter now reads "yes yes", two criteria with no connective between them.
    EXPECT_EQ(filter.Validate(meas_), ERR_FILTER_SYNTAX);
    EXPECT_EQ(filter.Evaluate(instance_, error), 0);
    // The same code as for a filter never validated: the earlier successful validation does not
    // survive the failed one.
    EXPECT_EQ(error, ERR_ENTITY);
}

TEST_F(FilterEvaluationTest, LongChainsAndDeepNestingEvaluateWithoutRecursion) {
    const CriterionSteps no = Criterion(u"x", OP_EQUAL, std::vector<double>{9.0});
    const CriterionSteps yes = Criterion(u"n", OP_IN, std::vector<std::int32_t>{3, 7});
    ToFilterOv chain;
    // Only the last of the 100000 criteria is true, so no OR can stop early and the whole chain is
    // walked.
    for (int i = 0; i < 100000; ++i) {
        if (i > 0) {
            ASSERT_EQ(chain.AddFilterElement(FE_OR), ERR_OK);
        }
        ASSERT_EQ(chain.AddFilterElement(i == 99999 ? &yes : &no), ERR_OK);
    }
    ASSERT_EQ(chain.Validate(meas_), ERR_OK);
    cErrCodeOv error = ERR_NO_MEMORY;
    EXPECT_EQ(chain.Evaluate(instance_, error), 1);
    EXPECT_EQ(error, ERR_OK);

    // ((((yes AND yes) AND yes) ...): a left-nested tree 10^4 deep.
    ToFilterOv nested;
    for (int i = 0; i < 10000; ++i)
        ASSERT_EQ(nested.AddFilterElement(FE_OPEN), ERR_OK);
    ASSERT_EQ(nested.AddFilterElement(&yes), ERR_OK);
    // Each pass closes one of the parentheses opened above, so both loops must run equally often
    // or the filter would not parse.
    for (int i = 0; i < 10000; ++i) {
        ASSERT_EQ(nested.AddFilterElement(FE_AND), ERR_OK);
        ASSERT_EQ(nested.AddFilterElement(&yes), ERR_OK);
        ASSERT_EQ(nested.AddFilterElement(FE_CLOSE), ERR_OK);
    }
    ASSERT_EQ(nested.Validate(meas_), ERR_OK);
    EXPECT_EQ(nested.Evaluate(instance_, error), 1);
    EXPECT_EQ(error, ERR_OK);
    {
        // Deeper than the stack buffer, the pending nodes take memory.
        ko::xel::osdep::ScopedAllocationFailure failure(1, 1000);
        // The tree was built before the failure was set up, so only memory the evaluation itself
        // asks for is refused. The same filter gave 1 just before; now it must give 0 with an
        // error instead of an answer from part of the tree.
        EXPECT_EQ(nested.Evaluate(instance_, error), 0);
    }
    EXPECT_EQ(error, ERR_NO_MEMORY);
}

TEST_F(FilterEvaluationTest, AShortageOfMemoryInTheRulesGives81) {
    std::vector<std::int32_t> reversed(1000);
    for (std::int32_t i = 0; i < 1000; ++i)
        reversed[std::size_t(i)] = 999 - i;
    // Each criterion takes another path that needs memory: large sets, pattern folding, numbers as
    // text, item names and case-blind text. All of them must be true on instance_, because the
    // loop below expects 1 once memory suffices.
    const CriterionSteps cases[] = {
        Criterion(u"many", OP_IN, reversed),
        Criterion(u"s", OP_LIKE, std::vector<StringBase>{u"A*"}, 0),
        Criterion(u"n", OP_LIKE, std::vector<std::int32_t>{3, 7}),
        Criterion(u"kind", OP_IN, std::vector<StringBase>{u"green", u"red"}),
        Criterion(u"s", OP_EQUAL, std::vector<StringBase>{u"aBC"}, 0),
    };
    for (const CriterionSteps& criterion : cases) {
        SCOPED_TRACE(
            std::string(criterion.GetAttributeName().CStr(),
                        criterion.GetAttributeName().CStr() + criterion.GetAttributeName().Size()));
        bool sawFailure = false;
        // Moves the failure one allocation further in each pass. The loop ends at the first n that
        // the evaluation no longer reaches, so every allocation on the path has failed once by
        // then.
        for (std::uint32_t n = 1;; ++n) {
            cErrCodeOv error = ERR_OK;
            std::int32_t result = 0;
            bool fired = false;
            {
                // Lives in its own block so that the failure is lifted before the expectations
                // below run.
                ko::xel::osdep::ScopedAllocationFailure failure(n);
                try {
                    result = EvaluateSelectCriterion(instance_, &criterion, error);
                } catch (const std::bad_alloc&) {
                    ADD_FAILURE() << "an evaluation throws";
                }
                // Has to be read inside the block, while failure still exists.
                fired = failure.Fired();
            }
            // Nothing was refused in this pass, so the normal answer is due, and larger values of
            // n would only repeat it.
            if (!fired) {
                EXPECT_EQ(result, 1);
                EXPECT_EQ(error, ERR_OK);
                break;
            }
            sawFailure = true;
            // A shortage must not look like a match, nor like an ordinary mismatch with ERR_OK.
            EXPECT_EQ(result, 0) << n;
            EXPECT_EQ(error, ERR_NO_MEMORY) << n;
        }
        (void)sawFailure;
    }
}

// The entity's own filter, applied while the store's filtering is on.
class EntityFilterTest : public FilterEvaluationTest {
protected:
    EntityFilterTest() {
        // Six more instances with n = k % 3: two of them hold just 0.
        for (std::int32_t k = 0; k < 6; ++k) {
            ToInstOv* instance = New(meas_);
            // Gives n = 0, 1, 2, 0, 1, 2, so made_[0] and made_[3] pass the filter. The base
            // fixture's instance_ holds 3 and 7 and fails by count, which leaves 2 matches among 7
            // instances.
            const std::int32_t n = k % 3;
            EXPECT_EQ(instance->SetVal(u"n", 1, 1, &n, TYP_I32), ERR_OK);
            made_.push_back(instance);
        }
        nIsZero_ = Filter({"zero"}, {{"zero", &zero_}});
    }
    ToInstOv* Bound() {
        // Attaching a plugin instance moves made_[3] from the internal to the bound instances, so
        // each of the two groups has exactly one match.
        made_[3]->AttachPluginInstance(&plugin_); // one of the two that pass
        return made_[3];
    }

    // Declared before nIsZero_, so it is initialized before the constructor body builds the filter
    // from it, and it is destroyed after the filter.
    CriterionSteps zero_ = Criterion(u"n", OP_EQUAL, std::vector<std::int32_t>{0});
    ToFilterOv nIsZero_;
    std::vector<ToInstOv*> made_;
    FakePluginInstance plugin_{1, u"Meas"};
};

TEST_F(EntityFilterTest, SetFilterInstallsAValidatedCopyAndKeepsTheOldOneOnFailure) {
    EXPECT_EQ(meas_->GetFilter(), nullptr);
    EXPECT_EQ(meas_->GetFilterCopy(), nullptr);
    EXPECT_EQ(meas_->SetFilter(nullptr), ERR_NULL_FILTER);
    ASSERT_EQ(meas_->SetFilter(&nIsZero_), ERR_OK);
    ToFilterOv* installed = meas_->GetFilter();
    ASSERT_NE(installed, nullptr);
    EXPECT_NE(installed, &nIsZero_);
    EXPECT_EQ(installed->GetMyEntity(), meas_);
    EXPECT_EQ(nIsZero_.GetMyEntity(), nullptr) << "the host's filter is left alone";

    // Repeated now that a filter is installed: passing null is an error and not a way to remove
    // the filter, which is what RemoveFilter is for.
    EXPECT_EQ(meas_->SetFilter(nullptr), ERR_NULL_FILTER);
    EXPECT_EQ(meas_->GetFilter(), installed);
    const CriterionSteps unknown = Criterion(u"nothing", OP_EQUAL, std::vector<double>{});
    const ToFilterOv bad = Filter({"unknown"}, {{"unknown", &unknown}});
    // Validation fails on the unknown attribute before anything is replaced, so the entity keeps
    // the very same filter object.
    EXPECT_EQ(meas_->SetFilter(&bad), ERR_ATTR_NOT_FOUND);
    EXPECT_EQ(meas_->GetFilter(), installed);
    // An already validated filter, even the entity's own, validates again alike.
    EXPECT_EQ(meas_->SetFilter(meas_->GetFilter()), ERR_OK);

    ToFilterOv* copy = meas_->GetFilterCopy();
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, meas_->GetFilter());
    EXPECT_EQ(copy->GetMyEntity(), meas_);
    cErrCodeOv error = ERR_OK;
    // Works without a call to Validate: the copy is already bound to the entity and ready to
    // evaluate.
    EXPECT_EQ(copy->Evaluate(made_[0], error), 1);
    meas_->DeleteFilterCopy(copy);
    meas_->DeleteFilterCopy(nullptr);
    meas_->RemoveFilter();
    EXPECT_EQ(meas_->GetFilter(), nullptr);
}

TEST_F(EntityFilterTest, CountingAndListingPassTheFilterWhileFilteringIsOn) {
    Bound();
    ASSERT_EQ(meas_->SetFilter(&nIsZero_), ERR_OK);
    // instance_ from the base fixture plus the six in made_.
    const std::int32_t all = 7;
    EXPECT_EQ(meas_->CountInstances(WHICH_ALL), all) << "filtering is off";
    store_->SetFilterActive(1);
    EXPECT_EQ(meas_->CountInstances(WHICH_ALL), 2);
    // Just made_[0]: made_[3] passes the filter too, but counts as bound.
    EXPECT_EQ(meas_->CountInstances(WHICH_INTERNAL), 1);
    EXPECT_EQ(meas_->CountInstances(WHICH_BOUND), 1);
    EXPECT_EQ(meas_->CountInstances(WHICH_INTERNAL_AND_PLUGIN), 1);
    EXPECT_EQ(meas_->CountInstances(WHICH_PLUGIN), 0);

    ko::xel::Vector<ToInstOv*> found;
    EXPECT_EQ(meas_->GetInstances(WHICH_ALL, 0, 10, found), ERR_OK);
    ASSERT_EQ(found.Size(), 2u);
    EXPECT_EQ(*found.At(0), made_[0]);
    EXPECT_EQ(*found.At(1), made_[3]);
    // start counts matches, not instances. Skipping one match leads from made_[0] directly to
    // made_[3], past the two instances between them. The result also replaces what found held
    // before.
    EXPECT_EQ(meas_->GetInstances(WHICH_ALL, 1, 1, found), ERR_OK);
    ASSERT_EQ(found.Size(), 1u);
    EXPECT_EQ(*found.At(0), made_[3]);
    // start equal to the matches delivers nothing; one more is out of range.
    EXPECT_EQ(meas_->GetInstances(WHICH_ALL, 2, 10, found), ERR_OK);
    EXPECT_TRUE(found.IsEmpty());
    EXPECT_EQ(meas_->GetInstances(WHICH_ALL, 3, 10, found), ERR_RANGE);
    ToInstOv* array[10] = {};
    std::int32_t count = 0;
    // The array overload returns the number delivered through count, and the filter applies to it
    // just the same.
    EXPECT_EQ(meas_->GetInstances(WHICH_INTERNAL, 0, 10, array, &count), ERR_OK);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(array[0], made_[0]);

    store_->SetFilterActive(0);
    EXPECT_EQ(meas_->GetInstances(WHICH_ALL, 0, 10, found), ERR_OK);
    EXPECT_EQ(found.Size(), std::uint32_t(all));
    // With filtering off the installed filter has no effect, and only the bound made_[3] is left
    // out.
    EXPECT_EQ(meas_->CountInstances(WHICH_INTERNAL), all - 1);
    // plugin_ belongs to this derived fixture and is destroyed before the base's store_, so it is
    // detached while both still exist.
    made_[3]->AttachPluginInstance(nullptr);
}

TEST_F(EntityFilterTest, ListingReportsTheLastFilterError) {
    // A chain whose first link finds no reference attribute on some instances cannot arise from
    // validation; an operator without evaluation can.
    const CriterionSteps trip = Criterion(u"x", OP_PLUGIN_13, std::vector<double>{});
    // For the two instances with n = 0 the OR stops at "zero" and they pass. The other five go on
    // to "trip" and report an error.
    const ToFilterOv failing = Filter({"zero", "OR", "trip"}, {{"zero", &zero_}, {"trip", &trip}});
    ASSERT_EQ(meas_->SetFilter(&failing), ERR_OK);
    store_->SetFilterActive(1);
    ko::xel::Vector<ToInstOv*> found;
    EXPECT_EQ(meas_->GetInstances(WHICH_ALL, 0, 10, found), ERR_FILTER_ELEMENT);
    EXPECT_EQ(found.Size(), 2u) << "instances that pass are still delivered";
    // CountInstances returns only a number, so the five failed evaluations simply do not count.
    EXPECT_EQ(meas_->CountInstances(WHICH_ALL), 2);
    // Only two instances pass, so a start of 5 is out of range, and that code takes the place of
    // the filter's error.
    EXPECT_EQ(meas_->GetInstances(WHICH_ALL, 5, 10, found), ERR_RANGE);
}

TEST_F(EntityFilterTest, AShortageOfMemoryKeepsTheOldFilter) {
    ASSERT_EQ(meas_->SetFilter(&nIsZero_), ERR_OK);
    ToFilterOv* installed = meas_->GetFilter();
    const ToFilterOv other = Filter({"NOT", "zero"}, {{"zero", &zero_}});
    // Runs through three phases as n grows: first the failure hits SetFilter, then SetFilter
    // succeeds and the failure hits GetFilterCopy, and at last neither reaches the nth allocation
    // and the loop ends.
    for (std::uint32_t n = 1;; ++n) {
        SCOPED_TRACE(n);
        cErrCodeOv code = ERR_OK;
        ToFilterOv* copy = nullptr;
        bool fired = false;
        {
            ko::xel::osdep::ScopedAllocationFailure failure(n);
            code = meas_->SetFilter(&other);
            // A copy is requested only after a successful SetFilter, so a null copy below points
            // to a shortage in GetFilterCopy alone.
            if (code == ERR_OK)
                copy = meas_->GetFilterCopy();
            fired = failure.Fired();
        }
        if (code != ERR_OK) {
            EXPECT_EQ(code, ERR_NO_MEMORY);
            // The same pointer as before: the old filter is not even rebuilt when the new one
            // cannot be made.
            EXPECT_EQ(meas_->GetFilter(), installed);
            continue;
        }
        if (copy == nullptr) {
            EXPECT_TRUE(fired);
            // SetFilter had already succeeded and installed other, so the starting state is
            // restored, and installed has to be fetched anew for the next pass.
            ASSERT_EQ(meas_->SetFilter(&nIsZero_), ERR_OK);
            installed = meas_->GetFilter();
            continue;
        }
        meas_->DeleteFilterCopy(copy);
        // If the failure had fired although both calls succeeded, a refused allocation would have
        // gone unreported.
        EXPECT_FALSE(fired);
        break;
    }
}

TEST_F(FilterEvaluationTest, TheRememberedAttributeNumberFollowsEntityAndCaseRule) {
    // "n" is attribute 5 of Meas and attribute 2 of Other: one criterion meets both in turn.
    ToEntityOv* other = store_->CreateEntity(u"Other", 0);
    other->AddAttribute(u"first", TYP_F64);
    other->AddAttribute(u"n", TYP_I32, AGGR_SEQUENCE, 0, 0);
    ToInstOv* otherInstance = New(other);
    const std::vector<std::int32_t> values{3, 7};
    ASSERT_EQ(otherInstance->SetVal(2, 1, 2, values.data(), TYP_I32), ERR_OK);
    // The capital N finds the attribute "n" only while the store ignores case, which the last part
    // of the test switches on and off.
    const CriterionSteps upper = Criterion(u"N", OP_EQUAL, std::vector<std::int32_t>{3, 7});
    cErrCodeOv error = ERR_OK;
    // Alternating the entities makes a number kept from the previous call wrong each time:
    // attribute 2 of Meas is negzero, and Other has no attribute 5.
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(EvaluateSelectCriterion(instance_, &upper, error), 1);
        EXPECT_EQ(EvaluateSelectCriterion(otherInstance, &upper, error), 1);
    }
    store_->SetCaseSensitivity(1);
    // The number found for "N" a moment ago is no longer valid under the new case rule, so the
    // name must be looked up again and not found.
    EXPECT_EQ(EvaluateSelectCriterion(instance_, &upper, error), 0);
    EXPECT_EQ(error, ERR_ATTR_NOT_FOUND);
    store_->SetCaseSensitivity(0);
    EXPECT_EQ(EvaluateSelectCriterion(instance_, &upper, error), 1);
    // Copied from a criterion that has just been evaluated, so a number remembered for "N" could
    // come along with it.
    CriterionSteps renamed = upper;
    renamed.SetAttributeName(u"x");
    // With the number of "n" still in use this would compare 3 and 7 with 3 and 7 and give 1, so
    // the 0 shows that renaming discards it.
    EXPECT_EQ(EvaluateSelectCriterion(instance_, &renamed, error), 0);
    EXPECT_EQ(error, ERR_OK) << "x holds 0.0 and 1.5, read as longs 0 and 1";
}

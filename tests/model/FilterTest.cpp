// Select criteria and filters without instances: building, copying, separating, validating and
// parsing, wildcard matching and wildcard translation.
#include "model/EvaluateSelectCriterion.h"
#include "model/ToEntityOv.h"
#include "model/ToFilterElementOv.h"
#include "model/ToFilterOv.h"
#include "model/ToSelectCriterionOv.h"
#include "model/ToStructureOv.h"

#include "foundation/osdep/TaskAllocator.h"
#include "tests/model/StoreTestSupport.h"
#include "values/ToGenValsOv.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using ko::xel::StringBase;
using Orvel::cErrCodeOv;

// A criterion on name with operator op and one long operand.
ToSelectCriterionOv Criterion(const char16_t* name, Orvel::cFilterOperatorOv op = Orvel::OP_EQUAL,
                              std::int32_t value = 1) {
    ToSelectCriterionOv criterion;
    // EXPECT_EQ instead of ASSERT_EQ, since a failing ASSERT leaves the function with a bare
    // return and this one must return a value. A failed Set is therefore reported, but the
    // criterion is still handed to the caller.
    EXPECT_EQ(criterion.Set(name, op, Orvel::TYP_I32, &value, 1), Orvel::ERR_OK);
    return criterion;
}

// The texts live in a by-value parameter that is gone when the caller gets the criterion. Tests
// read the operands afterwards, so they depend on Set having copied the strings rather than kept
// the pointer from data().
ToSelectCriterionOv TextCriterion(const char16_t* name, Orvel::cFilterOperatorOv op,
                                  std::vector<StringBase> texts) {
    ToSelectCriterionOv criterion;
    EXPECT_EQ(criterion.Set(name, op, Orvel::TYP_STRING, texts.data(),
                            static_cast<std::int32_t>(texts.size())),
              Orvel::ERR_OK);
    return criterion;
}

// Reaches the protected steps that validation runs.
struct CriterionSteps : ToSelectCriterionOv {
    using ToSelectCriterionOv::IsCombined;
    using ToSelectCriterionOv::Separate;
};

// Converts unit by unit from char16_t to char, so the result is readable only for ASCII text. That
// is enough here, because it only feeds failure messages and no comparison depends on it.
std::string Narrow(const StringBase& text) {
    return std::string(text.CStr(), text.CStr() + text.Size());
}

// Follows one criterion through its states: untouched, set with texts, set with a number, and set
// with a type that has no elements. Each Set replaces what the previous one left, so the order of
// the blocks matters for the case rule checks.
TEST(SelectCriterion, DefaultsSetGetAndTheCaseRuleOfSet) {
    ToSelectCriterionOv criterion;
    char16_t one = 0;
    char16_t any = 0;
    char16_t escape = 0;
    criterion.GetWildcards(one, any, escape);
    EXPECT_EQ(one, u'?');
    EXPECT_EQ(any, u'*');
    EXPECT_EQ(escape, u'\\');
    EXPECT_EQ(criterion.GetCaseSensitivity(), 0);
    EXPECT_EQ(criterion.GetOperator(), Orvel::OP_EQUAL);
    EXPECT_TRUE(criterion.GetAttributeName().IsEmpty());
    EXPECT_EQ(criterion.GetOperandValue(), nullptr);

    // The outputs start with values that differ from the expected ones, for example OP_LIKE
    // against OP_EQUAL and 5 against 0. A Get that failed without writing them would otherwise go
    // unnoticed.
    StringBase name(u"x");
    Orvel::cFilterOperatorOv op = Orvel::OP_LIKE;
    Orvel::cValTypOv type = Orvel::TYP_F64;
    const void* data = &one;
    std::int32_t count = 5;
    // Without a preceding Set there are no operands, and Get reports that as an error of its own
    // while still resetting all five outputs.
    EXPECT_EQ(criterion.Get(name, op, type, data, count), Orvel::ERR_NO_OPERAND);
    EXPECT_TRUE(name.IsEmpty());
    EXPECT_EQ(op, Orvel::OP_EQUAL);
    EXPECT_EQ(type, Orvel::TYP_NONE);
    EXPECT_EQ(data, nullptr);
    EXPECT_EQ(count, 0);

    const StringBase texts[] = {u"a", u"b"};
    ASSERT_EQ(criterion.Set(u"name", Orvel::OP_IN, Orvel::TYP_STRING, texts, 2), Orvel::ERR_OK);
    EXPECT_EQ(criterion.GetCaseSensitivity(), 0) << "text operands leave the case rule";
    ASSERT_EQ(criterion.Get(name, op, type, data, count), Orvel::ERR_OK);
    EXPECT_EQ(name, StringBase(u"name"));
    EXPECT_EQ(op, Orvel::OP_IN);
    EXPECT_EQ(type, Orvel::TYP_STRING);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(static_cast<const StringBase*>(data)[1], StringBase(u"b"));
    EXPECT_EQ(data, criterion.GetOperandValue()->GetData()) << "the criterion's own data";
    // The operands are reachable through plain pointers too.
    void* plain = nullptr;
    ASSERT_EQ(criterion.Get(name, op, type, plain, count), Orvel::ERR_OK);
    Orvel::ToGenValsOv* operands = criterion.GetOperandValue();
    EXPECT_EQ(plain, operands->GetData());
    EXPECT_EQ(criterion.GetOperandValueCurr(), operands);

    // A numeric operand turns the case rule from 0 to 1, whereas the two texts above left it at 0.
    // Code that needs another rule for a number has to call SetCaseSensitivity after Set, not
    // before.
    const std::int32_t three = 3;
    ASSERT_EQ(criterion.Set(u"n", Orvel::OP_LESS, Orvel::TYP_I32, &three, 1), Orvel::ERR_OK);
    EXPECT_EQ(criterion.GetCaseSensitivity(), 1);
    // A type without elements keeps its code; the evaluation refuses it.
    ASSERT_EQ(criterion.Set(u"n", Orvel::OP_EQUAL, Orvel::TYP_BLOB, nullptr, 1), Orvel::ERR_OK);
    EXPECT_EQ(criterion.GetOperandValue()->GetType(), Orvel::TYP_BLOB);
}

TEST(SelectCriterion, SetWithoutMemoryGives81AndNoOperands) {
    const double value = 0.5;
    // The name is built before the failure is armed, so the allocations counted below belong to
    // Set and not to the test's own string.
    const StringBase name(u"x");
    // Makes the n-th allocation fail, with n growing by one per round. When the failure did not
    // fire, Set needed fewer than n allocations, so it must have succeeded and the loop ends.
    for (std::uint32_t n = 1; n <= 3; ++n) {
        ToSelectCriterionOv criterion;
        // Declared after the criterion, so it is destroyed first and the criterion is torn down
        // with allocation working normally again.
        ko::xel::osdep::ScopedAllocationFailure failure(n);
        const cErrCodeOv code = criterion.Set(name, Orvel::OP_GREATER, Orvel::TYP_F64, &value, 1);
        if (!failure.Fired()) {
            EXPECT_EQ(code, Orvel::ERR_OK);
            break;
        }
        EXPECT_EQ(code, Orvel::ERR_NO_MEMORY) << n;
        // A criterion whose Set failed must not expose half-built operands; callers can test the
        // pointer for null.
        EXPECT_EQ(criterion.GetOperandValue(), nullptr) << n;
    }
}

// Separate splits the dotted name into one link per part. For "a.b.c" that gives a -> b -> c,
// where the first link is the criterion itself and the operand 7 moves to c. The rest of the test
// checks which calls look at one link and which at the whole chain.
TEST(SelectCriterion, SeparateBuildsAChainThatSettingsAndCopiesFollow) {
    CriterionSteps criterion;
    const std::int32_t seven = 7;
    ASSERT_EQ(criterion.Set(u"a.b.c", Orvel::OP_LIKE, Orvel::TYP_I32, &seven, 1), Orvel::ERR_OK);
    ASSERT_EQ(criterion.GetOperandValueCurr()->GetCount(), 1);
    CriterionSteps& probe = criterion;
    EXPECT_FALSE(probe.IsCombined());
    ASSERT_EQ(probe.Separate(), Orvel::ERR_OK);
    EXPECT_TRUE(probe.IsCombined());
    EXPECT_EQ(criterion.GetAttributeName(), StringBase(u"a"));
    // The first link gives its operands away when the chain is built, so the Curr getter, which
    // looks at this link alone, now answers null.
    EXPECT_EQ(criterion.GetOperandValueCurr(), nullptr);
    const ToSelectCriterionOv* b = criterion.GetNextSelectCriterion();
    ASSERT_NE(b, nullptr);
    const ToSelectCriterionOv* c = b->GetNextSelectCriterion();
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->GetNextSelectCriterion(), nullptr);
    EXPECT_EQ(b->GetAttributeName(), StringBase(u"b"));
    EXPECT_EQ(c->GetOperator(), Orvel::OP_LIKE);
    EXPECT_EQ(c->GetCaseSensitivity(), 1);
    // GetOperandValue on the first link reaches through to the last one, so callers get the
    // operands whether or not the criterion was separated. GetOperandValueCurr does not follow the
    // chain.
    EXPECT_EQ(criterion.GetOperandValue(), c->GetOperandValueCurr());
    EXPECT_EQ(probe.Separate(), Orvel::ERR_OK) << "separating again changes nothing";
    EXPECT_EQ(criterion.GetLongAttributeName(), StringBase(u"a.b.c"));

    // Get after Separate: the full name, the last link's operands.
    StringBase name;
    Orvel::cFilterOperatorOv op = Orvel::OP_EQUAL;
    Orvel::cValTypOv type = Orvel::TYP_NONE;
    const void* data = nullptr;
    std::int32_t count = 0;
    ASSERT_EQ(criterion.Get(name, op, type, data, count), Orvel::ERR_OK);
    EXPECT_EQ(name, StringBase(u"a.b.c"));
    EXPECT_EQ(*static_cast<const std::int32_t*>(data), 7);

    // Both settings are made on the first link and read back from the last. The comparison happens
    // with the operands at the end of the chain, so a setting that stopped at the first link would
    // have no effect there.
    criterion.SetCaseSensitivity(0);
    criterion.SetWildcards(u'_', u'%', u'#');
    char16_t one = 0;
    char16_t any = 0;
    char16_t escape = 0;
    c->GetWildcards(one, any, escape);
    EXPECT_EQ(c->GetCaseSensitivity(), 0);
    EXPECT_EQ(std::u16string({one, any, escape}), u"_%#");

    // After separation the setter renames the first link only: "a.b.c" becomes "z.b.c", not "z".
    // Giving the criterion a wholly new name takes a fresh Set.
    criterion.SetAttributeName(u"z");
    EXPECT_EQ(criterion.GetLongAttributeName(), StringBase(u"z.b.c")) << "the chain stays";

    // Deep copies, also of a copy's own link and onto itself.
    ToSelectCriterionOv copy(&criterion);
    EXPECT_EQ(copy.GetLongAttributeName(), StringBase(u"z.b.c"));
    ASSERT_NE(copy.GetOperandValue(), nullptr);
    // The copy needs operands of its own, since two chains sharing one operand object would both
    // be responsible for it.
    EXPECT_NE(copy.GetOperandValue(), criterion.GetOperandValue());
    // Assigning to itself must not free the chain before reading it, or the name and the operands
    // would be lost.
    copy = copy;
    EXPECT_EQ(copy.GetLongAttributeName(), StringBase(u"z.b.c"));
    // The source is a link that the target itself owns. The assignment has to finish copying b ->
    // c before it drops the old chain z -> b -> c, otherwise it would read freed memory.
    copy = *copy.GetNextSelectCriterion();
    EXPECT_EQ(copy.GetLongAttributeName(), StringBase(u"b.c"));
    EXPECT_EQ(*static_cast<const std::int32_t*>(copy.GetOperandValue()->GetData()), 7);
    // The cast selects the constructor that takes a pointer. A null source is a valid input there
    // and gives the same empty criterion as the default constructor.
    ToSelectCriterionOv empty(static_cast<const ToSelectCriterionOv*>(nullptr));
    EXPECT_TRUE(empty.GetAttributeName().IsEmpty());
}

// The name has 100001 parts and 200001 characters, so separation, copying and both destructors
// handle 100001 links. With one stack frame per link, any of these steps could exhaust the stack,
// which is why they have to be loops.
TEST(SelectCriterion, LongChainsAreSeparatedCopiedAndDestroyedWithoutRecursion) {
    std::u16string name(u"a");
    for (int i = 0; i < 100000; ++i)
        name += u".a";
    CriterionSteps criterion;
    const std::int32_t one = 1;
    ASSERT_EQ(criterion.Set(name.c_str(), Orvel::OP_EQUAL, Orvel::TYP_I32, &one, 1), Orvel::ERR_OK);
    ASSERT_EQ(criterion.Separate(), Orvel::ERR_OK);
    ToSelectCriterionOv copy(criterion);
    // Compares lengths instead of texts: a lost link or dot would already change the size, and a
    // failure message does not print 200001 characters.
    EXPECT_EQ(copy.GetLongAttributeName().Size(), name.size());
}

TEST(FilterElement, OnlyAndAndOrTakeOperands) {
    // These two elements are on the stack and serve as operands of several nodes. That works only
    // because a node does not delete its operands.
    ToFilterElementOv left(FE_OPEN);
    ToFilterElementOv right(FE_CLOSE);
    for (cFilterElementOv kind : {FE_AND, FE_OR}) {
        ToFilterElementOv node(kind);
        EXPECT_TRUE(node.SetLeft(&left));
        EXPECT_TRUE(node.SetRight(&right));
        EXPECT_EQ(node.GetLeft(), &left);
        EXPECT_EQ(node.GetRight(), &right);
    }
    // The refused kinds must answer false and also leave both pointers null, so that a caller
    // ignoring the result does not end up with a half-linked tree.
    for (cFilterElementOv kind : {FE_NOT, FE_OPEN, FE_CLOSE}) {
        ToFilterElementOv node(kind);
        EXPECT_FALSE(node.SetLeft(&left));
        EXPECT_FALSE(node.SetRight(&right));
        EXPECT_EQ(node.GetLeft(), nullptr);
        EXPECT_EQ(node.GetRight(), nullptr);
        EXPECT_EQ(node.GetCriterion(), nullptr);
    }
    const ToSelectCriterionOv criterion = Criterion(u"x");
    ToFilterElementOv leaf(criterion);
    EXPECT_EQ(leaf.GetKind(), FE_CRITERION);
    ASSERT_NE(leaf.GetCriterion(), nullptr);
    EXPECT_NE(leaf.GetCriterion(), &criterion) << "its own copy";
    EXPECT_FALSE(leaf.SetLeft(&left));
    EXPECT_EQ(leaf.GetNegation(), 0);
    // Elements made one by one, a leaf from a pointer to its criterion.
    auto* fromPointer = new ToFilterElementOv(&criterion);
    auto* node = new ToFilterElementOv(FE_AND);
    ASSERT_NE(fromPointer->GetCriterion(), nullptr);
    EXPECT_NE(fromPointer->GetCriterion(), &criterion);
    EXPECT_TRUE(node->SetLeft(fromPointer));
    // The node goes first and its left operand is deleted separately. If the node owned its
    // operands, the next line would delete the leaf a second time.
    delete node;
    delete fromPointer;
}

// The stores of the validation tests: Meas -> unit (reference to Unit) and a select reference
// to Quantity or Unit; Unit has a subtype SiUnit with "factor".
class FilterValidation : public ::testing::Test {
protected:
    // Runs after the member initializers below, so the store and the three plain entities exist
    // already; the subtype is created here because it needs its parent.
    FilterValidation() {
        unit_->AddAttribute(u"name", Orvel::TYP_STRING);
        siUnit_ = store_->CreateSubEntity(u"SiUnit", unit_, 0);
        siUnit_->AddAttribute(u"factor", Orvel::TYP_F64);
        quantity_->AddAttribute(u"name", Orvel::TYP_STRING);
        meas_->AddAttribute(u"name", Orvel::TYP_STRING);
        meas_->AddAttribute(u"x", Orvel::TYP_F64);
        meas_->AddAttribute(u"unit", unit_);
        // The order counts for the select reference. "either.name" fits Quantity at once, while
        // "either.factor" fails there, and also on Unit itself, and is found only on SiUnit below
        // the second entry.
        ToEntityOv* selects[] = {quantity_, unit_};
        meas_->AddAttribute(u"either", selects, 2);
    }

    // A filter of the words: criteria by name ("x", "unit.name"), AND, OR, NOT, ( and ).
    static cErrCodeOv Build(ToFilterOv& filter, const std::vector<std::u16string>& words) {
        // Stops at the first element that is refused and returns its code; the elements added
        // before it stay in the filter. Words that are no keyword become criteria of the form name
        // = 1, so spelling matters: "and" would be taken as an attribute.
        for (const std::u16string& word : words) {
            cErrCodeOv code = Orvel::ERR_OK;
            if (word == u"AND")
                code = filter.AddFilterElement(FE_AND);
            else if (word == u"OR")
                code = filter.AddFilterElement(FE_OR);
            else if (word == u"NOT")
                code = filter.AddFilterElement(FE_NOT);
            else if (word == u"(")
                code = filter.AddFilterElement(FE_OPEN);
            else if (word == u")")
                code = filter.AddFilterElement(FE_CLOSE);
            else {
                // The criterion lives for this one round of the loop, so the filter has to take a
                // copy and may not keep the address passed to it.
                const ToSelectCriterionOv criterion = Criterion(word.c_str());
                code = filter.AddFilterElement(&criterion);
            }
            if (code != Orvel::ERR_OK)
                return code;
        }
        return Orvel::ERR_OK;
    }

    // The store must be declared before the entity pointers, because members are initialized in
    // declaration order and the entities are created from it.
    mivosr_test::StorePtr store_ = mivosr_test::NewStore();
    ToEntityOv* meas_ = store_->CreateEntity(u"Meas", 0);
    ToEntityOv* unit_ = store_->CreateEntity(u"Unit", 0);
    ToEntityOv* quantity_ = store_->CreateEntity(u"Quantity", 0);
    ToEntityOv* siUnit_ = nullptr;
};

TEST_F(FilterValidation, BuildingCodesAndTheParenthesisDepth) {
    // Wrong input is refused while building, and a refused element is not appended, as the count
    // of 0 after four refusals shows.
    ToFilterOv filter;
    // This overload receives a kind without a criterion, so a leaf cannot be made through it; the
    // overload taking a criterion pointer is the way to add one.
    EXPECT_EQ(filter.AddFilterElement(FE_CRITERION), Orvel::ERR_NO_CRITERION);
    // The values 6 and -1 lie just outside the element kinds on either side, so both ends of the
    // range check are exercised.
    EXPECT_EQ(filter.AddFilterElement(static_cast<cFilterElementOv>(6)), Orvel::ERR_FILTER_ELEMENT);
    EXPECT_EQ(filter.AddFilterElement(static_cast<cFilterElementOv>(-1)),
              Orvel::ERR_FILTER_ELEMENT);
    EXPECT_EQ(filter.AddFilterElement(static_cast<const ToSelectCriterionOv*>(nullptr)),
              Orvel::ERR_NO_CRITERION);
    EXPECT_EQ(filter.CountFilterElements(), 0);
    // "a )" cannot be built and leaves the depth at 0: "( a )" validates afterwards.
    ASSERT_EQ(Build(filter, {u"x"}), Orvel::ERR_OK);
    // A closing parenthesis too many is found at once, since the depth would fall below 0. One
    // that is missing can only be found by Validate, because more elements might still follow.
    EXPECT_EQ(filter.AddFilterElement(FE_CLOSE), Orvel::ERR_CLOSING_PARENTHESIS);
    EXPECT_EQ(filter.CountFilterElements(), 1);
    filter.Reset();
    ASSERT_EQ(Build(filter, {u"(", u"x", u")"}), Orvel::ERR_OK);
    EXPECT_EQ(filter.Validate(meas_), Orvel::ERR_OK);

    // Index 0 and count + 1 give 14.
    cFilterElementOv kind = FE_AND;
    ToSelectCriterionOv* criterion = nullptr;
    EXPECT_EQ(filter.GetFilterElement(0, kind, criterion), Orvel::ERR_RANGE);
    EXPECT_EQ(filter.GetFilterElement(4, kind, criterion), Orvel::ERR_RANGE);
    ASSERT_EQ(filter.GetFilterElement(1, kind, criterion), Orvel::ERR_OK);
    EXPECT_EQ(kind, FE_OPEN);
    EXPECT_EQ(criterion, nullptr);
    ASSERT_EQ(filter.GetFilterElement(2, kind, criterion), Orvel::ERR_OK);
    EXPECT_EQ(kind, FE_CRITERION);
    ASSERT_NE(criterion, nullptr);
    EXPECT_EQ(criterion->GetAttributeName(), StringBase(u"x"));
    ToSelectCriterionOv* nth = nullptr;
    // Criteria have a numbering of their own, also starting at 1. In "( x )" the criterion is
    // element 2 but criterion 1, and both calls must hand out the same object.
    EXPECT_EQ(filter.GetSelectCriterion(1, nth), Orvel::ERR_OK);
    EXPECT_EQ(nth, criterion);
    EXPECT_EQ(filter.GetSelectCriterion(0, nth), Orvel::ERR_RANGE);
    // A number out of range also clears the output, so the pointer from the earlier successful
    // call cannot be mistaken for the answer.
    EXPECT_EQ(nth, nullptr);
    EXPECT_EQ(filter.GetSelectCriterion(2, nth), Orvel::ERR_RANGE);
}

// Each row is built, which must succeed, and then validated against Meas. Rows that belong to the
// build step, such as a surplus ")", therefore cannot be put into this table.
TEST_F(FilterValidation, ParseAndValidationTable) {
    struct Case {
        std::vector<std::u16string> words;
        cErrCodeOv validation;
    };
    // The rows cover syntax first and attribute lookup after that. "x name" has two operands with
    // no operator between them; "name.unit" tries to go on from a text attribute, which refers to
    // no entity; "x OR unknown" shows that a fitting left side does not spare the right side from
    // its check.
    const Case cases[] = {
        {{}, Orvel::ERR_FILTER_SYNTAX},
        {{u"("}, Orvel::ERR_OPEN_PARENTHESIS},
        {{u"x", u"name"}, Orvel::ERR_FILTER_SYNTAX},
        {{u"x", u"AND"}, Orvel::ERR_FILTER_SYNTAX},
        {{u"AND", u"x"}, Orvel::ERR_FILTER_SYNTAX},
        {{u"NOT"}, Orvel::ERR_FILTER_SYNTAX},
        {{u"(", u")"}, Orvel::ERR_FILTER_SYNTAX},
        {{u"(", u"x", u"name", u")"}, Orvel::ERR_FILTER_SYNTAX},
        {{u"NOT", u"NOT", u"x"}, Orvel::ERR_OK},
        {{u"x", u"AND", u"name", u"OR", u"x"}, Orvel::ERR_OK},
        {{u"NOT", u"(", u"x", u"OR", u"name", u")"}, Orvel::ERR_OK},
        {{u"(", u"x", u")", u"AND", u"(", u"name", u")"}, Orvel::ERR_OK},
        {{u"unit.name"}, Orvel::ERR_OK},
        {{u"unit.factor"}, Orvel::ERR_OK},   // on the subtype of the referenced entity
        {{u"either.name"}, Orvel::ERR_OK},   // the first select entity fits
        {{u"either.factor"}, Orvel::ERR_OK}, // the second one's subtype
        {{u"name.unit"}, Orvel::ERR_TYPE_MISMATCH},
        {{u"unit.nothing"}, Orvel::ERR_ATTR_NOT_FOUND},
        {{u"unknown"}, Orvel::ERR_ATTR_NOT_FOUND},
        {{u"x", u"OR", u"unknown"}, Orvel::ERR_ATTR_NOT_FOUND},
    };
    for (const Case& c : cases) {
        std::string text;
        for (const std::u16string& word : c.words)
            text += std::string(word.begin(), word.end()) + " ";
        SCOPED_TRACE(text);
        ToFilterOv filter;
        ASSERT_EQ(Build(filter, c.words), Orvel::ERR_OK);
        EXPECT_EQ(filter.Validate(meas_), c.validation);
        // The flag and the entity must agree: a validated filter knows the entity it was checked
        // against, and a refused one has neither.
        EXPECT_EQ(filter.IsValidated(), c.validation == Orvel::ERR_OK ? 1 : 0);
        EXPECT_EQ(filter.GetMyEntity(), c.validation == Orvel::ERR_OK ? meas_ : nullptr);
        // The first validation has already split dotted names into chains. The second one meets
        // those chains instead of the original names and must still accept them, as with
        // "unit.name".
        if (c.validation == Orvel::ERR_OK) {
            EXPECT_EQ(filter.Validate(meas_), Orvel::ERR_OK) << "validating twice";
        }
    }
    ToFilterOv filter;
    ASSERT_EQ(Build(filter, {u"x"}), Orvel::ERR_OK);
    EXPECT_EQ(filter.Validate(nullptr), Orvel::ERR_ENTITY);
}

TEST_F(FilterValidation, ChainsAndTheCombinedFlag) {
    ToFilterOv filter;
    // Validation is what separates the criteria, so the combined flag is false after building and
    // true afterwards. One dotted name is enough to set it; "x" alone would not form a chain.
    ASSERT_EQ(Build(filter, {u"x", u"OR", u"unit.name"}), Orvel::ERR_OK);
    EXPECT_FALSE(filter.IsCombined());
    ASSERT_EQ(filter.Validate(meas_), Orvel::ERR_OK);
    EXPECT_TRUE(filter.IsCombined());
    // The links of a chain are not counted as criteria or elements: "x OR unit.name" stays at 2
    // criteria and 3 elements although the second criterion now has two links.
    EXPECT_EQ(filter.CountSelectCriterions(), 2);
    EXPECT_EQ(filter.CountFilterElements(), 3);
    ToSelectCriterionOv* second = nullptr;
    ASSERT_EQ(filter.GetSelectCriterion(2, second), Orvel::ERR_OK);
    EXPECT_EQ(second->GetAttributeName(), StringBase(u"unit"));
    EXPECT_EQ(second->GetLongAttributeName(), StringBase(u"unit.name"));

    // The copy of a validated filter is validated and split as well.
    const ToFilterOv copy(filter);
    EXPECT_EQ(copy.GetMyEntity(), meas_);
    EXPECT_TRUE(copy.IsCombined());
    ToSelectCriterionOv* copied = nullptr;
    ASSERT_EQ(copy.GetSelectCriterion(2, copied), Orvel::ERR_OK);
    // The copy hands out its own criterion, so changing or destroying one filter leaves the
    // other's chain alone.
    EXPECT_NE(copied, second);
    EXPECT_EQ(copied->GetLongAttributeName(), StringBase(u"unit.name"));
}

// Unit and SiUnit become subtypes of each other. A lookup that descends through subtypes without
// noticing where it has been would circle forever on a name that neither has, so "unit.nothing"
// must end with an error. "unit.factor" then shows that ending the search early does not skip the
// real subtype.
TEST_F(FilterValidation, SubtypeCyclesEnd) {
    // A read schema can make Unit a subtype of its own subtype.
    ASSERT_EQ(siUnit_->AddSubtype(unit_), Orvel::ERR_OK);
    ToFilterOv filter;
    ASSERT_EQ(Build(filter, {u"unit.nothing"}), Orvel::ERR_OK);
    EXPECT_EQ(filter.Validate(meas_), Orvel::ERR_ATTR_NOT_FOUND);
    filter.Reset();
    ASSERT_EQ(Build(filter, {u"unit.factor"}), Orvel::ERR_OK);
    EXPECT_EQ(filter.Validate(meas_), Orvel::ERR_OK);
}

TEST_F(FilterValidation, FailuresKeepOrDropTheEarlierValidation) {
    ToFilterOv filter;
    ASSERT_EQ(Build(filter, {u"x"}), Orvel::ERR_OK);
    ASSERT_EQ(filter.Validate(meas_), Orvel::ERR_OK);
    // Adding leaves the old validation until the next one.
    ASSERT_EQ(filter.AddFilterElement(FE_OPEN), Orvel::ERR_OK);
    EXPECT_EQ(filter.GetMyEntity(), meas_);
    EXPECT_EQ(filter.Validate(meas_), Orvel::ERR_OPEN_PARENTHESIS);
    EXPECT_EQ(filter.GetMyEntity(), meas_) << "a check before the parse keeps it";
    // With "x ( )" the depth is back at 0, so the parenthesis check passes and the parser runs. It
    // finds an operand followed by an empty group, and because it has started to replace the old
    // tree, the earlier validation is gone.
    ASSERT_EQ(filter.AddFilterElement(FE_CLOSE), Orvel::ERR_OK);
    EXPECT_EQ(filter.Validate(meas_), Orvel::ERR_FILTER_SYNTAX);
    EXPECT_EQ(filter.GetMyEntity(), nullptr) << "a failed parse leaves no tree to evaluate";
}

TEST_F(FilterValidation, TheEntitysCopyOfAFilterThatNoLongerFitsIsUnvalidated) {
    ToFilterOv filter;
    ASSERT_EQ(Build(filter, {u"x", u"OR", u"name"}), Orvel::ERR_OK);
    // The entity works with a copy, and that copy is what the deletion of "x" below affects.
    ASSERT_EQ(meas_->SetFilter(&filter), Orvel::ERR_OK);
    // The installed filter's attribute goes: its copy keeps the elements, but fits no longer.
    ASSERT_EQ(meas_->DeleteAttribute(StringBase(u"x")), Orvel::ERR_OK);
    ToFilterOv* copy = meas_->GetFilterCopy();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->CountFilterElements(), 3);
    EXPECT_EQ(copy->IsValidated(), 0);
    // The copy was handed out by the entity and is given back through it instead of being deleted
    // directly.
    meas_->DeleteFilterCopy(copy);
}

TEST_F(FilterValidation, CopiesAndSelfAssignment) {
    ToFilterOv filter;
    // One parenthesis is left open on purpose. The depth is part of a filter's state, and a copy
    // that started at 0 would refuse the ")" added next.
    ASSERT_EQ(Build(filter, {u"(", u"x"}), Orvel::ERR_OK);
    // The copy takes the open parenthesis with it, so it takes the ")".
    ToFilterOv copy(&filter);
    EXPECT_EQ(copy.AddFilterElement(FE_CLOSE), Orvel::ERR_OK);
    EXPECT_EQ(copy.Validate(meas_), Orvel::ERR_OK);

    // The target held "( x" without a validation. It must take over all of the source: three
    // elements, the closed parenthesis and the entity.
    filter = copy;
    EXPECT_EQ(filter.CountFilterElements(), 3);
    EXPECT_EQ(filter.GetMyEntity(), meas_);
    // Self-assignment must keep elements and validation; clearing the target first would empty the
    // source as well.
    filter = filter;
    EXPECT_EQ(filter.CountFilterElements(), 3);
    EXPECT_EQ(filter.GetMyEntity(), meas_);
    EXPECT_EQ(filter.CountSelectCriterions(), 1);
    const ToFilterOv none(static_cast<const ToFilterOv*>(nullptr));
    EXPECT_EQ(none.CountFilterElements(), 0);
}

TEST_F(FilterValidation, EveryAllocationFailureGives81AndLeaksNothing) {
    // The source and the leaf are made before any failure is armed, so n counts only allocations
    // made by adding, copying and validating.
    ToFilterOv source;
    ASSERT_EQ(Build(source, {u"(", u"x", u"OR", u"unit.name", u")"}), Orvel::ERR_OK);
    ASSERT_EQ(source.Validate(meas_), Orvel::ERR_OK);
    const ToSelectCriterionOv leaf = TextCriterion(u"unit.name", Orvel::OP_IN, {u"a", u"b"});
    // There is no upper limit, because the number of allocations is not known here. The loop ends
    // with the first n that is larger than what the whole sequence needs.
    for (std::uint32_t n = 1;; ++n) {
        SCOPED_TRACE(n);
        ToFilterOv filter;
        cErrCodeOv added = Orvel::ERR_OK;
        cErrCodeOv copied = Orvel::ERR_OK;
        cErrCodeOv validated = Orvel::ERR_OK;
        bool fired = false;
        {
            // The inner block ends the injected failure before the checks below, whose messages
            // may allocate themselves. The result of Fired has to be saved inside it for the same
            // reason.
            ko::xel::osdep::ScopedAllocationFailure failure(n);
            added = filter.AddFilterElement(&leaf);
            if (added == Orvel::ERR_OK)
                added = filter.AddFilterElement(FE_OR);
            if (added == Orvel::ERR_OK)
                added = filter.AddFilterElement(&leaf);
            // Copies over whatever the additions left behind, whether complete or cut short by a
            // failure, so the target is not always empty at this point.
            copied = filter.CopyFrom_(source);
            if (copied == Orvel::ERR_OK)
                validated = filter.Validate(meas_);
            fired = failure.Fired();
        }
        if (!fired) {
            EXPECT_EQ(added, Orvel::ERR_OK);
            EXPECT_EQ(validated, Orvel::ERR_OK);
            break;
        }
        // Either code is valid, since the failing allocation may fall into the additions or into a
        // later step. What is ruled out is another error code.
        EXPECT_TRUE(added == Orvel::ERR_OK || added == Orvel::ERR_NO_MEMORY) << added;
        if (copied != Orvel::ERR_OK) {
            EXPECT_EQ(copied, Orvel::ERR_NO_MEMORY);
            EXPECT_EQ(filter.CountFilterElements(), 0) << "a failed copy is empty";
        } else {
            EXPECT_TRUE(validated == Orvel::ERR_OK || validated == Orvel::ERR_NO_MEMORY)
                << validated;
        }
    }
}

TEST_F(FilterValidation, ALeafWhoseCopyRunsOutOfMemoryIsNotAppended) {
    // Two text operands give the copy of the leaf several allocations, so the failure also strikes
    // after the copy has been started.
    const ToSelectCriterionOv leaf = TextCriterion(u"name", Orvel::OP_IN, {u"a", u"b"});
    bool sawFailure = false;
    for (std::uint32_t n = 1; n < 40; ++n) {
        ToFilterOv filter;
        ko::xel::osdep::ScopedAllocationFailure failure(n);
        const cErrCodeOv code = filter.AddFilterElement(&leaf);
        if (!failure.Fired())
            break;
        // Guards against a loop that proves nothing: if no allocation were ever made to fail, the
        // checks inside would not run and the test would pass without this flag.
        sawFailure = true;
        EXPECT_EQ(code, Orvel::ERR_NO_MEMORY) << n;
        // Both counts must stay at 0. An element appended before its criterion was completely
        // copied would remain as a leaf with missing operands.
        EXPECT_EQ(filter.CountFilterElements(), 0) << n;
        EXPECT_EQ(filter.CountSelectCriterions(), 0) << n;
    }
    EXPECT_TRUE(sawFailure);
}

TEST_F(FilterValidation, DeepNestingAndLongChainsParseWithoutRecursion) {
    ToFilterOv chain;
    const ToSelectCriterionOv leaf = Criterion(u"x");
    // Builds x OR x OR ... with 100000 leaves and 99999 operators, a flat text whose tree can
    // become as deep as it is long.
    for (int i = 0; i < 100000; ++i) {
        if (i > 0) {
            ASSERT_EQ(chain.AddFilterElement(FE_OR), Orvel::ERR_OK);
        }
        ASSERT_EQ(chain.AddFilterElement(&leaf), Orvel::ERR_OK);
    }
    EXPECT_EQ(chain.Validate(meas_), Orvel::ERR_OK);

    ToFilterOv nested;
    for (int i = 0; i < 10000; ++i)
        ASSERT_EQ(nested.AddFilterElement(FE_OPEN), Orvel::ERR_OK);
    ASSERT_EQ(nested.AddFilterElement(&leaf), Orvel::ERR_OK);
    // Closes one level and continues with AND x. With two levels instead of 10000 the text would
    // be "( ( x ) AND x ) AND x", so the parser has to remember each open level and resume it
    // after the inner group.
    for (int i = 0; i < 10000; ++i) {
        ASSERT_EQ(nested.AddFilterElement(FE_CLOSE), Orvel::ERR_OK);
        ASSERT_EQ(nested.AddFilterElement(FE_AND), Orvel::ERR_OK);
        ASSERT_EQ(nested.AddFilterElement(&leaf), Orvel::ERR_OK);
    }
    EXPECT_EQ(nested.Validate(meas_), Orvel::ERR_OK);
}

TEST_F(FilterValidation, LongChainsValidateWithoutRecursion) {
    // An entity whose reference leads back to itself takes a dotted name of any length.
    ToEntityOv* self = store_->CreateEntity(u"Self", 0);
    // The attribute "a" of Self refers to Self, so "a.a.a" is valid at any length and a small
    // schema is enough for a very long chain.
    self->AddAttribute(u"a", self);
    std::u16string name(u"a");
    for (int i = 0; i < 100000; ++i)
        name += u".a";
    // Both names have 100002 parts. The one ending in "a" fits completely; the one ending in
    // "nothing" fails at the last part, so the error also has to come from the far end of the
    // chain.
    for (const std::u16string& last : {std::u16string(u"a"), std::u16string(u"nothing")}) {
        ToFilterOv filter;
        const ToSelectCriterionOv leaf = Criterion((name + u"." + last).c_str());
        ASSERT_EQ(filter.AddFilterElement(&leaf), Orvel::ERR_OK);
        EXPECT_EQ(filter.Validate(self), last == u"a" ? Orvel::ERR_OK : Orvel::ERR_ATTR_NOT_FOUND);
    }
}

// The recursive rules the wildcard walk must agree with.
int RecursiveMatch(const char16_t* t, const char16_t* p, char16_t one, char16_t any,
                   char16_t escape) {
    // The order of the tests decides what a unit with two roles means: any-run first, then escape,
    // then the one-character wildcard or a plain match.
    while (*t != 0 && *p != 0) {
        if (*p == any) {
            if (p[1] == 0)
                return 1;
            // Tries the rest of the pattern at each remaining position. For "ab" and "*?" the
            // first try leaves "b" over and fails; the second starts at "b" and matches. The
            // branching makes this exponential in the worst case, so it is suited to short texts.
            for (const char16_t* s = t; *s != 0; ++s)
                if (RecursiveMatch(s, p + 1, one, any, escape))
                    return 1;
            return 0;
        }
        // An escape makes the next pattern unit literal, so it consumes two pattern units for one
        // text unit. At the end of the pattern it protects nothing and counts as a mismatch.
        if (*p == escape) {
            if (p[1] == 0 || p[1] != *t)
                return 0;
            ++t;
            p += 2;
        } else if (*p == one || *p == *t) {
            ++t;
            ++p;
        } else {
            return 0;
        }
    }
    // The loop ended because one side ran out. Text that is left over cannot be matched any more,
    // as with "a" against an empty pattern.
    if (*t != 0)
        return 0;
    // An any-run also stands for no characters, so trailing ones are skipped once the text is used
    // up: "" matches "**" but not "?".
    while (*p == any)
        ++p;
    return *p == 0 ? 1 : 0;
}

TEST(WildcardMatch, CasesOfTheRules) {
    struct Case {
        const char16_t* text;
        const char16_t* pattern;
        int match;
    };
    // "abab" against "*ab" needs a second try: the first "ab" fits but leaves text over, so the
    // any-run must grow by two units. "abc" against "*b" fails because nothing in the pattern
    // covers the "c".
    const Case cases[] = {
        {u"", u"*", 1},          {u"a", u"a*", 1},    {u"", u"?", 0},      {u"a", u"a\\", 0},
        {u"*", u"\\*", 1},       {u"x", u"\\*", 0},   {u"abc", u"a?c", 1}, {u"abc", u"*c", 1},
        {u"abc", u"*b", 0},      {u"abc", u"a**", 1}, {u"", u"", 1},       {u"a", u"", 0},
        {u"", u"a", 0},          {u"ab", u"*?", 1},   {u"", u"**", 1},     {u"abab", u"*ab", 1},
        {u"aXbXc", u"a*b*c", 1}, {u"a?", u"a\\?", 1}, {u"ab", u"a\\?", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WildcardMatch(c.text, c.pattern, u'?', u'*', u'\\'), c.match)
            << Narrow(c.text) << " / " << Narrow(c.pattern);
}

TEST(WildcardMatch, CoincidingCharactersTakeTheOrderAnyEscapeOne) {
    // One unit both any-run and escape: any-run wins.
    EXPECT_EQ(WildcardMatch(u"abc", u"a*", u'?', u'*', u'*'), 1);
    // Escape and one-character: escape wins, so "??" matches only "?".
    EXPECT_EQ(WildcardMatch(u"?", u"??", u'?', u'*', u'?'), 1);
    // The first "?" acts as the escape and the second is the literal it protects, which differs
    // from "x".
    EXPECT_EQ(WildcardMatch(u"x", u"??", u'?', u'*', u'?'), 0);
    // Any-run and one-character: any-run wins.
    EXPECT_EQ(WildcardMatch(u"", u"*", u'*', u'*', u'\\'), 1);
}

TEST(WildcardMatch, AgreesWithTheRecursiveRulesOnAllShortTexts) {
    // Texts over a and b up to length 5, patterns over a, b and the three specials up to 5; the
    // specials once distinct and once coinciding.
    const std::u16string textUnits = u"ab";
    const struct {
        char16_t one, any, escape;
        std::u16string units;
    } sets[] = {
        {u'?', u'*', u'\\', u"ab?*\\"}, {u'?', u'*', u'*', u"ab?*"}, {u'a', u'*', u'\\', u"ab*\\"}};
    // Lists the words by length, the empty one first. The range from begin to end holds the words
    // of the previous length, each extended by every unit; end is read before the list grows. For
    // "ab" and length 2 this gives "", a, b, aa, ab, ba, bb.
    auto all = [](const std::u16string& units, std::size_t maxLength) {
        std::vector<std::u16string> words{u""};
        for (std::size_t begin = 0, length = 1; length <= maxLength; ++length) {
            const std::size_t end = words.size();
            for (std::size_t i = begin; i < end; ++i)
                for (char16_t unit : units)
                    words.push_back(words[i] + unit);
            begin = end;
        }
        return words;
    };
    const std::vector<std::u16string> texts = all(textUnits, 5);
    // This compares 63 texts with 3906 patterns for the set of five units and 1365 for each set of
    // four, about 418000 pairs. In the last set the one-character wildcard is "a", which also
    // occurs in the texts.
    for (const auto& set : sets) {
        for (const std::u16string& pattern : all(set.units, 5))
            for (const std::u16string& text : texts)
                ASSERT_EQ(
                    WildcardMatch(text.c_str(), pattern.c_str(), set.one, set.any, set.escape),
                    RecursiveMatch(text.c_str(), pattern.c_str(), set.one, set.any, set.escape))
                    << Narrow(StringBase(text.c_str())) << " / "
                    << Narrow(StringBase(pattern.c_str()));
    }
}

// Twenty any-runs followed by "ab" are matched against 10000 times "a". A walk that tried all
// placements of the runs would not finish in any useful time, as the missing "b" makes every one
// of them fail. With a "b" appended, the same pattern must match.
TEST(WildcardMatch, ManyAnyRunsEndAtOnce) {
    std::u16string pattern;
    for (int i = 0; i < 20; ++i)
        pattern += u"*a";
    pattern += u"b";
    const std::u16string text(10000, u'a');
    EXPECT_EQ(WildcardMatch(text.c_str(), pattern.c_str(), u'?', u'*', u'\\'), 0);
    EXPECT_EQ(WildcardMatch((text + u"b").c_str(), pattern.c_str(), u'?', u'*', u'\\'), 1);
}

TEST(ExchangeWildcards, TranslatesLikePatternsIntoTheNewSet) {
    ToSelectCriterionOv like = TextCriterion(u"name", Orvel::OP_LIKE, {u"a\\*b*_", u"?x"});
    // The set is given in the order one-character, any-run, escape, as GetWildcards returns it. It
    // is a plain array of three units without a terminating zero.
    const char16_t sqlSet[] = {u'_', u'%', u'#'};
    like.ExchangeWildcards(sqlSet);
    const auto* texts = static_cast<const StringBase*>(like.GetOperandValue()->GetData());
    // Traced through the first text: the escaped "*" is a literal and needs no escape in the new
    // set, so it stands alone; the bare "*" becomes "%"; the "_" was an ordinary character but is
    // a wildcard now, so it gets the new escape "#" in front.
    EXPECT_EQ(texts[0], StringBase(u"a*b%#_"));
    EXPECT_EQ(texts[1], StringBase(u"_x"));
    char16_t one = 0;
    char16_t any = 0;
    char16_t escape = 0;
    like.GetWildcards(one, any, escape);
    EXPECT_EQ(std::u16string({one, any, escape}), u"_%#");

    // Only the escape differs: nothing changes.
    ToSelectCriterionOv escapeOnly = TextCriterion(u"name", Orvel::OP_NOT_LIKE, {u"a\\*"});
    const char16_t hashEscape[] = {u'?', u'*', u'#'};
    escapeOnly.ExchangeWildcards(hashEscape);
    EXPECT_EQ(static_cast<const StringBase*>(escapeOnly.GetOperandValue()->GetData())[0],
              StringBase(u"a\\*"));
    // The criterion also keeps its old escape. Text and set have to stay together: with "#" as the
    // escape, the unchanged backslash in the text would become an ordinary character.
    escapeOnly.GetWildcards(one, any, escape);
    EXPECT_EQ(escape, u'\\');

    // Not a like criterion: nothing changes.
    ToSelectCriterionOv equal = TextCriterion(u"name", Orvel::OP_EQUAL, {u"a*"});
    equal.ExchangeWildcards(sqlSet);
    EXPECT_EQ(static_cast<const StringBase*>(equal.GetOperandValue()->GetData())[0],
              StringBase(u"a*"));
    // The set stays as it was too, so an equality operand containing "*" is neither rewritten nor
    // paired with other wildcards.
    equal.GetWildcards(one, any, escape);
    EXPECT_EQ(any, u'*');
}

TEST(ExchangeWildcards, TheOpenCasesTranslateAsTheWalkGivesThem) {
    struct Case {
        const char16_t* from;
        const char16_t* text;
        const char16_t* to;
        const char16_t* result;
    };
    // Sets are written as strings in the order one-character, any-run, escape, and a set of two
    // units has no escape. The first and third rows give the same text in different ways: in the
    // first the backslash is an escape that is carried over, in the third it is an ordinary
    // character.
    const Case cases[] = {
        // Same escape, other wildcards: the escape is copied, the unit after it translated.
        {u"?*\\", u"a\\*", u"_%\\", u"a\\%"},
        // Crossing sets: an old wildcard that is a new one is written as a protected literal.
        {u"?*\\", u"*?", u"*?\\", u"\\*\\?"},
        // Sets of two units: no escapes at all.
        {u"?*", u"a\\*", u"_%", u"a\\%"},
        // An old escape at the very end is dropped.
        {u"?*\\", u"ab\\", u"_%#", u"ab"},
        // Equal sets: unchanged.
        {u"?*\\", u"a\\*", u"?*\\", u"a\\*"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ToSelectCriterionOv::TranslateWildcards(c.from, c.text, c.to),
                  StringBase(c.result))
            << Narrow(c.text);
}

} // namespace

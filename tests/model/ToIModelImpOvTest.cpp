/*
 * Exercises the model base class through TestModel: interface lookup, reference counting, write
 * protection, enumerations, namespaces and the Kro directories. A new TestModel holds one
 * reference, and CountOf reads the count without changing it. Fake enumerations and namespaces
 * report each release and destruction to a ReleaseTally, which has to outlive the model because
 * the model gives its references back in its destructor. Failures are checked as codes through
 * ThrownCode, which yields ERR_OK when the call throws nothing.
 */
#include "model/ToIModelImpOv.h"

#include "model/IAttributeOv.h"
#include "model/IEntityOv.h"
#include "model/IKernelSettingsOv.h"
#include "model/IModelUtilOv.h"
#include "tests/model/ModelFakes.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace {

using ko::com::Guid;
using ko::com::HRESULT;
using ko::xel::StringBase;
using Orvel::IKroInfoOv;
using Orvel::IModelOv;

// What QueryInterface answers for one identifier: through either interface of the model, the
// result, the object handed out and the change of the model's count.
TEST(ModelBase, QueryInterfaceAnswersEachIdentifier) {
    // The values index the expected array below, so both must keep the same order: MODEL is 0,
    // KRO_INFO is 1 and NONE is 2, which selects the null pointer.
    enum Answer { MODEL, KRO_INFO, NONE };
    const Guid unknown = {0x12345678, 0x1234, 0x1234, {1, 2, 3, 4, 5, 6, 7, 8}};
    const struct {
        const char* name;
        Guid iid;
        Answer answer;
    } cases[] = {
        {"IModelOv", Orvel::IID_IModelOv, MODEL},
        {"IAttributeOv", Orvel::IID_IAttributeOv, MODEL},
        {"IUnknown", ko::com::IID_IUnknown, MODEL},
        {"IKroInfoOv", Orvel::IID_IKroInfoOv, KRO_INFO},
        {"IEntityOv", Orvel::IID_IEntityOv, NONE},
        {"IEnumOv", Orvel::IID_IEnumOv, NONE},
        {"IModelNamespaceOv", Orvel::IID_IModelNamespaceOv, NONE},
        // Without a store there is no converter to hand out; the model utility is tested with
        // the auxiliary objects.
        {"IKernelSettingsOv", Orvel::IID_IKernelSettingsOv, NONE},
        {"unknown", unknown, NONE},
    };
    TestModel model;
    IModelOv* asModel = &model;
    IKroInfoOv* asKroInfo = &model;
    // The two bases lie at different addresses within the object. If they were equal, the
    // comparison below could not tell a MODEL answer from a KRO_INFO answer.
    ASSERT_NE(static_cast<void*>(asModel), static_cast<void*>(asKroInfo));
    for (bool throughKroInfo : {false, true}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << c.name << (throughKroInfo ? " via IKroInfoOv" : ""));
            void* object = &model; // must be overwritten
            const std::uint32_t before = CountOf(model);
            const HRESULT result = throughKroInfo ? asKroInfo->QueryInterface(c.iid, &object)
                                                  : asModel->QueryInterface(c.iid, &object);
            // The expected pointer depends on the identifier alone, not on the interface that was
            // asked. IUnknown therefore gives the IModelOv address even through IKroInfoOv, so
            // comparing IUnknown pointers identifies the object.
            void* const expected[] = {asModel, asKroInfo, nullptr};
            EXPECT_EQ(object, expected[c.answer]);
            EXPECT_EQ(result, c.answer == NONE ? ko::com::E_NOINTERFACE : ko::com::S_OK);
            // A successful query hands out a counted reference, while a refused one leaves the
            // count alone. The Release below balances the success, so each case starts again from
            // 1.
            EXPECT_EQ(CountOf(model), before + (c.answer == NONE ? 0 : 1));
            if (c.answer != NONE)
                model.Release();
        }
    }
    EXPECT_EQ(CountOf(model), 1u);
}

// Both identifiers are ones the model does answer, so E_POINTER can only come from the missing out
// pointer. The count stays at 1 because no reference was handed out.
TEST(ModelBase, QueryInterfaceWithoutAnOutPointerWritesNothing) {
    TestModel model;
    EXPECT_EQ(model.QueryInterface(Orvel::IID_IModelOv, nullptr), ko::com::E_POINTER);
    EXPECT_EQ(static_cast<IKroInfoOv&>(model).QueryInterface(ko::com::IID_IUnknown, nullptr),
              ko::com::E_POINTER);
    EXPECT_EQ(CountOf(model), 1u);
}

// One count serves both interfaces: AddRef through IKroInfoOv takes it from 1 to 2, Release
// through IModelOv brings it to 1, and Release through IKroInfoOv to 0. The model lives on the
// stack, so reaching 0 must not delete it.
TEST(ModelBase, BothInterfacesCountOnTheModel) {
    TestModel model;
    IKroInfoOv& kroInfo = model;
    EXPECT_EQ(kroInfo.AddRef(), 2u);
    EXPECT_EQ(static_cast<IModelOv&>(model).Release(), 1u);
    EXPECT_EQ(kroInfo.Release(), 0u);
    EXPECT_EQ(CountOf(model), 0u);
}

TEST(ModelBase, CountFallsBelowZeroWithoutDestroying) {
    int destroyed = 0;
    {
        TestModel model(&destroyed);
        EXPECT_EQ(model.Release(), 0u);
        // The count is unsigned and wraps: a Release at 0 returns 0xFFFFFFFF, and the next AddRef
        // wraps back to 0. Without DeleteOnRelease none of these steps destroys the model; only
        // the end of the scope does.
        EXPECT_EQ(model.Release(), 0xFFFFFFFFu);
        EXPECT_EQ(destroyed, 0);
        EXPECT_EQ(model.AddRef(), 0u);
        EXPECT_EQ(model.AddRef(), 1u);
    }
    EXPECT_EQ(destroyed, 1);
}

// The Release to zero destroys the model once, also when the teardown gives a reference back.
TEST(ModelBase, DeleteOnReleaseDestroysExactlyOnce) {
    for (bool releaseWhileDestroyed : {false, true}) {
        SCOPED_TRACE(releaseWhileDestroyed ? "releasing while destroyed" : "plain");
        int destroyed = 0;
        // The model must come from new here, since with DeleteOnRelease the Release to zero
        // deletes it. After that Release the pointer is dangling, so the last check reads only the
        // local counter.
        auto* model = new TestModel(&destroyed, releaseWhileDestroyed);
        model->DeleteOnRelease(true);
        EXPECT_EQ(model->AddRef(), 2u);
        EXPECT_EQ(model->Release(), 1u);
        EXPECT_EQ(destroyed, 0);
        EXPECT_EQ(model->Release(), 0u);
        EXPECT_EQ(destroyed, 1);
    }
}

TEST(ModelBase, ProtectedOperationsThrowWhileWriteProtected) {
    using Orvel::IEntityOv;
    const StringBase name(u"name");
    const struct {
        // The slot number only labels a failing case in the trace; the call itself is made by the
        // function beside it.
        int slot;
        std::function<void(IModelOv&)> call;
    } cases[] = {
        {7, [&](IModelOv& m) { m.CreateEntity(name, name, IModelOv::FULL_SUB_ENTITY); }},
        {8,
         [&](IModelOv& m) {
             // The cast selects the overload that takes an entity pointer, as opposed to the one
             // taking a second name in the case above.
             m.CreateEntity(name, static_cast<IEntityOv*>(nullptr), IModelOv::FULL_SUB_ENTITY);
         }},
        {9, [&](IModelOv& m) { m.RemoveEntity(name); }},
        {13, [&](IModelOv& m) { m.CreateEnum(name); }},
        {14, [&](IModelOv& m) { m.DeleteEnum(name); }},
        {15, [&](IModelOv& m) { m.CreateBaseModel(u"ASAM", u"30"); }},
        {18, [&](IModelOv& m) { m.CreateNamespace(u"p", u"urn:p"); }},
        {19, [&](IModelOv& m) { m.CreateNamespaceNoThrow(u"p", u"urn:p"); }},
    };
    ReleaseTally tally;
    TestModel model;
    // The enumeration carries the name that the DeleteEnum case asks for. That call would find
    // something to remove, so the count of 1 after the loop shows that protection stopped it
    // before any change.
    model.InsertEnum_(new FakeEnum(tally, u"name"));
    model.SetModelWriteProtection(true);
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "slot " << c.slot);
        // Protection is reported by an exception even from CreateNamespaceNoThrow, despite its
        // name.
        EXPECT_EQ(ThrownCode([&] { c.call(model); }), Orvel::ERR_WRITE_PROTECTED);
    }
    EXPECT_EQ(model.CountEnumItems(), 1);
    EXPECT_EQ(ThrownCode([&] { model.CheckProtection(); }), Orvel::ERR_WRITE_PROTECTED);

    model.SetModelWriteProtection(false);
    EXPECT_EQ(ThrownCode([&] { model.CheckProtection(); }), Orvel::ERR_OK);
    // With protection lifted the same kinds of call get through: a null source entity yields null
    // instead of an exception, and DeleteEnum now destroys the enumeration, whose only reference
    // was the model's.
    EXPECT_EQ(model.CreateEntity(name, static_cast<IEntityOv*>(nullptr), IModelOv::FULL_SUB_ENTITY),
              nullptr);
    model.DeleteEnum(name);
    EXPECT_EQ(tally.destroyed, 1);
}

// A model holding enumerations made by the test, inserted in this order.
class ModelEnumerations : public testing::Test {
protected:
    void SetUp() override {
        // The names are inserted out of order and in mixed case, with one pair differing only in
        // case, so that neither insertion order nor a plain code unit order gives the expected
        // listing. The model takes over the reference each fake starts with.
        for (const char16_t* name : {u"beta", u"Color", u"gamma", u"alpha", u"color", u"Beta2"})
            model_.InsertEnum_(new FakeEnum(tally_, name));
    }

    std::vector<StringBase> Names() const {
        std::vector<StringBase> names;
        for (std::int32_t i = 0; i < model_.CountEnumItems(); ++i)
            names.push_back(model_.GetEnumItem(i)->GetName());
        return names;
    }

    // Declaration order matters. Members are destroyed in reverse, so the tally outlives the model
    // that still reports releases to it, and model_ can bind only once owner_ is filled. After
    // owner_.reset() model_ must not be used.
    ReleaseTally tally_;
    std::unique_ptr<TestModel> owner_ = std::make_unique<TestModel>();
    TestModel& model_ = *owner_;
};

TEST_F(ModelEnumerations, AreListedInNameOrderWithoutRegardToCase) {
    // A code unit order would put Beta2 and Color first, as capitals sort before small letters.
    // Here beta precedes Beta2 because it is the shorter of two names equal up to that point.
    const std::vector<StringBase> expected = {u"alpha", u"beta",  u"Beta2",
                                              u"Color", u"color", u"gamma"};
    EXPECT_EQ(Names(), expected);
    // With six entries the valid indexes are 0 to 5, so these are the nearest ones outside on
    // either side.
    for (std::int32_t index : {-1, 6}) {
        SCOPED_TRACE(index);
        EXPECT_EQ(ThrownCode([&] { model_.GetEnumItem(index); }), Orvel::ERR_ENUMERATION);
    }
}

// Names that differ only in case are both found; a lookup compares exactly.
TEST_F(ModelEnumerations, AreFoundByTheirExactName) {
    for (const char16_t* name : {u"Color", u"color", u"alpha", u"gamma"}) {
        // The trace gives only the length of the name, so Color and color both show as 5.
        SCOPED_TRACE(testing::Message() << StringBase(name).Size());
        EXPECT_EQ(model_.GetEnum(name)->GetName(), name);
        EXPECT_EQ(model_.GetEnumIfExists(name), model_.GetEnum(name));
    }
    EXPECT_NE(model_.GetEnum(u"Color"), model_.GetEnum(u"color"));
    // The first two match an entry except for case, delta is absent, and the empty name matches
    // nothing either. GetEnumIfExists answers null for all of them, while GetEnum and DeleteEnum
    // throw.
    for (const char16_t* name : {u"COLOR", u"Alpha", u"delta", u""}) {
        EXPECT_EQ(model_.GetEnumIfExists(name), nullptr);
        EXPECT_EQ(ThrownCode([&] { model_.GetEnum(name); }), Orvel::ERR_ENUMERATION);
        EXPECT_EQ(ThrownCode([&] { model_.DeleteEnum(name); }), Orvel::ERR_ENUMERATION);
    }
}

TEST_F(ModelEnumerations, DeleteEnumReleasesTheModelsReferenceOnly) {
    // GetEnum returns the pointer without adding a reference; otherwise the single Release at the
    // end would not destroy the object.
    Orvel::IEnumOv* kept = model_.GetEnum(u"color");
    kept->AddRef(); // the host's own reference
    model_.DeleteEnum(u"color");
    model_.DeleteEnum(u"beta");
    const std::vector<StringBase> expected = {u"alpha", u"Beta2", u"Color", u"gamma"};
    EXPECT_EQ(Names(), expected);
    // Both deletions release once, but only beta drops to zero. The enumeration color goes from 2
    // to 1 and stays usable until the host lets go of it.
    EXPECT_EQ(tally_.releases, 2);
    EXPECT_EQ(tally_.destroyed, 1);
    EXPECT_EQ(kept->GetName(), u"color");
    kept->Release();
    EXPECT_EQ(tally_.destroyed, 2);
}

TEST_F(ModelEnumerations, TheModelsDestructorReleasesEachOnce) {
    owner_.reset();
    EXPECT_EQ(tally_.releases, 6);
    EXPECT_EQ(tally_.destroyed, 6);
}

TEST(ModelNamespaces, AreListedAndFoundInCreationOrder) {
    // The tally is declared outside the inner block so that it can be read after the model's
    // destructor has released the namespaces.
    ReleaseTally tally;
    {
        TestModel model;
        for (std::int32_t index : {-1, 0}) {
            SCOPED_TRACE(testing::Message() << "empty, " << index);
            EXPECT_EQ(ThrownCode([&] { model.GetNamespaceItem(index); }), Orvel::ERR_RANGE);
        }
        // Prefix p is shared by the first two and urn:first by the first and third, so the lookups
        // below show that duplicates are accepted and the earliest match wins.
        auto* first = new FakeNamespace(tally, u"p", u"urn:first");
        auto* second = new FakeNamespace(tally, u"p", u"urn:second");
        auto* third = new FakeNamespace(tally, u"q", u"urn:first");
        for (auto* nameSpace : {first, second, third})
            model.AppendNamespace_(nameSpace);

        ASSERT_EQ(model.CountNamespaceItems(), 3);
        EXPECT_EQ(model.GetNamespaceItem(0), first);
        EXPECT_EQ(model.GetNamespaceItem(2), third);
        for (std::int32_t index : {-1, 3}) {
            SCOPED_TRACE(index);
            EXPECT_EQ(ThrownCode([&] { model.GetNamespaceItem(index); }), Orvel::ERR_RANGE);
        }
        EXPECT_EQ(model.GetNamespaceByPrefix(u"p"), first);
        EXPECT_EQ(model.GetNamespaceByPrefix(u"q"), third);
        EXPECT_EQ(model.GetNamespaceByUri(u"urn:second"), second);
        EXPECT_EQ(model.GetNamespaceByUri(u"urn:first"), first);
        EXPECT_EQ(model.GetNamespaceByPrefixNoThrow(u"p"), first);
        EXPECT_EQ(model.GetNamespaceByUriNoThrow(u"urn:second"), second);

        // Exact comparison: another case is another text.
        EXPECT_EQ(model.GetNamespaceByPrefixNoThrow(u"P"), nullptr);
        EXPECT_EQ(model.GetNamespaceByUriNoThrow(u"URN:first"), nullptr);
        EXPECT_EQ(ThrownCode([&] { model.GetNamespaceByPrefix(u"P"); }),
                  Orvel::ERR_WRITE_PROTECTED);
        EXPECT_EQ(ThrownCode([&] { model.GetNamespaceByUri(u"URN:first"); }),
                  Orvel::ERR_WRITE_PROTECTED);
        // Listing and lookup give nothing back to the namespaces. Each then sees one release, from
        // the model's destructor, and that one destroys it, so the lookups cannot have added
        // references.
        EXPECT_EQ(tally.releases, 0);
    }
    EXPECT_EQ(tally.releases, 3);
    EXPECT_EQ(tally.destroyed, 3);
}

TEST(ModelDirectories, AreCopiesOfWhatWasSet) {
    TestModel model;
    // The directories are set by a free function, not on the model, and a model that already
    // exists sees the new values.
    Orvel::SetKroDirectories(u"/opt/kro/", u"/opt/kro/bin/");
    EXPECT_EQ(model.GetKroDir(), u"/opt/kro/");
    EXPECT_EQ(model.GetKroBinDir(), u"/opt/kro/bin/");
    StringBase copy = model.GetKroBinDir();
    // Appending to the returned string must leave the stored directory as it was.
    copy.Append(u'x');
    EXPECT_EQ(model.GetKroBinDir(), u"/opt/kro/bin/");
    // Setting empty strings checks that they replace the earlier values, and also keeps these
    // paths from reaching later tests in the same process.
    Orvel::SetKroDirectories(StringBase(), StringBase());
    EXPECT_TRUE(model.GetKroDir().IsEmpty());
    EXPECT_TRUE(model.GetKroBinDir().IsEmpty());
}

} // namespace

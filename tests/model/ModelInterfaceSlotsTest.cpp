// The table slots of the model interfaces, which hosts and separately built plugins call by
// number, and of the model base, whose store supplies the operations after its destructor.
#include "model/IAttributeOv.h"
#include "model/IEntityOv.h"
#include "model/IKernelSettingsImpOv.h"
#include "model/IKernelSettingsOv.h"
#include "model/IKroInfoOv.h"
#include "model/IModelNamespaceOv.h"
#include "model/IModelOv.h"
#include "model/IModelUtilImpOv.h"
#include "model/IModelUtilOv.h"
#include "model/ToEntityOv.h"
#include "model/ToIModelImpOv.h"
#include "model/ToIModelNamespaceImpOv.h"

#include "tests/VirtualSlot.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <type_traits>

namespace {

using S = ko::xel::StringBase;
using Orvel::cValTypOv;
using Orvel::IAttributeOv;
using Orvel::IEntityOv;
using Orvel::IEnumOv;
using Orvel::IModelNamespaceOv;
using Orvel::IModelOv;
using Orvel::ToGenValsOv;
using Orvel::ToIModelImpOv;
using RefType = IAttributeOv::cRefTypeOv;
using Derivation = IModelOv::cDerivationType;

// The IModelOv slots, checked on the interface itself and on the classes that implement or
// extend it.
template <class Model> void ExpectModelSlots() {
    // Slots 0 to 2 hold the reference-counting trio, which the attribute, entity and KroInfo
    // checks below expect at the same numbers, so an interface's own operations begin at 3.
    EXPECT_EQ(VirtualSlot(&Model::QueryInterface), 0);
    EXPECT_EQ(VirtualSlot(&Model::AddRef), 1);
    EXPECT_EQ(VirtualSlot(&Model::Release), 2);
    EXPECT_EQ(VirtualSlot(&Model::CountEntityItems), 3);
    EXPECT_EQ(VirtualSlot(&Model::GetEntityItem), 4);
    EXPECT_EQ(VirtualSlot(&Model::GetEntity), 5);
    EXPECT_EQ(VirtualSlot(&Model::GetEntityNoThrow), 6);
    // CreateEntity is overloaded, and a bare &Model::CreateEntity would not say which one is
    // meant, so the cast spells out the full signature. The form with a base name must stay at 7
    // and the form with a base entity at 8. Swapping the two declarations would still compile for
    // callers by name, while a plugin calling slot 7 would pass a string reference to code that
    // expects an entity pointer.
    EXPECT_EQ(VirtualSlot(static_cast<IEntityOv* (Model::*)(const S&, const S&, Derivation)>(
                  &Model::CreateEntity)),
              7);
    EXPECT_EQ(VirtualSlot(static_cast<IEntityOv* (Model::*)(const S&, IEntityOv*, Derivation)>(
                  &Model::CreateEntity)),
              8);
    EXPECT_EQ(VirtualSlot(&Model::RemoveEntity), 9);
    EXPECT_EQ(VirtualSlot(&Model::CountEnumItems), 10);
    EXPECT_EQ(VirtualSlot(&Model::GetEnumItem), 11);
    EXPECT_EQ(VirtualSlot(&Model::GetEnum), 12);
    // The cast names the one-argument form, so this line also compiles for a model class that
    // overloads CreateEnum.
    EXPECT_EQ(VirtualSlot(static_cast<IEnumOv* (Model::*)(const S&)>(&Model::CreateEnum)), 13);
    EXPECT_EQ(VirtualSlot(&Model::DeleteEnum), 14);
    EXPECT_EQ(VirtualSlot(&Model::CreateBaseModel), 15);
    EXPECT_EQ(VirtualSlot(&Model::MapAttributeName), 16);
    EXPECT_EQ(VirtualSlot(&Model::MapAttributeBaseName), 17);
    EXPECT_EQ(VirtualSlot(&Model::CreateNamespace), 18);
    // CreateNamespaceNoThrow directly follows its throwing twin, but the lookups are grouped
    // differently: both throwing forms come first (20 and 21), then both NoThrow forms (22 and
    // 23). A new lookup placed between them would shift the numbers after it.
    EXPECT_EQ(VirtualSlot(&Model::CreateNamespaceNoThrow), 19);
    EXPECT_EQ(VirtualSlot(&Model::GetNamespaceByPrefix), 20);
    EXPECT_EQ(VirtualSlot(&Model::GetNamespaceByUri), 21);
    EXPECT_EQ(VirtualSlot(&Model::GetNamespaceByPrefixNoThrow), 22);
    EXPECT_EQ(VirtualSlot(&Model::GetNamespaceByUriNoThrow), 23);
    EXPECT_EQ(VirtualSlot(&Model::CountNamespaceItems), 24);
    // This is the last model slot, so the shared part of the table has 26 entries. Classes that
    // extend the model continue at 26, which is where the numbers in the namespace and model base
    // checks start.
    EXPECT_EQ(VirtualSlot(&Model::GetNamespaceItem), 25);
}

TEST(ModelInterfaceSlots, Model) {
    ExpectModelSlots<IModelOv>();
    // A virtual destructor would take entries in the table and could push operations to other
    // numbers. Being a static_assert, this stops the build instead of failing at run time. It also
    // means that an object must not be deleted through an IModelOv pointer; Release is the way to
    // give it up.
    static_assert(!std::has_virtual_destructor_v<IModelOv>);
}

// Runs the whole model check first, because a namespace view can be called as a model and must
// therefore keep all 26 model slots. Its three operations then follow at 26, 27 and 28.
template <class View> void ExpectNamespaceSlots() {
    ExpectModelSlots<View>();
    EXPECT_EQ(VirtualSlot(&View::GetPrefix), 26);
    EXPECT_EQ(VirtualSlot(&View::GetUri), 27);
    EXPECT_EQ(VirtualSlot(&View::GetModel), 28);
}

TEST(ModelInterfaceSlots, NamespaceFollowsTheModelsSlots) {
    ExpectNamespaceSlots<IModelNamespaceOv>();
    // The implementing class goes through the same checks as the interface. Its extra virtuals,
    // the destructor among them, have to come after slot 28, or GetPrefix and its neighbours would
    // move.
    ExpectNamespaceSlots<Orvel::ToIModelNamespaceImpOv>();
    static_assert(!std::has_virtual_destructor_v<IModelNamespaceOv>);
    // The view's own destructor follows its model slots; Release reaches it.
    static_assert(std::has_virtual_destructor_v<Orvel::ToIModelNamespaceImpOv>);
    // Views are handed out by pointer and counted with AddRef and Release, and callers compare
    // those pointers, so a copied view would be a second object with its own identity. The build
    // stops if either copy operation becomes available.
    static_assert(!std::is_copy_constructible_v<Orvel::ToIModelNamespaceImpOv>);
    static_assert(!std::is_copy_assignable_v<Orvel::ToIModelNamespaceImpOv>);
}

// Under g++ the virtual destructor takes two entries (26 and 27), then the store's operations.
TEST(ModelInterfaceSlots, ModelBase) {
    // The base class must keep the interface's numbers 0 to 25, since a host that holds it as an
    // IModelOv calls through them.
    ExpectModelSlots<ToIModelImpOv>();
    // 26 model slots plus two destructor entries put the first store operation at 28. With an ABI
    // that gives the destructor a single entry, the numbers from here on would each be one lower.
    EXPECT_EQ(VirtualSlot(&ToIModelImpOv::CountEntities), 28);
    EXPECT_EQ(VirtualSlot(&ToIModelImpOv::GetEntityByIndex), 29);
    EXPECT_EQ(VirtualSlot(&ToIModelImpOv::GetEntityByName), 30);
    EXPECT_EQ(VirtualSlot(&ToIModelImpOv::CreateSubEntity), 31);
    // The numbers jump from 31 to 33, so slot 32 belongs to a virtual that is not checked here.
    // Removing that virtual would move GetDastru to 32 and make this line and the two after it
    // fail.
    EXPECT_EQ(VirtualSlot(&ToIModelImpOv::GetDastru), 33);
    EXPECT_EQ(VirtualSlot(&ToIModelImpOv::GetNameMap), 34);
    EXPECT_EQ(VirtualSlot(&ToIModelImpOv::DeleteEntityByName), 35);
    static_assert(std::has_virtual_destructor_v<ToIModelImpOv>);
    // is_base_of_v is also true for private or ambiguous bases, so these two lines establish
    // derivation and nothing about base order. That the model's slots start at 0 in this class is
    // shown by the ExpectModelSlots call above.
    static_assert(std::is_base_of_v<IModelOv, ToIModelImpOv>);
    static_assert(std::is_base_of_v<Orvel::IKroInfoOv, ToIModelImpOv>);
}

TEST(ModelInterfaceSlots, KroInfoKernelSettingsAndModelUtil) {
    using Orvel::IKernelSettingsOv;
    using Orvel::IKroInfoOv;
    using Orvel::IModelUtilOv;
    EXPECT_EQ(VirtualSlot(&IKroInfoOv::QueryInterface), 0);
    EXPECT_EQ(VirtualSlot(&IKroInfoOv::AddRef), 1);
    EXPECT_EQ(VirtualSlot(&IKroInfoOv::Release), 2);
    EXPECT_EQ(VirtualSlot(&IKroInfoOv::GetKroBinDir), 3);
    EXPECT_EQ(VirtualSlot(&IKroInfoOv::GetKroDir), 4);
    // Slots 0 to 2 are not checked separately for this interface or for IModelUtilOv. A result of
    // 3 already shows that exactly three entries precede the first operation.
    EXPECT_EQ(VirtualSlot(&IKernelSettingsOv::GetNoValue), 3);
    EXPECT_EQ(VirtualSlot(&IModelUtilOv::CreateReadOnlyModel), 3);
    // The implementing classes must leave the operation at 3; a virtual declared ahead of the
    // interface's own would break callers that use the number.
    EXPECT_EQ(VirtualSlot(&Orvel::IKernelSettingsImpOv::GetNoValue), 3);
    EXPECT_EQ(VirtualSlot(&Orvel::IModelUtilImpOv::CreateReadOnlyModel), 3);
    static_assert(!std::has_virtual_destructor_v<IKroInfoOv>);
    static_assert(!std::has_virtual_destructor_v<IKernelSettingsOv>);
    static_assert(!std::has_virtual_destructor_v<IModelUtilOv>);
}

// The IAttributeOv slots, on the interface and on the classes that implement it.
template <class A> void ExpectAttributeSlots() {
    EXPECT_EQ(VirtualSlot(&A::QueryInterface), 0);
    EXPECT_EQ(VirtualSlot(&A::AddRef), 1);
    EXPECT_EQ(VirtualSlot(&A::Release), 2);
    EXPECT_EQ(VirtualSlot(&A::GetAppName), 3);
    EXPECT_EQ(VirtualSlot(&A::GetBaseName), 4);
    EXPECT_EQ(VirtualSlot(&A::GetType), 5);
    EXPECT_EQ(VirtualSlot(&A::GetCardinality), 6);
    EXPECT_EQ(VirtualSlot(&A::IsOptional), 7);
    EXPECT_EQ(VirtualSlot(&A::IsScalar), 8);
    EXPECT_EQ(VirtualSlot(&A::GetBaseAttribute), 9);
    EXPECT_EQ(VirtualSlot(&A::GetEnumeration), 10);
    EXPECT_EQ(VirtualSlot(&A::GetReference), 11);
    EXPECT_EQ(VirtualSlot(&A::GetInverseReference), 12);
    // The two SetInverseReference overloads differ in how the other side is named: slot 13 takes
    // two strings, slot 14 an attribute pointer. The casts keep the two numbers tied to those
    // parameter lists.
    EXPECT_EQ(VirtualSlot(static_cast<void (A::*)(const S&, const S&)>(&A::SetInverseReference)),
              13);
    EXPECT_EQ(VirtualSlot(static_cast<void (A::*)(IAttributeOv*)>(&A::SetInverseReference)), 14);
    EXPECT_EQ(VirtualSlot(&A::GetParentEntity), 15);
    EXPECT_EQ(VirtualSlot(&A::GetQualifier), 16);
    EXPECT_EQ(VirtualSlot(&A::SetQualifier), 17);
    EXPECT_EQ(VirtualSlot(&A::MarkAsBulk), 18);
    EXPECT_EQ(VirtualSlot(&A::IsBulk), 19);
    EXPECT_EQ(VirtualSlot(&A::HasDefaultValues), 20);
    // The last of 22 attribute slots, so an implementing class continues at 22.
    EXPECT_EQ(VirtualSlot(&A::GetDefaultValues), 21);
}

TEST(ModelInterfaceSlots, Attribute) {
    ExpectAttributeSlots<IAttributeOv>();
    static_assert(!std::has_virtual_destructor_v<IAttributeOv>);
    // Both identifiers have the same value, so the identifier alone does not tell an attribute
    // from a model. A caller has to know what kind of object it asked before it casts the pointer
    // that QueryInterface returns.
    EXPECT_TRUE(Orvel::IID_IAttributeOv == Orvel::IID_IModelOv);
}

// The IEntityOv slots, on the interface and on the classes that implement it.
template <class E> void ExpectEntitySlots() {
    using A = IAttributeOv;
    using std::int64_t;
    EXPECT_EQ(VirtualSlot(&E::QueryInterface), 0);
    EXPECT_EQ(VirtualSlot(&E::AddRef), 1);
    EXPECT_EQ(VirtualSlot(&E::Release), 2);
    EXPECT_EQ(VirtualSlot(&E::GetName), 3);
    EXPECT_EQ(VirtualSlot(&E::CountAttributeItems), 4);
    EXPECT_EQ(VirtualSlot(&E::GetAttributeItem), 5);
    EXPECT_EQ(VirtualSlot(&E::GetAttribute), 6);
    EXPECT_EQ(VirtualSlot(&E::GetAttributeByBaseName), 7);
    EXPECT_EQ(VirtualSlot(&E::GetAttributeNoThrow), 8);
    EXPECT_EQ(VirtualSlot(&E::GetAttributeByBaseNameNoThrow), 9);
    // The eight CreateAttribute overloads fill slots 10 to 17 in the order checked here. Several
    // differ in one parameter type only, for example slots 14 and 15 in whether the referenced
    // entity is given by name or by pointer, so each cast has to repeat the full parameter list.
    EXPECT_EQ(VirtualSlot(static_cast<A* (E::*)(const S&, const S&)>(&E::CreateAttribute)), 10);
    EXPECT_EQ(VirtualSlot(static_cast<A* (E::*)(const S&, A*)>(&E::CreateAttribute)), 11);
    EXPECT_EQ(
        VirtualSlot(static_cast<A* (E::*)(const S&, const S&, IEntityOv*)>(&E::CreateAttribute)),
        12);
    EXPECT_EQ(
        VirtualSlot(static_cast<A* (E::*)(const S&, const S&, const S&)>(&E::CreateAttribute)), 13);
    EXPECT_EQ(VirtualSlot(static_cast<A* (E::*)(const S&, const S&, int64_t, int64_t, RefType)>(
                  &E::CreateAttribute)),
              14);
    EXPECT_EQ(VirtualSlot(static_cast<A* (E::*)(const S&, IEntityOv*, int64_t, int64_t, RefType)>(
                  &E::CreateAttribute)),
              15);
    EXPECT_EQ(VirtualSlot(static_cast<A* (E::*)(const S&, IEnumOv*, int64_t, int64_t)>(
                  &E::CreateAttribute)),
              16);
    EXPECT_EQ(VirtualSlot(static_cast<A* (E::*)(const S&, cValTypOv, int64_t, int64_t)>(
                  &E::CreateAttribute)),
              17);
    EXPECT_EQ(VirtualSlot(&E::RemoveAttribute), 18);
    EXPECT_EQ(VirtualSlot(&E::CountSubEntities), 19);
    EXPECT_EQ(VirtualSlot(&E::GetSubEntity), 20);
    EXPECT_EQ(VirtualSlot(&E::GetSuperEntity), 21);
    EXPECT_EQ(VirtualSlot(&E::GetBaseEntity), 22);
    EXPECT_EQ(VirtualSlot(&E::GetModel), 23);
    EXPECT_EQ(VirtualSlot(&E::GetQualifier), 24);
    EXPECT_EQ(VirtualSlot(&E::SetQualifier), 25);
    EXPECT_EQ(VirtualSlot(&E::MapAttributeName), 26);
    EXPECT_EQ(VirtualSlot(&E::MapAttributeBaseName), 27);
    EXPECT_EQ(VirtualSlot(&E::IsSpecialEntity), 28);
    EXPECT_EQ(VirtualSlot(&E::GetNamespace), 29);
    // The four CreateAttributeWithValue overloads stand at the end of the table and not beside
    // CreateAttribute. They repeat the parameters of slots 10, 11, 16 and 17 and add a trailing
    // pointer to the values.
    EXPECT_EQ(VirtualSlot(static_cast<A* (E::*)(const S&, const S&, const ToGenValsOv*)>(
                  &E::CreateAttributeWithValue)),
              30);
    EXPECT_EQ(VirtualSlot(static_cast<A* (E::*)(const S&, A*, const ToGenValsOv*)>(
                  &E::CreateAttributeWithValue)),
              31);
    EXPECT_EQ(VirtualSlot(
                  static_cast<A* (E::*)(const S&, IEnumOv*, int64_t, int64_t, const ToGenValsOv*)>(
                      &E::CreateAttributeWithValue)),
              32);
    EXPECT_EQ(VirtualSlot(
                  static_cast<A* (E::*)(const S&, cValTypOv, int64_t, int64_t, const ToGenValsOv*)>(
                      &E::CreateAttributeWithValue)),
              33);
}

TEST(ModelInterfaceSlots, Entity) {
    ExpectEntitySlots<IEntityOv>();
    static_assert(!std::has_virtual_destructor_v<IEntityOv>);
}

// Under g++ the virtual destructor takes two entries (22 and 23), then the thirteen operations
// the attribute supplies to its interface base.
TEST(ModelInterfaceSlots, AttributeImplementation) {
    // Both levels of the implementation are checked, since either could introduce a virtual that
    // shifts the interface's 22 slots.
    ExpectAttributeSlots<Orvel::ToIAttributeImp>();
    ExpectAttributeSlots<ToAttributeOv>();
    using A = ToAttributeOv;
    EXPECT_EQ(VirtualSlot(&A::GetEnumeration), 10);
    // 22 interface slots plus two destructor entries give 24 for the first operation.
    EXPECT_EQ(VirtualSlot(&A::GetName), 24);
    EXPECT_EQ(VirtualSlot(&A::GetAttrDataType), 25);
    EXPECT_EQ(VirtualSlot(&A::GetSize), 26);
    EXPECT_EQ(VirtualSlot(&A::GetMyParentEntity), 27);
    EXPECT_EQ(VirtualSlot(&A::CountSelectTypes), 28);
    EXPECT_EQ(VirtualSlot(&A::GetSelectType), 29);
    EXPECT_EQ(VirtualSlot(&A::GetInverseName), 30);
    EXPECT_EQ(VirtualSlot(&A::SetInverseName), 31);
    EXPECT_EQ(VirtualSlot(static_cast<Orvel::cErrCodeOv (A::*)(std::int32_t, std::int32_t)>(
                  &A::SetAttrBez)),
              32);
    EXPECT_EQ(VirtualSlot(&A::SetBulk), 33);
    EXPECT_EQ(VirtualSlot(&A::GetBulk), 34);
    EXPECT_EQ(VirtualSlot(&A::GetReferenceType), 35);
    EXPECT_EQ(VirtualSlot(&A::GetDefaults), 36);
    // The interface has no virtual destructor but the implementation base does. Deleting through
    // ToIAttributeImp therefore reaches the destructor of ToAttributeOv, which deleting through
    // IAttributeOv would not.
    static_assert(std::has_virtual_destructor_v<Orvel::ToIAttributeImp>);
    static_assert(std::is_base_of_v<Orvel::ToIAttributeImp, ToAttributeOv>);
}

// Under g++ the virtual destructor takes two entries (34 and 35), then the seventeen operations
// the entity supplies to its interface base.
TEST(ModelInterfaceSlots, EntityImplementation) {
    ExpectEntitySlots<Orvel::ToIEntityImpOv>();
    ExpectEntitySlots<ToEntityOv>();
    using E = ToEntityOv;
    using Orvel::cErrCodeOv;
    // 34 interface slots plus two destructor entries give 36.
    EXPECT_EQ(VirtualSlot(&E::CountAttributes), 36);
    EXPECT_EQ(VirtualSlot(&E::GetEntityName), 37);
    EXPECT_EQ(VirtualSlot(&E::GetAttributInfo), 38);
    // The trailing const is part of the member's type; without it the cast would not match this
    // overload and the line would not compile.
    EXPECT_EQ(VirtualSlot(static_cast<std::int32_t (E::*)(const S&) const>(&E::GetAttributeIndex)),
              39);
    EXPECT_EQ(VirtualSlot(&E::GetDastru), 40);
    // The four AddAttribute overloads take a finished attribute, an enumeration, a referenced
    // entity or a value type, in slots 41 to 44. Unlike CreateAttribute in the interface, they
    // take an aggregate kind and 32-bit numbers, so the two families are not interchangeable.
    EXPECT_EQ(VirtualSlot(static_cast<cErrCodeOv (E::*)(const ToAttributeOv&)>(&E::AddAttribute)),
              41);
    EXPECT_EQ(
        VirtualSlot(static_cast<cErrCodeOv (E::*)(const S&, IEnumOv*, cAggregateDimOv, std::int32_t,
                                                  std::int32_t)>(&E::AddAttribute)),
        42);
    EXPECT_EQ(
        VirtualSlot(static_cast<cErrCodeOv (E::*)(const S&, ToEntityOv*, cAggregateDimOv,
                                                  std::int32_t, std::int32_t)>(&E::AddAttribute)),
        43);
    EXPECT_EQ(
        VirtualSlot(static_cast<cErrCodeOv (E::*)(const S&, cValTypOv, cAggregateDimOv,
                                                  std::int32_t, std::int32_t)>(&E::AddAttribute)),
        44);
    EXPECT_EQ(VirtualSlot(static_cast<cErrCodeOv (E::*)(const S&, const S&, std::int32_t)>(
                  &E::AttachAttrSpecifier)),
              45);
    EXPECT_EQ(VirtualSlot(&E::CountSubtypes), 46);
    EXPECT_EQ(VirtualSlot(&E::GetSubtype), 47);
    EXPECT_EQ(VirtualSlot(static_cast<ToEntityOv* (E::*)() const>(&E::GetSupertype)), 48);
    EXPECT_EQ(VirtualSlot(static_cast<cErrCodeOv (E::*)(const S&)>(&E::DeleteAttribute)), 49);
    EXPECT_EQ(VirtualSlot(&E::GetSchema), 50);
    EXPECT_EQ(VirtualSlot(&E::SetAbstract), 51);
    EXPECT_EQ(VirtualSlot(&E::GetAbstract), 52);
    // As with attributes, the destructor becomes virtual at the implementation base, so an entity
    // may be deleted through ToIEntityImpOv but not through IEntityOv.
    static_assert(std::has_virtual_destructor_v<Orvel::ToIEntityImpOv>);
    static_assert(std::is_base_of_v<Orvel::ToIEntityImpOv, ToEntityOv>);
}

} // namespace

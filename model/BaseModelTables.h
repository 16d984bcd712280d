// The built-in base model as data: its entities in creation order, the attributes of each in
// the order they end up in, and its enumerations. The builder (BuildBaseModel) walks these rows;
// the checks at the end make a mistyped name a compile error rather than a silent hole in the
// model. Names are looked up ignoring ASCII case, as the store compares them by default.
#pragma once

#include "model/IEntityOv.h"
#include "values/ValTypOv.h"

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

namespace Orvel::basemodel {

// Versions that switch a value type: "id" and "objecttype" are 64-bit from version 23 on, and
// "number_of_rows" is unsigned 64-bit at exactly version 1064.
inline constexpr std::int32_t kFirst64BitIdVersion = 23;
// An exact match, not a threshold: version 1065 is back to the type that 1063 has. As 1064 is also
// past 23, both switches apply there at once, so "id" and "objecttype" are 64-bit in the same
// model that has the unsigned row count.
inline constexpr std::int32_t kUnsignedRowsVersion = 1064;

// ---- Entities -------------------------------------------------------------------------------

struct EntityRow {
    // The key of the row: supertype columns, attribute rows and select lists point to an entity by
    // this text, and EntityRowOf turns it into a position. Case carries no meaning in those
    // lookups, so "acl" would find ACL, and two names that differ only in case count as
    // duplicates.
    std::u16string_view name;
    std::int32_t identifier;
    std::u16string_view supertype; // empty: a root, made without supertype
    // The kind marked right after creation; kNoMark leaves the one a sub-entity took over from
    // its supertype (a root's stays 0).
    tSpecialEntityEnumOv mark;
    // Stated row by row and not taken from the supertype: byte_sequence is concrete although
    // numeric_sequence and value_sequence above it are abstract, and aolog is concrete under the
    // abstract asam_base_entity.
    bool abstract;
};

// An empty name is what EntityRowOf answers with kNoRow, so a root needs no special case when
// kSupertypeRows is built. SupertypesPrecede tells a root from a mistyped supertype by this
// emptiness.
inline constexpr std::u16string_view kRoot{};
// Means "do not touch the mark", not "clear it". byte_sequence has kNoMark and still carries
// SPECIAL_VALUE_SEQUENCE, handed down from value_sequence through numeric_sequence; aotestabstract
// has kNoMark too and stays unmarked, because asam_base_entity has no mark to hand down.
inline constexpr tSpecialEntityEnumOv kNoMark = SPECIAL_NONE;
// Names for the last column of kEntities, where a bare true or false would not tell the reader
// what it switches.
inline constexpr bool kAbstract = true;
inline constexpr bool kConcrete = false;

// A row's position is its identity for everything derived below: asam_base_entity is row 14,
// aotestabstract 15, aotest 16, aosubtest 17, aomeasurement 18. Those positions are recomputed at
// compile time when a row is inserted, but the attribute rows must be kept in the same entity
// order by hand, so moving an entity means moving its block in kAttributes as well. Identifiers
// are no key: aoenvironment and asam_appl_entity both have 1. A new row also needs the count in
// the checks raised.
inline constexpr EntityRow kEntities[] = {
    {u"name_map", 993, kRoot, SPECIAL_NAME_MAP, kConcrete},
    {u"attribute_map", 994, kRoot, SPECIAL_NAME_MAP, kConcrete},
    {u"instance_attribute", 950, kRoot, SPECIAL_INSTANCE_ATTRIBUTE, kConcrete},
    {u"byte_attribute", 951, u"instance_attribute", kNoMark, kConcrete},
    {u"short_attribute", 952, u"instance_attribute", kNoMark, kConcrete},
    {u"long_attribute", 953, u"instance_attribute", kNoMark, kConcrete},
    {u"float_attribute", 954, u"instance_attribute", kNoMark, kConcrete},
    {u"double_attribute", 955, u"instance_attribute", kNoMark, kConcrete},
    {u"complex_attribute", 903, u"instance_attribute", kNoMark, kConcrete},
    {u"dcomplex_attribute", 904, u"instance_attribute", kNoMark, kConcrete},
    {u"string_attribute", 956, u"instance_attribute", kNoMark, kConcrete},
    {u"time_attribute", 957, u"instance_attribute", kNoMark, kConcrete},
    {u"real_and_unit_attribute", 958, u"instance_attribute", kNoMark, kConcrete},
    {u"value_with_unit", 959, kRoot, kNoMark, kConcrete},
    {u"asam_base_entity", 100, kRoot, kNoMark, kAbstract},
    {u"aotestabstract", 101, u"asam_base_entity", kNoMark, kAbstract},
    {u"aotest", 36, u"aotestabstract", kNoMark, kAbstract},
    {u"aosubtest", 2, u"aotestabstract", kNoMark, kAbstract},
    {u"aomeasurement", 3, u"asam_base_entity", SPECIAL_MEASUREMENT, kAbstract},
    {u"aomeasurementquantity", 4, u"asam_base_entity", SPECIAL_MEASUREMENT_QUANTITY, kAbstract},
    {u"aosubmatrix", 38, u"asam_base_entity", SPECIAL_SUBMATRIX, kAbstract},
    {u"aolocalcolumn", 39, u"asam_base_entity", SPECIAL_LOCAL_COLUMN, kAbstract},
    {u"value_sequence", 900, kRoot, SPECIAL_VALUE_SEQUENCE, kAbstract},
    {u"numeric_sequence", 280, u"value_sequence", kNoMark, kAbstract},
    {u"textual_sequence", 290, u"value_sequence", kNoMark, kAbstract},
    {u"byte_sequence", 210, u"numeric_sequence", kNoMark, kConcrete},
    {u"short_sequence", 220, u"numeric_sequence", kNoMark, kConcrete},
    {u"long_sequence", 230, u"numeric_sequence", kNoMark, kConcrete},
    {u"float_sequence", 240, u"numeric_sequence", kNoMark, kConcrete},
    {u"double_sequence", 250, u"numeric_sequence", kNoMark, kConcrete},
    {u"complex_sequence", 901, u"numeric_sequence", kNoMark, kConcrete},
    {u"dcomplex_sequence", 902, u"numeric_sequence", kNoMark, kConcrete},
    {u"time_sequence", 270, u"numeric_sequence", kNoMark, kConcrete},
    {u"string_sequence", 260, u"textual_sequence", kNoMark, kConcrete},
    {u"bytestr_sequence", 905, u"textual_sequence", kNoMark, kConcrete},
    {u"blob_sequence", 906, u"textual_sequence", kNoMark, kConcrete},
    {u"aounitundertestabstract", 102, u"asam_base_entity", kNoMark, kAbstract},
    {u"aounitundertest", 21, u"aounitundertestabstract", kNoMark, kAbstract},
    {u"aounitundertestpart", 22, u"aounitundertestabstract", kNoMark, kAbstract},
    {u"aotestequipmentabstract", 103, u"asam_base_entity", kNoMark, kAbstract},
    {u"aotestequipment", 23, u"aotestequipmentabstract", kNoMark, kAbstract},
    {u"aotestequipmentpart", 24, u"aotestequipmentabstract", kNoMark, kAbstract},
    {u"aotestdevice", 37, u"aotestequipmentpart", kNoMark, kAbstract},
    {u"aotestsequenceabstract", 104, u"asam_base_entity", kNoMark, kAbstract},
    {u"aotestsequence", 25, u"aotestsequenceabstract", kNoMark, kAbstract},
    {u"aotestsequencepart", 26, u"aotestsequenceabstract", kNoMark, kAbstract},
    {u"aoquantity", 11, u"asam_base_entity", kNoMark, kAbstract},
    {u"aounit", 13, u"asam_base_entity", kNoMark, kAbstract},
    {u"aophysicaldimension", 15, u"asam_base_entity", kNoMark, kAbstract},
    {u"aoquantitygroup", 12, u"asam_base_entity", kNoMark, kAbstract},
    {u"aounitgroup", 14, u"asam_base_entity", kNoMark, kAbstract},
    {u"aoany", 0, u"asam_base_entity", kNoMark, kAbstract},
    {u"aouser", 34, u"asam_base_entity", kNoMark, kAbstract},
    {u"aousergroup", 35, u"asam_base_entity", kNoMark, kAbstract},
    {u"ACL", 301, kRoot, kNoMark, kConcrete},
    {u"ACLI", 302, u"ACL", kNoMark, kConcrete},
    {u"ACLA", 303, u"ACL", kNoMark, kConcrete},
    {u"ACLTemplate", 304, u"ACL", kNoMark, kConcrete},
    {u"SecurityLevel", 305, kRoot, kNoMark, kConcrete},
    {u"InitialRightsAt", 306, kRoot, kNoMark, kConcrete},
    {u"aoenvironment", 1, u"asam_base_entity", kNoMark, kAbstract},
    {u"aoparameter", 44, u"asam_base_entity", kNoMark, kAbstract},
    {u"aoparameterset", 45, u"asam_base_entity", kNoMark, kAbstract},
    {u"aolog", 43, u"asam_base_entity", kNoMark, kConcrete},
    {u"aoexternalcomponent", 40, u"asam_base_entity", kNoMark, kConcrete},
    {u"aonamemap", 46, u"asam_base_entity", kNoMark, kConcrete},
    {u"aoattributemap", 47, u"asam_base_entity", kNoMark, kConcrete},
    {u"aoquery", 48, u"asam_base_entity", kNoMark, kConcrete},
    {u"aomodelmapper", 41, u"asam_base_entity", kNoMark, kConcrete},
    {u"aokrobinaryobject", 920, u"asam_base_entity", SPECIAL_BINARY_OBJECT, kConcrete},
    {u"asam_appl_entity", 1, kRoot, kNoMark, kConcrete},
};

// ---- Attributes -----------------------------------------------------------------------------

// How a value type depends on the version.
enum class TypeByVersion : std::uint8_t {
    // The default, so a row has to ask for a version switch. ACLI's instance_id is Plain(TYP_I32)
    // and therefore keeps its type at versions where "id" has become 64-bit.
    Fixed,
    IdAndObjecttype, // 3 up to version 22, else 4
    NumberOfRows,    // 11 at exactly version 1064, else 3
};

// What an attribute holds: a value type, a reference to one entity, a select list of two (first
// the referenced one), or an enumeration's item names.
struct AttrType {
    // The type before byVersion is applied. It does not tell the kinds of attribute apart by
    // itself: an enumeration attribute is TYP_STRING just like a plain text, and only a filled
    // enumeration name marks the difference.
    cValTypOv type;
    TypeByVersion byVersion = TypeByVersion::Fixed;
    // These three names are left empty where they do not apply, and an empty one resolves to
    // kNoRow. A mistyped one resolves to kNoRow too, so NamesResolve compares the text with the
    // result to keep "not used" and "not found" apart.
    std::u16string_view referenced{};
    std::u16string_view secondSelect{};
    std::u16string_view enumeration{};
};

// Leaves the three names empty and byVersion at Fixed, so all three lookups for such a row give
// kNoRow.
constexpr AttrType Plain(cValTypOv type) {
    return {type};
}
// The name is only stored here and looked up later in kResolvedAttributes, so it may belong to an
// entity further down kEntities: attribute_map's unit_instance points to aounit. The kWithEntity
// rows that hold a reference name an entity from an earlier row, one that is already made when the
// attribute is added; asam_base_entity (row 14) refers to instance_attribute (row 2). Keep to that
// when adding such a row.
constexpr AttrType Ref(std::u16string_view entity) {
    return {TYP_REF, TypeByVersion::Fixed, entity};
}
// The order of the arguments matters. The first becomes the referenced entity, the one
// InversePartnersExist searches for a partner, while the second is kept only as the other choice
// of the select list.
constexpr AttrType RefOr(std::u16string_view first, std::u16string_view second) {
    return {TYP_REF, TypeByVersion::Fixed, first, second};
}
// The two empty braces skip the reference names, as the fields are filled by position. Inserting a
// field into AttrType ahead of enumeration would put the name in the wrong place here, and both
// views have the same type, so the compiler would not object.
constexpr AttrType Enum(std::u16string_view name) {
    return {TYP_STRING, TypeByVersion::Fixed, {}, {}, name};
}
// TYP_I32 is the type below kFirst64BitIdVersion. The switch belongs to the rows that use this
// constant, "id" and "objecttype" of asam_base_entity, and reaches the sub-entities through the
// copies they take of those two attributes.
inline constexpr AttrType kIdType{TYP_I32, TypeByVersion::IdAndObjecttype};
// Used by aosubmatrix's number_of_rows alone; TYP_I32 is what it has at any version other than
// 1064.
inline constexpr AttrType kRowsType{TYP_I32, TypeByVersion::NumberOfRows};

// The specifiers the builder attaches (those left 0 are not attached: "OPTIONAL" 0 would reset
// a scalar's sizes), the partner an inverse attribute names, and the bulk mark. The other side of
// each inverse pair gets its mark when the pairs are completed.
struct Spec {
    // The four numbers share one convention: 0 means that the specifier is not attached, so a row
    // cannot ask for an explicit 0.
    std::int32_t optional = 0;
    std::int32_t aggrtype = 0;
    std::int32_t reftype = 0;
    // Set for the "children" of aotest and aosubtest, which give again, under the same name and
    // with the same select list, an attribute that their supertype aotestabstract also has.
    std::int32_t inherited = 0;
    // The name of an attribute on the entity this one refers to, not on its own entity. One side
    // of a pair is enough: aomeasurementquantity's "measurement" names "measurement_quantities" of
    // aomeasurement, and the row of the latter names nothing back.
    std::u16string_view inverse{};
    // Set on the "values" of the concrete sequence entities and on the "flags" of aolocalcolumn.
    bool bulk = false;

    // The setters from here to Bulk change a copy and return it, so they chain from Spec{} in any
    // order and a whole table row stays a constant expression. Spec{}.Agg(1).Opt() gives aggrtype
    // 1 and optional 1 with everything else at its default. A result that is not used is lost,
    // since the object called on stays as it was.
    constexpr Spec Opt() const { return With(&Spec::optional, 1); }
    constexpr Spec Agg(std::int32_t value) const { return With(&Spec::aggrtype, value); }
    constexpr Spec Reftype(std::int32_t value) const { return With(&Spec::reftype, value); }
    constexpr Spec Inh(std::int32_t value) const { return With(&Spec::inherited, value); }
    // Meant for reference attributes. On any other attribute the referenced row is kNoRow, no
    // partner can be found there, and InversePartnersExist stops the build.
    constexpr Spec Inv(std::u16string_view partner) const {
        Spec s = *this;
        s.inverse = partner;
        return s;
    }
    constexpr Spec Bulk() const {
        Spec s = *this;
        s.bulk = true;
        return s;
    }

private:
    // The member pointer selects which of the four numbers to set, so that each numeric setter is
    // a single call. Only this function is private and no data member is, which keeps Spec an
    // aggregate; Spec{} then starts from the default member initialisers.
    constexpr Spec With(std::int32_t Spec::*field, std::int32_t value) const {
        Spec s = *this;
        s.*field = value;
        return s;
    }
};

// When an attribute is added: right after its entity is created, so that sub-entities made
// later copy it, or with all the others once every entity exists.
enum class Added : std::uint8_t { Later, WithEntity };
// Needed on a supertype's row when the sub-entities are to have the attribute too. A row without
// it reaches its own entity only, as the sub-entities have all been made by the time it is added.
inline constexpr Added kWithEntity = Added::WithEntity;

// The fields are in the column order of kAttributes, whose rows are filled by position. lower and
// upper are both plain 32-bit numbers, so swapping them compiles without complaint.
struct AttributeRow {
    std::u16string_view entity;
    std::u16string_view name;
    AttrType type;
    cAggregateDimOv aggregate;
    // The bounds and the optional specifier are set independently: "objecttype" has bounds 0 and 1
    // but no Opt(), while "version" has the same bounds with it. A lower bound of 0 therefore does
    // not imply the specifier, and changing one calls for a look at the other.
    std::int32_t lower;
    std::int32_t upper; // 0: unbounded
    Spec spec;
    // Rows that leave the last column off fall back to Later, which means that the attribute is
    // not copied to any sub-entity.
    Added added = Added::Later;
};

// Two short names that keep the aggregate column of the table narrow. One stands for a single
// value, Seq for a sequence. The bounds are a separate matter: aoquantity's "predecessor" is a Seq
// limited to 0 to 1.
inline constexpr cAggregateDimOv One = AGGR_VALUE;
inline constexpr cAggregateDimOv Seq = AGGR_SEQUENCE;

// Rows are grouped by entity in the order of kEntities, and within a group the kWithEntity rows
// come first. This makes the table read in the order the attributes end up in: copies from the
// supertypes, then rows added with the entity, then the rest. An entity may have no row at all,
// such as aotestdevice, which lives on what it copies. A new row goes to the end of its part of
// the group, and the count in the checks goes up by one.
inline constexpr AttributeRow kAttributes[] = {
    {u"name_map", u"entity_name", Plain(TYP_STRING), One, 1, 1, Spec{}},
    {u"name_map", u"alias_names", Plain(TYP_STRING), Seq, 1, 0, Spec{}.Agg(1)},
    {u"name_map", u"base_element_name", Plain(TYP_STRING), One, 1, 1, Spec{}},
    {u"name_map", u"attribute_mapping", Ref(u"attribute_map"), Seq, 0, 0, Spec{}.Reftype(1)},
    {u"attribute_map", u"attribute_name", Plain(TYP_STRING), One, 1, 1, Spec{}},
    {u"attribute_map", u"alias_names", Plain(TYP_STRING), Seq, 1, 0, Spec{}.Agg(1)},
    {u"attribute_map", u"attribute_type", Plain(TYP_STRING), One, 1, 1, Spec{}},
    {u"attribute_map", u"unit_instance", Ref(u"aounit"), One, 0, 1, Spec{}.Opt()},
    {u"attribute_map", u"quantity_instance", Ref(u"aoquantity"), One, 0, 1, Spec{}.Opt()},
    {u"instance_attribute", u"name", Plain(TYP_STRING), One, 1, 1, Spec{}, kWithEntity},
    {u"byte_attribute", u"values", Plain(TYP_U8), Seq, 1, 0, Spec{}.Agg(1)},
    {u"short_attribute", u"values", Plain(TYP_I16), Seq, 1, 0, Spec{}.Agg(1)},
    {u"long_attribute", u"values", Plain(TYP_I32), Seq, 1, 0, Spec{}.Agg(1)},
    {u"float_attribute", u"values", Plain(TYP_F32), Seq, 1, 0, Spec{}.Agg(1)},
    {u"double_attribute", u"values", Plain(TYP_F64), Seq, 1, 0, Spec{}.Agg(1)},
    {u"complex_attribute", u"values", Plain(TYP_F32), Seq, 2, 0, Spec{}.Agg(1)},
    {u"dcomplex_attribute", u"values", Plain(TYP_F64), Seq, 2, 0, Spec{}.Agg(1)},
    {u"string_attribute", u"values", Plain(TYP_STRING), Seq, 1, 0, Spec{}.Agg(1)},
    {u"time_attribute", u"values", Plain(TYP_TIME), Seq, 1, 0, Spec{}.Agg(1)},
    {u"real_and_unit_attribute", u"values", Ref(u"value_with_unit"), One, 1, 0, Spec{}},
    {u"value_with_unit", u"values", Plain(TYP_F64), Seq, 1, 0, Spec{}.Agg(1)},
    {u"value_with_unit", u"unit", Ref(u"aounit"), One, 1, 1, Spec{}},
    {u"value_with_unit", u"quantity", Ref(u"aoquantity"), One, 0, 1, Spec{}.Opt()},
    {u"asam_base_entity", u"name", Plain(TYP_STRING), One, 1, 1, Spec{}, kWithEntity},
    {u"asam_base_entity", u"id", kIdType, One, 1, 1, Spec{}, kWithEntity},
    {u"asam_base_entity", u"version", Plain(TYP_STRING), One, 0, 1, Spec{}.Opt(), kWithEntity},
    {u"asam_base_entity", u"description", Plain(TYP_STRING), One, 0, 1, Spec{}.Opt(), kWithEntity},
    {u"asam_base_entity", u"version_date", Plain(TYP_TIME), One, 0, 1, Spec{}.Opt(), kWithEntity},
    {u"asam_base_entity", u"mime_type", Plain(TYP_STRING), One, 0, 1, Spec{}.Opt(), kWithEntity},
    {u"asam_base_entity", u"external_references", Plain(TYP_STRING), Seq, 0, 0, Spec{},
     kWithEntity},
    {u"asam_base_entity", u"instance_attributes", Ref(u"instance_attribute"), Seq, 0, 0,
     Spec{}.Reftype(1), kWithEntity},
    {u"asam_base_entity", u"objecttype", kIdType, One, 0, 1, Spec{}, kWithEntity},
    {u"aotestabstract", u"children", RefOr(u"aosubtest", u"aomeasurement"), Seq, 0, 0, Spec{}},
    {u"aotest", u"children", RefOr(u"aosubtest", u"aomeasurement"), Seq, 0, 0,
     Spec{}.Inh(1).Reftype(1)},
    {u"aotest", u"environment", Ref(u"aoenvironment"), One, 0, 1, Spec{}},
    {u"aosubtest", u"children", RefOr(u"aosubtest", u"aomeasurement"), Seq, 0, 0,
     Spec{}.Inh(1).Reftype(1)},
    {u"aosubtest", u"parent_test", Ref(u"aotestabstract"), One, 1, 1, Spec{}},
    {u"aomeasurement", u"test", Ref(u"aotestabstract"), One, 1, 1, Spec{}},
    {u"aomeasurement", u"measurement_quantities", Ref(u"aomeasurementquantity"), Seq, 0, 0,
     Spec{}.Reftype(1)},
    {u"aomeasurement", u"submatrices", Ref(u"aosubmatrix"), Seq, 0, 0, Spec{}.Reftype(1)},
    {u"aomeasurement", u"units_under_test", Ref(u"aounitundertestabstract"), Seq, 0, 0, Spec{}},
    {u"aomeasurement", u"sequences", Ref(u"aotestsequenceabstract"), Seq, 0, 0, Spec{}},
    {u"aomeasurement", u"equipments", Ref(u"aotestequipmentabstract"), Seq, 0, 0, Spec{}},
    {u"aomeasurement", u"measurement_begin", Plain(TYP_TIME), One, 0, 1, Spec{}.Opt()},
    {u"aomeasurement", u"measurement_end", Plain(TYP_TIME), One, 0, 1, Spec{}.Opt()},
    {u"aomeasurementquantity", u"measurement", Ref(u"aomeasurement"), One, 1, 1,
     Spec{}.Inv(u"measurement_quantities")},
    {u"aomeasurementquantity", u"local_columns", Ref(u"aolocalcolumn"), Seq, 0, 0,
     Spec{}.Reftype(1)},
    {u"aomeasurementquantity", u"quantity", Ref(u"aoquantity"), One, 0, 1,
     Spec{}.Inv(u"measurement_quantities").Opt()},
    {u"aomeasurementquantity", u"unit", Ref(u"aounit"), One, 0, 1,
     Spec{}.Inv(u"measurement_quantities").Opt()},
    {u"aomeasurementquantity", u"channel", Ref(u"aotestequipmentabstract"), One, 0, 1,
     Spec{}.Inv(u"measurement_quantities").Opt()},
    {u"aomeasurementquantity", u"is_scaled_by", Ref(u"aomeasurementquantity"), Seq, 0, 0,
     Spec{}.Agg(1).Opt()},
    {u"aomeasurementquantity", u"datatype", Enum(u"datatype"), One, 1, 1, Spec{}},
    {u"aomeasurementquantity", u"rank", Plain(TYP_I32), One, 0, 1, Spec{}.Opt()},
    {u"aomeasurementquantity", u"dimension", Plain(TYP_I32), Seq, 0, 0, Spec{}.Agg(1).Opt()},
    {u"aomeasurementquantity", u"type_size", Plain(TYP_I32), One, 0, 1, Spec{}.Opt()},
    {u"aomeasurementquantity", u"interpolation", Enum(u"interpolation_enum"), One, 0, 1, Spec{}},
    {u"aomeasurementquantity", u"minimum", Plain(TYP_F64), One, 0, 1, Spec{}.Opt()},
    {u"aomeasurementquantity", u"maximum", Plain(TYP_F64), One, 0, 1, Spec{}.Opt()},
    {u"aomeasurementquantity", u"average", Plain(TYP_F64), One, 0, 1, Spec{}.Opt()},
    {u"aomeasurementquantity", u"standard_deviation", Plain(TYP_F64), One, 0, 1, Spec{}.Opt()},
    {u"aosubmatrix", u"measurement", Ref(u"aomeasurement"), One, 1, 1, Spec{}.Inv(u"submatrices")},
    {u"aosubmatrix", u"number_of_rows", kRowsType, One, 1, 1, Spec{}},
    {u"aosubmatrix", u"local_columns", Ref(u"aolocalcolumn"), Seq, 0, 0, Spec{}.Agg(1)},
    {u"aolocalcolumn", u"measurement_quantity", Ref(u"aomeasurementquantity"), One, 1, 1,
     Spec{}.Inv(u"local_columns")},
    {u"aolocalcolumn", u"submatrix", Ref(u"aosubmatrix"), One, 1, 1, Spec{}.Inv(u"local_columns")},
    {u"aolocalcolumn", u"flags", Plain(TYP_I16), Seq, 0, 0, Spec{}.Agg(1).Opt().Bulk()},
    {u"aolocalcolumn", u"global_flag", Plain(TYP_I16), One, 0, 1, Spec{}.Opt()},
    {u"aolocalcolumn", u"independent", Plain(TYP_I16), One, 1, 1, Spec{}},
    {u"aolocalcolumn", u"minimum", Plain(TYP_F64), One, 0, 1, Spec{}.Opt()},
    {u"aolocalcolumn", u"maximum", Plain(TYP_F64), One, 0, 1, Spec{}.Opt()},
    {u"aolocalcolumn", u"sequence_representation", Enum(u"seq_rep_enum"), One, 1, 1, Spec{}},
    {u"aolocalcolumn", u"raw_datatype", Enum(u"datatype"), One, 0, 1, Spec{}.Opt()},
    {u"aolocalcolumn", u"generation_parameters", Plain(TYP_F64), Seq, 0, 0, Spec{}.Opt()},
    {u"aolocalcolumn", u"values", Ref(u"value_sequence"), One, 0, 1, Spec{}.Opt().Reftype(1)},
    {u"aolocalcolumn", u"external_component", Ref(u"aoexternalcomponent"), Seq, 0, 0,
     Spec{}.Opt().Reftype(1)},
    {u"byte_sequence", u"values", Plain(TYP_U8), Seq, 0, 0, Spec{}.Agg(1).Bulk()},
    {u"short_sequence", u"values", Plain(TYP_I16), Seq, 0, 0, Spec{}.Agg(1).Bulk()},
    {u"long_sequence", u"values", Plain(TYP_I32), Seq, 0, 0, Spec{}.Agg(1).Bulk()},
    {u"float_sequence", u"values", Plain(TYP_F32), Seq, 0, 0, Spec{}.Agg(1).Bulk()},
    {u"double_sequence", u"values", Plain(TYP_F64), Seq, 0, 0, Spec{}.Agg(1).Bulk()},
    {u"complex_sequence", u"values", Plain(TYP_F32), Seq, 0, 0, Spec{}.Agg(1).Bulk()},
    {u"dcomplex_sequence", u"values", Plain(TYP_F64), Seq, 0, 0, Spec{}.Agg(1).Bulk()},
    {u"time_sequence", u"values", Plain(TYP_TIME), Seq, 0, 0, Spec{}.Agg(1).Bulk()},
    {u"string_sequence", u"values", Plain(TYP_STRING), Seq, 0, 0, Spec{}.Agg(1).Bulk()},
    {u"bytestr_sequence", u"values", Plain(TYP_STRING), Seq, 0, 0, Spec{}.Agg(1).Bulk()},
    {u"blob_sequence", u"values", Plain(TYP_STRING), Seq, 0, 0, Spec{}.Agg(1).Bulk()},
    {u"aounitundertestabstract", u"measurement", Ref(u"aomeasurement"), Seq, 0, 0,
     Spec{}.Inv(u"units_under_test"), kWithEntity},
    {u"aounitundertest", u"children", Ref(u"aounitundertestpart"), Seq, 0, 0, Spec{}.Reftype(1)},
    {u"aounitundertest", u"environment", Ref(u"aoenvironment"), One, 0, 1, Spec{}},
    {u"aounitundertestpart", u"children", Ref(u"aounitundertestpart"), Seq, 0, 0,
     Spec{}.Reftype(1)},
    {u"aounitundertestpart", u"parent_unit_under_test", Ref(u"aounitundertest"), One, 1, 1,
     Spec{}.Inv(u"children")},
    {u"aounitundertestpart", u"parent_unit_under_test_part", Ref(u"aounitundertestpart"), One, 1, 1,
     Spec{}.Inv(u"children")},
    {u"aotestequipmentabstract", u"measurement", Ref(u"aomeasurement"), Seq, 0, 0,
     Spec{}.Inv(u"equipments"), kWithEntity},
    {u"aotestequipmentabstract", u"measurement_quantities", Ref(u"aomeasurementquantity"), Seq, 0,
     0, Spec{}, kWithEntity},
    {u"aotestequipment", u"children", Ref(u"aotestequipmentpart"), Seq, 0, 0, Spec{}.Reftype(1)},
    {u"aotestequipment", u"environment", Ref(u"aoenvironment"), One, 0, 1, Spec{}},
    {u"aotestequipmentpart", u"children", Ref(u"aotestequipmentpart"), Seq, 0, 0,
     Spec{}.Reftype(1)},
    {u"aotestequipmentpart", u"parent_equipment", Ref(u"aotestequipment"), One, 1, 1,
     Spec{}.Inv(u"children")},
    {u"aotestequipmentpart", u"parent_equipment_part", Ref(u"aotestequipmentpart"), One, 1, 1,
     Spec{}.Inv(u"children")},
    {u"aotestsequenceabstract", u"measurement", Ref(u"aomeasurement"), Seq, 0, 0,
     Spec{}.Inv(u"sequences"), kWithEntity},
    {u"aotestsequence", u"children", Ref(u"aotestsequencepart"), Seq, 0, 0, Spec{}.Reftype(1)},
    {u"aotestsequence", u"environment", Ref(u"aoenvironment"), One, 0, 1, Spec{}},
    {u"aotestsequencepart", u"children", Ref(u"aotestsequencepart"), Seq, 0, 0, Spec{}.Reftype(1)},
    {u"aotestsequencepart", u"parent_sequence", Ref(u"aotestsequence"), One, 1, 1,
     Spec{}.Inv(u"children")},
    {u"aotestsequencepart", u"parent_sequence_part", Ref(u"aotestsequencepart"), One, 1, 1,
     Spec{}.Inv(u"children")},
    {u"aoquantity", u"quantity_classification", Enum(u"quantity_class_enum"), One, 1, 1, Spec{}},
    {u"aoquantity", u"default_unit", Ref(u"aounit"), One, 0, 1, Spec{}.Opt()},
    {u"aoquantity", u"successors", Ref(u"aoquantity"), Seq, 0, 0, Spec{}.Reftype(1)},
    {u"aoquantity", u"groups", Ref(u"aoquantitygroup"), Seq, 0, 0, Spec{}.Inv(u"quantities")},
    {u"aoquantity", u"default_rank", Plain(TYP_I32), One, 0, 1, Spec{}.Opt()},
    {u"aoquantity", u"default_dimension", Plain(TYP_I32), Seq, 0, 0, Spec{}.Agg(1).Opt()},
    {u"aoquantity", u"default_datatype", Enum(u"datatype"), One, 0, 1, Spec{}.Opt()},
    {u"aoquantity", u"default_type_size", Plain(TYP_I32), One, 0, 1, Spec{}.Opt()},
    {u"aoquantity", u"default_mq_name", Plain(TYP_STRING), One, 0, 1, Spec{}.Opt()},
    {u"aoquantity", u"predecessor", Ref(u"aoquantity"), Seq, 0, 1,
     Spec{}.Inv(u"successors").Reftype(1)},
    {u"aoquantity", u"measurement_quantities", Ref(u"aomeasurementquantity"), Seq, 0, 0, Spec{}},
    {u"aounit", u"phys_dimension", Ref(u"aophysicaldimension"), One, 1, 1, Spec{}.Reftype(1)},
    {u"aounit", u"groups", Ref(u"aounitgroup"), Seq, 0, 0, Spec{}.Inv(u"units")},
    {u"aounit", u"factor", Plain(TYP_F64), One, 1, 1, Spec{}},
    {u"aounit", u"offset", Plain(TYP_F64), One, 1, 1, Spec{}},
    {u"aounit", u"quantities", Ref(u"aoquantity"), Seq, 0, 0, Spec{}.Inv(u"default_unit")},
    {u"aounit", u"measurement_quantities", Ref(u"aomeasurementquantity"), Seq, 0, 0, Spec{}},
    {u"aounit", u"parameters", Ref(u"aoparameter"), Seq, 0, 0, Spec{}},
    {u"aophysicaldimension", u"length_exp", Plain(TYP_I32), One, 1, 1, Spec{}},
    {u"aophysicaldimension", u"mass_exp", Plain(TYP_I32), One, 1, 1, Spec{}},
    {u"aophysicaldimension", u"time_exp", Plain(TYP_I32), One, 1, 1, Spec{}},
    {u"aophysicaldimension", u"current_exp", Plain(TYP_I32), One, 1, 1, Spec{}},
    {u"aophysicaldimension", u"temperature_exp", Plain(TYP_I32), One, 1, 1, Spec{}},
    {u"aophysicaldimension", u"molar_amount_exp", Plain(TYP_I32), One, 1, 1, Spec{}},
    {u"aophysicaldimension", u"luminous_intensity_exp", Plain(TYP_I32), One, 1, 1, Spec{}},
    {u"aophysicaldimension", u"units", Ref(u"aounit"), Seq, 0, 0, Spec{}.Inv(u"phys_dimension")},
    {u"aophysicaldimension", u"length_exp_den", Plain(TYP_I32), One, 0, 1, Spec{}.Opt()},
    {u"aophysicaldimension", u"mass_exp_den", Plain(TYP_I32), One, 0, 1, Spec{}.Opt()},
    {u"aophysicaldimension", u"time_exp_den", Plain(TYP_I32), One, 0, 1, Spec{}.Opt()},
    {u"aophysicaldimension", u"current_exp_den", Plain(TYP_I32), One, 0, 1, Spec{}.Opt()},
    {u"aophysicaldimension", u"temperature_exp_den", Plain(TYP_I32), One, 0, 1, Spec{}.Opt()},
    {u"aophysicaldimension", u"molar_amount_exp_den", Plain(TYP_I32), One, 0, 1, Spec{}.Opt()},
    {u"aophysicaldimension", u"luminous_intensity_exp_den", Plain(TYP_I32), One, 0, 1,
     Spec{}.Opt()},
    {u"aoquantitygroup", u"quantities", Ref(u"aoquantity"), Seq, 0, 0, Spec{}},
    {u"aounitgroup", u"units", Ref(u"aounit"), Seq, 0, 0, Spec{}},
    {u"aoany", u"parent", Ref(u"aoany"), One, 0, 1, Spec{}.Inv(u"children")},
    {u"aoany", u"children", Ref(u"aoany"), Seq, 0, 0, Spec{}},
    {u"aouser", u"password", Plain(TYP_STRING), One, 1, 1, Spec{}},
    {u"aouser", u"groups", Ref(u"aousergroup"), Seq, 0, 0, Spec{}.Inv(u"users")},
    {u"aousergroup", u"users", Ref(u"aouser"), Seq, 0, 0, Spec{}},
    {u"aousergroup", u"superuser_flag", Plain(TYP_I16), One, 1, 1, Spec{}},
    {u"ACL", u"users", Ref(u"aousergroup"), One, 0, 1, Spec{}, kWithEntity},
    {u"ACL", u"appl_element_name", Plain(TYP_STRING), One, 0, 1, Spec{}, kWithEntity},
    {u"ACL", u"rights", Plain(TYP_I16), One, 0, 1, Spec{}, kWithEntity},
    {u"ACLI", u"instance_id", Plain(TYP_I32), One, 0, 1, Spec{}, kWithEntity},
    {u"ACLA", u"attribute_name", Plain(TYP_STRING), One, 0, 1, Spec{}, kWithEntity},
    {u"ACLTemplate", u"instance_id", Plain(TYP_I32), One, 0, 1, Spec{}, kWithEntity},
    {u"ACLTemplate", u"ref_appl_elem_name", Plain(TYP_STRING), One, 0, 1, Spec{}, kWithEntity},
    {u"SecurityLevel", u"appl_element_name", Plain(TYP_STRING), One, 0, 1, Spec{}, kWithEntity},
    {u"SecurityLevel", u"level", Plain(TYP_I32), One, 0, 1, Spec{}, kWithEntity},
    {u"InitialRightsAt", u"appl_element_name", Plain(TYP_STRING), One, 0, 1, Spec{}, kWithEntity},
    {u"InitialRightsAt", u"attribute_name", Plain(TYP_STRING), One, 0, 1, Spec{}, kWithEntity},
    {u"aoenvironment", u"tests", Ref(u"aotest"), Seq, 0, 0, Spec{}},
    {u"aoenvironment", u"uuts", Ref(u"aounitundertest"), Seq, 0, 0, Spec{}},
    {u"aoenvironment", u"equipments", Ref(u"aotestequipment"), Seq, 0, 0, Spec{}},
    {u"aoenvironment", u"sequences", Ref(u"aotestsequence"), Seq, 0, 0, Spec{}},
    {u"aoenvironment", u"max_test_level", Plain(TYP_I32), One, 0, 1, Spec{}.Opt()},
    {u"aoenvironment", u"base_model_version", Plain(TYP_STRING), One, 0, 1, Spec{}.Opt()},
    {u"aoenvironment", u"application_model_type", Plain(TYP_STRING), One, 0, 1, Spec{}.Opt()},
    {u"aoenvironment", u"application_model_version", Plain(TYP_STRING), One, 0, 1, Spec{}.Opt()},
    {u"aoenvironment", u"entity_mapping", Ref(u"aonamemap"), Seq, 0, 0, Spec{}.Inv(u"environment")},
    {u"aoenvironment", u"timezone", Plain(TYP_STRING), One, 0, 1, Spec{}.Opt()},
    {u"aoenvironment", u"meaning_of_aliases", Plain(TYP_STRING), Seq, 0, 0, Spec{}.Opt()},
    {u"aoparameter", u"unit", Ref(u"aounit"), One, 0, 1, Spec{}.Opt()},
    {u"aoparameter", u"parameter_datatype", Enum(u"datatype"), One, 1, 1, Spec{}},
    {u"aoparameter", u"pvalue", Plain(TYP_STRING), One, 1, 1, Spec{}},
    {u"aoparameter", u"parameter_set", Ref(u"aoparameterset"), One, 1, 1,
     Spec{}.Inv(u"parameters")},
    {u"aoparameterset", u"parameters", Ref(u"aoparameter"), Seq, 0, 0, Spec{}},
    {u"aolog", u"date", Plain(TYP_TIME), One, 1, 1, Spec{}},
    {u"aolog", u"children", Ref(u"aolog"), Seq, 0, 0, Spec{}.Reftype(1)},
    {u"aolog", u"parent", Ref(u"aolog"), Seq, 0, 1, Spec{}.Inv(u"children")},
    {u"aoexternalcomponent", u"ordinal_number", Plain(TYP_I32), One, 0, 1, Spec{}.Opt()},
    {u"aoexternalcomponent", u"component_length", Plain(TYP_I32), One, 1, 1, Spec{}},
    {u"aoexternalcomponent", u"filename_url", Plain(TYP_STRING), One, 1, 1, Spec{}},
    {u"aoexternalcomponent", u"value_type", Enum(u"typespec_enum"), One, 1, 1, Spec{}},
    {u"aoexternalcomponent", u"start_offset", Plain(TYP_I32), One, 1, 1, Spec{}},
    {u"aoexternalcomponent", u"block_size", Plain(TYP_I32), One, 1, 1, Spec{}},
    {u"aoexternalcomponent", u"valuesperblock", Plain(TYP_I32), One, 1, 1, Spec{}},
    {u"aoexternalcomponent", u"value_offset", Plain(TYP_I32), One, 1, 1, Spec{}},
    {u"aoexternalcomponent", u"flags_filename_url", Plain(TYP_STRING), One, 0, 1, Spec{}.Opt()},
    {u"aoexternalcomponent", u"flags_start_offset", Plain(TYP_I32), One, 0, 1, Spec{}.Opt()},
    {u"aoexternalcomponent", u"local_column", Ref(u"aolocalcolumn"), One, 1, 1,
     Spec{}.Inv(u"external_component")},
    {u"aoexternalcomponent", u"length_in_bytes", Plain(TYP_I32), One, 0, 1, Spec{}},
    {u"aonamemap", u"entity_name", Plain(TYP_STRING), One, 1, 1, Spec{}},
    {u"aonamemap", u"alias_names", Plain(TYP_STRING), Seq, 0, 0, Spec{}},
    {u"aonamemap", u"attribute_mapping", Ref(u"aoattributemap"), Seq, 0, 0,
     Spec{}.Inv(u"name_mapping")},
    {u"aonamemap", u"environment", Ref(u"aoenvironment"), Seq, 1, 1, Spec{}},
    {u"aoattributemap", u"attribute_name", Plain(TYP_STRING), One, 1, 1, Spec{}},
    {u"aoattributemap", u"alias_names", Plain(TYP_STRING), Seq, 0, 0, Spec{}},
    {u"aoattributemap", u"name_mapping", Ref(u"aonamemap"), One, 1, 1, Spec{}},
    {u"aoquery", u"xml_text", Plain(TYP_STRING), One, 1, 1, Spec{}},
    {u"aomodelmapper", u"ruletext", Plain(TYP_STRING), One, 1, 1, Spec{}},
    {u"aokrobinaryobject", u"encoding", Enum(u"aekrobinaryobjectencoding"), One, 1, 1, Spec{}},
    {u"aokrobinaryobject", u"location", Enum(u"aekrobinaryobjectlocation"), One, 1, 1, Spec{}},
    {u"aokrobinaryobject", u"content", Plain(TYP_STRING), One, 0, 1, Spec{}},
    {u"aokrobinaryobject", u"url", Plain(TYP_STRING), One, 0, 1, Spec{}},
    {u"aokrobinaryobject", u"timestamp", Plain(TYP_TIME), One, 0, 1, Spec{}},
};

// ---- Enumerations ---------------------------------------------------------------------------

// An item is either created with its value or appended (the largest value so far plus 1); the
// value of an appended item is what appending gives.
enum class ItemValue : std::uint8_t { Appended, Explicit };

// A row in an item list, whose order matters: an appended item takes its value from the items
// before it, so moving one changes what appending gives and ItemsConsistent then rejects the list.
struct EnumItemRow {
    std::u16string_view name;
    // Written out for appended items as well, so that the list shows the numbers and
    // ItemsConsistent can compare them with what appending yields. For an appended item this is an
    // expectation to be checked, not an instruction.
    std::int32_t value;
    // With this default a list without gaps needs only names and numbers; kExplicit is required
    // wherever the value is not the largest so far plus 1.
    ItemValue how = ItemValue::Appended;
};

inline constexpr ItemValue kExplicit = ItemValue::Explicit;

// The position of a row is what the attributes keep after name resolution. EnumerationRowOf
// returns the first match, so if two rows shared a name, the second could not be reached by it.
struct EnumRow {
    std::u16string_view name;
    // A view of one of the item arrays, not a copy. Those arrays have static storage, so the view
    // stays valid for the whole run, and its length follows the array without a count to maintain.
    std::span<const EnumItemRow> items;
};

// The values run without a gap from 0 to 14, then DT_ENUM jumps to 30. Appending it would give 14
// + 1 = 15, hence kExplicit. An item appended after DT_ENUM would have to be listed with 31, so a
// new one meant to be 15 must either stand before it or be explicit.
inline constexpr EnumItemRow kDatatypeItems[] = {
    {u"DT_UNKNOWN", 0, kExplicit},
    {u"DT_STRING", 1},
    {u"DT_SHORT", 2},
    {u"DT_FLOAT", 3},
    {u"DT_BOOLEAN", 4},
    {u"DT_BYTE", 5},
    {u"DT_LONG", 6},
    {u"DT_DOUBLE", 7},
    {u"DT_LONGLONG", 8},
    {u"DT_ID", 9},
    {u"DT_DATE", 10},
    {u"DT_BYTESTR", 11},
    {u"DT_BLOB", 12},
    {u"DT_COMPLEX", 13},
    {u"DT_DCOMPLEX", 14},
    {u"DT_ENUM", 30, kExplicit},
};
// The first item is appended to an empty enumeration and so gets 0; no explicit start is needed.
inline constexpr EnumItemRow kInterpolationEnumItems[] = {
    {u"no_interpolation", 0},
    {u"linear_interpolation", 1},
    {u"application_specific", 2},
};
// The values follow from the order alone, as every item is appended. Inserting a name in the
// middle shifts all the numbers after it, so a new item belongs at the end, where it would get 12.
inline constexpr EnumItemRow kSeqRepEnumItems[] = {
    {u"explicit", 0},
    {u"implicit_constant", 1},
    {u"implicit_linear", 2},
    {u"implicit_saw", 3},
    {u"raw_linear", 4},
    {u"raw_polynomial", 5},
    {u"formula", 6},
    {u"external_component", 7},
    {u"raw_linear_external", 8},
    {u"raw_polynomial_external", 9},
    {u"raw_linear_calibrated", 10},
    {u"raw_linear_calibrated_external", 11},
};
inline constexpr EnumItemRow kQuantityClassEnumItems[] = {
    {u"measured", 0},
    {u"state", 1},
};
// Some of these names equal names of kDatatypeItems when case is ignored, which is allowed because
// items need to be unique only within their own enumeration. The numbers are not interchangeable:
// dt_long is 3 here, DT_LONG is 6 there.
inline constexpr EnumItemRow kTypespecEnumItems[] = {
    {u"dt_boolean", 0},
    {u"dt_byte", 1},
    {u"dt_short", 2},
    {u"dt_long", 3},
    {u"dt_longlong", 4},
    {u"ieeefloat4", 5},
    {u"ieeefloat8", 6},
    {u"dt_short_beo", 7},
    {u"dt_long_beo", 8},
    {u"dt_longlong_beo", 9},
    {u"ieeefloat4_beo", 10},
    {u"ieeefloat8_beo", 11},
    {u"dt_string", 12},
    {u"dt_bytestream", 13},
    {u"dt_blob", 14},
    {u"dt_boolean_flags_beo", 15},
    {u"dt_byte_flags_beo", 16},
    {u"dt_string_flags_beo", 17},
    {u"dt_bytestr_beo", 18},
    {u"dt_sbyte", 19},
    {u"dt_sbyte_flags_beo", 20},
    {u"dt_ushort", 21},
    {u"dt_ushort_beo", 22},
    {u"dt_ulong", 23},
    {u"dt_ulong_beo", 24},
};
inline constexpr EnumItemRow kAekrobinaryobjectencodingItems[] = {
    {u"raw", 0},
    {u"base64", 1},
};
inline constexpr EnumItemRow kAekrobinaryobjectlocationItems[] = {
    {u"external", 0},
    {u"internal", 1},
};

// Attribute rows refer to these names through Enum(). "datatype" at position 0 is shared by
// several attributes, among them aomeasurementquantity's "datatype" and aoparameter's
// "parameter_datatype", so a change to its items affects all of them.
inline constexpr EnumRow kEnumerations[] = {
    {u"datatype", kDatatypeItems},
    {u"interpolation_enum", kInterpolationEnumItems},
    {u"seq_rep_enum", kSeqRepEnumItems},
    {u"quantity_class_enum", kQuantityClassEnumItems},
    {u"typespec_enum", kTypespecEnumItems},
    {u"aekrobinaryobjectencoding", kAekrobinaryobjectencodingItems},
    {u"aekrobinaryobjectlocation", kAekrobinaryobjectlocationItems},
};

// ---- Rows by number -------------------------------------------------------------------------

inline constexpr std::int32_t kEntityCount = static_cast<std::int32_t>(std::size(kEntities));
// The counts are signed 32-bit, like the row numbers, so that a loop index, a stored row and
// kNoRow compare without mixing signed and unsigned values. With an unsigned type, -1 would turn
// into a huge index.
inline constexpr std::int32_t kAttributeCount = static_cast<std::int32_t>(std::size(kAttributes));
inline constexpr std::int32_t kEnumerationCount =
    static_cast<std::int32_t>(std::size(kEnumerations));
// Negative, so it cannot collide with a position. It must be tested before it is used as an index:
// kSupertypeRows[kNoRow] would read outside the array, which a constant expression rejects.
inline constexpr std::int32_t kNoRow = -1;

// Adds 32 to the 26 capital letters and leaves everything else alone, so "ACL" and "acl" match but
// accented letters match only themselves. It is written out here because the standard tolower
// depends on the locale and cannot be used in a constant expression.
constexpr char16_t AsciiLower(char16_t c) {
    return c >= u'A' && c <= u'Z' ? c + (u'a' - u'A') : c;
}

constexpr bool SameNameNoCase(std::u16string_view a, std::u16string_view b) {
    // Has to come first, as the loop below takes its limit from a and indexes b with it. Two empty
    // names count as equal, which is why the lookups below test for an empty name on their own.
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (AsciiLower(a[i]) != AsciiLower(b[i]))
            return false;
    }
    return true;
}

// The row of the entity or enumeration of that name, kNoRow when there is none (also for an
// empty name).
constexpr std::int32_t EntityRowOf(std::u16string_view name) {
    // A linear search that returns the first match. EntityNamesUnique relies on this to find
    // duplicates, so the direction of the loop matters. As the resolved tables are built at
    // compile time, the search costs nothing there when the program runs.
    for (std::int32_t i = 0; i < kEntityCount; ++i) {
        // The empty test keeps kRoot and unused reference names at kNoRow, whatever the names in
        // the table are.
        if (!name.empty() && SameNameNoCase(kEntities[i].name, name))
            return i;
    }
    return kNoRow;
}
// Same contract as EntityRowOf, over the enumerations: first match, case ignored. The row it
// returns counts in kEnumerations and must not be used as an entity row, although both are plain
// 32-bit numbers.
constexpr std::int32_t EnumerationRowOf(std::u16string_view name) {
    for (std::int32_t i = 0; i < kEnumerationCount; ++i) {
        if (!name.empty() && SameNameNoCase(kEnumerations[i].name, name))
            return i;
    }
    return kNoRow;
}

// The names of an attribute row resolved to rows once, at compile time, so the builder reaches
// the entities it made and the enumerations by position.
struct ResolvedAttribute {
    // The row of the entity that owns the attribute. NamesResolve insists on a real row here, so
    // code that relies on the checks may index kEntities with it directly.
    std::int32_t entity;
    // The three fields that may be kNoRow are independent of each other. For aotest's "children"
    // the result is entity 16, referenced 17 (aosubtest), secondSelect 18 (aomeasurement) and
    // enumeration kNoRow; for aomeasurementquantity's "datatype" both entity fields are kNoRow and
    // enumeration is 0.
    std::int32_t referenced;   // kNoRow: not a reference
    std::int32_t secondSelect; // kNoRow: a reference to one entity
    std::int32_t enumeration;  // kNoRow: not an enumeration attribute
};

// One step up the hierarchy per row: entry 16 (aotest) is 15, entry 15 (aotestabstract) is 14, and
// entry 14 (asam_base_entity) is kNoRow. Following it from any row leads to the row's root. A
// mistyped supertype would look like a root here, so the table can be relied on only together with
// SupertypesPrecede.
inline constexpr auto kSupertypeRows = [] {
    std::array<std::int32_t, kEntityCount> rows{};
    for (std::int32_t i = 0; i < kEntityCount; ++i)
        rows[i] = EntityRowOf(kEntities[i].supertype);
    return rows;
}();

// Entry i belongs to kAttributes[i], and the checks below read both arrays with the same index.
// Resolving does not fail by itself: an unknown name is entered as kNoRow and left for
// NamesResolve to report.
inline constexpr auto kResolvedAttributes = [] {
    std::array<ResolvedAttribute, kAttributeCount> rows{};
    for (std::int32_t i = 0; i < kAttributeCount; ++i) {
        const AttributeRow& row = kAttributes[i];
        // Filled by position in the field order of ResolvedAttribute. All four values have the
        // same type, so a changed order there would mix up the meanings without a compile error.
        rows[i] = {EntityRowOf(row.entity), EntityRowOf(row.type.referenced),
                   EntityRowOf(row.type.secondSelect), EnumerationRowOf(row.type.enumeration)};
    }
    return rows;
}();

// ---- Checks ---------------------------------------------------------------------------------

namespace check {

// Whether entity row e is row a or one of its supertypes at any depth.
constexpr bool IsKindOf(std::int32_t a, std::int32_t e) {
    // Climbs from a towards its root until it meets e or runs out of supertypes. For a = 16 and e
    // = 14 it visits 16, 15, 14 and succeeds; with the two exchanged it sees 14, then kNoRow, and
    // fails. It ends because supertypes are earlier rows, so a gets smaller with each step; a
    // cycle would never finish. Starting with kNoRow gives false at once.
    for (; a != kNoRow; a = kSupertypeRows[a]) {
        if (a == e)
            return true;
    }
    return false;
}

constexpr bool EntityNamesUnique() {
    for (std::int32_t i = 0; i < kEntityCount; ++i) {
        // The lookup returns the first match, so the later of two equal names gets the earlier
        // row's number instead of its own. A row with an empty name fails as well, as its lookup
        // gives kNoRow.
        if (EntityRowOf(kEntities[i].name) != i)
            return false;
    }
    return true;
}

constexpr bool SupertypesPrecede() {
    for (std::int32_t i = 0; i < kEntityCount; ++i) {
        const bool root = kEntities[i].supertype.empty();
        // Entities are made in row order, so a supertype must already be there when its sub-entity
        // is created. The test covers three mistakes: a name that is no row, a supertype listed
        // later, and an entity that names itself, which is why equality is refused too.
        if (!root && (kSupertypeRows[i] == kNoRow || kSupertypeRows[i] >= i))
            return false;
    }
    return true;
}

constexpr bool NamesResolve() {
    for (std::int32_t i = 0; i < kAttributeCount; ++i) {
        const AttrType& type = kAttributes[i].type;
        const ResolvedAttribute& r = kResolvedAttributes[i];
        // The owner must resolve. For the other three, an empty text has to go with kNoRow and a
        // filled one with a row. A mistyped reference has empty() false and "== kNoRow" true; the
        // two differ, and the check fails. Without this, a typing error would quietly turn a
        // reference or enumeration attribute into one without a target.
        if (r.entity == kNoRow || (type.referenced.empty() != (r.referenced == kNoRow)) ||
            (type.secondSelect.empty() != (r.secondSelect == kNoRow)) ||
            (type.enumeration.empty() != (r.enumeration == kNoRow)))
            return false;
    }
    return true;
}

// Rows come entity by entity in creation order, those added with their entity first.
constexpr bool RowsInEntityOrder() {
    // Comparing neighbours is enough: if no row has a smaller entity than the one before it, the
    // rows of one entity are all together. Entities without rows only make the number jump and are
    // no error.
    for (std::int32_t i = 1; i < kAttributeCount; ++i) {
        const std::int32_t before = kResolvedAttributes[i - 1].entity;
        const std::int32_t now = kResolvedAttributes[i].entity;
        // The second half refuses a kWithEntity row that stands after a Later row of the same
        // entity. It would be added first all the same, so the table would no longer show the
        // final order of the attributes.
        if (now < before || (now == before && kAttributes[i - 1].added == Added::Later &&
                             kAttributes[i].added == Added::WithEntity))
            return false;
    }
    return true;
}

// Whether attribute row i ends up on entity row e: as e's own row, or as a copy, which e takes
// of the rows its supertypes got with their entity (the others come after every entity is made).
constexpr bool EndsUpOn(std::int32_t i, std::int32_t e) {
    // The "name" row of asam_base_entity ends up on aotestdevice, three levels down, because it is
    // added with its entity. The "children" row of aotestequipmentpart does not, although that is
    // the direct supertype of aotestdevice, because it is a Later row and aotestdevice exists by
    // then.
    const std::int32_t owner = kResolvedAttributes[i].entity;
    return owner == e || (IsKindOf(e, owner) && kAttributes[i].added == Added::WithEntity);
}

// Whether entity row e ends up with an attribute of that name.
constexpr bool HasAttribute(std::int32_t e, std::u16string_view name) {
    // Gives false for kNoRow once the owners have resolved, as no row ends up there and IsKindOf
    // finds nothing. InversePartnersExist depends on that for attributes that refer to no entity.
    for (std::int32_t i = 0; i < kAttributeCount; ++i) {
        if (EndsUpOn(i, e) && SameNameNoCase(kAttributes[i].name, name))
            return true;
    }
    return false;
}

// No entity gets two attributes whose names differ at most in ASCII case: neither among its own
// rows nor against the copies it takes. The second would be refused.
constexpr bool AttributeNamesUnique() {
    // Only entities with rows of their own are tested, and that is enough. When two copies meet on
    // an entity without rows, both owners lie on its one supertype chain, so the pair has already
    // clashed on the lower owner, where one is an own row and the other a copy.
    for (std::int32_t i = 0; i < kAttributeCount; ++i) {
        const std::int32_t ei = kResolvedAttributes[i].entity;
        for (std::int32_t j = 0; j < kAttributeCount; ++j) {
            // Among rows of one entity only the earlier ones are compared, which keeps a row from
            // being matched with itself. Rows of other entities are let through wherever they
            // stand; EndsUpOn then drops those that are not copied. This is how aotest may have
            // its own "children": the one of aotestabstract is a Later row and never reaches it.
            const bool before = kResolvedAttributes[j].entity != ei || j < i;
            if (before && EndsUpOn(j, ei) &&
                SameNameNoCase(kAttributes[i].name, kAttributes[j].name))
                return false;
        }
    }
    return true;
}

constexpr bool InversePartnersExist() {
    for (std::int32_t i = 0; i < kAttributeCount; ++i) {
        const std::u16string_view partner = kAttributes[i].spec.inverse;
        // The partner may be an own row of the referenced entity or a copy it takes. Only its
        // existence is checked: whether it refers back to this entity is up to whoever writes the
        // row. For a select list, the first entity is the one searched.
        if (!partner.empty() && !HasAttribute(kResolvedAttributes[i].referenced, partner))
            return false;
    }
    return true;
}

// Item names unique ignoring case, explicit values unique, and every appended value the one that
// appending gives: the largest so far plus 1, 0 for the first item.
constexpr bool ItemsConsistent() {
    // Each enumeration is checked by itself, so the same item name may occur in several of them.
    for (const EnumRow& e : kEnumerations) {
        for (std::size_t i = 0; i < e.items.size(); ++i) {
            // Starts at -1 so that the first item, with nothing before it, is expected to append
            // as 0. It is recomputed for each item from those before it, and it is complete when
            // the inner loop ends.
            std::int32_t largest = -1;
            for (std::size_t j = 0; j < i; ++j) {
                // Stricter than the append rule needs: explicit values may not repeat an earlier
                // number either, so each number in an enumeration leads back to exactly one name.
                if (SameNameNoCase(e.items[i].name, e.items[j].name) ||
                    e.items[i].value == e.items[j].value)
                    return false;
                largest = e.items[j].value > largest ? e.items[j].value : largest;
            }
            // For DT_DCOMPLEX the largest value before it is 13, so 14 is right. DT_ENUM is
            // explicit and skips this test; as an appended item with 30 it would fail, since 15 is
            // expected.
            if (e.items[i].how == ItemValue::Appended && e.items[i].value != largest + 1)
                return false;
        }
    }
    return true;
}

// The other checks look at the rows that are there and would not notice a row dropped by accident,
// unless another one names it. The fixed counts do, so adding or removing a row on purpose means
// changing the number here too.
static_assert(kEntityCount == 71 && kAttributeCount == 202 && kEnumerationCount == 7);
static_assert(EntityNamesUnique(), "two entities of one name");
// Also what guarantees that the climb in IsKindOf comes to an end, on which the attribute checks
// further down depend.
static_assert(SupertypesPrecede(), "a supertype must be an earlier row");
static_assert(NamesResolve(), "an attribute names an entity or enumeration that is no row");
static_assert(RowsInEntityOrder(), "attribute rows must follow the entities' order");
static_assert(AttributeNamesUnique(), "two attributes of one name on one entity");
// Depends on NamesResolve as well: a mistyped reference on a row with an inverse leaves no entity
// to search, so this message can appear along with that one.
static_assert(InversePartnersExist(),
              "an inverse partner is no attribute of its referenced entity");
static_assert(ItemsConsistent(), "enumeration items clash or do not append as listed");

} // namespace check

} // namespace Orvel::basemodel

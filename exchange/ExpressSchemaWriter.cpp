// EXPRESS schema files: the enumerations, then every entity with the type definitions its
// attributes need right behind it, each definition once per file.
#include "exchange/ExpressSchemaWriter.h"

#include "exchange/ExchangeTextOutput.h"
#include "exchange/StepTimeStamp.h"
#include "exchange/WriteWholeFile.h"
#include "model/ToAttributeOv.h"
#include "model/ToEntityOv.h"
#include "model/ToStructureOv.h"
#include "values/IEnumOv.h"
#include "values/StringUtilities.h"

#include <new>
#include <set>
#include <vector>

using ko::xel::StringBase;

namespace {

// The names of the select and named types a file has defined so far, compared without regard
// to case, and whether "t_date" and "t_unknown" were.
struct DefinedTypes {
    // EXPRESS identifiers ignore case, so two spellings of one name have to count as the same
    // definition.
    struct NoCase {
        bool operator()(const StringBase& a, const StringBase& b) const { return a.LessNoCase(b); }
    };
    std::set<StringBase, NoCase> names;
    bool date = false;
    bool unknown = false;
};

// FormatInteger answers how many characters it wrote, and only that part of the buffer is
// appended.
void AppendNumber(StringBase& text, std::int32_t value) {
    char digits[ko::xel::kIntegerTextCapacity];
    const int count = ko::xel::FormatInteger(digits, value);
    text.Append(StringBase(digits, digits + count));
}

// The attribute's reference and the later TYPE definition both take the name from here, so the two
// always agree. The number and entity name keep selects of different attributes apart: attribute 3
// of entity "Part" gives "sel_3_part".
StringBase AnonymousSelectName(std::int32_t attribute, const ToEntityOv& entity) {
    StringBase name(u"sel_");
    AppendNumber(name, attribute);
    name.Append(u'_');
    name.Append(entity.GetEntityName());
    return MakeLower(name);
}

// The base type of the attribute's line (after any OPTIONAL and collection) and its marker.
StringBase BaseType(std::int32_t& marker, std::int32_t n, const ToEntityOv& entity,
                    const ToStructureOv& store) {
    // WriteExpressAttributeType has already found this attribute non-null, so it is dereferenced
    // without another test.
    ToAttributeOv& attribute = *entity.GetAttributInfo(n);
    // The order of the tests decides the type: the logical flag wins over an enumeration, that
    // over a type string, and the data type comes last. The first two leave the marker at the
    // caller's 0, since no definition has to follow the entity for them.
    const std::int32_t logical = attribute.GetAttrBez(ATTR_LOGICAL);
    if (logical != 0) {
        return StringBase(logical == 1 ? u"BOOLEAN" : logical == 2 ? u"LOGICAL" : u"");
    }
    if (Orvel::IEnumOv* enumeration = attribute.GetEnumeration()) {
        return MakeLower(enumeration->GetName());
    }
    const std::int32_t typeString = attribute.GetAttrBez(ATTR_TYPE_STRING);
    const Orvel::cValTypOv type = attribute.GetAttrDataType();
    // On anything but a reference the type string is a named type, marked by its negated number:
    // type string 5 gives marker -5. On a reference it names a select instead, which is dealt with
    // after the switch.
    if (typeString != 0 && type != Orvel::TYP_REF) {
        marker = -typeString;
        return MakeLower(store.GetTypeString(typeString, 1));
    }
    switch (type) {
    case Orvel::TYP_NONE:
        marker = kExpressUnknownType;
        return StringBase(u"t_unknown");
    case Orvel::TYP_U8:
    case Orvel::TYP_I16:
    case Orvel::TYP_I32:
    case Orvel::TYP_I64:
    case Orvel::TYP_U64:
    // The unsigned 32- and 16-bit and the signed 8-bit types have no EXPRESS type of their
    // own; an empty one would make the schema unreadable.
    case Orvel::TYP_U32:
    case Orvel::TYP_U16:
    case Orvel::TYP_I8:
        return StringBase(u"INTEGER");
    case Orvel::TYP_F32:
    case Orvel::TYP_F64:
        return StringBase(u"REAL");
    case Orvel::TYP_TIME:
        marker = kExpressDateType;
        return StringBase(u"t_date");
    case Orvel::TYP_STRING:
        return StringBase(u"STRING");
    case Orvel::TYP_BLOB:
        return StringBase(u"BINARY");
    // The one case that leaves the switch without returning; what follows handles references only.
    case Orvel::TYP_REF:
        break;
    default:
        return StringBase();
    }
    const std::int32_t targets = attribute.CountSelectTypes();
    StringBase base;
    if (targets == 0) {
        base = u"???";
    } else if (targets == 1) {
        base = MakeLower(attribute.GetSelectType(1)->GetEntityName());
    } else if (typeString != 0) {
        marker = typeString;
        base = MakeLower(store.GetTypeString(typeString, 1));
    } else {
        // Without a type string the select has no name of its own, so one is made from the
        // attribute number and the entity.
        marker = kExpressAnonymousSelect;
        base = AnonymousSelectName(n, entity);
    }
    if (attribute.GetAttrBez(ATTR_INVERSE) == 1 && targets == 1) {
        // By number: a case-sensitive store may not find the lower-cased name.
        const StringBase inverse = entity.GetBaseAttrOfInverse(n);
        if (!inverse.IsEmpty()) {
            base.Append(u" FOR ");
            base.Append(MakeLower(inverse));
        }
    }
    return base;
}

// Enumerations and their items are counted from 0 here, while entities, attributes, subtypes and
// select targets are counted from 1.
void WriteEnumerations(ExchangeTextOutput& out, const ToStructureOv& store) {
    const std::int32_t count = store.CountEnumItems();
    for (std::int32_t e = 0; e < count; ++e) {
        Orvel::IEnumOv* enumeration = store.GetEnumItem(e);
        out.Put("TYPE ");
        out.PutAscii(enumeration->GetName());
        out.Put(" = ENUMERATION OF (\n");
        const std::int32_t items = enumeration->CountItems();
        for (std::int32_t i = 0; i < items; ++i) {
            out.Put("    ");
            out.PutAscii(enumeration->GetItemName(i));
            // The separator goes before the value's comment, so two items come out as "a, (* 0 *)"
            // and "b); (* 1 *)".
            out.Put(i + 1 < items ? "," : ");");
            out.Put(" (* ");
            out.PutInteger(enumeration->GetItemValue(i));
            out.Put(" *)\n");
        }
        // Without items the list still closes, so that the type reads back.
        if (items == 0) {
            out.Put(");\n");
        }
        out.Put("END_TYPE;\n\n");
    }
}

// Finishes the header that WriteEntity left open after the entity's name. The closing ";" is
// written even when there are neither subtypes nor supertypes.
void WriteTypeRelations(ExchangeTextOutput& out, const ToEntityOv& entity) {
    const std::int32_t subtypes = entity.CountSubtypes();
    if (subtypes > 0) {
        out.Put('\n');
        if (entity.GetAbstract() != 0) {
            out.Put(" ABSTRACT");
        }
        out.Put(" SUPERTYPE OF (");
        // A constraint outside 1 to 3 writes neither its word nor its parenthesis, so the
        // parentheses stay balanced.
        static const char* const kConstraints[] = {"", "ONEOF(", "AND(", "ANDOR("};
        const std::int32_t oneOf =
            entity.GetOneOf() >= 1 && entity.GetOneOf() <= 3 ? entity.GetOneOf() : 0;
        out.Put(kConstraints[oneOf]);
        for (std::int32_t s = 1; s <= subtypes; ++s) {
            out.Put("\n   ");
            out.PutAscii(MakeLower(entity.GetSubtype(s)->GetEntityName()));
            // The last subtype closes both the constraint's parenthesis and the outer one, or just
            // the outer one without a constraint. With constraint 1 and subtypes a and b the text
            // is "SUPERTYPE OF (ONEOF(a, b) )", apart from line breaks.
            out.Put(s < subtypes ? "," : oneOf != 0 ? ") )" : ")");
        }
    }
    const std::int32_t supertypes = entity.CountSupertypes();
    if (supertypes > 0) {
        out.Put("\n SUBTYPE OF (");
        for (std::int32_t s = 1; s <= supertypes; ++s) {
            out.PutAscii(MakeLower(entity.GetSupertype(s)->GetEntityName()));
            out.Put(s < supertypes ? ",\n    " : ")");
        }
    }
    out.Put(";\n");
}

// Entry a of the markers belongs to attribute a + 1. Attributes that WriteEntity skipped keep
// marker 0 and so define nothing here.
void WriteTypeDefinitions(ExchangeTextOutput& out, const std::vector<std::int32_t>& markers,
                          ToEntityOv& entity, const ToStructureOv& store, DefinedTypes& defined) {
    for (std::size_t a = 0; a < markers.size(); ++a) {
        const std::int32_t marker = markers[a];
        if (marker == 0) {
            continue;
        }
        // The reserved markers are positive too, so they have to be recognised before a positive
        // marker is taken as a type string number; otherwise 32000 would be looked up as type
        // string 32000.
        if (marker == kExpressDateType) {
            if (!defined.date) {
                defined.date = true;
                out.Put("\nTYPE t_date = STRING;\nEND_TYPE;\n");
            }
            continue;
        }
        if (marker == kExpressUnknownType) {
            if (!defined.unknown) {
                defined.unknown = true;
                out.Put("\nTYPE t_unknown = SELECT (\n  t_short,\n  t_long,\n  t_float,\n"
                        "  t_double,\n  t_string,\n  t_boolean );\nEND_TYPE;\n");
            }
            continue;
        }
        const auto n = static_cast<std::int32_t>(a + 1);
        // Must give the same name that BaseType put into the attribute's line, or the reference
        // would point to an undefined type.
        StringBase name = marker == kExpressAnonymousSelect
                              ? AnonymousSelectName(n, entity)
                              : MakeLower(store.GetTypeString(marker > 0 ? marker : -marker, 1));
        // The insertion both tests and records the name, so a type shared by several attributes or
        // entities is defined at its first use only.
        if (!defined.names.insert(name).second) {
            continue;
        }
        if (marker < 0) {
            // A named type of another type is defined once, so that a reader learns it.
            const StringBase underlying = store.GetTypeString(-marker, 2);
            if (store.GetTypeStringClass(-marker) == 3 && !underlying.IsEmpty()) {
                out.Put("\nTYPE ");
                out.PutAscii(name);
                out.Put(" = ");
                out.PutAscii(underlying);
                out.Put(";\nEND_TYPE;\n");
            }
            continue;
        }
        out.Put("\nTYPE ");
        out.PutAscii(name);
        out.Put(" = SELECT (");
        // BaseType sets a select marker only for two or more targets, so the loop runs and its
        // last pass closes the list.
        const ToAttributeOv& attribute = *entity.GetAttributInfo(n);
        const std::int32_t targets = attribute.CountSelectTypes();
        for (std::int32_t t = 1; t <= targets; ++t) {
            out.Put("\n  ");
            out.PutAscii(MakeLower(attribute.GetSelectType(t)->GetEntityName()));
            out.Put(t < targets ? "," : " );");
        }
        out.Put("\nEND_TYPE;\n");
    }
}

void WriteEntity(ExchangeTextOutput& out, ToEntityOv& entity, ToStructureOv& store,
                 DefinedTypes& defined) {
    // The name's line stays open because the supertype and subtype clauses belong to the same
    // statement, up to its ";".
    out.Put("\nENTITY ");
    out.PutAscii(MakeLower(entity.GetEntityName()));
    WriteTypeRelations(out, entity);
    // Sized for all attributes, including those skipped below, so that a marker's position still
    // gives its attribute number.
    const std::int32_t count = entity.CountAttributes();
    std::vector<std::int32_t> markers(static_cast<std::size_t>(count), 0);
    // The plain attributes first, then the inverse ones under one INVERSE.
    for (const bool inverse : {false, true}) {
        bool first = true;
        for (std::int32_t n = 1; n <= count; ++n) {
            const ToAttributeOv& attribute = *entity.GetAttributInfo(n);
            // Inherited attributes are declared by the supertype that owns them; repeating them
            // here would declare them twice.
            if (attribute.GetAttrBez(ATTR_INHERITED) == 1 ||
                (attribute.GetAttrBez(ATTR_INVERSE) == 1) != inverse) {
                continue;
            }
            // The heading waits for the first inverse attribute actually written, so an entity
            // without one gets no empty INVERSE section.
            if (inverse && first) {
                out.Put(" INVERSE\n");
            }
            first = false;
            // Besides giving the text, this call fills the attribute's marker, which
            // WriteTypeDefinitions needs afterwards.
            out.PutAscii(WriteExpressAttributeType(markers.data(), n, &entity, &store));
            out.Put(";\n");
        }
    }
    out.Put("END_ENTITY;\n");
    // EXPRESS allows no TYPE declaration inside an entity, so the definitions wait until
    // END_ENTITY has been written.
    WriteTypeDefinitions(out, markers, entity, store, defined);
}

void WriteSchema(ExchangeTextOutput& out, ToStructureOv& store) {
    StringBase schema = store.GetSchema();
    // SCHEMA needs an identifier after it, so a store without a schema name gets a fixed one.
    if (schema.IsEmpty()) {
        schema = u"trelk_mur1";
    }
    out.Put("SCHEMA ");
    out.PutAscii(schema);
    out.Put(";\n  (* ");
    out.PutAscii(StepTimeStamp());
    out.Put(" *)\n\n");
    WriteEnumerations(out, store);
    // One record for the whole file: a new one per entity would repeat shared types.
    DefinedTypes defined;
    const std::int32_t entities = store.CountEntities();
    for (std::int32_t e = 1; e <= entities; ++e) {
        ToEntityOv& entity = *store.GetEntityByIndex(e);
        // The STEP header entities belong to the data file, not to the model.
        if (entity.GetSchema() != u"header_schema") {
            WriteEntity(out, entity, store, defined);
        }
    }
    out.Put("\nEND_SCHEMA;\n");
}

} // namespace

// Answers an empty string, and leaves markers untouched, when the entity, the store or the
// attribute is missing. A complete line looks like "  parts : OPTIONAL SET [1:?] OF part".
StringBase WriteExpressAttributeType(std::int32_t* markers, std::int32_t attribute,
                                     ToEntityOv* entity, ToStructureOv* store) {
    const ToAttributeOv* info = entity != nullptr ? entity->GetAttributInfo(attribute) : nullptr;
    if (info == nullptr || store == nullptr) {
        return StringBase();
    }
    std::int32_t marker = 0;
    StringBase line(u"  ");
    line.Append(MakeLower(info->GetName()));
    line.Append(u" : ");
    if (info->GetAttrBez(ATTR_OPTIONAL) != 0) {
        line.Append(u"OPTIONAL ");
    }
    if (info->GetAggrType() == AGGR_SEQUENCE) {
        static const char16_t* const kCollections[] = {u"SET [", u"LIST [", u"BAG [", u"ARRAY ["};
        const std::int32_t kind = info->GetAttrBez(ATTR_AGGRTYPE);
        if (kind >= 0 && kind <= 3) {
            line.Append(kCollections[kind]);
        }
        std::int32_t lower = 0;
        std::int32_t upper = 0;
        info->GetSize(&lower, &upper);
        // Bounds that are not positive take their open form: lower 0 and upper 0 give "[0:?]",
        // lower 2 and upper 5 give "[2:5]".
        if (lower > 0) {
            AppendNumber(line, lower);
        } else {
            line.Append(u'0');
        }
        line.Append(u':');
        if (upper > 0) {
            AppendNumber(line, upper);
        } else {
            line.Append(u'?');
        }
        line.Append(u"] OF ");
    }
    line.Append(BaseType(marker, attribute, *entity, *store));
    // A caller that wants just the text may pass null; otherwise the array must reach at least to
    // this attribute's number. A 0 is stored too, replacing what an earlier call left there.
    if (markers != nullptr) {
        markers[attribute - 1] = marker;
    }
    return line;
}

Orvel::cErrCodeOv WriteExpressSchema(ToStructureOv* store, const StringBase& fileName) {
    if (store == nullptr) {
        return Orvel::ERR_NULL_OBJECT;
    }
    // The text goes through the buffered output, so the final Flush has to come before success can
    // be reported; its answer decides the result.
    return WriteWholeFile(fileName, [store](std::FILE* file) {
        ExchangeTextOutput out(file);
        WriteSchema(out, *store);
        return out.Flush() ? Orvel::ERR_OK : Orvel::ERR_PLUGIN_STATE;
    });
}

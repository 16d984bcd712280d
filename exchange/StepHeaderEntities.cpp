/*
 * Gives a header entity its text attributes from one table: rows whose entity name matches,
 * without regard to case, are added in table order. A name that is in no row adds nothing and
 * still answers ERR_OK.
 */
#include "exchange/StepHeaderEntities.h"

#include "foundation/StringBase.h"
#include "model/ToEntityOv.h"

namespace Orvel {
namespace {

struct HeaderAttribute {
    const char16_t* entity;
    const char16_t* attribute;
    bool sequence;
};

constexpr HeaderAttribute HeaderAttributes[] = {
    {u"file_description", u"description", true},
    {u"file_description", u"implementation_level", false},
    {u"file_name", u"name", false},
    {u"file_name", u"time_stamp", false},
    {u"file_name", u"author", true},
    {u"file_name", u"organization", true},
    {u"file_name", u"preprocessor_version", false},
    {u"file_name", u"originating_system", false},
    {u"file_name", u"authorisation", false},
    {u"file_schema", u"schema_identifiers", false},
};

} // namespace

cErrCodeOv AddStepHeaderAttributes(ToEntityOv& entity, bool schemaIdentifiersSequence) {
    const ko::xel::StringBase name = entity.GetEntityName();
    for (const HeaderAttribute& header : HeaderAttributes) {
        if (!name.EqualsNoCase(header.entity))
            continue;
        // The table holds schema_identifiers as a single value; only the caller's flag makes it a
        // sequence, so both callers can share the rows.
        const bool sequence =
            header.sequence || (schemaIdentifiersSequence &&
                                ko::xel::StringBase(header.attribute) == u"schema_identifiers");
        const cErrCodeOv code =
            entity.AddAttribute(header.attribute, TYP_STRING, sequence ? AGGR_SEQUENCE : AGGR_VALUE,
                                1, sequence ? 0 : 1);
        // A refused addition ends the loop, and the attributes added before it are not taken back
        // here.
        if (code != ERR_OK)
            return code;
    }
    return ERR_OK;
}

} // namespace Orvel

/* The grammar of the STEP and EXPRESS reader: one start symbol for both kinds of file, which
   the first keyword tells apart. Actions reach the read's state only through the context, and
   each runs under its guard, so no exception crosses the parser (its grown stacks would leak). */

%require "3.8"
%define api.pure full
%define api.prefix {stepexpr_}
%define api.value.type {Orvel::StepTokenValue}
%param {Orvel::StepReadContext& ctx}
/* The shift/reduce conflicts of the ignored clauses (statements run on while they can) and of
   the juxtaposed constraint items, all resolved by shifting. */
%expect 16

%code requires {
#include "exchange/StepTokenValue.h"
namespace Orvel {
class StepReadContext;
}
}

%code {
#include "exchange/StepReadContext.h"
#include "exchange/StepScanner.h"
#include "foundation/MemAlloc.h"

#define YYINITDEPTH 200
#define YYMAXDEPTH 10000
// The stacks grow on the task allocator; the context notes a failed growth.
#define YYMALLOC(bytes) ctx.AllocateParserStack(bytes)
#define YYFREE ko::xel::MemFree

#define ACT(call)                                                                                 \
    if (!ctx.Run([&]() -> bool { return call; }))                                                 \
    YYABORT

int stepexpr_lex(STEPEXPR_STYPE* value, Orvel::StepReadContext& ctx);
void stepexpr_error(Orvel::StepReadContext& ctx, const char* message);
}

%token T_ISO_BEGIN T_ISO_END T_HEADER T_DATA T_ENDSEC T_INSTANCE_NAME T_LOGICAL T_ENUMERATION
%token T_SCHEMA T_SCHEMA_END T_ENTITY T_ENTITY_END T_TYPE T_TYPE_END T_SUPERTYPE T_SUBTYPE
%token T_ABSTRACT_SUPERTYPE T_CONSTRAINT T_ENUMERATION_KEYWORD T_SELECT T_FUNCTION
%token T_FUNCTION_END T_RULE T_RULE_END T_DERIVE T_UNIQUE T_WHERE T_STRING T_BASE_TYPE T_FOR
%token T_OPTIONAL T_INVERSE T_SELF T_IDENTIFIER T_OF T_AGGREGATE_OPEN T_AGGREGATE_CLOSE
%token T_QUESTION T_INTEGER T_REAL T_BLANKS T_POINT T_OTHER
/* Never accepted: a byte above 127, a scanner that failed. */
%token T_HIGH_BYTE T_SCANNER_FAILED

%%

file
    : express_schema
    | step_file
    | error { ctx.FileError(); YYABORT; }
    ;

/* STEP physical files */

step_file
    : T_ISO_BEGIN header_section data_section T_ISO_END { ACT(ctx.Step().FileEnd()); }
    ;

header_section
    : T_HEADER header_records T_ENDSEC { ACT(ctx.Step().HeaderEnd()); }
    ;

header_records
    : header_record
    | header_records header_record
    ;

header_record
    : header_name value_list ';' { ctx.RecordDone(); }
    ;

header_name
    : T_IDENTIFIER { ACT(ctx.Step().HeaderRecord($1)); }
    ;

data_section
    : T_DATA data_records T_ENDSEC { ACT(ctx.Step().DataEnd()); }
    | T_DATA T_ENDSEC { ACT(ctx.Step().DataEnd()); }
    ;

data_records
    : data_record
    | data_records data_record
    ;

data_record
    : data_head value_list ';' { ctx.RecordDone(); }
    ;

data_head
    : T_INSTANCE_NAME '=' T_IDENTIFIER { ACT(ctx.Step().RecordHead($1, $3)); }
    ;

value_list
    : list_open values list_close
    | list_open list_close
    ;

list_open
    : '(' { ACT(ctx.Step().ListOpen()); }
    ;

list_close
    : ')' { ACT(ctx.Step().ListClose()); }
    ;

values
    : value
    | values comma value
    ;

comma
    : ',' { ACT(ctx.Step().Comma()); }
    ;

value
    : T_INTEGER { ACT(ctx.Step().IntegerValue($1)); }
    | T_REAL { ACT(ctx.Step().RealValue($1)); }
    | T_STRING { ACT(ctx.Step().StringValue($1)); }
    | T_ENUMERATION { ACT(ctx.Step().EnumerationValue($1)); }
    | T_LOGICAL { ACT(ctx.Step().LogicalValue($1)); }
    | T_INSTANCE_NAME { ACT(ctx.Step().ReferenceValue($1)); }
    | '$' { ACT(ctx.Step().Dollar()); }
    | '*' { ACT(ctx.Step().Star()); }
    | value_list
    ;

/* EXPRESS schemas */

/* A schema without items is what the writer makes of an empty model. */
express_schema
    : schema_head schema_items T_SCHEMA_END { ACT(ctx.Express().SchemaEnd()); }
    | schema_head T_SCHEMA_END { ACT(ctx.Express().SchemaEnd()); }
    ;

schema_head
    : T_SCHEMA T_BLANKS T_IDENTIFIER ';' { ACT(ctx.Express().SchemaHead($3)); }
    ;

schema_items
    : schema_item { ctx.RecordDone(); }
    | schema_items schema_item { ctx.RecordDone(); }
    ;

schema_item
    : entity_declaration
    | type_declaration
    | rule_declaration
    | function_declaration
    ;

entity_declaration
    : entity_head entity_parts T_ENTITY_END ';'
    | entity_head T_ENTITY_END ';'
    ;

entity_head
    : T_ENTITY T_IDENTIFIER { ACT(ctx.Express().EntityHead($2)); }
    ;

entity_parts
    : entity_part
    | entity_parts entity_part
    ;

entity_part
    : type_relation
    | attribute_declaration
    | T_INVERSE { ACT(ctx.Express().Inverse()); }
    | derive_clause
    | unique_clause
    | where_clause
    ;

type_relation
    : supertype_clause ';'
    | supertype_clause subtype_clause ';'
    | subtype_clause supertype_clause ';'
    | subtype_clause ';'
    | ';'
    ;

subtype_clause
    : T_SUBTYPE '(' name_list ')' { ACT(ctx.Express().SubtypeClause()); }
    ;

supertype_clause
    : supertype_keyword { ACT(ctx.Express().SupertypeClause()); }
    | supertype_keyword constraint_part { ACT(ctx.Express().SupertypeClause()); }
    ;

supertype_keyword
    : T_ABSTRACT_SUPERTYPE { ACT(ctx.Express().SupertypeKeyword(true)); }
    | T_SUPERTYPE { ACT(ctx.Express().SupertypeKeyword(false)); }
    ;

constraint_part
    : constraint_item
    | '(' constraint_item ')'
    | '(' constraint_item constraint_item ')'
    | '(' constraint_item constraint_item constraint_item ')'
    ;

constraint_item
    : T_CONSTRAINT '(' name_list ')' { ACT(ctx.Express().Constraint(&$1)); }
    | T_CONSTRAINT T_IDENTIFIER { ACT(ctx.Express().Constraint(&$1)); }
    | name_list { ACT(ctx.Express().Constraint(nullptr)); }
    ;

name_list
    : name_element
    | name_list ',' name_element
    ;

name_element
    : T_IDENTIFIER { ACT(ctx.Express().Name($1)); }
    | '(' T_IDENTIFIER T_CONSTRAINT T_IDENTIFIER ')' { ACT(ctx.Express().Name($2) && ctx.Express().Name($4)); }
    ;

attribute_declaration
    : attribute_name ':' attribute_type ';' { ACT(ctx.Express().AttributeDeclaration()); }
    ;

attribute_name
    : T_IDENTIFIER { ACT(ctx.Express().AttributeName($1)); }
    | T_SELF T_IDENTIFIER T_POINT T_IDENTIFIER { ACT(ctx.Express().AttributeName($4)); }
    ;

attribute_type
    : element_type
    | aggregate element_type
    | aggregate aggregate element_type
    | optional element_type
    | optional aggregate element_type
    | optional aggregate aggregate element_type
    ;

optional
    : T_OPTIONAL { ACT(ctx.Express().Optional()); }
    ;

aggregate
    : T_AGGREGATE_OPEN T_INTEGER ':' T_INTEGER T_AGGREGATE_CLOSE { ACT(ctx.Express().Aggregate($1, $2, &$4)); }
    | T_AGGREGATE_OPEN T_INTEGER ':' T_QUESTION T_AGGREGATE_CLOSE { ACT(ctx.Express().Aggregate($1, $2, nullptr)); }
    ;

element_type
    : simple_type
    | T_UNIQUE T_BLANKS simple_type
    | simple_type T_FOR T_IDENTIFIER { ACT(ctx.Express().InverseFor($3)); }
    ;

simple_type
    : T_IDENTIFIER { ACT(ctx.Express().TypeIdentifier(&$1)); }
    | T_QUESTION T_QUESTION T_QUESTION { ACT(ctx.Express().TypeIdentifier(nullptr)); }
    | T_BASE_TYPE { ACT(ctx.Express().BaseType($1, nullptr)); }
    | T_BASE_TYPE '(' T_INTEGER ')' { ACT(ctx.Express().BaseType($1, &$3)); }
    ;

type_declaration
    : T_TYPE T_IDENTIFIER '=' type_definition T_TYPE_END ';' { ACT(ctx.Express().TypeDeclaration($2)); }
    | T_TYPE T_IDENTIFIER '=' type_definition where_clause T_TYPE_END ';' { ACT(ctx.Express().TypeDeclaration($2)); }
    ;

type_definition
    : T_ENUMERATION_KEYWORD T_OF '(' name_list ')' ';' { ACT(ctx.Express().TypeKind(1)); }
    | T_ENUMERATION_KEYWORD T_OF '(' ')' ';' { ACT(ctx.Express().TypeKind(1)); }
    | T_SELECT '(' name_list ')' ';' { ACT(ctx.Express().TypeKind(2)); }
    | underlying_type ';' { ACT(ctx.Express().TypeKind(3)); }
    | aggregate underlying_type ';' { ACT(ctx.Express().TypeKind(3)); }
    ;

underlying_type
    : T_IDENTIFIER { ACT(ctx.Express().Name($1)); }
    | T_BASE_TYPE { ACT(ctx.Express().Name($1)); }
    | T_BASE_TYPE '(' T_INTEGER ')' { ACT(ctx.Express().SizedUnderlyingType($1)); }
    ;

derive_clause
    : T_DERIVE statements
    ;

unique_clause
    : T_UNIQUE T_IDENTIFIER statements
    | T_UNIQUE T_BLANKS T_IDENTIFIER statements
    ;

where_clause
    : T_WHERE T_IDENTIFIER statements
    | T_WHERE T_BLANKS T_IDENTIFIER statements
    ;

rule_declaration
    : T_RULE T_IDENTIFIER T_FOR body T_RULE_END ';'
    ;

function_declaration
    : T_FUNCTION T_IDENTIFIER '(' body T_FUNCTION_END ';'
    ;

body
    : body_item
    | body body_item
    ;

body_item
    : statement
    | T_WHERE
    ;

statements
    : statement
    | statements statement
    ;

statement
    : statement_tokens ';'
    ;

statement_tokens
    : statement_token
    | statement_tokens statement_token
    ;

statement_token
    : ':' | T_BASE_TYPE | T_UNIQUE | '(' | ')' | '=' | ',' | T_SELF | T_OF | T_CONSTRAINT
    | T_BLANKS | T_INTEGER | T_REAL | T_STRING | T_POINT | T_AGGREGATE_OPEN | T_QUESTION
    | T_AGGREGATE_CLOSE | T_IDENTIFIER | T_ENUMERATION | T_OTHER | '$' | '*'
    ;

%%

int stepexpr_lex(STEPEXPR_STYPE* value, Orvel::StepReadContext& ctx) {
    return ctx.NextToken(value);
}

void stepexpr_error(Orvel::StepReadContext& ctx, const char* message) {
    ctx.ParserMessage(message);
}

namespace Orvel {

int ParseStepOrExpress(StepReadContext& context) {
    return stepexpr_parse(context);
}

} // namespace Orvel

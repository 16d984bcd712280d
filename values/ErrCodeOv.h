// Result codes. Every component operation returns one (0 for success) and every interface
// operation throws one on failure, also across the library boundary into plugins; a code covers a
// family of conditions, the operations say which condition they mean.
#pragma once

#include "foundation/MivosrApi.h"

#include <cstdint>

namespace Orvel {

// Default visibility, so a plugin built apart from the library catches the thrown code by type.
enum MIVOSR_API cErrCodeOv : std::int32_t {
    ERR_OK = 0,
    // Operation or combination not supported: no conversion between the two value types, channel
    // matrix operations, an unsupported base-model kind or save option, reference counting of
    // stack-held plugin-side interfaces.
    ERR_NOT_SUPPORTED = 1,
    ERR_ATTR_NUMBER = 11, // attribute (channel) number out of range
    // Index, position or count out of range; enumeration value already used.
    ERR_RANGE = 14,
    ERR_WHICH_INST = 15,     // instance selection not supported by the operation or the plugin
    ERR_INST_NOT_FOUND = 16, // instance not found or not in the required state
    ERR_NAMESPACE_SET = 17,  // namespace already set
    // Value type not allowed here (0, 10, unknown, or not taken by the store), or a value outside
    // the destination type's range.
    ERR_TYPE_NOT_ALLOWED = 20,
    ERR_NO_DATA = 21,            // no data or no object where one is required
    ERR_ENTITY_NOT_ALLOWED = 22, // operation not allowed on this entity
    // Type mismatch (typed getter on another type, arrays of different types, references where
    // values are required); specifier index out of range.
    ERR_TYPE_MISMATCH = 23,
    ERR_AGGREGATE = 24,           // not supported for this aggregate kind or specifier value
    ERR_PLUGIN_REFERENCE = 25,    // external instance; plugin already attached for serialisation
    ERR_NOT_SET = 26,             // value not set (its set flag is clear; array without data)
    ERR_ENUMERATION = 27,         // unknown enumeration or item name; item name exists
    ERR_NO_TARGET_STORE = 29,     // no target store for a copy
    ERR_STEP_HEADER = 30,         // STEP header entities or header instances cannot be had
    ERR_ENTITY = 31,              // unknown entity name or number
    ERR_SUPERTYPE_LIST = 32,      // supertype list: no memory, not derived from the base element
    ERR_SUBTYPE_LIST = 33,        // subtype list problem
    ERR_NULL_OBJECT = 34,         // null, foreign or abstract instance or entity
    ERR_ATTR_NOT_FOUND = 35,      // attribute not found
    ERR_NEGATIVE_LENGTH = 37,     // negative channel length
    ERR_NO_PLUGIN_INTERFACE = 39, // no plugin interface or no driver object
    ERR_ENTITY_HAS_INSTANCES = 40,
    // Instance attributes not allowed, or an external instance where an internal one is required.
    ERR_INST_ATTR_NOT_ALLOWED = 41,
    ERR_WRITE_PROTECTED = 42, // model is write-protected
    ERR_ALREADY_PRESENT = 50, // supertype, subtype or entity already present
    ERR_NAME_EXISTS = 51,     // an attribute or instance attribute of that name already exists
    // Plugin state: none attached, one already attached, or required driver functions missing;
    // output file not opened.
    ERR_PLUGIN_STATE = 60,
    ERR_PLUGIN_FUNCTION = 61, // plugin function not supported
    // Input file cannot be opened; plugin entry point or plugin interface missing.
    ERR_CANNOT_OPEN = 62,
    // Object busy or missing: a fill pending, the library's own module handle not found, a text
    // that could not be parsed, a plugin instance pending deletion, a foreign plugin exception.
    ERR_BUSY = 65,
    ERR_NO_SAVE_TARGET = 67,
    ERR_VALUE_COUNT = 74, // the plugin delivered a different number of values than asked
    // Swap file unavailable; also schema file not opened, stored filter set incomplete.
    ERR_SWAP_FILE = 80,
    ERR_NO_MEMORY = 81,
    ERR_DISK_SPACE = 84,   // not enough free disk space for the swap file
    ERR_NO_CONVERTER = 85, // stored and requested value types differ and no converter is given
    ERR_NO_OPERANDS = 150, // no valid operand values
    ERR_NO_CRITERION = 151,
    ERR_NULL_FILTER = 152,
    ERR_CLOSING_PARENTHESIS = 154, // closing parenthesis without an opening one
    ERR_OPEN_PARENTHESIS = 155,    // parentheses left open
    ERR_FILTER_SYNTAX = 156,
    ERR_FILTER_ELEMENT = 157, // unknown filter element kind or operator
    ERR_NO_OPERAND = 158,     // select criterion without operand
};

} // namespace Orvel

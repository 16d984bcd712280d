// The selectors of ToStructureOv::SetGlobals: one store setting each. Codes not named here are
// accepted and change nothing.
#pragma once

#include <cstdint>

enum cGlobalsCodeOv : std::int32_t {
    // Restores the no-value markers, selectors 31 and 39 and the float, double and time formats.
    GLOB_DEFAULTS = 0,

    // No-value markers by value type; the number, real or text argument as each one states.
    GLOB_NOVALUE_B = 11,    // type 1, the number's low 8 bits
    GLOB_NOVALUE_S = 12,    // type 2, the number's low 16 bits
    GLOB_NOVALUE_L = 13,    // type 3, the number's low 32 bits
    GLOB_NOVALUE_N = 14,    // type 4, the whole number
    GLOB_NOVALUE_F = 15,    // type 5, the real rounded to single precision
    GLOB_NOVALUE_D = 16,    // type 6, the real
    GLOB_NOVALUE_T = 17,    // type 7, the real as seconds from 0000-01-01
    GLOB_NOVALUE_CS = 18,   // type 8, the text
    GLOB_NOVALUE_INST = 19, // type 9, the number as an instance pointer
    GLOB_NOVALUE_U = 41,    // type 11, the whole number

    // Format strings of value types 1 to 8 (selector minus 20) and 11, from the text; the
    // converter keeps only those of float, double and time.
    GLOB_FORMAT_B = 21,
    GLOB_FORMAT_S = 22,
    GLOB_FORMAT_L = 23,
    GLOB_FORMAT_N = 24,
    GLOB_FORMAT_F = 25,
    GLOB_FORMAT_D = 26,
    GLOB_FORMAT_T = 27,
    GLOB_FORMAT_CS = 28,
    GLOB_FORMAT_U = 42,

    // Swap settings, compare on undo and two settings kept without effect, from the number
    // (the folder from the text).
    GLOB_KEPT_31 = 31,
    GLOB_SWAP_MODE = 33,       // -1 never, 1 always, any other value by free memory
    GLOB_SWAP_RESERVE = 34,    // bytes of physical memory a growth must leave free
    GLOB_SWAP_SHARE = 35,      // percent of the free memory a growth may take
    GLOB_SWAP_FOLDER = 36,     // removes stale swap files first
    GLOB_SWAP_CHUNK = 37,      // values per swap chunk, taken only above 0
    GLOB_COMPARE_ON_UNDO = 38, // equal values written under undo record nothing
    GLOB_KEPT_39 = 39,
};

// The kinds of instances: the state of one instance, which instances an entity operation
// addresses, and what making an instance external does with its in-memory data.
#pragma once

#include <cstdint>

// The state of one instance (ToInstOv::WhichInstance).
enum cInstTypOv : std::int32_t {
    INST_INTERNAL = 0,       // in memory, bound to no plugin instance
    INST_EXTERNAL = 1,       // every value comes from the plugin
    INST_INTERNAL_BOUND = 2, // in memory and bound to a plugin instance
};

// Which instances of an entity are counted, listed or deleted.
enum cWhichInstOv : std::int32_t {
    WHICH_INTERNAL = 0,            // state 0
    WHICH_BOUND = 1,               // states 1 and 2
    WHICH_PLUGIN = 2,              // the attached plugin's instances, asked from the plugin
    WHICH_ALL = 3,                 // every instance of the entity in the store
    WHICH_INTERNAL_AND_PLUGIN = 4, // as 0, followed by the plugin's (as 2)
};

// What MakeExtern does with the in-memory data after a successful write.
enum cMakeExternTypeOv : std::int32_t {
    MAKE_EXTERN_REPLACE = 0, // replaced by the plugin-backed implementation
    MAKE_EXTERN_KEEP = 1,    // any value other than 0 keeps them
};

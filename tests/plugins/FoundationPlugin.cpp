// A plugin-like module built apart from libmivosr: it makes strings and lists whose buffers the
// host frees, frees what the host made, and throws library exceptions for the host to catch.
#include "foundation/MivosrApi.h"
#include "foundation/SafeInteger.h"
#include "foundation/StringBase.h"
#include "foundation/Vector.h"

#include <new>

using ko::xel::StringBase;
using ko::xel::Vector;

extern "C" {

// Builds a string in the host's storage; the host destroys it.
MIVOSR_API void PluginMakeString(void* storage) {
    new (storage) StringBase(u"made by the plugin");
}

// Builds a list of three names in the host's storage; the host destroys it.
MIVOSR_API void PluginMakeList(void* storage) {
    auto* list = new (storage) Vector<StringBase>();
    list->PushBack(StringBase(u"first"));
    list->PushBack(StringBase(u"second"));
    list->PushBack(StringBase(u"third"));
}

// Grows a string the host made (its buffer is reallocated here) and then frees a list the host
// made.
MIVOSR_API void PluginGrowAndFree(StringBase* text, Vector<StringBase>* list) {
    text->Append(u" and grown by the plugin");
    list->~Vector<StringBase>();
}

// Overflows a checked size inside the plugin's own code.
MIVOSR_API void PluginOverflow() {
    ko::xel::SafeInteger(0xFFFFFFFFu).AddAssign(1);
}

} // extern "C"

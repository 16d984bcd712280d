// A host that uses the installed library through its public headers only: a name comparison, a
// conversion of numbers into texts and an exception caught by type across the library boundary.
#include "foundation/Exception.h"
#include "foundation/NarrowString.h"
#include "foundation/StringBase.h"
#include "values/ToConvertOv.h"

#include <cstdio>

int main() {
    const ko::xel::StringBase name(u"AoMeasurement");
    if (!name.EqualsNoCase(ko::xel::StringBase(u"aomeasurement"))) {
        std::puts("names that differ in case only compare unequal");
        return 1;
    }

    const double values[2] = {1.5, -0.25};
    ko::xel::StringBase texts[2];
    const Orvel::ToConvertOv converter;
    if (converter.Convert(texts, Orvel::TYP_STRING, values, Orvel::TYP_F64, 2, nullptr) !=
        Orvel::ERR_OK) {
        std::puts("conversion failed");
        return 1;
    }

    try {
        name.Substring(100, 1);
        std::puts("no exception for an offset beyond the text");
        return 1;
    } catch (const ko::xel::exception::OutOfRange&) {
    }

    std::printf("consumer: %s %s\n", ko::xel::NarrowString(texts[0]).CStr(),
                ko::xel::NarrowString(texts[1]).CStr());
    return 0;
}

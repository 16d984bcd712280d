// Example host program: walks the typical use of the library as far as it is built. Today that is
// the foundation (names, lists, code pages, files) and the time values of the data model.
#include "foundation/NarrowString.h"
#include "foundation/StringBase.h"
#include "foundation/TextToDouble.h"
#include "foundation/TimeFormat.h"
#include "foundation/Vector.h"
#include "foundation/osdep/TempFiles.h"
#include "foundation/osdep/path.h"
#include "values/GibWertLaenge.h"
#include "values/ToTimeOv.h"
#include "values/ValTypOv.h"

#include <cstdio>
#include <exception>

namespace {

using ko::xel::NarrowString;
using ko::xel::StringBase;

void Print(const char* label, const StringBase& text) {
    std::printf("%s%s\n", label, NarrowString(text).CStr());
}

// Entity names are compared without regard to case under the user's locale.
void Names() {
    ko::xel::Vector<StringBase> names;
    for (const char16_t* name : {u"AoMeasurement", u"AoTest", u"aomeasurement"}) {
        names.PushBack(StringBase(name));
    }
    std::printf("%u names; \"%s\" and \"%s\" are %s\n", names.Size(),
                NarrowString(*names.At(0)).CStr(), NarrowString(*names.At(2)).CStr(),
                names.At(0)->EqualsNoCase(*names.At(2)) ? "one name" : "two names");
}

// A measurement's start time as the 23-digit text of the data model and through a format string.
void Times() {
    const Orvel::ToTimeOv start("20261226093015123456789");
    char digits[24];
    start.FormatDigits(23, digits);
    std::printf("start time digits: %s\n", digits);

    std::int16_t y, mo, d, h, mi, s, ms, us, ns;
    start.GetParts(y, mo, d, h, mi, s, ms, us, ns);
    ko::util::conv::TimeFields fields;
    fields.year = y;
    fields.month = mo;
    fields.day = d;
    fields.hour = h;
    fields.minute = mi;
    fields.second = s;
    fields.fraction = (ms * 1000000 + us * 1000 + ns) * 1e-9;
    ko::util::conv::ITimeFormat* format =
        ko::util::conv::CreateTimeFormat(StringBase(u"YYYY-MM-DD hh:mm:ss.ffffff"));
    Print("formatted: ", format->Format(fields));
    format->Release();
}

// Values arrive as text in any locale; the library reads them the same everywhere.
void Numbers() {
    std::printf("TextToDouble(\"  -1.25e3\") = %g\n", TextToDouble(u"  -1.25e3"));
    std::printf("element size of a double channel value: %d bytes, of a text value: %d bytes\n",
                Orvel::GibWertLaenge(Orvel::TYP_F64), Orvel::GibWertLaenge(Orvel::TYP_STRING));
}

// The swap folder of a store lives below the temporary folder.
void Folders() {
    StringBase swapFolder =
        ko::xel::osdep::Combine(ko::xel::osdep::GetTempFolder(), StringBase(u"mivosr-example"));
    ko::xel::osdep::AppendPathSeparator(swapFolder);
    Print("a swap folder would be: ", swapFolder);
}

} // namespace

int main() {
    try {
        std::printf("mivosr example host\n");
        Names();
        Times();
        Numbers();
        Folders();
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "failed: %s\n", e.what());
        return 1;
    }
}

/*
 * Makes reference-counted time formats in either of two dialects. Each public factory picks the
 * implementation class, and one shared template builds the object, sets its format and hands over
 * the only reference, which the caller gives back with Release.
 */
#include "foundation/TimeFormat.h"

#include "foundation/TimeFormatImp.h"
#include "foundation/TimeFormatImp_1_3.h"

namespace ko::util::conv {

namespace {

// A new format object of the dialect Imp, with the count 1 and the format set; released again
// if setting the format throws.
template <class Imp>
ITimeFormat* CreateFormat(const ko::xel::StringBase& format, const ko::xel::StringBase* letters) {
    // Outside the try because a throw here leaves no object to release.
    Imp* object = new Imp;
    try {
        if (letters != nullptr) {
            // With letters "ymdhnsf", "hh:nn" becomes "hh:mm": n is at index 4, the place of m.
            object->SetFormatLetters(format, *letters);
        } else {
            object->SetFormat(format);
        }
    } catch (...) {
        // Drops the count from 1 to 0, which frees the object.
        object->Release();
        throw;
    }
    return object;
}

} // namespace

ITimeFormat* CreateTimeFormat(const ko::xel::StringBase& format) {
    return CreateFormat<TimeFormatImp>(format, nullptr);
}

ITimeFormat* CreateTimeFormat(const ko::xel::StringBase& format,
                              const ko::xel::StringBase& letters) {
    return CreateFormat<TimeFormatImp>(format, &letters);
}

ITimeFormat* CreateTimeFormat_1_3(const ko::xel::StringBase& format) {
    return CreateFormat<compatibility::TimeFormatImp_1_3>(format, nullptr);
}

ITimeFormat* CreateTimeFormat_1_3(const ko::xel::StringBase& format,
                                  const ko::xel::StringBase& letters) {
    // The pointer to letters is used only during this call; the object keeps just its tokens.
    return CreateFormat<compatibility::TimeFormatImp_1_3>(format, &letters);
}

} // namespace ko::util::conv

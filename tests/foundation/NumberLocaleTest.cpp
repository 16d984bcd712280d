// Time texts and decimal numbers must not change with the process locale: under a locale whose
// decimal point is a comma, the C library's number functions read and write differently.
#include "foundation/TextToDouble.h"
#include "foundation/TimeFormat.h"

#include "foundation/StringBase.h"
#include "tests/DecimalLocale.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

using ko::util::conv::TimeFields;
using ko::xel::StringBase;

// What the formatter and the decimal reader give for a fixed set of inputs.
struct Results {
    std::u16string text;
    TimeFields bySeparators;
    TimeFields byWidths;
    double narrow = 0.0;
    double wide = 0.0;

    bool operator==(const Results&) const = default;
};

Results Compute() {
    Results results;
    ko::util::conv::ITimeFormat* format =
        ko::util::conv::CreateTimeFormat(u"YYYY-MM-DD hh:mm:ss.fff pp");
    const StringBase text = format->Format(TimeFields{2024, 1, 5, 21, 3, 7, 0.1234});
    results.text.assign(text.CStr(), text.Size());
    results.bySeparators = format->Parse(StringBase(u"2024-01-05 09:03:07.250 PM"));
    format->SetFormat(u"hhmmss.ff");
    results.byWidths = format->Parse(StringBase(u"090307.75"));
    format->Release();
    results.narrow = TextToDouble("1.5");
    results.wide = TextToDouble(u"-2.5e3");
    return results;
}

TEST(NumberLocale, ResultsStayUnderADecimalCommaLocale) {
    const Results inC = Compute();
    ASSERT_EQ(u"2024-01-05 09:03:07.1234 pm", inC.text);
    ASSERT_EQ(0.25, inC.bySeparators.fraction);
    ASSERT_EQ(0.75, inC.byWidths.fraction);
    ASSERT_EQ(-2500.0, inC.wide);
    const DecimalLocale comma("de_DE");
    if (!comma.Active()) {
        GTEST_SKIP() << "no locale with a decimal comma can be set on this machine";
    }
    ASSERT_EQ(1.0, std::strtod("1.5", nullptr)) << "the C library now reads a decimal comma";
    const Results inComma = Compute();
    EXPECT_TRUE(inC == inComma);
    EXPECT_EQ(inC.text, inComma.text);
}

// Where no comma locale can be had, the sources show the same: the number code calls none of the
// C library's locale-dependent functions.
TEST(NumberLocale, NumberCodeCallsNoLocaleDependentFunction) {
    const std::filesystem::path root =
        std::filesystem::path(MIVOSR_TEST_DATA_DIR).parent_path().parent_path();
    const char* const sources[] = {"foundation/TextToDouble.cpp", "foundation/TimeFormat.cpp",
                                   "foundation/TimeFormatBase.cpp", "foundation/TimeFormatImp.cpp",
                                   "foundation/TimeFormatImp_1_3.cpp"};
    const char* const forbidden[] = {"printf(",     "scanf(",       "strtod",    "strtol",
                                     "strtoul",     "atof(",        "atoi(",     "atol(",
                                     "isdigit(",    "isspace(",     "setlocale", "localeconv",
                                     "std::locale", "stringstream", "std::stod", "std::to_string"};
    for (const char* source : sources) {
        SCOPED_TRACE(source);
        std::ifstream file(root / source);
        ASSERT_TRUE(file) << "cannot read the source";
        std::stringstream text;
        text << file.rdbuf();
        for (const char* name : forbidden) {
            EXPECT_EQ(std::string::npos, text.str().find(name)) << name;
        }
    }
}

} // namespace

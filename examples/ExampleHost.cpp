// Example host program: shows each layer of the library that is built, once, with output that says
// what each line demonstrates. It uses the installed (public) headers only. A layer is one
// function in the table at the end; later layers (the store, its instances, the files) add theirs.
#include "foundation/NarrowString.h"
#include "foundation/StringBase.h"
#include "foundation/TextToDouble.h"
#include "foundation/Time128.h"
#include "foundation/TimeFormat.h"
#include "foundation/Vector.h"
#include "foundation/osdep/DirectoryTree.h"
#include "foundation/osdep/FileOperations.h"
#include "foundation/osdep/PathText.h"
#include "foundation/osdep/TempFiles.h"
#include "model/ToEntityOv.h"
#include "model/ToInstOv.h"
#include "model/ToStructureOv.h"
#include "values/GibWertLaenge.h"
#include "values/ToChaSwapOv.h"
#include "values/ToConvertOv.h"
#include "values/ToGenValsOv.h"
#include "values/ToTimeOv.h"
#include "values/ValTypOv.h"

#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

using ko::xel::NarrowString;
using ko::xel::StringBase;

// Text for the terminal: the library's UTF-16 narrowed to ASCII ("?" for anything else).
NarrowString Ascii(const StringBase& text) {
    return NarrowString(text);
}

const char* YesNo(bool answer) {
    return answer ? "yes" : "no";
}

// Entity and attribute names are one name whatever their letter case.
void NamesAndLists() {
    ko::xel::Vector<StringBase> names;
    for (const char16_t* name : {u"AoMeasurement", u"AoTest", u"aomeasurement"}) {
        names.PushBack(StringBase(name));
    }
    std::printf("  a list of %u names; \"%s\" and \"%s\" name the same entity (case is ignored): "
                "%s\n",
                names.Size(), Ascii(*names.At(0)).CStr(), Ascii(*names.At(2)).CStr(),
                YesNo(names.At(0)->EqualsNoCase(*names.At(2))));
}

// 8-bit text of other programs arrives in a code page; the library converts both ways.
void RoundTrip(const char* codePage, const char16_t* text, const char* shown) {
    const char16_t* end = text;
    while (*end != u'\0') {
        ++end;
    }
    const NarrowString bytes = NarrowString::FromCodePage(text, end, codePage);
    std::printf("  %s in %s is the bytes", shown,
                codePage[0] == '\0' ? "the ANSI code page (windows-1252)" : codePage);
    for (std::uint32_t i = 0; i < bytes.Length(); ++i) {
        std::printf(" %02X", static_cast<unsigned char>(bytes.CStr()[i]));
    }
    const StringBase back =
        StringBase::FromCodePage(bytes.CStr(), bytes.CStr() + bytes.Length(), codePage);
    std::printf("; read back, the text is unchanged: %s\n", YesNo(back == text));
}

void CodePages() {
    RoundTrip("", u"Gr\u00FC\u00DFe", "\"Gr\\u00FC\\u00DFe\" (German)");
    RoundTrip("cp932", u"\u6E2C\u5B9A\u5024 Ch1", "\"\\u6E2C\\u5B9A\\u5024 Ch1\" (Japanese)");
}

// Times are 128-bit counts; a format string writes them.
void Times() {
    const Orvel::ToTimeOv start("20261226093015123456789");
    char digits[24];
    start.FormatDigits(23, digits);
    std::printf("  a measurement start as the model's 23-digit text: %s\n", digits);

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
        ko::util::conv::CreateTimeFormat(StringBase(u"DD.MM.YYYY hh:mm:ss"));
    std::printf("  the same time through the format \"DD.MM.YYYY hh:mm:ss\": %s\n",
                Ascii(format->Format(fields)).CStr());
    format->Release();
}

// Numbers in text are read the same in every locale.
void DecimalText() {
    std::printf("  \"  -1.25e3\" read as a number (independent of the process locale): %g\n",
                TextToDouble(u"  -1.25e3"));
}

// The swap folder of a store lives below the temporary folder.
void Paths() {
    StringBase folder =
        ko::xel::osdep::Combine(ko::xel::osdep::GetTempFolder(), StringBase(u"mivosr-example"));
    ko::xel::osdep::AppendPathSeparator(folder);
    std::printf("  a swap folder below the temporary folder: %s\n", Ascii(folder).CStr());
}

// Channel values are runs of one value type; their element sizes are fixed by the type.
void ValueArrays() {
    Orvel::ToGenValsOv values;
    auto* buffer = static_cast<double*>(values.BeginFill(Orvel::TYP_F64, 4));
    for (int i = 0; i < 4; ++i) {
        buffer[i] = 0.5 * i;
    }
    values.EndFill(4);
    std::printf("  a typed array filled in place: %d values of type %d (double), %d bytes each; "
                "a text value takes %d bytes\n",
                values.GetCount(), values.GetType(), Orvel::GibWertLaenge(Orvel::TYP_F64),
                Orvel::GibWertLaenge(Orvel::TYP_STRING));
}

// The converter turns runs of values into other types and keeps the store's no-value markers.
void Converter() {
    Orvel::ToConvertOv converter;
    converter.NoValueDouble = -999.0;
    converter.NoValueString = StringBase(u"n/a");
    const double doubles[3] = {21.5, -999.0, 1e-3};
    StringBase texts[3];
    converter.Convert(texts, Orvel::TYP_STRING, doubles, Orvel::TYP_F64, 3, nullptr);
    std::printf("  doubles 21.5, -999 (the no-value marker), 0.001 as texts: \"%s\" \"%s\" "
                "\"%s\"\n",
                Ascii(texts[0]).CStr(), Ascii(texts[1]).CStr(), Ascii(texts[2]).CStr());

    std::int16_t shorts[3] = {};
    const Orvel::cErrCodeOv result =
        converter.Convert(shorts, Orvel::TYP_I16, doubles, Orvel::TYP_F64, 3, nullptr);
    std::printf("  the same doubles as 16-bit integers: %d %d %d (the marker becomes the integer "
                "marker; answer %d)\n",
                shorts[0], shorts[1], shorts[2], result);
}

// Large channels move to an HDF5 swap file; a record writes values there and reads them back.
void SwapRecord() {
    const StringBase folder = ko::xel::osdep::CreateTempFile(ko::xel::osdep::GetTempFolder(),
                                                             StringBase(u"mivosr-example"));
    ko::xel::osdep::DeleteFile(folder);
    ko::xel::osdep::CreateDirectory(folder);
    StringBase swapFolder = folder;
    ko::xel::osdep::AppendPathSeparator(swapFolder);

    std::int32_t datasetCounter = 0;
    StringBase pattern;
    std::int64_t fileId = -1;
    Orvel::cErrCodeOv result = Orvel::ERR_OK;
    {
        ToChaSwapOv record(datasetCounter, pattern, 100000, Orvel::TYP_F64, swapFolder, 4096,
                           fileId, result);
        if (result == Orvel::ERR_OK) {
            for (std::int32_t i = 0; i < record.GetLength(); ++i) {
                record.PutDouble(0, i * 0.25, i);
            }
            double first = 0, last = 0;
            record.GetDouble(0, first);
            record.GetDouble(record.GetLength() - 1, last);
            std::printf("  %d doubles written to a swap file in chunks of 4096 and read back: "
                        "first %g, last %g\n",
                        record.GetLength(), first, last);
            record.Close();
        } else {
            std::printf("  no swap file could be made here (answer %d)\n", result);
        }
    }
    ToChaSwapOv::CloseSwapFile(fileId);
    ko::xel::osdep::RemoveTree(folder);
}

// A store holds the application model: entities with their attributes, found by name whatever
// the letter case.
void StoreModel() {
    ToStructureOv* store = ToStructureOv::CreateDastru();
    if (store == nullptr) {
        std::printf("  no store could be made (out of memory)\n");
        return;
    }
    ToEntityOv* measurement = store->CreateEntity(StringBase(u"AoMeasurement"), 1);
    measurement->AddAttribute(StringBase(u"measurement_begin"), Orvel::TYP_TIME);
    measurement->AddAttribute(StringBase(u"temperature"), Orvel::TYP_F64);
    const ToEntityOv* found = store->GetEntityByName(StringBase(u"aomeasurement"));
    std::printf("  a store with %d entity; \"aomeasurement\" finds \"%s\" with %d attributes\n",
                store->CountEntities(), found ? Ascii(found->GetEntityName()).CStr() : "nothing",
                found ? found->CountAttributes() : 0);
    ToStructureOv::DeleteDastru(store);
}

// The folder of the example program, where it writes its files.
std::filesystem::path programFolder;

// Prints a file the example wrote, line by line, indented.
void PrintFile(const std::filesystem::path& file) {
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) {
        std::printf("    | %s\n", line.c_str());
    }
}

// The model as an EXPRESS schema file and a few instances as a STEP physical file, both of
// which the library reads back.
void ExchangeFiles() {
    ToStructureOv* store = ToStructureOv::CreateDastru();
    if (store == nullptr) {
        std::printf("  no store could be made (out of memory)\n");
        return;
    }
    store->SetSchema(StringBase(u"example_model"));
    ToEntityOv* measurement = store->CreateEntity(StringBase(u"Measurement"), 1);
    ToEntityOv* channel = store->CreateEntity(StringBase(u"Channel"), 2);
    measurement->AddAttribute(StringBase(u"name"), Orvel::TYP_STRING);
    measurement->AddAttribute(StringBase(u"started"), Orvel::TYP_TIME);
    channel->AddAttribute(StringBase(u"values"), Orvel::TYP_F64, AGGR_SEQUENCE, 0, 0);
    channel->AttachAttrSpecifier(StringBase(u"values"), StringBase(u"AGGRTYPE"), 1);
    channel->AddAttribute(StringBase(u"measurement"), measurement);

    Orvel::cErrCodeOv code = Orvel::ERR_OK;
    ToInstOv* run = measurement->CreateInstance(&code);
    const StringBase name(u"Run 1: the engine's test");
    run->SetValI(1, &name, 1, 1);
    const Orvel::ToTimeOv started("20261226093015250");
    run->SetValI(2, &started, 1, 1);
    for (const double scale : {1.0, 0.5}) {
        ToInstOv* values = channel->CreateInstance(&code);
        const double samples[] = {0.1 * scale, 2.5 * scale, -1e-7 * scale};
        values->SetValI(1, samples, 1, 3);
        values->SetValI(2, &run, 1, 1);
    }

    const std::filesystem::path schema = programFolder / "example-model.exp";
    code = store->SaveMetaData(StringBase(schema.string().c_str()), 0);
    std::printf("  SaveMetaData wrote %s (result %d):\n", schema.string().c_str(),
                static_cast<int>(code));
    PrintFile(schema);
    const std::filesystem::path data = programFolder / "example-data.stp";
    code = store->SaveData(StringBase(data.string().c_str()), 0);
    std::printf("  SaveData wrote %s (result %d):\n", data.string().c_str(),
                static_cast<int>(code));
    PrintFile(data);
    ToStructureOv::DeleteDastru(store);
}

struct Layer {
    const char* name;
    const char* shows;
    void (*run)();
};

// One entry per demonstration, lowest layer first.
constexpr Layer kLayers[] = {
    {"foundation", "strings, lists and case-blind names", NamesAndLists},
    {"foundation", "code pages", CodePages},
    {"foundation", "128-bit time and time formats", Times},
    {"foundation", "decimal text", DecimalText},
    {"foundation", "paths", Paths},
    {"values", "typed value arrays", ValueArrays},
    {"values", "the converter", Converter},
    {"values", "the swap cache", SwapRecord},
    {"model", "a store and its application model", StoreModel},
    {"exchange", "an EXPRESS schema file and a STEP physical file", ExchangeFiles},
};

} // namespace

int main(int, char** argv) {
    try {
        programFolder =
            std::filesystem::weakly_canonical(std::filesystem::absolute(argv[0])).parent_path();
        std::printf("mivosr example host: each built layer once\n");
        for (const Layer& layer : kLayers) {
            std::printf("[%s] %s\n", layer.name, layer.shows);
            layer.run();
        }
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "failed: %s\n", e.what());
        return 1;
    }
}

/*
 * Exercises a record that keeps a channel's values and their set flags in two chunked HDF5
 * datasets, with one chunk buffered in memory. The tests drive it through put, get, fill and
 * length calls, then read the same file through HDF5 directly, which separates what was written
 * back from what is still buffered. Records of one test share the fixture's counter, pattern and
 * file identifier, so dataset numbers follow the order of creation. Failure tests restrict disk
 * figures, file size or allocations for one scope and check which state survives.
 */
#include "values/ToChaSwapOv.h"

#include "foundation/osdep/TaskAllocator.h"
#include "tests/SwapTestSupport.h"

#include <gtest/gtest.h>
#include <hdf5.h>

#include <cstring>
#include <filesystem>
#include <vector>

using mivosr_test::FileSizeLimit;
using mivosr_test::SwapStoreTest;
using mivosr_test::Utf16;
using mivosr_test::Utf8;
using Orvel::cErrCodeOv;
namespace fs = std::filesystem;

// HDF5 1.10 loses one chunk buffer for each raw-data write that fails (the full-disk test makes
// some on purpose); its own leaks are no finding of these tests.
extern "C" __attribute__((visibility("default"))) const char* __lsan_default_suppressions() {
    // LeakSanitizer looks this function up by name. A line of the form leak:pattern drops the
    // leaks whose stack passes through a matching module, here the HDF5 library.
    return "leak:libhdf5_serial.so\n";
}

namespace {

// One dataset of the swap file as HDF5 itself describes it.
struct DatasetShape {
    // The defaults describe a missing dataset, which is what Shape returns when the name is not in
    // the file.
    bool exists = false;
    bool typeMatches = false;
    hsize_t extent = 0;
    hsize_t maximum = 0;
    hsize_t chunk = 0;
};

// Closes each identifier it opens, since HDF5 keeps them open until told otherwise and they would
// add to the counts OpenIds gives.
DatasetShape Shape(hid_t file, const char* name, hid_t expectedType) {
    DatasetShape shape;
    // The result is positive if the link exists, zero if not and negative on failure. Asking first
    // avoids opening a name that is not there.
    if (H5Lexists(file, name, H5P_DEFAULT) <= 0) {
        return shape;
    }
    shape.exists = true;
    const hid_t dataset = H5Dopen2(file, name, H5P_DEFAULT);
    const hid_t type = H5Dget_type(dataset);
    shape.typeMatches = H5Tequal(type, expectedType) > 0;
    const hid_t space = H5Dget_space(dataset);
    EXPECT_EQ(H5Sget_simple_extent_ndims(space), 1);
    H5Sget_simple_extent_dims(space, &shape.extent, &shape.maximum);
    const hid_t create = H5Dget_create_plist(dataset);
    EXPECT_EQ(H5Pget_layout(create), H5D_CHUNKED);
    H5Pget_chunk(create, 1, &shape.chunk);
    H5Pclose(create);
    H5Sclose(space);
    H5Tclose(type);
    H5Dclose(dataset);
    return shape;
}

// The whole content of a dataset as stored in the file.
template <class T> std::vector<T> ReadDataset(hid_t file, const char* name, hid_t memoryType) {
    // Reads through the same open file, so it sees what the record has handed to HDF5, but not
    // changes still in the record's own buffer. Positions whose chunk was never written come back
    // as the fill value, zero. memoryType must describe T, because H5Dread stores elements of that
    // type into the vector.
    const hid_t dataset = H5Dopen2(file, name, H5P_DEFAULT);
    const hid_t space = H5Dget_space(dataset);
    std::vector<T> values(static_cast<std::size_t>(H5Sget_simple_extent_npoints(space)));
    EXPECT_GE(H5Dread(dataset, memoryType, H5S_ALL, H5S_ALL, H5P_DEFAULT, values.data()), 0);
    H5Sclose(space);
    H5Dclose(dataset);
    return values;
}

// Bytes the dataset's written chunks take in the file.
hsize_t StoredBytes(hid_t file, const char* name) {
    // A chunk that was never written has no storage, so 0 means no write-back has reached the
    // dataset. One chunk of 4096 doubles counts as 32,768 bytes.
    const hid_t dataset = H5Dopen2(file, name, H5P_DEFAULT);
    const hsize_t bytes = H5Dget_storage_size(dataset);
    H5Dclose(dataset);
    return bytes;
}

// Identifiers of one kind the library holds open right now.
hsize_t OpenIds(H5I_type_t type) {
    // The count covers the whole library, not one file, so it is useful only against an earlier
    // count.
    hsize_t count = 0;
    H5Inmembers(type, &count);
    return count;
}

using SwapRecordTest = SwapStoreTest;

// Chunk settings round up to a multiple of 8, so that the flags of a chunk fill whole bytes; 0 and
// negative settings give 4096. Extents round the length up to whole chunks, at least one. Setting
// 100 gives chunks of 104, and 10000 values need 97 of them, which is 10088 positions. Flags take
// one bit per value, hence an eighth of both figures.
TEST_F(SwapRecordTest, DatasetsFollowTheValueTypeAndChunkSetting) {
    const struct {
        Orvel::cValTypOv type;
        std::int32_t chunkSetting;
        std::int32_t length;
        hid_t fileType;
        hsize_t chunk;
        hsize_t extent;
    } cases[] = {
        {Orvel::TYP_F64, 4096, 10000, H5T_IEEE_F64LE, 4096, 12288},
        {Orvel::TYP_F64, 100, 10000, H5T_IEEE_F64LE, 104, 10088},
        {Orvel::TYP_I16, 0, 0, H5T_STD_I16LE, 4096, 4096},
        {Orvel::TYP_I32, 1, 9, H5T_STD_I32LE, 8, 16},
        {Orvel::TYP_F32, -5, 4096, H5T_IEEE_F32LE, 4096, 4096},
    };
    std::int32_t number = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(number);
        auto record = MakeRecord(c.length, c.type, c.chunkSetting);
        ++number;
        // The counter moves on by one per record and names its datasets: the third record gets
        // cha000003 and bit000003.
        EXPECT_EQ(counter_, number);
        EXPECT_EQ(record->GetLength(), c.length);
        EXPECT_EQ(record->GetValueType(), c.type);
        char values[16];
        char flags[16];
        std::snprintf(values, sizeof values, "/cha%06d", number);
        std::snprintf(flags, sizeof flags, "/bit%06d", number);
        const DatasetShape valueShape = Shape(fileId_, values, c.fileType);
        ASSERT_TRUE(valueShape.exists);
        EXPECT_TRUE(valueShape.typeMatches);
        EXPECT_EQ(valueShape.extent, c.extent);
        // HDF5 lets a dataset grow only up to the maximum given at its creation, so a fixed
        // maximum would stop SetLength from extending it.
        EXPECT_EQ(valueShape.maximum, H5S_UNLIMITED);
        EXPECT_EQ(valueShape.chunk, c.chunk);
        const DatasetShape flagShape = Shape(fileId_, flags, H5T_STD_I8LE);
        ASSERT_TRUE(flagShape.exists);
        EXPECT_TRUE(flagShape.typeMatches);
        EXPECT_EQ(flagShape.extent, c.extent / 8);
        EXPECT_EQ(flagShape.maximum, H5S_UNLIMITED);
        EXPECT_EQ(flagShape.chunk, c.chunk / 8);
        // A record of length 0 still has one chunk of extent, so it is measured as length 1; for 0
        // the distance would be that whole chunk.
        EXPECT_EQ(record->ExtentDistance(c.length > 0 ? c.length : 1), 0u);
    }
    // One swap file for the whole store, in a folder of its own named as its members, listed in
    // the journal.
    const std::string pattern = Utf8(pattern_);
    // Finding the text at position 0 makes this a prefix test. The three letters and six further
    // characters after the folder form the name that the family's folder and its members share.
    ASSERT_EQ(pattern.rfind(folder_ + "zpk", 0), 0u) << pattern;
    const std::string name = pattern.substr(folder_.size(), 3 + 6);
    EXPECT_EQ(pattern, folder_ + name + "/" + name + "%3.3d");
    EXPECT_TRUE(fs::is_regular_file(FirstMember()));
    EXPECT_EQ(mivosr_test::ReadAll(folder_ + "journal/hdf5file.nam"), pattern + "\n");
}

TEST_F(SwapRecordTest, HeaderAsH5dumpShowsIt) {
    if (!fs::exists("/usr/bin/h5dump")) {
        GTEST_SKIP() << "hdf5-tools not installed";
    }
    { auto record = MakeRecord(10000, Orvel::TYP_F64); }
    // The record has ended and the file is closed before h5dump opens it, so the content is on
    // disk and no handle of this process is in the way.
    ToChaSwapOv::CloseSwapFile(fileId_);
    const std::string pattern = Utf8(pattern_);
    // The last five characters, %3.3d, give way to %03d, which produces the same member numbers in
    // the form h5dump is given. Error output joins the normal output, so a failed expectation
    // prints it.
    const std::string command =
        "h5dump -H --filedriver=family '" + pattern.substr(0, pattern.size() - 5) + "%03d' 2>&1";
    std::string out;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char block[4096];
        while (const std::size_t n = std::fread(block, 1, sizeof block, pipe)) {
            out.append(block, n);
        }
        ::pclose(pipe);
    }
    EXPECT_NE(out.find("DATASET \"cha000001\""), std::string::npos) << out;
    EXPECT_NE(out.find("H5T_IEEE_F64LE"), std::string::npos) << out;
    EXPECT_NE(out.find("( 12288 ) / ( H5S_UNLIMITED )"), std::string::npos) << out;
    EXPECT_NE(out.find("DATASET \"bit000001\""), std::string::npos) << out;
    EXPECT_NE(out.find("H5T_STD_I8LE"), std::string::npos) << out;
    EXPECT_NE(out.find("( 1536 ) / ( H5S_UNLIMITED )"), std::string::npos) << out;
}

TEST_F(SwapRecordTest, OtherValueTypesGet20AndNoDatasetAndLeakNoIdentifiers) {
    auto first = MakeRecord(10, Orvel::TYP_F64); // the file exists from here on
    // The counts are taken while the first record is open, so its identifiers belong to the
    // baseline and later records must give back whatever they open.
    const hsize_t spaces = OpenIds(H5I_DATASPACE);
    const hsize_t lists = OpenIds(H5I_GENPROP_LST);
    const hsize_t datasets = OpenIds(H5I_DATASET);
    for (Orvel::cValTypOv type : {Orvel::TYP_U8, Orvel::TYP_I64, Orvel::TYP_TIME, Orvel::TYP_STRING,
                                  Orvel::TYP_REF, Orvel::TYP_U64}) {
        SCOPED_TRACE(type);
        cErrCodeOv result = Orvel::ERR_OK;
        auto record = MakeRecord(10, type, 4096, result);
        EXPECT_EQ(result, Orvel::ERR_TYPE_NOT_ALLOWED);
        char name[16];
        std::snprintf(name, sizeof name, "/cha%06d", counter_);
        // Number 1 belongs to the first record, whose dataset exists, so this holds only if the
        // counter has moved on for the refused record too.
        EXPECT_LE(H5Lexists(fileId_, name, H5P_DEFAULT), 0);
        double value = 0;
        EXPECT_EQ(record->GetDouble(0, value), Orvel::ERR_TYPE_NOT_ALLOWED);
        // Closing twice is allowed, even for a record that never got its datasets.
        record->Close();
        record->Close();
    }
    // These records do open datasets and load a chunk. Each ends with its turn of the loop, so
    // anything left open would show up twentyfold in the counts below.
    for (int i = 0; i < 20; ++i) {
        auto record = MakeRecord(5000, Orvel::TYP_I32);
        EXPECT_EQ(record->PutLong(0, i, 4999), Orvel::ERR_OK);
    }
    EXPECT_EQ(OpenIds(H5I_DATASPACE), spaces);
    EXPECT_EQ(OpenIds(H5I_GENPROP_LST), lists);
    EXPECT_EQ(OpenIds(H5I_DATASET), datasets);
    // The end of a record leaves the shared file open; CloseSwapFile is what closes it.
    EXPECT_GT(H5Iis_valid(fileId_), 0);
}

// A value per position with every bit pattern class: signs, zeros, extremes, NaN payloads.
template <class T> T Pattern(std::int32_t i) {
    // The unsigned product wraps modulo 2^64 and scatters the bits of i over the whole word.
    std::uint64_t bits = 0x9E3779B97F4A7C15ull * static_cast<std::uint64_t>(i + 1);
    if (i % 13 == 0) {
        bits = 0;
    } else if (i % 13 == 1) {
        // All ones read as -1 in the integer types and as a NaN in the floating-point types.
        bits = ~std::uint64_t(0);
    } else if (i % 13 == 2) {
        // The result is 0x7FF000007F800001. It is a NaN as a double, and its low 32 bits are a NaN
        // as a float, so one constant serves both sizes.
        bits = std::uint64_t(0x7FF0000000000001ull) | (std::uint64_t(0x7F800001u) << 0);
    }
    T value;
    // Copies the first sizeof(T) bytes, the low-order ones on a little-endian machine. A numeric
    // conversion would not keep the bit pattern.
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// The file identifier comes by reference because callers make the record in the same call: the
// first record opens the file and sets fileId_, and a copy might be taken before that, while it is
// still -1. The number must be the record's own dataset number. Put mode 0 stores value and flag,
// mode 1 clears the flag alone.
template <class T>
void CheckRoundTrip(std::unique_ptr<ToChaSwapOv> record, const std::int64_t& file,
                    std::int32_t number, hid_t memoryType,
                    cErrCodeOv (ToChaSwapOv::*put)(std::int32_t, T, std::int32_t),
                    cErrCodeOv (ToChaSwapOv::*get)(std::int32_t, T&)) {
    constexpr std::int32_t n = 10000;
    // Tells which positions end up set. Position 3 is skipped, 5 is written and then cleared, and
    // 38 meets both conditions and is skipped.
    auto isSet = [](std::int32_t i) { return i % 7 != 3 && i % 11 != 5; };
    for (std::int32_t i = 0; i < n; ++i) {
        if (i % 7 == 3) {
            continue; // never written
        }
        ASSERT_EQ(((*record).*put)(0, Pattern<T>(i), i), Orvel::ERR_OK);
        if (i % 11 == 5) {
            ASSERT_EQ(((*record).*put)(1, T(), i), Orvel::ERR_OK); // value kept, flag cleared
        }
    }
    // Writing ended with chunk 2 changed in the buffer. Stepping down from 8192 to 8191 needs
    // chunk 1 and so sends those changes to the file.
    for (std::int32_t i = n - 1; i >= 0; --i) {
        T value{};
        const cErrCodeOv code = ((*record).*get)(i, value);
        ASSERT_EQ(code, isSet(i) ? Orvel::ERR_OK : Orvel::ERR_NOT_SET) << i;
        // A cleared position still hands out its stored value along with ERR_NOT_SET. Bytes are
        // compared because a NaN is unequal to itself and -0.0 equals 0.0.
        if (i % 7 != 3) {
            const T expected = Pattern<T>(i);
            ASSERT_EQ(std::memcmp(&value, &expected, sizeof value), 0) << i;
        }
    }
    // Chunk 0 is loaded and clean now, so the file holds everything.
    char name[16];
    std::snprintf(name, sizeof name, "/cha%06d", number);
    const std::vector<T> stored = ReadDataset<T>(file, name, memoryType);
    ASSERT_EQ(stored.size(), 12288u);
    for (std::int32_t i = 0; i < n; ++i) {
        if (i % 7 != 3) {
            const T expected = Pattern<T>(i);
            ASSERT_EQ(std::memcmp(&stored[static_cast<std::size_t>(i)], &expected, sizeof(T)), 0)
                << i;
        }
    }
    std::snprintf(name, sizeof name, "/bit%06d", number);
    // Reading with the signed type of the file avoids any conversion, so 0xFF arrives unchanged.
    // With an unsigned memory type HDF5 would turn negative bytes into 0.
    const std::vector<std::uint8_t> flags = ReadDataset<std::uint8_t>(file, name, H5T_STD_I8LE);
    ASSERT_EQ(flags.size(), 1536u);
    for (std::size_t byte = 0; byte < flags.size(); ++byte) {
        std::uint8_t expected = 0;
        for (std::int32_t bit = 0; bit < 8; ++bit) {
            // Position i is bit i % 8 of byte i / 8, lowest bit first: position 10 is bit 2 of
            // byte 1. Positions from 10000 up to the extent must stay unset.
            const std::int32_t i = static_cast<std::int32_t>(byte * 8) + bit;
            if (i < n && isSet(i)) {
                expected |= static_cast<std::uint8_t>(1u << bit);
            }
        }
        ASSERT_EQ(flags[byte], expected) << byte;
    }
}

TEST_F(SwapRecordTest, ValuesAndFlagsComeBackBitIdenticalForEveryType) {
    // The numbers 1 to 4 follow the counter, as each call makes one record. The record moves into
    // the call and ends with it.
    CheckRoundTrip<std::int16_t>(MakeRecord(10000, Orvel::TYP_I16), fileId_, 1, H5T_STD_I16LE,
                                 &ToChaSwapOv::PutShort, &ToChaSwapOv::GetShort);
    CheckRoundTrip<std::int32_t>(MakeRecord(10000, Orvel::TYP_I32), fileId_, 2, H5T_STD_I32LE,
                                 &ToChaSwapOv::PutLong, &ToChaSwapOv::GetLong);
    CheckRoundTrip<float>(MakeRecord(10000, Orvel::TYP_F32), fileId_, 3, H5T_IEEE_F32LE,
                          &ToChaSwapOv::PutFloat, &ToChaSwapOv::GetFloat);
    CheckRoundTrip<double>(MakeRecord(10000, Orvel::TYP_F64), fileId_, 4, H5T_IEEE_F64LE,
                           &ToChaSwapOv::PutDouble, &ToChaSwapOv::GetDouble);
}

TEST_F(SwapRecordTest, ChangedChunkIsWrittenBackOnlyWhenAnotherChunkIsNeeded) {
    auto record = MakeRecord(10000, Orvel::TYP_F64);
    const hsize_t chunkBytes = 4096 * sizeof(double);
    // Position 5000 lies in chunk 1, which covers 4096 to 8191. The change stays in the buffer, so
    // the dataset has no storage yet.
    ASSERT_EQ(record->PutDouble(0, 42.5, 5000), Orvel::ERR_OK);
    EXPECT_EQ(StoredBytes(fileId_, "/cha000001"), 0u);
    EXPECT_EQ(record->PutDouble(2, 0.0, 5001), Orvel::ERR_OK); // flag set, value unchanged
    EXPECT_EQ(StoredBytes(fileId_, "/cha000001"), 0u);

    double value = -1;
    EXPECT_EQ(record->GetDouble(0, value), Orvel::ERR_NOT_SET); // chunk 0: chunk 1 goes out
    EXPECT_EQ(value, 0.0);
    EXPECT_EQ(StoredBytes(fileId_, "/cha000001"), chunkBytes);
    EXPECT_EQ(ReadDataset<double>(fileId_, "/cha000001", H5T_IEEE_F64LE)[5000], 42.5);
    // 5000 / 8 = 625, so positions 5000 and 5001 are bits 0 and 1 of that byte, which together
    // give 0x03.
    EXPECT_EQ(ReadDataset<std::uint8_t>(fileId_, "/bit000001", H5T_STD_I8LE)[625], 0x03);

    // A clean chunk is never written: chunk 0 stays unwritten however often it is left.
    EXPECT_EQ(record->GetDouble(5000, value), Orvel::ERR_OK);
    EXPECT_EQ(value, 42.5);
    EXPECT_EQ(record->GetDouble(1, value), Orvel::ERR_NOT_SET);
    EXPECT_EQ(record->GetDouble(9999, value), Orvel::ERR_NOT_SET);
    EXPECT_EQ(StoredBytes(fileId_, "/cha000001"), chunkBytes);

    // Close does not write the buffered chunk back: a change without another chunk is lost.
    EXPECT_EQ(record->PutDouble(0, 7.0, 9000), Orvel::ERR_OK);
    record->Close();
    // Position 9000 is in chunk 2, which never got storage, so HDF5 supplies 0.0 and the stored
    // size remains that of chunk 1 alone.
    EXPECT_EQ(ReadDataset<double>(fileId_, "/cha000001", H5T_IEEE_F64LE)[9000], 0.0);
    EXPECT_EQ(StoredBytes(fileId_, "/cha000001"), chunkBytes);
}

TEST_F(SwapRecordTest, SetLengthGrowsAcrossChunksAndMarksAddedPositionsUnset) {
    auto record = MakeRecord(100, Orvel::TYP_F64);
    for (std::int32_t i = 0; i < 100; ++i) {
        ASSERT_EQ(record->PutDouble(0, i + 0.5, i), Orvel::ERR_OK);
    }
    double value = 0;
    EXPECT_EQ(record->SetLength(200, false), Orvel::ERR_OK);
    EXPECT_EQ(record->GetDouble(150, value), Orvel::ERR_NOT_SET);
    EXPECT_EQ(record->GetDouble(99, value), Orvel::ERR_OK);

    // Three chunks of 4096 cover 10000 values, so the value extent becomes 12288 and the flag
    // extent 12288 / 8 = 1536.
    EXPECT_EQ(record->SetLength(10000, false), Orvel::ERR_OK);
    EXPECT_EQ(record->GetLength(), 10000);
    EXPECT_EQ(Shape(fileId_, "/cha000001", H5T_IEEE_F64LE).extent, 12288u);
    EXPECT_EQ(Shape(fileId_, "/bit000001", H5T_STD_I8LE).extent, 1536u);
    EXPECT_EQ(record->GetDouble(9999, value), Orvel::ERR_NOT_SET);
    EXPECT_EQ(record->PutDouble(0, -3.0, 9999), Orvel::ERR_OK);
    EXPECT_EQ(record->GetDouble(50, value), Orvel::ERR_OK); // chunk 2 is written back here
    EXPECT_EQ(value, 50.5);
    EXPECT_EQ(record->GetDouble(9999, value), Orvel::ERR_OK);
    EXPECT_EQ(value, -3.0);
    EXPECT_EQ(ReadDataset<double>(fileId_, "/cha000001", H5T_IEEE_F64LE)[9999], -3.0);

    // Shrinking keeps the extent; growing again marks every added position unset.
    EXPECT_EQ(record->SetLength(0, false), Orvel::ERR_OK);
    EXPECT_EQ(Shape(fileId_, "/cha000001", H5T_IEEE_F64LE).extent, 12288u);
    EXPECT_EQ(record->SetLength(10000, false), Orvel::ERR_OK);
    // The positions fall in all three chunks. Position 9999 held a value that had already gone to
    // the file, so its flag must be cleared beyond the buffered chunk.
    for (std::int32_t i : {0, 50, 99, 4096, 9999}) {
        EXPECT_EQ(record->GetDouble(i, value), Orvel::ERR_NOT_SET) << i;
    }

    // Reuse by a pool keeps the flags the file holds.
    EXPECT_EQ(record->PutDouble(0, 8.0, 10), Orvel::ERR_OK);
    EXPECT_EQ(record->SetLength(5, false), Orvel::ERR_OK);
    // Length 5 cut position 10 off and length 20 brings it back with its flag and its 8.0. With
    // false it would read as not set.
    EXPECT_EQ(record->SetLength(20, true), Orvel::ERR_OK);
    EXPECT_EQ(record->GetDouble(10, value), Orvel::ERR_OK);
    EXPECT_EQ(value, 8.0);

    // A refused length leaves the old one in place. Indexes fail at -1 and at 12288, the first
    // position past the extent.
    EXPECT_EQ(record->SetLength(-1, false), Orvel::ERR_RANGE);
    EXPECT_EQ(record->GetLength(), 20);
    EXPECT_EQ(record->GetDouble(12288, value), Orvel::ERR_RANGE);
    EXPECT_EQ(record->GetDouble(-1, value), Orvel::ERR_RANGE);
    EXPECT_EQ(record->PutDouble(0, 1.0, 12288), Orvel::ERR_RANGE);
}

TEST_F(SwapRecordTest, ExtentDistanceCountsWholeChunks) {
    auto record = MakeRecord(10000, Orvel::TYP_F32); // extent 12288
    const struct {
        std::int32_t n;
        std::uint64_t distance;
    } cases[] = {{12288, 0}, {8193, 0},     {8192, 4096},  {1, 8192},
                 {0, 12288}, {12289, 4096}, {40000, 28672}};
    // The distance lies between the extent and n rounded up to whole chunks, in either direction.
    // 40000 rounds up to 40960, which is 28672 above 12288; 1 rounds up to 4096, which is 8192
    // below it.
    for (const auto& c : cases) {
        EXPECT_EQ(record->ExtentDistance(c.n), c.distance) << c.n;
    }
}

TEST_F(SwapRecordTest, FillWritesEveryChunkWithTheValueAndAllFlagsSet) {
    auto record = MakeRecord(1, Orvel::TYP_F64);
    ASSERT_EQ(record->SetLength(10000, true), Orvel::ERR_OK);
    // Fill works on whole chunks: 10000 values touch three, so all 12288 positions get the value
    // and all 1536 flag bytes become 0xFF. The last chunk is in the file at once, whereas a put
    // would leave it buffered.
    ASSERT_EQ(record->FillDouble(2.5, 10000), Orvel::ERR_OK);
    EXPECT_EQ(StoredBytes(fileId_, "/cha000001"), 3u * 4096 * sizeof(double));
    const std::vector<double> stored = ReadDataset<double>(fileId_, "/cha000001", H5T_IEEE_F64LE);
    EXPECT_EQ(std::count(stored.begin(), stored.end(), 2.5), 12288);
    const std::vector<std::uint8_t> flags =
        ReadDataset<std::uint8_t>(fileId_, "/bit000001", H5T_STD_I8LE);
    EXPECT_EQ(std::count(flags.begin(), flags.end(), 0xFF), 1536);
    for (std::int32_t i : {9999, 0, 5000}) {
        double value = 0;
        EXPECT_EQ(record->GetDouble(i, value), Orvel::ERR_OK);
        EXPECT_EQ(value, 2.5);
    }
    // Fill takes just the record's own value type, and 12289 is one more than the extent holds.
    EXPECT_EQ(record->FillShort(1, 100), Orvel::ERR_TYPE_NOT_ALLOWED);
    EXPECT_EQ(record->FillDouble(1.0, 12289), Orvel::ERR_RANGE);

    auto shorts = MakeRecord(10, Orvel::TYP_I16);
    ASSERT_EQ(shorts->FillShort(-7, 10), Orvel::ERR_OK);
    std::int16_t value = 0;
    EXPECT_EQ(shorts->GetShort(9, value), Orvel::ERR_OK);
    EXPECT_EQ(value, -7);
    EXPECT_EQ(shorts->GetLength(), 10);
}

TEST_F(SwapRecordTest, FailuresBeforeTheDatasetsExist) {
    {
        SCOPED_TRACE("no folder");
        cErrCodeOv result = Orvel::ERR_OK;
        // Built directly, because MakeRecord passes the fixture's folder.
        ToChaSwapOv record(counter_, pattern_, 10, Orvel::TYP_F64, ko::xel::StringBase(), 4096,
                           fileId_, result);
        EXPECT_EQ(result, Orvel::ERR_SWAP_FILE);
        double value = 0;
        // The error from creation is kept and returned by later accesses.
        EXPECT_EQ(record.GetDouble(0, value), Orvel::ERR_SWAP_FILE);
        EXPECT_EQ(record.SetLength(20000, false), Orvel::ERR_DISK_SPACE); // no folder, no disk
        EXPECT_EQ(record.ExtentDistance(5000), 4096u); // room for one chunk, 5000 need two
    }
    {
        SCOPED_TRACE("missing folder"); // with disk room, or the disk check answers first
        mivosr_test::FixedDiskSpace disk(std::uint64_t(1) << 40);
        cErrCodeOv result = Orvel::ERR_OK;
        ToChaSwapOv record(counter_, pattern_, 10, Orvel::TYP_F64, Utf16(folder_ + "missing/"),
                           4096, fileId_, result);
        EXPECT_EQ(result, Orvel::ERR_SWAP_FILE);
        // Pattern and identifier stay as they are for a store that has no swap file yet.
        EXPECT_TRUE(pattern_.IsEmpty());
        EXPECT_EQ(fileId_, -1);
    }
    {
        SCOPED_TRACE("disk too small");
        // One byte below the need of 308,250: 8,000 for the values, 250 as margin and 300,000 as
        // reserve.
        mivosr_test::FixedDiskSpace disk(300000 + 8 * 1000 + 8 * 1000 / 32 - 1);
        cErrCodeOv result = Orvel::ERR_OK;
        auto record = MakeRecord(1000, Orvel::TYP_F64, 4096, result);
        EXPECT_EQ(result, Orvel::ERR_DISK_SPACE);
        EXPECT_EQ(disk.Asked(), folder_);
        EXPECT_EQ(fileId_, -1);
        // Without datasets, growth has nothing to grow once the disk has room.
        mivosr_test::FixedDiskSpace plenty(std::uint64_t(1) << 40);
        EXPECT_EQ(record->SetLength(5000, false), Orvel::ERR_SWAP_FILE);
    }
    {
        SCOPED_TRACE("negative length");
        cErrCodeOv result = Orvel::ERR_OK;
        auto record = MakeRecord(-1, Orvel::TYP_F64, 4096, result);
        EXPECT_EQ(result, Orvel::ERR_RANGE);
    }
    // None of these failures used up a dataset number or left a line in the journal.
    EXPECT_EQ(counter_, 0);
    EXPECT_TRUE(fs::is_empty(folder_ + "journal"));
}

TEST_F(SwapRecordTest, ValueDatasetHdf5RefusesLeavesNoFlagDatasetBehind) {
    // 600,000,000 doubles a chunk are 4.8 GB; HDF5 takes chunks below 4 GiB only.
    cErrCodeOv result = Orvel::ERR_OK;
    auto record = MakeRecord(10, Orvel::TYP_F64, 600000000, result);
    EXPECT_EQ(result, Orvel::ERR_SWAP_FILE);
    // This failure comes after the file was opened, so the number is used up, unlike in the
    // failures that come earlier.
    EXPECT_EQ(counter_, 1);
    EXPECT_LE(H5Lexists(fileId_, "/cha000001", H5P_DEFAULT), 0);
    EXPECT_LE(H5Lexists(fileId_, "/bit000001", H5P_DEFAULT), 0);
}

TEST_F(SwapRecordTest, GrowthNeedsDiskRoom) {
    auto record = MakeRecord(100, Orvel::TYP_F64);
    // Room for exactly 32000 more doubles, 564,000 bytes. Going from 100 to 32100 fits; from 32100
    // to 64101 is 32001 and does not. The refused growth keeps the length, and shrinking needs no
    // room.
    mivosr_test::FixedDiskSpace disk(300000 + 8 * 32000 + 8 * 32000 / 32);
    EXPECT_EQ(record->SetLength(32100, false), Orvel::ERR_OK);
    EXPECT_EQ(record->SetLength(32101 + 32000, false), Orvel::ERR_DISK_SPACE);
    EXPECT_EQ(record->GetLength(), 32100);
    EXPECT_EQ(record->SetLength(10, false), Orvel::ERR_OK);
}

TEST_F(SwapRecordTest, GrowthWithinTheLastChunkOfTheLengthDoesNotAskTheDisk) {
    auto record = MakeRecord(100, Orvel::TYP_F64);
    mivosr_test::FixedDiskSpace full(0);
    // Lengths 100 and 4096 both round up to one chunk, so a full disk does not matter. 4097 needs
    // a second chunk and is refused.
    EXPECT_EQ(record->SetLength(4096, false), Orvel::ERR_OK);
    EXPECT_EQ(record->SetLength(4097, false), Orvel::ERR_DISK_SPACE);
    EXPECT_EQ(record->SetLength(0, false), Orvel::ERR_OK);
    EXPECT_EQ(record->SetLength(1, false), Orvel::ERR_DISK_SPACE); // the extent alone is no room
}

TEST_F(SwapRecordTest, DiscardedContentsReadAsANewRecord) {
    auto record = MakeRecord(10000, Orvel::TYP_F64);
    ASSERT_EQ(record->PutDouble(0, 1.5, 10), Orvel::ERR_OK);
    ASSERT_EQ(record->PutDouble(0, 2.5, 5000), Orvel::ERR_OK); // chunk 0 written back
    record->DiscardContents();                                 // chunk 1 dropped unwritten
    EXPECT_EQ(record->GetLength(), 10000);
    double value = -1;
    // Position 10 had reached the file, 5000 was only buffered and 9999 was never written. After
    // the discard all three must read alike.
    for (const std::int32_t index : {10, 5000, 9999}) {
        EXPECT_EQ(record->GetDouble(index, value), Orvel::ERR_NOT_SET);
        EXPECT_EQ(value, 0.0);
    }
    ASSERT_EQ(record->PutDouble(0, 3.5, 11), Orvel::ERR_OK);
    // Chunk 0 goes to the file here and is loaded again by the next call. The old 1.5 at position
    // 10 must not come back with it.
    EXPECT_EQ(record->GetDouble(5001, value), Orvel::ERR_NOT_SET); // writes chunk 0 back
    EXPECT_EQ(record->GetDouble(10, value), Orvel::ERR_NOT_SET);
    EXPECT_EQ(value, 0.0);
    EXPECT_EQ(record->GetDouble(11, value), Orvel::ERR_OK);
    EXPECT_EQ(value, 3.5);
}

TEST_F(SwapRecordTest, ChunkBuffersThatCannotBeAllocatedGive81) {
    auto record = MakeRecord(10, Orvel::TYP_I32);
    {
        // Making the record allocates no chunk buffers; the first access does. The failure must
        // not stick, so the same put works once memory is there.
        ko::xel::osdep::ScopedAllocationFailure fail(1);
        EXPECT_EQ(record->PutLong(0, 5, 3), Orvel::ERR_NO_MEMORY);
    }
    EXPECT_EQ(record->PutLong(0, 5, 3), Orvel::ERR_OK);
    std::int32_t value = 0;
    EXPECT_EQ(record->GetLong(3, value), Orvel::ERR_OK);
    EXPECT_EQ(value, 5);
}

TEST_F(SwapRecordTest, FailedWriteBackGives80AndKeepsTheChangedChunk) {
    auto record = MakeRecord(10000, Orvel::TYP_F64);
    // The flush first brings the file up to what HDF5 holds, so the size taken below is current
    // and storage for a new chunk must exceed the limit.
    H5Fflush(fileId_, H5F_SCOPE_GLOBAL);
    ASSERT_EQ(record->PutDouble(0, 1.25, 17), Orvel::ERR_OK);
    double value = 0;
    {
        FileSizeLimit full(fs::file_size(FirstMember()));
        // Both calls need another chunk and must first store the changed chunk 0. As that fails,
        // chunk 0 has to stay in the buffer, or the 1.25 would be lost.
        EXPECT_EQ(record->GetDouble(5000, value), Orvel::ERR_SWAP_FILE);
        EXPECT_EQ(record->PutDouble(0, 2.0, 9000), Orvel::ERR_SWAP_FILE);
    }
    EXPECT_EQ(record->GetDouble(17, value), Orvel::ERR_OK);
    EXPECT_EQ(value, 1.25);
    EXPECT_EQ(record->GetDouble(5000, value), Orvel::ERR_NOT_SET); // the write-back succeeds now
    EXPECT_EQ(ReadDataset<double>(fileId_, "/cha000001", H5T_IEEE_F64LE)[17], 1.25);

    H5Fflush(fileId_, H5F_SCOPE_GLOBAL);
    {
        FileSizeLimit full(fs::file_size(FirstMember()));
        // Chunks 1 and 2 have no storage yet, so filling them must enlarge the file.
        EXPECT_EQ(record->FillDouble(3.0, 10000), Orvel::ERR_SWAP_FILE);
    }
    EXPECT_EQ(record->FillDouble(3.0, 10000), Orvel::ERR_OK);
    // Position 10000 is past the 10000 values asked for, but inside the last chunk, which is
    // filled whole.
    EXPECT_EQ(ReadDataset<double>(fileId_, "/cha000001", H5T_IEEE_F64LE)[10000], 3.0);
}

TEST_F(SwapRecordTest, SetLengthWhoseFlagWritesFailKeepsLengthAndValues) {
    auto record = MakeRecord(10000, Orvel::TYP_F64);
    ASSERT_EQ(record->PutDouble(0, 1.5, 7), Orvel::ERR_OK);
    ASSERT_EQ(record->PutDouble(0, 6.5, 50), Orvel::ERR_OK);
    ASSERT_EQ(record->SetLength(10, false), Orvel::ERR_OK);
    H5Fflush(fileId_, H5F_SCOPE_GLOBAL);
    {
        // Clearing the added flags needs chunk 0 written back before chunk 1 comes in.
        FileSizeLimit full(fs::file_size(FirstMember()));
        EXPECT_EQ(record->SetLength(10000, false), Orvel::ERR_SWAP_FILE);
    }
    // The length may change only once the added flags are cleared. With the new length in place,
    // position 50 could show its old 6.5 as set.
    EXPECT_EQ(record->GetLength(), 10);
    double value = 0;
    EXPECT_EQ(record->GetDouble(7, value), Orvel::ERR_OK);
    EXPECT_EQ(value, 1.5);
    // The changes stay buffered for a later write-back (HDF5 itself may refuse further chunk
    // writes to this file after a failed one, so the test goes no further).
}

TEST_F(SwapRecordTest, GrowthWithoutMemoryGives81AndLaterAccessNeverAllocates) {
    // Chunks of 8 turn 8000 values into 1000 chunks, so the loops below change chunk at each step.
    auto record = MakeRecord(8, Orvel::TYP_I32, 8);
    ASSERT_EQ(record->PutLong(0, 1, 0), Orvel::ERR_OK); // the chunk buffers exist from here
    {
        ko::xel::osdep::ScopedAllocationFailure fail(1);
        // Growth takes the memory it needs inside SetLength, so a shortage is reported here with
        // the length unchanged, not by a later access while a changed chunk waits to be written.
        EXPECT_EQ(record->SetLength(8000, false), Orvel::ERR_NO_MEMORY);
    }
    EXPECT_EQ(record->GetLength(), 8);
    ASSERT_EQ(record->SetLength(8000, false), Orvel::ERR_OK);
    // Every chunk is written back once and read again while no allocation succeeds.
    ko::xel::osdep::ScopedAllocationFailure fail(1, 1000000);
    for (std::int32_t i = 0; i < 8000; i += 8) {
        ASSERT_EQ(record->PutLong(0, i, i), Orvel::ERR_OK) << i;
    }
    std::int32_t value = -1;
    for (std::int32_t i = 0; i < 8000; i += 8) {
        ASSERT_EQ(record->GetLong(i, value), Orvel::ERR_OK) << i;
        ASSERT_EQ(value, i);
    }
}

// symlink_status describes the path itself, so a link would show its own mode and not that of its
// target.
fs::perms PermissionsOf(const fs::path& path) {
    return fs::symlink_status(path).permissions() & fs::perms::mask;
}

TEST_F(SwapRecordTest, TheFamilyLivesInAPrivateFolderThatDeletionRemoves) {
    // A swap folder every user may write, as the temporary folder is, and a lax umask.
    fs::permissions(folder_, fs::perms::all | fs::perms::sticky_bit);
    // umask returns the previous mask, which is put back once the record is made. Under 022 the
    // usual modes let other users read, so the owner-only modes checked below must be set by the
    // record's own creation code.
    const mode_t umask = ::umask(022);
    // Names another user could have put there for members of the older, unfoldered form.
    const std::string planted = scratch_.WriteFile("zpkPLANTED001", "someone else's data");
    auto record = MakeRecord(10000, Orvel::TYP_F64);
    ::umask(umask);
    ASSERT_TRUE(record);
    ASSERT_EQ(record->PutDouble(0, 2.5, 9000), Orvel::ERR_OK);
    double value = 0;
    ASSERT_EQ(record->GetDouble(0, value), Orvel::ERR_NOT_SET); // chunk 2 goes to the file

    const fs::path member = FirstMember();
    const fs::path family = member.parent_path();
    // folder_ ends in a slash, so parent_path drops just that slash here.
    EXPECT_EQ(family.parent_path(), fs::path(folder_).parent_path());
    EXPECT_TRUE(fs::is_directory(fs::symlink_status(family)));
    EXPECT_EQ(PermissionsOf(family), fs::perms::owner_all);
    EXPECT_EQ(PermissionsOf(member), fs::perms::owner_read | fs::perms::owner_write);
    struct stat info {};
    // lstat does not follow links, so the owner compared is that of the folder entry itself.
    ASSERT_EQ(::lstat(family.c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, ::geteuid());
    std::vector<std::string> members;
    for (const auto& entry : fs::directory_iterator(family)) {
        members.push_back(entry.path().filename().string());
    }
    EXPECT_EQ(members, std::vector<std::string>{member.filename().string()});
    EXPECT_EQ(mivosr_test::ReadAll(planted), "someone else's data");

    // The order matters: the record holds datasets of the file, so it ends first, then the file is
    // closed, and only then are the members and their folder deleted.
    record.reset();
    ToChaSwapOv::CloseSwapFile(fileId_);
    DeleteSwapFiles(pattern_);
    EXPECT_FALSE(fs::exists(fs::symlink_status(family)));
    EXPECT_EQ(mivosr_test::ReadAll(planted), "someone else's data");
}

TEST_F(SwapRecordTest, AFailedCreationLeavesNothingBehind) {
    cErrCodeOv result = Orvel::ERR_OK;
    {
        // The record is declared after the limit and so ends before it is lifted; nothing gets
        // written by its end either.
        FileSizeLimit full(0); // HDF5 cannot write the file's first bytes
        auto record = MakeRecord(10000, Orvel::TYP_F64, 4096, result);
    }
    EXPECT_EQ(result, Orvel::ERR_SWAP_FILE);
    EXPECT_EQ(fileId_, -1);
    EXPECT_TRUE(pattern_.IsEmpty());
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(folder_)) {
        left.push_back(entry.path().filename().string());
    }
    // The journal folder was made by the fixture. The folder meant for the swap file must be gone
    // again.
    EXPECT_EQ(left, std::vector<std::string>{"journal"});
    EXPECT_TRUE(fs::is_empty(folder_ + "journal"));
}

TEST_F(SwapRecordTest, FolderWithPercentSignsAndSpacesNamesItsOwnFiles) {
    // The folder name contains format-like text, even %3.3d itself, yet only the placeholder at
    // the end of the pattern may be filled in. It is set before the first record, which builds the
    // pattern from it.
    folder_ = scratch_.MakeFolder("a %s %d 100% b/caf\xC3\xA9 %3.3d");
    auto record = MakeRecord(10000, Orvel::TYP_F64);
    ASSERT_TRUE(record);
    const std::string pattern = Utf8(pattern_);
    EXPECT_EQ(pattern.rfind(folder_ + "zpk", 0), 0u) << pattern;
    EXPECT_TRUE(fs::is_regular_file(FirstMember()));
    std::size_t entries = 0;
    for (const auto& entry : fs::directory_iterator(folder_)) {
        (void)entry;
        ++entries;
    }
    EXPECT_EQ(entries, 1u);
    // Steps of 999 give 11 positions spread over three chunks, so reading back from 0 needs both
    // write-backs and reloads.
    for (std::int32_t i = 0; i < 10000; i += 999) {
        ASSERT_EQ(record->PutDouble(0, i * 2.0, i), Orvel::ERR_OK);
    }
    for (std::int32_t i = 0; i < 10000; i += 999) {
        double value = 0;
        ASSERT_EQ(record->GetDouble(i, value), Orvel::ERR_OK);
        EXPECT_EQ(value, i * 2.0);
    }
    // The journal is still in the scratch folder, not in the new folder_, which is why folder_ can
    // be empty at the end.
    EXPECT_EQ(mivosr_test::ReadAll(scratch_.Dir() + "journal/hdf5file.nam"), pattern + "\n");
    record.reset();
    ToChaSwapOv::CloseSwapFile(fileId_);
    EXPECT_EQ(fileId_, -1);
    DeleteSwapFiles(pattern_);
    EXPECT_TRUE(fs::is_empty(folder_));
}

TEST_F(SwapRecordTest, CreatingASwapFileNeverTruncatesAnExistingOne) {
    // Member number 0 turns zpkLIVE01%3.3d into zpkLIVE01000, the name of this file. Creation must
    // then return -1 and leave the content alone.
    const std::string live = scratch_.WriteFile("zpkLIVE01000", "live swap data");
    EXPECT_EQ(ToChaSwapOv::CreateSwapFile(Utf16(folder_ + "zpkLIVE01%3.3d")), -1);
    EXPECT_EQ(mivosr_test::ReadAll(live), "live swap data");

    std::int64_t fresh = ToChaSwapOv::CreateSwapFile(Utf16(folder_ + "zpkNEW%3.3d"));
    EXPECT_GT(fresh, 0);
    // The same pattern is refused while the file just created under it is still open.
    EXPECT_EQ(ToChaSwapOv::CreateSwapFile(Utf16(folder_ + "zpkNEW%3.3d")), -1);
    ToChaSwapOv::CloseSwapFile(fresh);
    EXPECT_EQ(fresh, -1);
    // Without the placeholder the members could not be numbered, so creation is refused.
    EXPECT_EQ(ToChaSwapOv::CreateSwapFile(Utf16(folder_ + "zpkNOPLACEHOLDER")), -1);
}

} // namespace

// A fresh folder below the system's temporary folder for one test, removed with everything in
// it when the test ends. Built on the standard library only, so the code under test never
// prepares or cleans up its own checks.
#pragma once

#include "foundation/StringBase.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <system_error>

namespace mivosr_test {

// UTF-16 text of an ASCII path, unit for unit.
inline ko::xel::StringBase Wide(const std::string& ascii) {
    ko::xel::StringBase text;
    for (const char c : ascii) {
        text.Append(static_cast<char16_t>(static_cast<unsigned char>(c)));
    }
    return text;
}

// The ASCII text of s, unit for unit ("?" for anything else).
inline std::string Ascii(const ko::xel::StringBase& s) {
    std::string text;
    for (std::uint32_t i = 0; i < s.Size(); ++i) {
        const char16_t unit = *s.At(i);
        text += unit < 0x80 ? static_cast<char>(unit) : '?';
    }
    return text;
}

inline std::string ReadAll(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteAll(const std::filesystem::path& file, const std::string& bytes) {
    std::ofstream(file, std::ios::binary) << bytes;
}

class TestFolder {
public:
    TestFolder() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "mivosr-test-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            throw std::runtime_error("cannot make a test folder");
        }
        // Canonical, so that it compares equal to what the OS reports as current directory.
        path_ = std::filesystem::canonical(pattern);
    }
    TestFolder(const TestFolder&) = delete;
    TestFolder& operator=(const TestFolder&) = delete;
    ~TestFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }

    const std::filesystem::path& Path() const { return path_; }
    std::filesystem::path operator/(const std::string& relative) const { return path_ / relative; }
    // The folder's path as text ending in "/", for building paths by appending names.
    std::string Dir() const { return path_.string() + "/"; }
    // Makes the folder name (UTF-8, may be nested) inside and answers its path ending in "/".
    std::string MakeFolder(const std::string& name) const {
        std::filesystem::create_directories(path_ / name);
        return (path_ / name).string() + "/";
    }
    // Writes bytes into the file name inside, making its folders, and answers its path.
    std::string WriteFile(const std::string& name, const std::string& bytes) const {
        const std::filesystem::path file = path_ / name;
        std::filesystem::create_directories(file.parent_path());
        WriteAll(file, bytes);
        return file.string();
    }
    // The folder, or a path below it, as the library's text.
    ko::xel::StringBase Text(const std::string& relative = "") const {
        return Wide(relative.empty() ? path_.string() : (path_ / relative).string());
    }

private:
    std::filesystem::path path_;
};

} // namespace mivosr_test

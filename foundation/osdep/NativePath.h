// Paths in the file system's own encoding. The library keeps paths as UTF-16 StringBase texts;
// every OS call takes them as standard UTF-8 (a surrogate pair becomes one four-byte sequence).
// Names the file system gives back that are not valid UTF-8 keep each undecodable byte b as the
// lone code unit 0xDC00 + b, which the encoder turns back into that byte, so a name read from a
// directory always names the same file again.
#pragma once

#include "foundation/MivosrApi.h"
#include "foundation/StringBase.h"

#include <cstddef>
#include <memory>

namespace ko::xel::osdep {

// One path converted for an OS call. A path holding the code unit 0 throws
// ko::xel::exception::InvalidArgument: the OS would see only the text before it.
class MIVOSR_API NativePath {
public:
    explicit NativePath(const StringBase& path);
    NativePath(const char16_t* first, const char16_t* last);

    const char* CStr() const noexcept { return bytes_.get(); }
    std::size_t Size() const noexcept { return size_; }

private:
    std::unique_ptr<char[]> bytes_;
    std::size_t size_ = 0;
};

// The UTF-16 text of a name or path the file system gave as count bytes.
MIVOSR_API StringBase PathFromNative(const char* bytes, std::size_t count);

} // namespace ko::xel::osdep

// Reads a small file (a /proc or /sys text, a journal) whole. Internal to the OS layer.
#pragma once

#include <string>

namespace ko::xel::osdep {

// Reads until end of file: /proc files report size 0, so the size is never trusted.
// False when the file cannot be opened or read; text then holds what was read.
bool ReadWholeFile(const char* path, std::string& text);

// The same for a descriptor that is already open, read from its current position.
bool ReadWholeDescriptor(int fd, std::string& text);

} // namespace ko::xel::osdep

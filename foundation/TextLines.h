// Splitting a text into its lines without copying them.
#pragma once

#include <string_view>

namespace ko::xel {

// Calls visit(line) for every line of text, without its "\n" (or "\r\n"); a last line without
// a line feed counts too. visit answers false to stop. Answers false when stopped.
template <class Visit> bool ForEachLine(std::string_view text, Visit&& visit) {
    for (std::size_t at = 0; at < text.size();) {
        std::size_t end = text.find('\n', at);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        std::string_view line = text.substr(at, end - at);
        if (line.ends_with('\r')) {
            line.remove_suffix(1);
        }
        if (!visit(line)) {
            return false;
        }
        at = end + 1;
    }
    return true;
}

} // namespace ko::xel

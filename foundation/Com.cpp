/*
 * Compares identifiers as raw memory, which works because Guid has no padding.
 */
#include "foundation/Com.h"

#include <cstring>

namespace ko::com {

bool operator==(const Guid& a, const Guid& b) noexcept {
    return std::memcmp(&a, &b, sizeof(Guid)) == 0;
}

} // namespace ko::com

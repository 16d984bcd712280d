// Example host program: walks the typical use of the library as far as it is built.
#include "foundation/Com.h"

#include <cstdio>

int main() {
    std::printf("mivosr example host\n");
    const bool same = ko::com::IID_IUnknown == ko::com::IID_IUnknown;
    std::printf("IUnknown identifier compares equal to itself: %s\n", same ? "yes" : "no");
    return same ? 0 : 1;
}

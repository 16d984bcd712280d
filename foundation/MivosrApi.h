// Export macro of libmivosr. The library is built with hidden visibility; every class, free
// function, interface and thrown type that hosts or plugins reach carries MIVOSR_API, so its
// symbols and typeinfo are visible across the library boundary.
#pragma once

#define MIVOSR_API __attribute__((visibility("default")))

// Calling-convention macros of the original interfaces: nothing to say on x86-64 Linux.
#define MIVOSR_CALL

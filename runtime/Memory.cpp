#include "runtime/Memory.h"

#include <malloc.h>

// Under the address sanitizer memory comes from the sanitizer's own allocator: glibc's
// was never set up, and two threads trimming it at once set it up side by side and crash.
#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__)
#define TAVRO_GLIBC_ALLOCATOR 1
#endif

namespace tavro {

void returnFreeMemory() {
#ifdef TAVRO_GLIBC_ALLOCATOR
    malloc_trim(0);
#endif
}

void limitAllocatorArenas() {
#ifdef TAVRO_GLIBC_ALLOCATOR
    // The main thread's and one for all others: the threads of a player allocate
    // little at the same time.
    const int kArenas = 2;
    mallopt(M_ARENA_MAX, kArenas);
#endif
}

}  // namespace tavro

#include "runtime/Memory.h"

#include <malloc.h>

namespace tavro {

void returnFreeMemory() {
#ifdef __GLIBC__
    malloc_trim(0);
#endif
}

}  // namespace tavro

#include "runtime/ViewManager.h"

namespace tavro {

// The readers of the touch panel and the keys land with the input work; until then the
// threads end at once and the program runs without input.
void* touchReaderRoutine(void*) { return nullptr; }
void* keyReaderRoutine(void*) { return nullptr; }

}  // namespace tavro

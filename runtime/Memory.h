// Handing freed memory back to the system.
#pragma once

namespace tavro {

// Any thread. After a burst that freed much (a queue or a library loaded, a check of
// every row done), returns the allocator's free pages to the system: the allocator keeps
// them otherwise, and a burst on a thread of its own leaves them in that thread's arena.
void returnFreeMemory();

// Before any thread starts. Lets the allocator keep few arenas: each thread that
// allocates would get one of its own otherwise, each holding free memory of its own.
void limitAllocatorArenas();

}  // namespace tavro

// A first start that can play at once: card 1 scanned with the library's own scanner and
// its songs, in folder order, saved as the now-playing queue by the playing list itself.
#pragma once

namespace tavro {

// In the current device root (the root builder's). Mounts card 1 as the player would
// for the scan and unmounts it again. Blocks for the scan. Answers the number of songs
// queued, or -1 with a logged error.
int seedQueueFromCard1();

}  // namespace tavro

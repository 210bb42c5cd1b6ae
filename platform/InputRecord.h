// One record of a Linux input event node as the board's 32-bit kernel delivers it: 16
// bytes, little-endian. The host's own struct input_event is 24 bytes on a 64-bit machine
// (its times are longs), so the readers and the simulator's nodes use this record on every
// build. The event types and codes are the kernel's numbers.
#pragma once

#include <linux/input-event-codes.h>
#include <stdint.h>

namespace tavro {

struct InputRecord {
    uint32_t seconds;
    uint32_t microseconds;
    uint16_t type;
    uint16_t code;
    int32_t value;
};
static_assert(sizeof(InputRecord) == 16, "the board's input record is 16 bytes");
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "input records are little-endian");

}  // namespace tavro

// The cue-sheet parser on arbitrary sheet text.
#include <stddef.h>
#include <stdint.h>

#include <memory>

#include "library/Cue.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // One parser serves all inputs of the process, so each parseText starts from whatever the
    // previous sheet left behind.
    static std::unique_ptr<tavro::CCue> cue(new tavro::CCue);
    // The size is compared before it is narrowed, so a huge input becomes kMaxSheetBytes and not a
    // negative int.
    int length = size < static_cast<size_t>(tavro::CCue::kMaxSheetBytes)
                     ? static_cast<int>(size)
                     : tavro::CCue::kMaxSheetBytes;
    if (cue->parseText(reinterpret_cast<const char*>(data), length) != 0) return 0;
    int total = cue->getTotal();
    // A trap ends the process, which is how a broken promise of the parser is reported.
    if (total < 0 || total > tavro::CCue::kMaxTracks) __builtin_trap();
    for (int i = 0; i < total; ++i) {
        const tavro::CCue::Track* t = cue->getTrack(i);
        if (t == nullptr || t->start < 0 || t->length < 0) __builtin_trap();
    }
    return 0;
}

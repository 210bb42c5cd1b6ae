// Inside the control channel: questions for the application thread.
#pragma once

#include <stdint.h>

#include <memory>

#include "sim/ControlChannel.h"

namespace tavro {

enum AppRequestKind { APP_VIEWS, APP_SETTLED, APP_CAPTURE, APP_QUIT };

struct AppRequest {
    int kind = APP_SETTLED;
    // APP_VIEWS: room for capacity records; result = the count, -1 without hooks or
    // before the application's loop served a request.
    ViewRecord* views = nullptr;
    int capacity = 0;
    // APP_CAPTURE: the frame a person sees now; result 0, or -1 before the first frame.
    std::unique_ptr<uint32_t[]> pixels;
    int width = 0;
    int height = 0;
    // APP_SETTLED: 1 when settled (never before the application's loop served a request).
    int result = 0;
    bool done = false;
};

// Control threads. Runs the request on the application thread once its loop services
// the channel; when no loop has serviced it within timeoutMs (quit: at once), runs it on
// this thread instead. Answers 0, or -1 when a serving application did not take it
// within timeoutMs.
int askApplication(AppRequest* request, int timeoutMs);
// Any thread: the hooks' saveForForcedExit (the default's when none are set).
void saveForForcedExit();

// Bytes waiting in the input FIFOs, not yet read by the player's readers.
int pendingInputBytes();

}  // namespace tavro

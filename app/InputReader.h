// The readers of the touch panel and the keys: raw input records from the device's
// input nodes turned into touch messages and key-task events.
#pragma once

#include <stdint.h>

#include "app/ViewManager.h"
#include "graphics/Geometry.h"
#include "platform/InputRecord.h"

namespace tavro {

class View;

// The touch reader's record handling; its thread routine feeds it chunk by chunk.
class TouchReader {
public:
    static const int kChunkRecords = 32;

    explicit TouchReader(ViewManager* manager);
    // Touch reader thread: one record of the panel.
    void handle(const InputRecord& record);
    // Touch reader thread: one report (a sync record) at screen point (x, y).
    void deliver(int x, int y, bool pressed);

private:
    ViewManager* mManager;
    int mX = 0;
    int mY = 0;
    bool mPressed = false;
    ViewManager::TouchFollow mFollow;  // the captured target at the last report
};

// The key reader's record handling: one key tracked at a time.
class KeyReader {
public:
    explicit KeyReader(ViewManager* manager);
    // Key reader thread: one record of the buttons.
    void handle(const InputRecord& record);

private:
    ViewManager* mManager;
    int mDown = -1;
};

// The thread routines (declared in app/ViewManager.h): open the node through the
// device root, read chunks of up to 32 records until the node fails or ends.
int runTouchReader(ViewManager* manager, const char* devicePath);
int runKeyReader(ViewManager* manager, const char* devicePath);

}  // namespace tavro

// The simulator's window: shows the composed frames, optionally scaled (TAVRO_SCALE), and
// turns the mouse into the finger and the keyboard into the board's buttons by writing
// input records into the device root's input FIFOs, so they take the device's own path.
// All SDL calls run on the window's own thread; present only hands the frame over.
#pragma once

#include <pthread.h>
#include <semaphore.h>
#include <stdint.h>

#include <memory>

#include "platform/Display.h"
#include "platform/kestin/KestinSystem.h"

namespace tavro {

class SdlDisplay : public DisplayBackend {
public:
    SdlDisplay();
    ~SdlDisplay() override;
    const char* name() const override { return "sdl"; }
    // Application thread. Starts the window thread and waits for the window; -1 when no
    // display server can be used.
    int open(int width, int height) override;
    // Application thread. Copies the frame for the window thread; never waits for it.
    void present(const uint32_t* pixels, int width, int height) override;
    void setBlank(bool blank) override;
    bool blanked() const;

    // The board button of an SDL key symbol (Left, Space, Right, minus, plus, P), or -1.
    static int buttonForKey(int sdlKey);
    // The window scale from TAVRO_SCALE: 1 when unset or unusable, else 0.25 .. 4.
    static float scaleFromEnvironment();
    // Tests: frames shown by the window thread so far.
    unsigned shownCount() const;
    // Tests: asks the window thread to stop and waits for it.
    void stop();

private:
    static void* windowRoutine(void* self);
    void joinWindowThread();
    void runWindow();
    void handleEvent(const void* sdlEvent);

    int mWidth = 0;
    int mHeight = 0;
    float mScale = 1.f;
    pthread_t mThread{};
    bool mThreadStarted = false;
    sem_t mOpened;
    int mOpenResult = -1;
    mutable kestin::Mutex mMutex;  // guards everything below
    std::unique_ptr<uint32_t[]> mFrame;
    bool mFresh = false;
    bool mBlank = false;
    bool mStop = false;
    unsigned mShown = 0;
    // Window thread only.
    bool mMouseDown = false;
};

}  // namespace tavro

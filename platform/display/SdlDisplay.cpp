/*
 * Runs an SDL window on a thread of its own. open() starts that thread and waits on a semaphore
 * until the window exists or has failed. present() and setBlank() only leave a frame or a flag
 * under mMutex and set mFresh; the window thread copies the frame, draws it without holding the
 * lock and counts it in mShown. The same thread turns mouse and key events into calls on the input
 * sink. stop() sets mStop, which the loop sees after its current wait or draw, and joins the
 * thread once it has cleaned up.
 */
#include "platform/display/SdlDisplay.h"

#include <SDL.h>
#include <errno.h>
#include <stdlib.h>
#include <string.h>

#include "platform/BoardHooks.h"
#include "platform/KeyCodes.h"
#include "platform/LogSink.h"

namespace tavro {

namespace {

// The longest wait for an event before the loop looks for a new frame or a stop request.
const Uint32 kPollMs = 8;

}  // namespace

SdlDisplay::SdlDisplay() {
    sem_init(&mOpened, 0, 0);
}

SdlDisplay::~SdlDisplay() {
    // The thread uses this object, so it must have ended before any member goes away.
    stop();
    sem_destroy(&mOpened);
}

void SdlDisplay::joinWindowThread() {
    pthread_join(mThread, nullptr);
    // Lets a later open() start a new thread and keeps stop() from joining twice.
    mThreadStarted = false;
}

float SdlDisplay::scaleFromEnvironment() {
    const char* text = getenv("TAVRO_SCALE");
    if (text == nullptr || *text == '\0') return 1.f;
    char* end = nullptr;
    float scale = strtof(text, &end);
    // Refuses text without a number, trailing characters as in "2x", and values out of range. The
    // negated range test also catches NaN, for which both comparisons are false.
    if (end == text || *end != '\0' || !(scale >= 0.25f && scale <= 4.f)) {
        PLOG_ERROR("TAVRO_SCALE %s is not a scale from 0.25 to 4; using 1", text);
        return 1.f;
    }
    return scale;
}

int SdlDisplay::buttonForKey(int sdlKey) {
    switch (sdlKey) {
        case SDLK_LEFT:
            return KEY_CODE_PREVIOUS;
        case SDLK_SPACE:
            return KEY_CODE_PLAY_PAUSE;
        case SDLK_RIGHT:
            return KEY_CODE_NEXT;
        case SDLK_MINUS:
        case SDLK_KP_MINUS:
            return KEY_CODE_VOLUME_DOWN;
        case SDLK_PLUS:
        case SDLK_EQUALS:  // plus without shift on most layouts
        case SDLK_KP_PLUS:
            return KEY_CODE_VOLUME_UP;
        case SDLK_p:
            return KEY_CODE_POWER;
        default:
            return -1;
    }
}

int SdlDisplay::open(int width, int height) {
    // The upper limit bounds a frame at 8192 x 8192 x 4 bytes, 256 MiB.
    if (width <= 0 || height <= 0 || width > 8192 || height > 8192) return -1;
    // A running window stays as it is, even when another size is asked for.
    if (mThreadStarted) return mOpenResult;
    mWidth = width;
    mHeight = height;
    mScale = scaleFromEnvironment();
    {
        kestin::Mutex::Autolock guard(mMutex);
        mFrame.reset(new uint32_t[size_t(width) * size_t(height)]);
        // Opaque black, shown until the first present().
        for (size_t i = 0; i < size_t(width) * size_t(height); ++i) mFrame[i] = 0xFF000000u;
        mFresh = true;
        mStop = false;
    }
    // The size and scale are set before the thread starts and stay fixed while it runs, so it
    // reads them without the lock.
    if (pthread_create(&mThread, nullptr, windowRoutine, this) != 0) return -1;
    mThreadStarted = true;
    // A signal can interrupt the wait; going on then would read mOpenResult before the window
    // thread has set it.
    while (sem_wait(&mOpened) != 0 && errno == EINTR) {
    }
    // After a failure the thread ends by itself; joining it here allows another open().
    if (mOpenResult != 0) joinWindowThread();
    return mOpenResult;
}

void SdlDisplay::present(const uint32_t* pixels, int width, int height) {
    if (pixels == nullptr || width != mWidth || height != mHeight) return;
    kestin::Mutex::Autolock guard(mMutex);
    if (!mFrame) return;
    memcpy(mFrame.get(), pixels, size_t(width) * size_t(height) * sizeof(uint32_t));
    mFresh = true;
}

void SdlDisplay::setBlank(bool blank) {
    kestin::Mutex::Autolock guard(mMutex);
    // Unblanking needs a redraw too: frames presented while blank were kept in mFrame, and the
    // latest one appears now.
    if (mBlank != blank) mFresh = true;
    mBlank = blank;
}

bool SdlDisplay::blanked() const {
    kestin::Mutex::Autolock guard(mMutex);
    return mBlank;
}

unsigned SdlDisplay::shownCount() const {
    kestin::Mutex::Autolock guard(mMutex);
    return mShown;
}

void SdlDisplay::stop() {
    if (!mThreadStarted) return;
    {
        kestin::Mutex::Autolock guard(mMutex);
        mStop = true;
    }
    joinWindowThread();
}

void* SdlDisplay::windowRoutine(void* self) {
    static_cast<SdlDisplay*>(self)->runWindow();
    return nullptr;
}

void SdlDisplay::handleEvent(const void* sdlEvent) {
    const SDL_Event& e = *static_cast<const SDL_Event*>(sdlEvent);
    switch (e.type) {
        case SDL_MOUSEBUTTONDOWN:
            if (e.button.button != SDL_BUTTON_LEFT) break;
            mMouseDown = true;
            // Window pixels are scaled back to display pixels: at scale 2 a click at x = 300 is a
            // touch at 150.
            if (inputSink() != nullptr)
                inputSink()->touchDown(int(float(e.button.x) / mScale),
                                       int(float(e.button.y) / mScale));
            break;
        case SDL_MOUSEMOTION:
            // Only a drag counts as touch movement, not a pointer passing over the window.
            if (!mMouseDown) break;
            if (inputSink() != nullptr)
                inputSink()->touchMove(int(float(e.motion.x) / mScale),
                                       int(float(e.motion.y) / mScale));
            break;
        case SDL_MOUSEBUTTONUP:
            if (e.button.button != SDL_BUTTON_LEFT || !mMouseDown) break;
            mMouseDown = false;
            if (inputSink() != nullptr) inputSink()->touchUp();
            break;
        case SDL_KEYDOWN: {
            // The board's own key task makes the repeats; the window's would read as releases.
            if (e.key.repeat != 0) break;
            int button = buttonForKey(e.key.keysym.sym);
            if (button >= 0 && inputSink() != nullptr) inputSink()->key(button, true);
            break;
        }
        case SDL_KEYUP: {
            int button = buttonForKey(e.key.keysym.sym);
            if (button >= 0 && inputSink() != nullptr) inputSink()->key(button, false);
            break;
        }
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_EXPOSED) {
                kestin::Mutex::Autolock guard(mMutex);
                mFresh = true;
            } else if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST && mMouseDown) {
                // The release may go to another window: the finger must not stay down (a
                // held touch turns into a long press). SDL releases held keys itself.
                mMouseDown = false;
                if (inputSink() != nullptr) inputSink()->touchUp();
            }
            break;
        case SDL_QUIT:
            PLOG_INFO("window closed");
            // This only reports the wish to quit. The loop goes on until stop() is called.
            if (inputSink() != nullptr) inputSink()->quit();
            break;
        default:
            break;
    }
}

void SdlDisplay::runWindow() {
    // Keeps SDL from installing its own SIGINT and SIGTERM handlers in place of the program's.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        PLOG_ERROR("sdl display: %s", SDL_GetError());
        mOpenResult = -1;
        sem_post(&mOpened);
        return;
    }
    // Adding 0.5 rounds to the nearest pixel: 75 at scale 1.5 is 112.5 and becomes 113.
    int winW = int(float(mWidth) * mScale + 0.5f);
    int winH = int(float(mHeight) * mScale + 0.5f);
    window =
        SDL_CreateWindow("tavro", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, winW, winH, 0);
    if (window != nullptr) renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_PRESENTVSYNC);
    // Falls back to software drawing where no renderer with vsync can be made.
    if (window != nullptr && renderer == nullptr)
        renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    // Colour words are RGBA bytes in memory: SDL's ABGR8888 word on little-endian hosts.
    if (renderer != nullptr)
        texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STREAMING,
                                    mWidth, mHeight);
    if (texture != nullptr) SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_NONE);
    // A failed window or renderer also leaves the texture null, so this one check covers all three
    // steps and frees what was made.
    if (texture == nullptr) {
        PLOG_ERROR("sdl display: %s", SDL_GetError());
        if (renderer != nullptr) SDL_DestroyRenderer(renderer);
        if (window != nullptr) SDL_DestroyWindow(window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        mOpenResult = -1;
        sem_post(&mOpened);
        return;
    }
    PLOG_INFO("sdl display %dx%d, scale %.2f", winW, winH, double(mScale));
    // Set before the post, which is what lets open() read it without the lock.
    mOpenResult = 0;
    sem_post(&mOpened);
    // A private copy of the frame: drawing from mFrame would mean holding mMutex through a present
    // that may wait for vsync, and would stall present() on the other side.
    std::unique_ptr<uint32_t[]> shown(new uint32_t[size_t(mWidth) * size_t(mHeight)]);
    for (;;) {
        SDL_Event event;
        if (SDL_WaitEventTimeout(&event, int(kPollMs))) {
            handleEvent(&event);
            while (SDL_PollEvent(&event)) handleEvent(&event);
        }
        bool fresh;
        bool blank;
        {
            kestin::Mutex::Autolock guard(mMutex);
            if (mStop) break;
            fresh = mFresh;
            blank = mBlank;
            if (fresh && !blank)
                memcpy(shown.get(), mFrame.get(),
                       size_t(mWidth) * size_t(mHeight) * sizeof(uint32_t));
            // Cleared under the same lock as the copy. A frame that arrives during drawing sets it
            // again and gets its own pass.
            mFresh = false;
        }
        if (!fresh) continue;
        SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
        SDL_RenderClear(renderer);
        if (!blank) {
            SDL_UpdateTexture(texture, nullptr, shown.get(), mWidth * int(sizeof(uint32_t)));
            SDL_RenderCopy(renderer, texture, nullptr, nullptr);
        }
        SDL_RenderPresent(renderer);
        kestin::Mutex::Autolock guard(mMutex);
        ++mShown;
    }
    // A button still held at the end would otherwise leave the finger down for the input sink.
    if (mMouseDown && inputSink() != nullptr) inputSink()->touchUp();
    SDL_DestroyTexture(texture);
    SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    // The last user of SDL frees what SDL keeps besides its subsystems.
    if (SDL_WasInit(0) == 0) SDL_Quit();
}

}  // namespace tavro

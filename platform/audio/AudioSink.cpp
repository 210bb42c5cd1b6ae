/*
 * Chooses and creates audio sinks by name and holds the process-wide state around them. One lock
 * guards the installed filter, which sinks reach through applySinkFilter; the other guards the
 * playback status and the default sink and pace. A default set in code goes before the
 * environment, and the environment before the built-in choice.
 */
#include "platform/audio/AudioSink.h"

#include <SDL2/SDL.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "platform/LogSink.h"
#include "platform/audio/AlsaSink.h"
#include "platform/audio/NullSink.h"
#include "platform/audio/SdlSink.h"
#include "platform/audio/WavSink.h"
#include "platform/kestin/KestinSystem.h"

namespace tavro {

namespace {

// Built on first use, so it is ready even for a caller that runs during static initialisation.
kestin::Mutex& filterMutex() {
    static kestin::Mutex m;
    return m;
}
SinkFilter* gSinkFilter = nullptr;

kestin::Mutex& statusMutex() {
    static kestin::Mutex m;
    return m;
}
PlaybackStatus gStatus;

// What setDefaultAudioSink chose; guarded by statusMutex.
std::string gDefaultSpec;
double gDefaultPace = 0;

// The pace set in code wins, then TAVRO_AUDIO_PACE, then the fallback. Text that is no number
// reads as 0 and so gives the fallback too, as does a negative pace.
double paceFromEnv(double fallback) {
    {
        kestin::Mutex::Autolock guard(statusMutex());
        if (gDefaultPace > 0) return gDefaultPace;
    }
    const char* v = getenv("TAVRO_AUDIO_PACE");
    if (v == nullptr || *v == '\0') return fallback;
    double speed = atof(v);
    return speed > 0 ? speed : fallback;
}

}  // namespace

bool AudioFormat::valid() const {
    return sampleRate >= 1000 && sampleRate <= 1536000 && channels >= 1 && channels <= 8 &&
           (bitsPerSample == 16 || bitsPerSample == 24 || bitsPerSample == 32);
}

SinkFilter::~SinkFilter() = default;
AudioSink::~AudioSink() = default;

SinkFilter* setSinkFilter(SinkFilter* filter) {
    // The lock is held through process as well, so once this returns the previous filter is no
    // longer running and its owner may destroy it.
    kestin::Mutex::Autolock guard(filterMutex());
    SinkFilter* previous = gSinkFilter;
    gSinkFilter = filter;
    return previous;
}

void applySinkFilter(void* samples, int frames, const AudioFormat& format) {
    kestin::Mutex::Autolock guard(filterMutex());
    if (gSinkFilter != nullptr && frames > 0)
        gSinkFilter->process(samples, frames, format.channels, format.bitsPerSample,
                             format.sampleRate);
}

void setDefaultAudioSink(const char* spec, double pace) {
    kestin::Mutex::Autolock guard(statusMutex());
    gDefaultSpec = spec != nullptr ? spec : "";
    // Without a spec the pace is dropped too: a null spec with pace 2 stores 0.
    gDefaultPace = gDefaultSpec.empty() ? 0 : pace;
}

AudioSink* createAudioSink(const char* spec) {
    std::string chosen;
    if (spec == nullptr || *spec == '\0') {
        kestin::Mutex::Autolock guard(statusMutex());
        // Copied under the lock, because spec points into this string below while another thread
        // may change the default.
        chosen = gDefaultSpec;
    }
    if (!chosen.empty()) spec = chosen.c_str();
    if (spec == nullptr || *spec == '\0') spec = getenv("TAVRO_AUDIO");
    if (spec == nullptr || *spec == '\0') {
        const char* display = getenv("DISPLAY");
        const char* wayland = getenv("WAYLAND_DISPLAY");
        bool desktop = (display != nullptr && *display) || (wayland != nullptr && *wayland);
        spec = desktop ? "sdl" : "null";
    }
    if (strcmp(spec, "null") == 0) return new NullSink(paceFromEnv(1.0));
    if (strcmp(spec, "sdl") == 0) return new SdlSink();
    if (strcmp(spec, "alsa") == 0) return new AlsaSink();
    // A prefix with no file name after it does not match and ends up as an unknown sink.
    if (strncmp(spec, "wav:", 4) == 0 && spec[4] != '\0')
        return new WavSink(spec + 4, false, paceFromEnv(0));
    if (strncmp(spec, "wav+dac:", 8) == 0 && spec[8] != '\0')
        return new WavSink(spec + 8, true, paceFromEnv(0));
    PLOG_ERROR("unknown audio sink \"%s\", using null", spec);
    return new NullSink(1.0);
}

void releaseSinkThreadState() {
    SDL_TLSCleanup();
}

void getPlaybackStatus(PlaybackStatus* out) {
    kestin::Mutex::Autolock guard(statusMutex());
    *out = gStatus;
}

void publishPlaybackStatus(const PlaybackStatus& status) {
    kestin::Mutex::Autolock guard(statusMutex());
    // The running total belongs to addFramesHeard, so a report must not overwrite it. With 48000
    // frames counted, a status carrying 0 leaves 48000.
    int64_t heard = gStatus.framesHeard;
    gStatus = status;
    gStatus.framesHeard = heard;
}

void addFramesHeard(int64_t frames) {
    kestin::Mutex::Autolock guard(statusMutex());
    gStatus.framesHeard += frames;
}

}  // namespace tavro

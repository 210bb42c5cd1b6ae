// The OpenMAX-AL-style player library: an engine object that creates media players, and
// the media player's object, play and seek interfaces with the platform's extension
// operations. Interfaces follow the OpenMAX AL calling convention: an interface is a
// pointer to a pointer to a table of operations, and every operation takes the
// interface itself first: (*play)->SetPlayState(play, XA_PLAYSTATE_PLAYING).
//
// Threads: every operation may be called from any thread; a player serialises its own
// operations. Callbacks arrive on the player's own callback thread ("omxal callback"),
// never on the caller's.
#pragma once

#include <stdint.h>

namespace omxal {

typedef uint8_t XAuint8;
typedef int32_t XAint32;
typedef uint32_t XAuint32;
typedef uint32_t XAboolean;
typedef uint32_t XAresult;
typedef uint32_t XAmillisecond;
typedef unsigned char XAchar;

const XAboolean XA_BOOLEAN_FALSE = 0;
const XAboolean XA_BOOLEAN_TRUE = 1;

const XAresult XA_RESULT_SUCCESS = 0;
const XAresult XA_RESULT_PRECONDITIONS_VIOLATED = 1;
const XAresult XA_RESULT_PARAMETER_INVALID = 2;
const XAresult XA_RESULT_MEMORY_FAILURE = 3;
const XAresult XA_RESULT_RESOURCE_ERROR = 4;
const XAresult XA_RESULT_IO_ERROR = 6;
const XAresult XA_RESULT_CONTENT_CORRUPTED = 8;
const XAresult XA_RESULT_CONTENT_UNSUPPORTED = 9;
const XAresult XA_RESULT_CONTENT_NOT_FOUND = 10;
const XAresult XA_RESULT_FEATURE_UNSUPPORTED = 12;
const XAresult XA_RESULT_INTERNAL_ERROR = 13;

const XAuint32 XA_OBJECT_STATE_UNREALIZED = 1;
const XAuint32 XA_OBJECT_STATE_REALIZED = 2;

const XAuint32 XA_PLAYSTATE_STOPPED = 1;
const XAuint32 XA_PLAYSTATE_PAUSED = 2;
const XAuint32 XA_PLAYSTATE_PLAYING = 3;

const XAuint32 XA_PLAYEVENT_HEADATEND = 0x1;
const XAuint32 XA_PLAYEVENT_HEADATMARKER = 0x2;
const XAuint32 XA_PLAYEVENT_HEADATNEWPOS = 0x4;
const XAuint32 XA_PLAYEVENT_HEADMOVING = 0x8;
const XAuint32 XA_PLAYEVENT_HEADSTALLED = 0x10;
// The platform's own event: a stream entered through a gapless hand-over has ended and
// no successor was armed. Raised right after its head-at-end, whatever the event mask.
const XAuint32 XA_PLAYEVENT_GAPLESSEND = 0x10000000;

const XAmillisecond XA_TIME_UNKNOWN = 0xFFFFFFFF;

const XAuint32 XA_ENGINEOPTION_THREADSAFE = 1;
const XAuint32 XA_DATALOCATOR_URI = 1;
const XAuint32 XA_DATALOCATOR_OUTPUTMIX = 4;
const XAuint32 XA_DATAFORMAT_MIME = 1;
const XAuint32 XA_CONTAINERTYPE_OGG = 15;

const XAuint32 XA_SEEKMODE_FAST = 1;
const XAuint32 XA_SEEKMODE_ACCURATE = 2;

struct XAInterfaceID_ {
    XAuint32 time_low;
    const char* name;
};
typedef const XAInterfaceID_* XAInterfaceID;

extern const XAInterfaceID XA_IID_NULL;
extern const XAInterfaceID XA_IID_OBJECT;
extern const XAInterfaceID XA_IID_ENGINE;
extern const XAInterfaceID XA_IID_PLAY;
extern const XAInterfaceID XA_IID_SEEK;

struct XAObjectItf_;
typedef const XAObjectItf_* const* XAObjectItf;

struct XAEngineOption {
    XAuint32 feature;
    XAuint32 data;
};

struct XADataLocator_URI {
    XAuint32 locatorType;
    const XAchar* URI;  // a device path, or file:// and a device path
};

struct XADataFormat_MIME {
    XAuint32 formatType;
    const XAchar* mimeType;
    XAuint32 containerType;
};

struct XADataLocator_OutputMix {
    XAuint32 locatorType;
    XAObjectItf outputMix;  // null: the platform's sink (see platform/audio)
};

struct XADataSource {
    void* pLocator;
    void* pFormat;
};

struct XADataSink {
    void* pLocator;
    void* pFormat;
};

// Every object: Realize opens what the object needs (a player opens and probes its
// file); Destroy stops its threads and frees it. Realize is synchronous whatever async
// says.
struct XAObjectItf_ {
    XAresult (*Realize)(XAObjectItf self, XAboolean async);
    XAresult (*Resume)(XAObjectItf self, XAboolean async);
    XAresult (*GetState)(XAObjectItf self, XAuint32* pState);
    // pInterface: address of the interface variable to fill (XAEngineItf*, XAPlayItf*,
    // XASeekItf*). Only on a realised object.
    XAresult (*GetInterface)(XAObjectItf self, const XAInterfaceID iid, void* pInterface);
    void (*Destroy)(XAObjectItf self);
};

struct XAEngineItf_;
typedef const XAEngineItf_* const* XAEngineItf;

struct XAEngineItf_ {
    // pDataSrc: a URI locator; pAudioSnk: an output-mix locator. Bank, image/video,
    // vibration and LED sinks must be null. The player is created unrealised.
    XAresult (*CreateMediaPlayer)(XAEngineItf self, XAObjectItf* pPlayer, XADataSource* pDataSrc,
                                  XADataSource* pBankSrc, XADataSink* pAudioSnk,
                                  XADataSink* pImageVideoSnk, XADataSink* pVibra,
                                  XADataSink* pLEDArray, XAuint32 numInterfaces,
                                  const XAInterfaceID* pInterfaceIds,
                                  const XAboolean* pInterfaceRequired);
};

struct XAPlayItf_;
typedef const XAPlayItf_* const* XAPlayItf;
typedef void (*xaPlayCallback)(XAPlayItf caller, void* pContext, XAuint32 event);

// Positions are milliseconds of the current stream, counted from the samples the sink
// has played (not decoded). After a gapless hand-over they are the successor's.
struct XAPlayItf_ {
    XAresult (*SetPlayState)(XAPlayItf self, XAuint32 state);
    XAresult (*GetPlayState)(XAPlayItf self, XAuint32* pState);
    XAresult (*GetDuration)(XAPlayItf self, XAmillisecond* pMsec);
    XAresult (*GetPosition)(XAPlayItf self, XAmillisecond* pMsec);
    XAresult (*RegisterCallback)(XAPlayItf self, xaPlayCallback callback, void* pContext);
    XAresult (*SetCallbackEventsMask)(XAPlayItf self, XAuint32 eventFlags);
};

struct XASeekItf_;
typedef const XASeekItf_* const* XASeekItf;

struct XASeekItf_ {
    // Sample-accurate in every mode. Works while playing, paused and after the end of
    // the stream. A paused player resumes playing at the new position (the application
    // resumes from pause this way); a stopped player stays stopped.
    XAresult (*SetPosition)(XASeekItf self, XAmillisecond pos, XAuint32 seekMode);
};

// A media player object: the standard object operations, then the platform's extension
// operations. Reach them with playerExtension(player).
struct XAPlayerObjectItf_ : XAObjectItf_ {
    XAresult (*setByteParam)(XAObjectItf self, XAuint8 value);
    XAint32 (*getParam)(XAObjectItf self);
    // Where the player keeps a 128-byte text describing the stream ("flac 96000 Hz
    // 24 bit 2 ch"), NUL-terminated.
    XAresult (*setSharedBlockTail)(XAObjectItf self, void* address);
    XAresult (*setEqualizerEnabled)(XAObjectItf self, XAuint8 enabled);
    // band 0..9 (31 Hz .. 16 kHz), value: gain in dB, -12..12.
    XAresult (*setEqualizerBand)(XAObjectItf self, XAint32 band, XAint32 value);
    // Where the player keeps the played position in ms (a 32-bit word).
    XAresult (*setSharedBlock)(XAObjectItf self, void* address);
    // Where the player keeps the current stream's duration in ms (a 32-bit word).
    XAresult (*setSharedBlockWord)(XAObjectItf self, void* address);
    XAresult (*setParams)(XAObjectItf self, XAint32 a, XAint32 b, XAint32 c, XAint32 d, XAint32 e,
                          XAint32 f);
    XAresult (*setWordParam)(XAObjectItf self, XAint32 value);
    // > 0: hand over to the armed successor at the end of the current stream; 0: no
    // hand-over, and an armed successor is dropped.
    XAresult (*setGaplessMode)(XAObjectItf self, XAint32 mode);
    // Opens the song to follow the current stream and starts decoding it ahead.
    // Answers XA_RESULT_SUCCESS, or an error when it cannot be decoded.
    XAresult (*setNextSongForGapless)(XAObjectItf self, const char* path);
    // Confirms that the handed-over (or armed) successor path is now the current song.
    XAresult (*gaplessPlay)(XAObjectItf self, const char* path);
    XAresult (*setSwitch)(XAObjectItf self, XAint32 value);
    XAresult (*reserved)(XAObjectItf self);
    // 0 analogue, 1 S/PDIF, 2 DSD path. Here all reach the same sink.
    XAresult (*setOutputInterface)(XAObjectItf self, XAint32 number);
    // The current stream ends at endMs of its file instead of the file's end
    // (XA_TIME_UNKNOWN: the file's end again); one that had stopped at an earlier end
    // plays on from there. Refused once a successor has been handed over.
    XAresult (*setTrackEnd)(XAObjectItf self, XAmillisecond endMs);
    // As setNextSongForGapless, for the stretch of the file from startMs to endMs
    // (XA_TIME_UNKNOWN: its end), played with ReplayGain mode gainMode (-1: the
    // player's). The same file from where the current stretch ends plays on with the
    // same decoder: no seek, no gap.
    XAresult (*setNextTrackForGapless)(XAObjectItf self, const char* path, XAmillisecond startMs,
                                       XAmillisecond endMs, XAint32 gainMode);
    // ReplayGain: mode 0 off (samples untouched), 1 track, 2 album; preamp and the gain
    // of untagged streams in hundredths of a dB; preventClip 1 keeps gain x peak at or
    // below full scale. Applies to the streams present from their next buffer.
    XAresult (*setReplayGain)(XAObjectItf self, XAint32 mode, XAint32 preampMb, XAint32 untaggedMb,
                              XAint32 preventClip);
    // A seek to startMs that also makes endMs (XA_TIME_UNKNOWN: the file's end) the
    // current stream's end: another track of the file chosen while one plays.
    XAresult (*seekTrack)(XAObjectItf self, XAmillisecond startMs, XAmillisecond endMs);
    // 1 once the successor armed last has been handed over; 0 while it still waits (it
    // was armed after the stream it was to follow had been heard out) or was dropped.
    XAint32 (*successorTaken)(XAObjectItf self);
};

// The extension table of a media player object, or null for any other object.
const XAPlayerObjectItf_* playerExtension(XAObjectItf object);

// Creates an engine object (unrealised). Options: XA_ENGINEOPTION_THREADSAFE (the only
// kind; engines are always thread-safe). Interfaces asked for must be XA_IID_NULL or
// not required.
XAresult createEngine(XAObjectItf* pEngine, XAuint32 numOptions,
                      const XAEngineOption* pEngineOptions, XAuint32 numInterfaces,
                      const XAInterfaceID* pInterfaceIds, const XAboolean* pInterfaceRequired);

}  // namespace omxal

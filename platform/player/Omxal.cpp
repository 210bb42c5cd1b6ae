// The object and interface tables of the engine and of media players, over Player.
#include "platform/player/Omxal.h"

#include <string.h>

#include <new>

#include "platform/LogSink.h"
#include "platform/player/Player.h"

namespace omxal {

namespace {

// An interface id is matched by the address of its struct. Nothing here compares time_low or name,
// so a caller's own copy of a struct with the same contents matches no id; only the XA_IID_
// pointers defined further down do.
const XAInterfaceID_ kNull = {0x00000000, "null"};
const XAInterfaceID_ kObject = {0x00000001, "object"};
const XAInterfaceID_ kEngine = {0x00000002, "engine"};
const XAInterfaceID_ kPlay = {0x00000003, "play"};
const XAInterfaceID_ kSeek = {0x00000004, "seek"};

// An interface handle: the table first, then its owner. XA...Itf points at the table.
template <typename Table, typename Owner>
struct Handle {
    // Has to stay the first member: an interface value is the address of this field, and ownerOf
    // turns that address back into the whole handle.
    const Table* table;
    Owner* owner;
};

// Goes from the interface a caller holds back to the object behind it. Every handle is two
// pointers whatever its table type, so one cast to Handle<void, Owner> serves all of them. The
// cast checks nothing: Owner must be the type the handle was built with, or the pointer read is
// taken for the wrong class.
template <typename Owner, typename Itf>
Owner* ownerOf(Itf self) {
    if (self == nullptr) return nullptr;
    return reinterpret_cast<const Handle<void, Owner>*>(self)->owner;
}

class EngineObject;
class PlayerObject;

// ---- media player ----

class PlayerObject {
public:
    explicit PlayerObject(const char* uri);
    // The three handles carry this object's own address, so the object must stay where it was
    // allocated; a copy's handles would still lead to the first one.
    Handle<XAPlayerObjectItf_, PlayerObject> mObject;
    Handle<XAPlayItf_, PlayerObject> mPlay;
    Handle<XASeekItf_, PlayerObject> mSeek;
    Player mPlayer;
    static const uint32_t kMagic = 0x504c4159;
    uint32_t mMagic = kMagic;
};

XAresult playerRealize(XAObjectItf self, XAboolean) {
    return ownerOf<PlayerObject>(self)->mPlayer.realize();
}
// playerGetState reports unrealized or realized and no suspended state, so there is never anything
// to resume from.
XAresult playerResume(XAObjectItf, XAboolean) {
    return XA_RESULT_PRECONDITIONS_VIOLATED;
}
XAresult playerGetState(XAObjectItf self, XAuint32* state) {
    if (state == nullptr) return XA_RESULT_PARAMETER_INVALID;
    *state = ownerOf<PlayerObject>(self)->mPlayer.realized() ? XA_OBJECT_STATE_REALIZED
                                                             : XA_OBJECT_STATE_UNREALIZED;
    return XA_RESULT_SUCCESS;
}
// Hands out the address of a table pointer inside the player object. Nothing is allocated or
// counted: asking twice gives the same interface, and it lives exactly as long as the player.
XAresult playerGetInterface(XAObjectItf self, const XAInterfaceID iid, void* out) {
    PlayerObject* p = ownerOf<PlayerObject>(self);
    // Checked before the state, so a null out on an unrealized player answers PARAMETER_INVALID
    // and not PRECONDITIONS_VIOLATED.
    if (out == nullptr) return XA_RESULT_PARAMETER_INVALID;
    if (!p->mPlayer.realized()) return XA_RESULT_PRECONDITIONS_VIOLATED;
    if (iid == XA_IID_PLAY) {
        *static_cast<XAPlayItf*>(out) = &p->mPlay.table;
    } else if (iid == XA_IID_SEEK) {
        *static_cast<XASeekItf*>(out) = &p->mSeek.table;
    } else if (iid == XA_IID_OBJECT) {
        *static_cast<XAObjectItf*>(out) = reinterpret_cast<XAObjectItf>(&p->mObject.table);
    } else {
        return XA_RESULT_FEATURE_UNSUPPORTED;
    }
    return XA_RESULT_SUCCESS;
}
// Frees the object with its Player and its three handles, so every interface obtained from it
// dangles afterwards. A null self does nothing, since ownerOf passes the null on to delete.
void playerDestroy(XAObjectItf self) {
    delete ownerOf<PlayerObject>(self);
}

Player& playerOf(XAObjectItf self) {
    return ownerOf<PlayerObject>(self)->mPlayer;
}

XAresult extSetByteParam(XAObjectItf self, XAuint8 v) {
    return playerOf(self).setByteParam(v);
}
XAint32 extGetParam(XAObjectItf self) {
    return playerOf(self).param();
}
// The three shared block operations meet in one Player call whose arguments are the position word,
// the duration word and the description text, in that order. Each operation fills its own place
// and passes null for the other two.
XAresult extSetSharedBlockTail(XAObjectItf self, void* a) {
    return playerOf(self).setSharedBlock(nullptr, nullptr, a);
}
XAresult extSetEqualizerEnabled(XAObjectItf self, XAuint8 on) {
    return playerOf(self).setEqualizerEnabled(on != 0);
}
XAresult extSetEqualizerBand(XAObjectItf self, XAint32 band, XAint32 value) {
    return playerOf(self).setEqualizerBand(band, value);
}
XAresult extSetSharedBlock(XAObjectItf self, void* a) {
    return playerOf(self).setSharedBlock(a, nullptr, nullptr);
}
XAresult extSetSharedBlockWord(XAObjectItf self, void* a) {
    return playerOf(self).setSharedBlock(nullptr, a, nullptr);
}
XAresult extSetParams(XAObjectItf self, XAint32 a, XAint32 b, XAint32 c, XAint32 d, XAint32 e,
                      XAint32 f) {
    // The array lives only until this call returns, so a pointer to it must not be kept.
    const XAint32 v[6] = {a, b, c, d, e, f};
    return playerOf(self).setParams(v);
}
XAresult extSetWordParam(XAObjectItf self, XAint32 v) {
    return playerOf(self).setWordParam(v);
}
XAresult extSetGaplessMode(XAObjectItf self, XAint32 v) {
    return playerOf(self).setGaplessMode(v);
}
XAresult extSetNextSong(XAObjectItf self, const char* path) {
    return playerOf(self).setNextSong(path);
}
XAresult extGaplessPlay(XAObjectItf self, const char* path) {
    return playerOf(self).confirmGapless(path);
}
XAresult extSetSwitch(XAObjectItf self, XAint32 v) {
    return playerOf(self).setSwitch(v);
}
// Fills its slot in the table, so that a call through it gets an answer and not a jump through an
// unset pointer.
XAresult extReserved(XAObjectItf) {
    return XA_RESULT_FEATURE_UNSUPPORTED;
}
XAresult extSetOutputInterface(XAObjectItf self, XAint32 n) {
    return playerOf(self).setOutputInterface(n);
}
XAresult extSetTrackEnd(XAObjectItf self, XAmillisecond end) {
    return playerOf(self).setTrackEnd(end);
}
XAresult extSetNextTrack(XAObjectItf self, const char* path, XAmillisecond start, XAmillisecond end,
                         XAint32 gainMode) {
    return playerOf(self).setNextSong(path, start, end, gainMode);
}
XAresult extSeekTrack(XAObjectItf self, XAmillisecond start, XAmillisecond end) {
    return playerOf(self).seekTrack(start, end);
}
// Returns a value and not an XAresult: 0 here means not handed over, although XA_RESULT_SUCCESS is
// 0 as well.
XAint32 extSuccessorTaken(XAObjectItf self) {
    return playerOf(self).successorTaken();
}
XAresult extSetReplayGain(XAObjectItf self, XAint32 mode, XAint32 preamp, XAint32 untagged,
                          XAint32 prevent) {
    return playerOf(self).setReplayGain(mode, preamp, untagged, prevent);
}

// Fills the table by member name. The local t starts with indeterminate pointers, so an operation
// added to XAPlayerObjectItf_ needs its assignment here too; without one the compiler stays silent
// and the slot holds garbage.
XAPlayerObjectItf_ makePlayerTable() {
    XAPlayerObjectItf_ t;
    t.Realize = playerRealize;
    t.Resume = playerResume;
    t.GetState = playerGetState;
    t.GetInterface = playerGetInterface;
    t.Destroy = playerDestroy;
    t.setByteParam = extSetByteParam;
    t.getParam = extGetParam;
    t.setSharedBlockTail = extSetSharedBlockTail;
    t.setEqualizerEnabled = extSetEqualizerEnabled;
    t.setEqualizerBand = extSetEqualizerBand;
    t.setSharedBlock = extSetSharedBlock;
    t.setSharedBlockWord = extSetSharedBlockWord;
    t.setParams = extSetParams;
    t.setWordParam = extSetWordParam;
    t.setGaplessMode = extSetGaplessMode;
    t.setNextSongForGapless = extSetNextSong;
    t.gaplessPlay = extGaplessPlay;
    t.setSwitch = extSetSwitch;
    t.reserved = extReserved;
    t.setOutputInterface = extSetOutputInterface;
    t.setTrackEnd = extSetTrackEnd;
    t.setNextTrackForGapless = extSetNextTrack;
    t.setReplayGain = extSetReplayGain;
    t.seekTrack = extSeekTrack;
    t.successorTaken = extSuccessorTaken;
    return t;
}
// One table serves all players. Its address also marks an object as a player, which is what
// playerExtension tests, so a second copy of the table would not be recognised.
const XAPlayerObjectItf_ kPlayerTable = makePlayerTable();

Player& playerOfPlay(XAPlayItf self) {
    return ownerOf<PlayerObject>(self)->mPlayer;
}

XAresult playSetPlayState(XAPlayItf self, XAuint32 state) {
    return playerOfPlay(self).setPlayState(state);
}
XAresult playGetPlayState(XAPlayItf self, XAuint32* state) {
    if (state == nullptr) return XA_RESULT_PARAMETER_INVALID;
    *state = playerOfPlay(self).playState();
    return XA_RESULT_SUCCESS;
}
XAresult playGetDuration(XAPlayItf self, XAmillisecond* ms) {
    if (ms == nullptr) return XA_RESULT_PARAMETER_INVALID;
    *ms = playerOfPlay(self).duration();
    return XA_RESULT_SUCCESS;
}
XAresult playGetPosition(XAPlayItf self, XAmillisecond* ms) {
    if (ms == nullptr) return XA_RESULT_PARAMETER_INVALID;
    *ms = playerOfPlay(self).position();
    return XA_RESULT_SUCCESS;
}
// Passes self along with the callback, because xaPlayCallback takes the play interface as its
// first argument.
XAresult playRegisterCallback(XAPlayItf self, xaPlayCallback callback, void* context) {
    playerOfPlay(self).setCallback(callback, context, self);
    return XA_RESULT_SUCCESS;
}
XAresult playSetCallbackEventsMask(XAPlayItf self, XAuint32 mask) {
    playerOfPlay(self).setEventMask(mask);
    return XA_RESULT_SUCCESS;
}
// Filled by position, so the order must follow XAPlayItf_. The compiler won't catch every swap:
// playGetDuration and playGetPosition have the same signature, and so do playSetPlayState and
// playSetCallbackEventsMask.
const XAPlayItf_ kPlayTable = {playSetPlayState, playGetPlayState,     playGetDuration,
                               playGetPosition,  playRegisterCallback, playSetCallbackEventsMask};

// The seek mode is dropped here, so fast and accurate requests take the same path.
XAresult seekSetPosition(XASeekItf self, XAmillisecond pos, XAuint32) {
    return ownerOf<PlayerObject>(self)->mPlayer.seek(pos);
}
const XASeekItf_ kSeekTable = {seekSetPosition};

PlayerObject::PlayerObject(const char* uri)
    : mObject{&kPlayerTable, this},
      mPlay{&kPlayTable, this},
      mSeek{&kSeekTable, this},
      mPlayer(uri) {}

// ---- engine ----

class EngineObject {
public:
    EngineObject();
    Handle<XAObjectItf_, EngineObject> mObject;
    Handle<XAEngineItf_, EngineObject> mEngine;
    bool mRealized = false;
};

// Realizing an engine opens nothing; it only sets the flag that engineGetInterface and
// engineCreateMediaPlayer require. A second call is refused.
XAresult engineRealize(XAObjectItf self, XAboolean) {
    EngineObject* e = ownerOf<EngineObject>(self);
    if (e->mRealized) return XA_RESULT_PRECONDITIONS_VIOLATED;
    e->mRealized = true;
    return XA_RESULT_SUCCESS;
}
XAresult engineResume(XAObjectItf, XAboolean) {
    return XA_RESULT_PRECONDITIONS_VIOLATED;
}
XAresult engineGetState(XAObjectItf self, XAuint32* state) {
    if (state == nullptr) return XA_RESULT_PARAMETER_INVALID;
    *state = ownerOf<EngineObject>(self)->mRealized ? XA_OBJECT_STATE_REALIZED
                                                    : XA_OBJECT_STATE_UNREALIZED;
    return XA_RESULT_SUCCESS;
}
XAresult engineGetInterface(XAObjectItf self, const XAInterfaceID iid, void* out) {
    EngineObject* e = ownerOf<EngineObject>(self);
    if (out == nullptr) return XA_RESULT_PARAMETER_INVALID;
    if (!e->mRealized) return XA_RESULT_PRECONDITIONS_VIOLATED;
    // Unlike a player, an engine does not hand out its object interface here: XA_IID_OBJECT is
    // answered as unsupported.
    if (iid != XA_IID_ENGINE) return XA_RESULT_FEATURE_UNSUPPORTED;
    *static_cast<XAEngineItf*>(out) = &e->mEngine.table;
    return XA_RESULT_SUCCESS;
}
// Players don't go with the engine: it keeps no list of them, and they are given no pointer to it.
// Each needs its own Destroy.
void engineDestroy(XAObjectItf self) {
    delete ownerOf<EngineObject>(self);
}
const XAObjectItf_ kEngineObjectTable = {engineRealize, engineResume, engineGetState,
                                         engineGetInterface, engineDestroy};

// Makes every check before allocating and writes pPlayer only on success, so a refused call leaves
// the caller's variable as it was. The formats of source and sink are not looked at.
XAresult engineCreateMediaPlayer(XAEngineItf self, XAObjectItf* pPlayer, XADataSource* src,
                                 XADataSource* bank, XADataSink* audio, XADataSink* image,
                                 XADataSink* vibra, XADataSink* led, XAuint32 numInterfaces,
                                 const XAInterfaceID* ids, const XAboolean* required) {
    EngineObject* e = ownerOf<EngineObject>(self);
    if (pPlayer == nullptr || src == nullptr || src->pLocator == nullptr || audio == nullptr ||
        audio->pLocator == nullptr)
        return XA_RESULT_PARAMETER_INVALID;
    if (!e->mRealized) return XA_RESULT_PRECONDITIONS_VIOLATED;
    if (bank != nullptr || image != nullptr || vibra != nullptr || led != nullptr)
        return XA_RESULT_FEATURE_UNSUPPORTED;
    // The cast comes before the type is known. Reading locatorType is still right for the other
    // locators, which start with the same 32-bit word; URI may be read only once the type has
    // matched.
    const XADataLocator_URI* locator = static_cast<const XADataLocator_URI*>(src->pLocator);
    if (locator->locatorType != XA_DATALOCATOR_URI || locator->URI == nullptr)
        return XA_RESULT_PARAMETER_INVALID;
    if (*static_cast<const XAuint32*>(audio->pLocator) != XA_DATALOCATOR_OUTPUTMIX)
        return XA_RESULT_PARAMETER_INVALID;
    // Refuses only what is both required and unknown. With ids {PLAY, ENGINE}, required {1, 0}
    // passes and {1, 1} fails at i = 1. A null ids array makes every entry unknown, a null
    // required array makes every entry optional. The list is not stored: playerGetInterface serves
    // play and seek whether or not they were asked for.
    for (XAuint32 i = 0; i < numInterfaces; ++i) {
        bool known = ids != nullptr &&
                     (ids[i] == XA_IID_PLAY || ids[i] == XA_IID_SEEK || ids[i] == XA_IID_NULL);
        if (!known && required != nullptr && required[i]) return XA_RESULT_FEATURE_UNSUPPORTED;
    }
    PlayerObject* p = new (std::nothrow) PlayerObject(reinterpret_cast<const char*>(locator->URI));
    if (p == nullptr) return XA_RESULT_MEMORY_FAILURE;
    *pPlayer = reinterpret_cast<XAObjectItf>(&p->mObject.table);
    return XA_RESULT_SUCCESS;
}
const XAEngineItf_ kEngineTable = {engineCreateMediaPlayer};

EngineObject::EngineObject() : mObject{&kEngineObjectTable, this}, mEngine{&kEngineTable, this} {}

}  // namespace

// These constants are visible to other sources only because Omxal.h declares them extern first; a
// const at namespace scope is otherwise local to its file.
const XAInterfaceID XA_IID_NULL = &kNull;
const XAInterfaceID XA_IID_OBJECT = &kObject;
const XAInterfaceID XA_IID_ENGINE = &kEngine;
const XAInterfaceID XA_IID_PLAY = &kPlay;
const XAInterfaceID XA_IID_SEEK = &kSeek;

// Reads the table pointer the interface leads to and compares it with the one player table. An
// engine object points at kEngineObjectTable and gets null. The match is what makes the downcast
// valid.
const XAPlayerObjectItf_* playerExtension(XAObjectItf object) {
    if (object == nullptr || *object != &kPlayerTable) return nullptr;
    return static_cast<const XAPlayerObjectItf_*>(*object);
}

XAresult createEngine(XAObjectItf* pEngine, XAuint32 numOptions,
                      const XAEngineOption* pEngineOptions, XAuint32 numInterfaces,
                      const XAInterfaceID* pInterfaceIds, const XAboolean* pInterfaceRequired) {
    if (pEngine == nullptr) return XA_RESULT_PARAMETER_INVALID;
    // A count above zero with a null array is refused, as is any feature other than thread safety;
    // the option's data is not read.
    for (XAuint32 i = 0; i < numOptions; ++i)
        if (pEngineOptions == nullptr || pEngineOptions[i].feature != XA_ENGINEOPTION_THREADSAFE)
            return XA_RESULT_PARAMETER_INVALID;
    for (XAuint32 i = 0; i < numInterfaces; ++i) {
        // XA_IID_ENGINE passes even when required, as does XA_IID_NULL. Any other id is let
        // through if it is optional.
        bool known = pInterfaceIds != nullptr &&
                     (pInterfaceIds[i] == XA_IID_NULL || pInterfaceIds[i] == XA_IID_ENGINE);
        if (!known && pInterfaceRequired != nullptr && pInterfaceRequired[i])
            return XA_RESULT_FEATURE_UNSUPPORTED;
    }
    EngineObject* e = new (std::nothrow) EngineObject();
    if (e == nullptr) return XA_RESULT_MEMORY_FAILURE;
    *pEngine = &e->mObject.table;
    return XA_RESULT_SUCCESS;
}

}  // namespace omxal

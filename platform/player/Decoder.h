// One audio stream decoded with FFmpeg into interleaved integer PCM in the stream's own
// rate, channels and depth (see platform/audio/AudioSink.h for the sample layout).
// Decoded integer samples pass unchanged; float decodes become 32-bit integers (exact
// for |x| < 1). Encoder delay and end padding that the file declares are trimmed: FFmpeg
// trims MP3 (LAME/Lavf info headers) and the start of MP4 edit lists; this class also
// ends MP4 streams at their edit-list duration and honours iTunSMPB, so that frame 0 is
// the first real sample and totalFrames() the last real one.
// Used by one thread at a time (the player's lock).
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

#include "platform/FFmpegHandles.h"
#include "platform/audio/AudioSink.h"
#include "platform/player/ReplayGain.h"

struct AVFrame;

namespace omxal {

class Decoder {
public:
    Decoder();
    ~Decoder();
    Decoder(const Decoder&) = delete;
    Decoder& operator=(const Decoder&) = delete;

    // Opens a device path (a "file://" prefix is allowed) and decodes its first frames.
    // Answers 0, or -1 when the file is missing or holds no decodable audio (logged).
    int open(const char* uri);
    const tavro::AudioFormat& format() const { return mFormat; }
    // Frames of the whole stream, -1 when unknown.
    int64_t totalFrames() const { return mTotal; }
    int64_t durationMs() const;
    const std::string& uri() const { return mUri; }
    const char* codecName() const;
    // Copies up to maxFrames frames into out. Answers the frames copied, 0 at the end of
    // the stream (or when nothing more can be decoded).
    int read(void* out, int maxFrames);
    // Positions so that the next read starts at frame. Answers 0, or -1.
    int seek(int64_t frame);
    // Index of the frame the next read returns.
    int64_t position() const { return mBufStart + mBufPos; }
    // The stream's ReplayGain tags, read at open.
    const GainTags& gainTags() const { return mGainTags; }

private:
    void closeAll();
    // Decodes the next frame into the buffer; false at the end.
    bool decodeMore();
    void convert(const AVFrame* frame);
    void readGaplessInfo();

    std::string mUri;
    tavro::ff::FormatInput mFormatCtx;
    tavro::ff::CodecContext mCodec;
    tavro::ff::Packet mPacket;
    tavro::ff::Frame mFrame;
    int mStream = -1;
    tavro::AudioFormat mFormat;
    int64_t mTotal = -1;
    int64_t mEndFrame = -1;  // frames at or after it are padding
    int64_t mPriming = 0;    // frames to drop at the start that FFmpeg does not trim
    bool mPrimingChecked = false;
    bool mHavePts = false;      // an origin for frame indices is known
    int64_t mOriginPts = 0;     // pts of frame 0
    int64_t mNextIndex = 0;     // index of the next decoded frame
    bool mIndexFromPts = true;  // the next decoded frame takes its index from its pts
    int64_t mSkipTo = 0;        // frames before it are dropped (seeking)
    bool mInputDone = false;
    bool mDrained = false;
    int mErrors = 0;
    std::vector<unsigned char> mBuf;  // converted frames
    int64_t mBufStart = 0;            // index of mBuf's first frame
    int mBufFrames = 0;
    int mBufPos = 0;
    GainTags mGainTags;
};

}  // namespace omxal

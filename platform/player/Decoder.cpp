/*
 * Turns one audio stream of a file into interleaved 16-bit or 32-bit integers, numbered so that
 * frame 0 is the first real sample. open picks the stream, fixes the output format and decodes the
 * first frames; read then empties mBuf and calls decodeMore when it runs dry. decodeMore moves
 * packets from the demuxer to the codec, and convert gives each decoded frame its index, cuts off
 * what lies outside the wanted range and fills mBuf. seek lands early on purpose and leaves it to
 * convert to drop the frames before the target.
 */
#include "platform/player/Decoder.h"

#include <stdio.h>
#include <string.h>

#include <cmath>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
}

#include "platform/ContainerSignature.h"
#include "platform/DevicePath.h"
#include "platform/LogSink.h"

namespace omxal {

namespace {

const int kMaxErrors = 200;  // undecodable packets in a row before the stream counts as ended

// Picks the output depth: 8-bit input is widened to 16, and floats, doubles and 64-bit integers
// become 32. A 32-bit sample format counts as 24 bits only when the codec declares 17 to 24 raw
// bits. 0 means a sample format that sampleAt has no conversion for.
int bitsFor(const AVCodecContext* codec) {
    switch (codec->sample_fmt) {
        case AV_SAMPLE_FMT_U8:
        case AV_SAMPLE_FMT_U8P:
        case AV_SAMPLE_FMT_S16:
        case AV_SAMPLE_FMT_S16P:
            return 16;
        case AV_SAMPLE_FMT_S32:
        case AV_SAMPLE_FMT_S32P: {
            int raw = codec->bits_per_raw_sample;
            return raw > 16 && raw <= 24 ? 24 : 32;
        }
        case AV_SAMPLE_FMT_FLT:
        case AV_SAMPLE_FMT_FLTP:
        case AV_SAMPLE_FMT_DBL:
        case AV_SAMPLE_FMT_DBLP:
        case AV_SAMPLE_FMT_S64:
        case AV_SAMPLE_FMT_S64P:
            return 32;
        default:
            return 0;
    }
}

// Damaged files decode to NaN and infinities too: NaN becomes silence, the rest
// saturates.
inline int32_t floatToS32(double x) {
    if (std::isnan(x)) return 0;
    // Full scale is 2^31, so 0.5 gives 1073741824. The limits are tested before the cast because
    // converting an out-of-range double to an integer is undefined; 1.0 itself lands on
    // 2147483647.
    double v = x * 2147483648.0;
    if (v >= 2147483647.0) return 2147483647;
    if (v <= -2147483648.0) return INT32_MIN;
    return int32_t(v);
}

// One sample of channel c at frame i as the output's integer type.
template <typename Out>
Out sampleAt(const AVFrame* f, AVSampleFormat fmt, int channels, int c, int i);

template <>
int32_t sampleAt<int32_t>(const AVFrame* f, AVSampleFormat fmt, int channels, int c, int i) {
    bool planar = av_sample_fmt_is_planar(fmt);
    // Planar frames hold one channel per plane, so the index is the frame number; interleaved ones
    // hold everything in plane 0. For stereo, frame 3 of channel 1 is element 7.
    int at = planar ? i : i * channels + c;
    const uint8_t* plane = f->extended_data[planar ? c : 0];
    switch (fmt) {
        case AV_SAMPLE_FMT_S32:
        case AV_SAMPLE_FMT_S32P:
            return reinterpret_cast<const int32_t*>(plane)[at];
        case AV_SAMPLE_FMT_FLT:
        case AV_SAMPLE_FMT_FLTP:
            return floatToS32(reinterpret_cast<const float*>(plane)[at]);
        case AV_SAMPLE_FMT_DBL:
        case AV_SAMPLE_FMT_DBLP:
            return floatToS32(reinterpret_cast<const double*>(plane)[at]);
        case AV_SAMPLE_FMT_S64:
        case AV_SAMPLE_FMT_S64P:
            return int32_t(reinterpret_cast<const int64_t*>(plane)[at] >> 32);
        case AV_SAMPLE_FMT_S16:
        case AV_SAMPLE_FMT_S16P:
            // The shift is done unsigned because left-shifting a negative value is undefined in
            // older C++ standards; -1 becomes -65536.
            return int32_t(uint32_t(int32_t(reinterpret_cast<const int16_t*>(plane)[at])) << 16);
        case AV_SAMPLE_FMT_U8:
        case AV_SAMPLE_FMT_U8P:
            // Unsigned 8-bit audio has its silence at 128: 128 gives 0 and 0 gives INT32_MIN.
            return int32_t(uint32_t(int(plane[at]) - 128) << 24);
        default:
            return 0;
    }
}

template <>
int16_t sampleAt<int16_t>(const AVFrame* f, AVSampleFormat fmt, int channels, int c, int i) {
    bool planar = av_sample_fmt_is_planar(fmt);
    int at = planar ? i : i * channels + c;
    const uint8_t* plane = f->extended_data[planar ? c : 0];
    if (fmt == AV_SAMPLE_FMT_U8 || fmt == AV_SAMPLE_FMT_U8P)
        return int16_t((int(plane[at]) - 128) * 256);
    if (fmt == AV_SAMPLE_FMT_S16 || fmt == AV_SAMPLE_FMT_S16P)
        return reinterpret_cast<const int16_t*>(plane)[at];
    // A wider frame in a stream opened as 16 bits: its top 16 bits.
    return int16_t(sampleAt<int32_t>(f, fmt, channels, c, i) >> 16);
}

template <typename Out>
void interleave(const AVFrame* f, AVSampleFormat fmt, int channels, int from, int count, Out* out) {
    // A decoder may change its sample format between frames: copy only what matches.
    if ((sizeof(Out) == 2 && fmt == AV_SAMPLE_FMT_S16) ||
        (sizeof(Out) == 4 && fmt == AV_SAMPLE_FMT_S32)) {
        // from skips the frames that convert trimmed: 64 stereo frames of 16 bits are 256 bytes.
        memcpy(out, f->extended_data[0] + size_t(from) * channels * sizeof(Out),
               size_t(count) * channels * sizeof(Out));
        return;
    }
    for (int i = 0; i < count; ++i)
        for (int c = 0; c < channels; ++c)
            out[i * channels + c] = sampleAt<Out>(f, fmt, channels, c, from + i);
}

}  // namespace

Decoder::Decoder() = default;

Decoder::~Decoder() {
    closeAll();
}

// The codec pointer doubles as the open flag: once it is null, read answers 0 and seek answers -1.
void Decoder::closeAll() {
    mFrame.reset();
    mPacket.reset();
    mCodec.reset();
    mFormatCtx.reset();
}

const char* Decoder::codecName() const {
    return mCodec != nullptr && mCodec->codec != nullptr ? mCodec->codec->name : "none";
}

int64_t Decoder::durationMs() const {
    if (mTotal < 0 || mFormat.sampleRate <= 0) return -1;
    // Rounds down to whole milliseconds: 66150 frames at 44100 Hz are 1500 ms.
    return mTotal * 1000 / mFormat.sampleRate;
}

int Decoder::open(const char* uri) {
    closeAll();
    if (uri == nullptr) return -1;
    if (strncmp(uri, "file://", 7) == 0) uri += 7;
    mUri = uri;
    char host[4096];
    if (tavro::mapDevicePath(uri, host, sizeof host) != 0) {
        PLOG_ERROR("refused path %s", uri);
        return -1;
    }
    // The demuxer the scan chose for the song's row; one that refuses the file leaves it
    // to the full probe.
    const AVInputFormat* format = tavro::signedFormatOf(host);
    if (tavro::ff::openInput(&mFormatCtx, host, format) < 0 &&
        (format == nullptr || tavro::ff::openInput(&mFormatCtx, host) < 0)) {
        PLOG_ERROR("can't open %s", uri);
        return -1;
    }
    if (avformat_find_stream_info(mFormatCtx.get(), nullptr) < 0) {
        PLOG_ERROR("no stream information in %s", uri);
        closeAll();
        return -1;
    }
    const AVCodec* codec = nullptr;
    mStream = av_find_best_stream(mFormatCtx.get(), AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0);
    if (mStream < 0 || codec == nullptr) {
        PLOG_ERROR("no audio stream in %s", uri);
        closeAll();
        return -1;
    }
    // Lets the demuxer skip packets of the other streams, such as cover art. It is only a hint, so
    // decodeMore still checks each packet's stream index.
    for (unsigned i = 0; i < mFormatCtx->nb_streams; ++i)
        if (int(i) != mStream) mFormatCtx->streams[i]->discard = AVDISCARD_ALL;
    AVStream* st = mFormatCtx->streams[mStream];
    mGainTags = readGainTags(mFormatCtx->metadata, st->metadata);
    mCodec.reset(avcodec_alloc_context3(codec));
    mPacket.reset(av_packet_alloc());
    mFrame.reset(av_frame_alloc());
    if (mCodec == nullptr || mPacket == nullptr || mFrame == nullptr ||
        avcodec_parameters_to_context(mCodec.get(), st->codecpar) < 0) {
        closeAll();
        return -1;
    }
    // The codec needs the packets' time base to move a frame's timestamp when it trims samples
    // itself; convert takes frame indices from those timestamps.
    mCodec->pkt_timebase = st->time_base;
    if (avcodec_open2(mCodec.get(), codec, nullptr) < 0) {
        PLOG_ERROR("can't open the %s decoder for %s", codec->name, uri);
        closeAll();
        return -1;
    }
    mFormat.sampleRate = mCodec->sample_rate;
    mFormat.channels = mCodec->ch_layout.nb_channels;
    mFormat.bitsPerSample = bitsFor(mCodec.get());
    if (!mFormat.valid()) {
        PLOG_ERROR("unsupported audio in %s: %d Hz, %d channels, %s", uri, mFormat.sampleRate,
                   mFormat.channels, av_get_sample_fmt_name(mCodec->sample_fmt));
        closeAll();
        return -1;
    }
    // These are cleared before readGaplessInfo, which sets them only when the file declares
    // something. It also needs the sample rate stored above.
    mEndFrame = -1;
    mPriming = 0;
    mPrimingChecked = false;
    readGaplessInfo();
    // The total comes from the best source at hand: the declared end, then the stream's duration,
    // then the container's in microseconds (3500000 at 48000 Hz gives 168000 frames). Only
    // mEndFrame makes convert stop; a total taken from a duration does not cut the audio.
    mTotal = mEndFrame;
    if (mTotal < 0 && st->duration > 0 && st->duration != AV_NOPTS_VALUE)
        mTotal = av_rescale_q(st->duration, st->time_base, AVRational{1, mFormat.sampleRate});
    if (mTotal < 0 && mFormatCtx->duration > 0)
        mTotal = av_rescale(mFormatCtx->duration, mFormat.sampleRate, AV_TIME_BASE);
    mHavePts = false;
    mIndexFromPts = true;
    mNextIndex = 0;
    mSkipTo = 0;
    mInputDone = false;
    mDrained = false;
    mErrors = 0;
    mBufStart = 0;
    mBufFrames = 0;
    mBufPos = 0;
    // Decode ahead: a file that yields no audio at all fails here, not while playing.
    if (!decodeMore() && mBufFrames == 0) {
        PLOG_ERROR("no decodable audio in %s", uri);
        closeAll();
        return -1;
    }
    return 0;
}

// Finds where the real audio ends and how many frames to drop at its start. An iTunSMPB tag is
// read last, so it overrides the MP4 duration.
void Decoder::readGaplessInfo() {
    AVStream* st = mFormatCtx->streams[mStream];
    const char* name = mFormatCtx->iformat != nullptr ? mFormatCtx->iformat->name : "";
    bool mp4 = strstr(name, "mp4") != nullptr || strstr(name, "mov") != nullptr;
    // FFmpeg trims an MP4's priming but plays the last packet whole; the edit list's
    // duration says where the real samples end.
    if (mp4 && st->duration > 0 && st->duration != AV_NOPTS_VALUE)
        mEndFrame = av_rescale_q(st->duration, st->time_base, AVRational{1, mFormat.sampleRate});
    const AVDictionaryEntry* smpb = av_dict_get(mFormatCtx->metadata, "iTunSMPB", nullptr, 0);
    if (smpb == nullptr) smpb = av_dict_get(st->metadata, "iTunSMPB", nullptr, 0);
    if (smpb != nullptr && smpb->value != nullptr) {
        unsigned zero = 0, priming = 0, padding = 0;
        unsigned long long length = 0;
        // The fields are hexadecimal, so a priming of 840 means 2112 frames. All four must parse,
        // and the bounds keep a damaged tag from setting an absurd length or dropping 2^20 frames
        // or more.
        if (sscanf(smpb->value, " %x %x %x %llx", &zero, &priming, &padding, &length) == 4 &&
            length > 0 && length < (1ull << 40) && priming < 1u << 20) {
            mEndFrame = int64_t(length);
            mPriming = priming;  // kept only when FFmpeg does not trim it (no edit list)
        }
    }
}

// Asks the codec for a frame first and feeds it a packet only when it answers EAGAIN. True means
// mBuf holds at least one new frame. convert overwrites the buffer, so callers must have used it
// up.
bool Decoder::decodeMore() {
    for (;;) {
        if (mDrained) return false;
        int ret = avcodec_receive_frame(mCodec.get(), mFrame.get());
        if (ret == 0) {
            convert(mFrame.get());
            av_frame_unref(mFrame.get());
            mErrors = 0;
            // Tested before mDrained, so the last frame, for which convert has already set
            // mDrained, is still delivered; the next call then answers false. An empty result
            // means the frame was trimmed away or did not fit the format, and decoding goes on.
            if (mBufFrames > 0) return true;
            continue;
        }
        if (ret == AVERROR_EOF) {
            mDrained = true;
            return false;
        }
        if (ret != AVERROR(EAGAIN)) {
            // The limit also ends the loop when the codec keeps answering the same error. Any
            // decoded frame resets the count, so scattered damage does not end the stream.
            if (++mErrors > kMaxErrors) {
                mDrained = true;
                return false;
            }
            continue;
        }
        if (mInputDone) {
            // The flush packet was refused: nothing more will come.
            mDrained = true;
            return false;
        }
        ret = av_read_frame(mFormatCtx.get(), mPacket.get());
        if (ret < 0) {
            // A read error is treated like the end of the file. The null packet makes the codec
            // hand out the frames it still holds before it answers EOF.
            mInputDone = true;
            avcodec_send_packet(mCodec.get(), nullptr);
            continue;
        }
        if (mPacket->stream_index != mStream) {
            av_packet_unref(mPacket.get());
            continue;
        }
        // Looked at once per open, on the first packet and before convert uses mPriming. Skip data
        // there means FFmpeg trims the start itself, and dropping mPriming frames as well would
        // lose real audio.
        if (!mPrimingChecked) {
            mPrimingChecked = true;
            size_t size = 0;
            if (av_packet_get_side_data(mPacket.get(), AV_PKT_DATA_SKIP_SAMPLES, &size) != nullptr)
                mPriming = 0;
        }
        ret = avcodec_send_packet(mCodec.get(), mPacket.get());
        av_packet_unref(mPacket.get());
        if (ret < 0 && ret != AVERROR(EAGAIN)) {
            if (mErrors == 0) PLOG_WARN("undecodable data in %s", mUri.c_str());
            if (++mErrors > kMaxErrors) {
                mDrained = true;
                return false;
            }
        }
    }
}

// With 2112 priming frames and 1024 per decoded frame, the indices start at -2112, -1088 and -64.
// The first two are dropped whole; the third yields 960 frames, taken from offset 64.
void Decoder::convert(const AVFrame* frame) {
    mBufFrames = 0;
    mBufPos = 0;
    int n = frame->nb_samples;
    // The output format is fixed at open, so a frame with another rate or channel count is
    // dropped, leaving the buffer empty.
    if (n <= 0 || frame->ch_layout.nb_channels != mFormat.channels ||
        frame->sample_rate != mFormat.sampleRate)
        return;
    AVRational tb = mFormatCtx->streams[mStream]->time_base;
    int64_t index = mNextIndex;
    int64_t pts =
        frame->best_effort_timestamp != AV_NOPTS_VALUE ? frame->best_effort_timestamp : frame->pts;
    // Only the first frame after open or seek takes its index from its timestamp; the later ones
    // are counted on from it, so rounding in a coarse time base cannot open gaps or overlaps. The
    // first timestamp seen becomes the origin.
    if (mIndexFromPts && pts != AV_NOPTS_VALUE) {
        if (!mHavePts) {
            mOriginPts = pts;
            mHavePts = true;
        }
        index = av_rescale_q(pts - mOriginPts, tb, AVRational{1, mFormat.sampleRate}) - mPriming;
    } else if (mIndexFromPts && !mHavePts) {
        index = -mPriming;
    }
    mIndexFromPts = false;
    mNextIndex = index + n;
    int64_t start = index;
    if (start < mSkipTo) start = mSkipTo;
    if (start < 0) start = 0;
    int64_t end = index + n;
    // With mEndFrame at 1500, a frame covering 960 to 1984 is cut to 540 frames and ends the
    // stream.
    if (mEndFrame >= 0 && end >= mEndFrame) {
        end = mEndFrame;
        mDrained = true;  // the rest is padding
    }
    // Everything lay before the seek target, before frame 0 or after the end; mBufFrames is still
    // 0, which tells decodeMore to go on.
    if (end <= start) return;
    int count = int(end - start);
    int from = int(start - index);
    size_t need = size_t(count) * mFormat.bytesPerFrame();
    // The vector only grows, so its size says nothing about the valid data; mBufFrames does.
    if (mBuf.size() < need) mBuf.resize(need);
    // The format is taken from the frame, not the codec context, as it may change during a stream;
    // the output type still follows the depth chosen at open. Depths of 24 and 32 both use 32-bit
    // elements.
    AVSampleFormat fmt = AVSampleFormat(frame->format);
    if (mFormat.bitsPerSample == 16)
        interleave(frame, fmt, mFormat.channels, from, count,
                   reinterpret_cast<int16_t*>(mBuf.data()));
    else
        interleave(frame, fmt, mFormat.channels, from, count,
                   reinterpret_cast<int32_t*>(mBuf.data()));
    mBufStart = start;
    mBufFrames = count;
}

// Fills out across as many decoded frames as needed, so a count below maxFrames means that
// decoding has ended. out must have room for maxFrames whole frames.
int Decoder::read(void* out, int maxFrames) {
    if (mCodec == nullptr) return 0;
    int bpf = mFormat.bytesPerFrame();
    int copied = 0;
    unsigned char* dst = static_cast<unsigned char*>(out);
    while (copied < maxFrames) {
        if (mBufPos == mBufFrames) {
            if (!decodeMore()) break;
            continue;
        }
        int take = mBufFrames - mBufPos;
        if (take > maxFrames - copied) take = maxFrames - copied;
        memcpy(dst + size_t(copied) * bpf, mBuf.data() + size_t(mBufPos) * bpf, size_t(take) * bpf);
        mBufPos += take;
        copied += take;
    }
    return copied;
}

// Aims the demuxer at or before the target and lets convert discard the rest. The target is
// clamped to the range 0 to mTotal.
int Decoder::seek(int64_t frame) {
    if (mCodec == nullptr) return -1;
    if (frame < 0) frame = 0;
    if (mTotal >= 0 && frame > mTotal) frame = mTotal;
    AVStream* st = mFormatCtx->streams[mStream];
    // Lossy decoders need a little audio before the target to settle (bit reservoirs,
    // overlapping transforms); lossless ones land exactly.
    const AVCodecDescriptor* desc = avcodec_descriptor_get(mCodec->codec_id);
    // A codec that is unknown, or that has both a lossy and a lossless mode, gets the preroll.
    bool lossless = desc != nullptr && (desc->props & AV_CODEC_PROP_LOSSLESS) &&
                    !(desc->props & AV_CODEC_PROP_LOSSY);
    int64_t preroll = lossless ? 0 : mFormat.sampleRate / 10;
    // Positions in the file count the priming frames, so they are added back. At 44100 Hz with
    // 2112 priming frames, a seek to 44100 aims at 44100 - 4410 + 2112 = 41802.
    int64_t from = frame - preroll + mPriming;
    if (from < 0) from = 0;
    int64_t origin =
        mHavePts ? mOriginPts : (st->start_time != AV_NOPTS_VALUE ? st->start_time : 0);
    int64_t ts = origin + av_rescale_q(from, AVRational{1, mFormat.sampleRate}, st->time_base);
    if (from == 0) ts = origin < 0 ? origin : 0;
    // The backward flag asks for a point at or before ts; landing after it would lose the start of
    // the target audio.
    int ret = av_seek_frame(mFormatCtx.get(), mStream, ts, AVSEEK_FLAG_BACKWARD);
    if (ret < 0) ret = avformat_seek_file(mFormatCtx.get(), mStream, INT64_MIN, ts, ts, 0);
    if (ret < 0 && from > 0) {
        // Some demuxers cannot search near the end; decoding on from the start lands
        // exactly too, only slower.
        from = 0;
        ts = origin < 0 ? origin : 0;
        ret = av_seek_frame(mFormatCtx.get(), mStream, ts, AVSEEK_FLAG_BACKWARD);
        if (ret < 0) ret = av_seek_frame(mFormatCtx.get(), -1, 0, AVSEEK_FLAG_BYTE);
    }
    if (ret < 0) {
        PLOG_ERROR("seek to frame %lld failed in %s", (long long)frame, mUri.c_str());
        return -1;
    }
    // Drops what the codec holds from the old position and takes it out of its end-of-stream
    // state, so seeking back after the end works.
    avcodec_flush_buffers(mCodec.get());
    mInputDone = false;
    mDrained = false;
    mErrors = 0;
    // With an empty buffer starting at frame, position() answers the target even before the next
    // read.
    mBufStart = frame;
    mBufFrames = 0;
    mBufPos = 0;
    // After a seek to 44100, a decoded frame covering 43600 to 44624 gives up its first 500 frames
    // and delivers 524.
    mSkipTo = frame;
    // The demuxer may have landed well before the requested point, so the next frame's timestamp
    // decides its index. mNextIndex serves when the origin is known but that frame has no
    // timestamp.
    mIndexFromPts = true;
    mNextIndex = from - mPriming;
    return 0;
}

}  // namespace omxal

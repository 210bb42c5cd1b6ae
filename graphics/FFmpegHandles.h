// Owners for the FFmpeg objects the picture code uses, so every exit path frees them.
#pragma once

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/frame.h>
#include <libswscale/swscale.h>
}

#include <memory>

namespace tavro {
namespace ff {

// Each owner below is a unique_ptr, so it can be moved but not copied, and an object has one owner
// at a time.
struct CodecContextFree {
    void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct FrameFree {
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct PacketFree {
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};
struct SwsFree {
    void operator()(SwsContext* s) const { sws_freeContext(s); }
};
// avformat_close_input leaves an AVIOContext supplied by the caller alone, so a FormatInput
// reading through an IoContext needs that IoContext to outlive it.
struct FormatInputClose {
    void operator()(AVFormatContext* f) const { avformat_close_input(&f); }
};
struct IoContextFree {
    void operator()(AVIOContext* io) const {
        // avio_context_free does not release the I/O buffer, so the buffer goes first, while io
        // can still be read.
        if (io) av_freep(&io->buffer);
        avio_context_free(&io);
    }
};

typedef std::unique_ptr<AVCodecContext, CodecContextFree> CodecContext;
typedef std::unique_ptr<AVFrame, FrameFree> Frame;
typedef std::unique_ptr<AVPacket, PacketFree> Packet;
typedef std::unique_ptr<SwsContext, SwsFree> Scaler;
typedef std::unique_ptr<AVFormatContext, FormatInputClose> FormatInput;
typedef std::unique_ptr<AVIOContext, IoContextFree> IoContext;

}  // namespace ff
}  // namespace tavro

// Owners for the FFmpeg objects (format, codec and I/O contexts, frames, packets, scalers),
// so every exit path frees them. The one set for the decoder, the tag reader, the PNG
// writer and the picture decoder. Only forward declarations here: a header that holds an
// owner as a member need not include FFmpeg.
#pragma once

#include <memory>

struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct AVInputFormat;
struct AVIOContext;
struct AVPacket;
struct SwsContext;

namespace tavro {
namespace ff {

struct CodecContextFree {
    void operator()(AVCodecContext* c) const;
};
struct FrameFree {
    void operator()(AVFrame* f) const;
};
struct PacketFree {
    void operator()(AVPacket* p) const;
};
struct SwsFree {
    void operator()(SwsContext* s) const;
};
// An opened input (avformat_open_input); closing also frees the context.
struct FormatInputClose {
    void operator()(AVFormatContext* f) const;
};
// A custom I/O context and the buffer it was given.
struct IoContextFree {
    void operator()(AVIOContext* io) const;
};

typedef std::unique_ptr<AVCodecContext, CodecContextFree> CodecContext;
typedef std::unique_ptr<AVFrame, FrameFree> Frame;
typedef std::unique_ptr<AVPacket, PacketFree> Packet;
typedef std::unique_ptr<SwsContext, SwsFree> Scaler;
typedef std::unique_ptr<AVFormatContext, FormatInputClose> FormatInput;
typedef std::unique_ptr<AVIOContext, IoContextFree> IoContext;

// Any thread; blocks on the file. Opens a host file for reading into out (emptied
// first), probing its format unless one is given. Answers avformat_open_input's result:
// 0, or a negative error with out empty.
int openInput(FormatInput* out, const char* hostPath, const AVInputFormat* format = nullptr);

}  // namespace ff
}  // namespace tavro

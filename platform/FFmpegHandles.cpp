/*
 * Supplies the deleters that let unique_ptr release FFmpeg objects, and opens an input straight
 * into such an owner. Most FFmpeg free functions take the address of a pointer and null it, which
 * here clears just the deleter's own copy.
 */
#include "platform/FFmpegHandles.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/frame.h>
#include <libavutil/mem.h>
#include <libswscale/swscale.h>
}

namespace tavro {
namespace ff {

void CodecContextFree::operator()(AVCodecContext* c) const {
    avcodec_free_context(&c);
}

void FrameFree::operator()(AVFrame* f) const {
    av_frame_free(&f);
}

void PacketFree::operator()(AVPacket* p) const {
    av_packet_free(&p);
}

void SwsFree::operator()(SwsContext* s) const {
    sws_freeContext(s);
}

void FormatInputClose::operator()(AVFormatContext* f) const {
    avformat_close_input(&f);
}

void IoContextFree::operator()(AVIOContext* io) const {
    // avio_context_free leaves the buffer alone, so it is freed first, while io can still be read.
    if (io) av_freep(&io->buffer);
    avio_context_free(&io);
}

int openInput(FormatInput* out, const char* hostPath, const AVInputFormat* format) {
    out->reset();
    AVFormatContext* raw = nullptr;
    int err = avformat_open_input(&raw, hostPath, format, nullptr);
    // On failure FFmpeg frees the context itself and leaves raw null.
    if (err == 0) out->reset(raw);
    return err;
}

}  // namespace ff
}  // namespace tavro

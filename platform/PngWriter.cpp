/*
 * Encodes one block of 32-bit pixels as a PNG file in a single call. The pixels are unpacked into
 * an FFmpeg frame, the encoder gets that frame and then a null one that ends its input, and the
 * packets it hands back are appended to the file in order. Nothing is kept between calls: codec,
 * frame and packet are made anew each time.
 */
#include "platform/PngWriter.h"

#include <stdio.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
}

#include "platform/FFmpegHandles.h"
#include "platform/LogSink.h"

namespace tavro {

int writePng(const char* hostPath, const uint32_t* pixels, int width, int height, int stride,
             bool keepAlpha) {
    if (pixels == nullptr || width <= 0 || height <= 0 || stride < width) return -1;
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_PNG);
    if (codec == nullptr) {
        PLOG_ERROR("no PNG encoder");
        return -1;
    }
    ff::CodecContext ctx(avcodec_alloc_context3(codec));
    ff::Frame frame(av_frame_alloc());
    ff::Packet packet(av_packet_alloc());
    if (!ctx || !frame || !packet) return -1;
    ctx->width = width;
    ctx->height = height;
    ctx->pix_fmt = keepAlpha ? AV_PIX_FMT_RGBA : AV_PIX_FMT_RGB24;
    // A still picture has no timing, but the encoder does not open without a time base.
    ctx->time_base = AVRational{1, 25};
    if (avcodec_open2(ctx.get(), codec, nullptr) < 0) {
        PLOG_ERROR("PNG encoder did not open");
        return -1;
    }
    frame->format = ctx->pix_fmt;
    frame->width = width;
    frame->height = height;
    if (av_frame_get_buffer(frame.get(), 0) < 0) return -1;
    for (int y = 0; y < height; ++y) {
        // FFmpeg may pad rows, so each row starts at a multiple of linesize, not of width times 3
        // or 4.
        uint8_t* row = frame->data[0] + size_t(y) * size_t(frame->linesize[0]);
        const uint32_t* src = pixels + size_t(y) * size_t(stride);
        for (int x = 0; x < width; ++x) {
            uint32_t c = src[x];
            *row++ = uint8_t(c);
            *row++ = uint8_t(c >> 8);
            *row++ = uint8_t(c >> 16);
            if (keepAlpha) *row++ = uint8_t(c >> 24);
        }
    }
    if (avcodec_send_frame(ctx.get(), frame.get()) < 0 ||
        avcodec_send_frame(ctx.get(), nullptr) < 0)
        return -1;
    // Opened only once the encoder has accepted the picture, so a refused one leaves an existing
    // file as it was.
    FILE* f = fopen(hostPath, "wb");
    if (f == nullptr) {
        PLOG_ERROR("Can't write %s", hostPath);
        return -1;
    }
    bool ok = true;
    while (avcodec_receive_packet(ctx.get(), packet.get()) == 0) {
        ok = ok && fwrite(packet->data, 1, size_t(packet->size), f) == size_t(packet->size);
        av_packet_unref(packet.get());
    }
    // fclose comes first in the expression so that it runs even after a failed write; it also
    // reports errors from the last buffered bytes.
    ok = fclose(f) == 0 && ok;
    return ok ? 0 : -1;
}

}  // namespace tavro

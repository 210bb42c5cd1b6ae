/*
 * Turns picture bytes, from a file or from memory, into RGBA pixels of a requested size, and reads
 * and writes a plain raw picture format. Encoded pictures go through an FFmpeg demuxer and decoder
 * that read from memory, then through the scaler. Raw pictures are first copied into padded rows,
 * then scaled, or copied out when the size already matches. Both routes hand a malloc'd buffer to
 * the caller's holder, and a call that answers 0 leaves that holder empty. Threads share a locked
 * pool of idle scalers and an atomic counter for temporary file names.
 */
#include "graphics/BitmapFactory.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

#include "platform/DevicePath.h"
#include "platform/FFmpegHandles.h"
#include "runtime/Log.h"
#include "runtime/Mutex.h"
#include "runtime/Thread.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/frame.h>
#include <libavutil/imgutils.h>
#include <libavutil/mem.h>
#include <libswscale/swscale.h>
}

namespace tavro {

// Both buffers are released with free, so what is stored in them must come from malloc. Nulling
// the pointers makes a repeated call harmless, since free accepts null.
void PixelHolder::empty() {
    free(pixels);
    free(extra);
    pixels = nullptr;
    extra = nullptr;
    width = 0;
    height = 0;
}

namespace BitmapFactory {
namespace {

// The public loaders check the target here before they decode or scale, so scaleInto and
// PaddedPixels multiply the sides without checking them again.
bool validTarget(int width, int height) {
    return width > 0 && height > 0 && width <= kMaxTargetSide && height <= kMaxTargetSide;
}

// The JPEG decoders report full-range formats under their own names; the scaler wants the
// plain format with the range said separately.
AVPixelFormat plainFormat(AVPixelFormat format, bool* fullRange) {
    *fullRange = true;
    switch (format) {
        case AV_PIX_FMT_YUVJ420P:
            return AV_PIX_FMT_YUV420P;
        case AV_PIX_FMT_YUVJ422P:
            return AV_PIX_FMT_YUV422P;
        case AV_PIX_FMT_YUVJ444P:
            return AV_PIX_FMT_YUV444P;
        case AV_PIX_FMT_YUVJ440P:
            return AV_PIX_FMT_YUV440P;
        case AV_PIX_FMT_YUVJ411P:
            return AV_PIX_FMT_YUV411P;
        // Every other format passes unchanged and leaves the scaler's range setting as it was
        // made.
        default:
            *fullRange = false;
            return format;
    }
}

// Scalers with equal keys are interchangeable. The range flag belongs in the key because
// plainFormat folds YUVJ420P into YUV420P: two pictures of one size can differ in nothing else,
// yet need differently set scalers.
struct ScalerKey {
    int srcWidth, srcHeight, srcFormat, width, height, flags;
    bool fullRange;
    bool operator==(const ScalerKey& o) const {
        return srcWidth == o.srcWidth && srcHeight == o.srcHeight && srcFormat == o.srcFormat &&
               width == o.width && height == o.height && flags == o.flags &&
               fullRange == o.fullRange;
    }
};

// A scaler is costly to set up (its filters) and gives the same pixels however often it
// runs, so the idle ones are kept for the next picture of the same size: the covers of a
// library come in a few sizes. A scaler serves one thread at a time.
class ScalerPool {
public:
    // Any thread. An idle scaler for key, else a new one (null when it cannot be made).
    ff::Scaler take(const ScalerKey& key) {
        {
            // The lock covers the search alone; a new scaler is built after it is released, so a
            // slow set-up does not hold up other threads.
            MutexGuard guard(mLock);
            // Runs from the newest entry to the oldest. The test comes before the decrement takes
            // effect, so the unsigned index ends cleanly at 0 and an empty pool skips the body.
            for (size_t i = mIdle.size(); i-- > 0;) {
                if (mIdle[i].key == key) {
                    // Moving the scaler out and erasing its slot makes the caller its sole owner
                    // until give() puts it back.
                    ff::Scaler found = std::move(mIdle[i].scaler);
                    mIdle.erase(mIdle.begin() + static_cast<long>(i));
                    return found;
                }
            }
        }
        ff::Scaler scaler(sws_getContext(key.srcWidth, key.srcHeight, AVPixelFormat(key.srcFormat),
                                         key.width, key.height, AV_PIX_FMT_RGBA, key.flags, nullptr,
                                         nullptr, nullptr));
        // Full-range luma spans 0 to 255, while the scaler by default takes YUV luma as 16 to 235;
        // without this step blacks and whites would be clipped. The current settings are read
        // first so that the source range is the one thing changed.
        if (scaler && key.fullRange) {
            int* invTable = nullptr;
            int* table = nullptr;
            int srcRange = 0, dstRange = 0, brightness = 0, contrast = 0, saturation = 0;
            if (sws_getColorspaceDetails(scaler.get(), &invTable, &srcRange, &table, &dstRange,
                                         &brightness, &contrast, &saturation) >= 0) {
                sws_setColorspaceDetails(scaler.get(), invTable, 1, table, dstRange, brightness,
                                         contrast, saturation);
            }
        }
        return scaler;
    }
    // Any thread. A scaler taken for key, now idle; the oldest idle one gives way to it
    // when the pool is full.
    void give(const ScalerKey& key, ff::Scaler scaler) {
        if (!scaler) return;
        MutexGuard guard(mLock);
        // With eight idle scalers the first is dropped, the other seven move down and the new one
        // becomes the eighth, which keeps the list in order of age.
        if (mIdle.size() >= kIdle) mIdle.erase(mIdle.begin());
        mIdle.push_back(Idle{key, std::move(scaler)});
    }

private:
    // About 150 KB each for a cover.
    static const size_t kIdle = 8;
    struct Idle {
        ScalerKey key;
        ff::Scaler scaler;
    };
    Mutex mLock;
    std::vector<Idle> mIdle;  // oldest first
};

// The pool is built on first use, and C++ guarantees that this happens once even when several
// threads arrive together.
ScalerPool& scalerPool() {
    static ScalerPool sPool;
    return sPool;
}

// Scales any frame layout into a fresh RGBA buffer of width × height owned by the holder.
int scaleInto(PixelHolder* holder, const uint8_t* const srcData[], const int srcStride[],
              AVPixelFormat srcFormat, int srcWidth, int srcHeight, int width, int height) {
    bool fullRange = false;
    AVPixelFormat format = plainFormat(srcFormat, &fullRange);
    // Area averaging is used when both sides shrink: 600×600 to 91×91 takes it, while 600×50 to
    // 91×91 grows in height and takes the bicubic filter. A side that stays equal also leads to
    // bicubic.
    int flags = (width < srcWidth && height < srcHeight) ? SWS_AREA : SWS_BICUBIC;
    ScalerKey key{srcWidth, srcHeight, int(format), width, height, flags, fullRange};
    ff::Scaler scaler = scalerPool().take(key);
    if (!scaler) {
        holder->empty();
        return 0;
    }
    // The sides are widened to size_t before multiplying. A 91×91 picture takes 91 × 91 × 4 =
    // 33124 bytes.
    size_t bytes = size_t(width) * size_t(height) * 4;
    uint32_t* pixels = static_cast<uint32_t*>(malloc(bytes));
    if (pixels == nullptr) {
        holder->empty();
        return 0;
    }
    // RGBA is one packed plane, so the other three entries stay null. Strides are given in bytes,
    // hence four per pixel.
    uint8_t* dstData[4] = {reinterpret_cast<uint8_t*>(pixels), nullptr, nullptr, nullptr};
    int dstStride[4] = {width * 4, 0, 0, 0};
    int rows = sws_scale(scaler.get(), srcData, srcStride, 0, srcHeight, dstData, dstStride);
    // The scaler goes back before the result is checked, so a failed picture does not cost the
    // pool a scaler.
    scalerPool().give(key, std::move(scaler));
    // sws_scale answers the number of rows it wrote. Fewer than height would leave uninitialised
    // rows at the bottom, so the buffer is thrown away.
    if (rows != height) {
        free(pixels);
        holder->empty();
        return 0;
    }
    holder->empty();
    holder->pixels = pixels;
    holder->width = width;
    holder->height = height;
    return 1;
}

// RGBA rows with room after each: the scaler's vector loops read a few bytes past the end
// of a source row, which must not be past the end of the buffer.
class PaddedPixels {
public:
    // The stride is in pixels: the width rounded up to a multiple of 16, plus 16 more. Width 91
    // gives 96 + 16 = 112, and width 96 also gives 112, so a row has at least 16 spare pixels (64
    // bytes). The trailing parentheses zero the buffer, so reads into the spare part find defined
    // values.
    PaddedPixels(int width, int height)
        : mWidth(width),
          mHeight(height),
          mStride((width + 15) / 16 * 16 + 16),
          mPixels(new uint32_t[size_t(mStride) * size_t(height)]()) {}
    uint32_t* row(int y) { return mPixels.get() + size_t(y) * size_t(mStride); }
    // Scales (or copies, at the same size) into a fresh buffer owned by holder.
    int scaleTo(PixelHolder* holder, int width, int height) {
        // At equal size the rows are copied one by one, because the padding must be left out: the
        // holder's rows lie exactly width pixels apart.
        if (mWidth == width && mHeight == height) {
            uint32_t* pixels = static_cast<uint32_t*>(malloc(size_t(width) * height * 4));
            if (pixels == nullptr) {
                holder->empty();
                return 0;
            }
            for (int y = 0; y < height; y++)
                memcpy(pixels + size_t(y) * width, row(y), size_t(width) * 4);
            holder->empty();
            holder->pixels = pixels;
            holder->width = width;
            holder->height = height;
            return 1;
        }
        const uint8_t* data[4] = {reinterpret_cast<const uint8_t*>(mPixels.get()), nullptr, nullptr,
                                  nullptr};
        // The stride turns from pixels into bytes here: 112 pixels become 448.
        int stride[4] = {mStride * 4, 0, 0, 0};
        return scaleInto(holder, data, stride, AV_PIX_FMT_RGBA, mWidth, mHeight, width, height);
    }

private:
    int mWidth, mHeight, mStride;
    std::unique_ptr<uint32_t[]> mPixels;
};

// A view of the caller's bytes, which must outlive the demuxer reading them. The position stays at
// or below size; readMemory's unsigned subtraction depends on that.
struct MemoryReader {
    const uint8_t* data;
    size_t size;
    size_t position;
};

int readMemory(void* opaque, uint8_t* buffer, int size) {
    MemoryReader* reader = static_cast<MemoryReader*>(opaque);
    size_t left = reader->size - reader->position;
    // The end must be reported as AVERROR_EOF, not 0. With 100 bytes left, a request for 32768
    // gets 100 and the next call ends up here.
    if (left == 0) return AVERROR_EOF;
    size_t n = size_t(size) < left ? size_t(size) : left;
    memcpy(buffer, reader->data + reader->position, n);
    reader->position += n;
    return int(n);
}

int64_t seekMemory(void* opaque, int64_t offset, int whence) {
    MemoryReader* reader = static_cast<MemoryReader*>(opaque);
    // AVSEEK_SIZE is a question about the total length and must not move the position.
    if (whence & AVSEEK_SIZE) return int64_t(reader->size);
    int64_t base = 0;
    // AVSEEK_FORCE may be combined with the origin and is masked off so that the cases still
    // match.
    switch (whence & ~AVSEEK_FORCE) {
        case SEEK_SET:
            base = 0;
            break;
        case SEEK_CUR:
            base = int64_t(reader->position);
            break;
        case SEEK_END:
            base = int64_t(reader->size);
            break;
        default:
            return -1;
    }
    int64_t target = base + offset;
    // A target equal to size is allowed, and the next read then reports the end. A refused seek
    // leaves the position as it was.
    if (target < 0 || target > int64_t(reader->size)) return -1;
    reader->position = size_t(target);
    return target;
}

// Only the still-picture demuxers are allowed to look at outside bytes.
const AVInputFormat* probePicture(const uint8_t* bytes, size_t length) {
    static const char* const kAllowed[] = {"jpeg_pipe", "png_pipe",  "bmp_pipe", "gif",
                                           "tiff_pipe", "webp_pipe", "gif_pipe"};
    // Probing sees at most the first 4096 bytes. FFmpeg requires zeroed padding behind the probe
    // data, because its probe functions may read past the stated size.
    size_t probeSize = length < 4096 ? length : 4096;
    uint8_t probe[4096 + AVPROBE_PADDING_SIZE];
    memset(probe, 0, sizeof(probe));
    memcpy(probe, bytes, probeSize);
    AVProbeData data;
    memset(&data, 0, sizeof(data));
    data.filename = "";
    data.buf = probe;
    data.buf_size = int(probeSize);
    int score = 0;
    // Starting from score 0 lets any positive match win. The winner alone is compared with the
    // list, so bytes that look more like another format are refused.
    const AVInputFormat* format = av_probe_input_format2(&data, 1, &score);
    if (format == nullptr) return nullptr;
    for (const char* name : kAllowed) {
        if (strcmp(format->name, name) == 0) return format;
    }
    return nullptr;
}

// The demuxer list limits the container; this limits the decoder that its stream may ask for. JPEG
// pictures appear as MJPEG.
bool allowedCodec(AVCodecID id) {
    return id == AV_CODEC_ID_MJPEG || id == AV_CODEC_ID_PNG || id == AV_CODEC_ID_BMP ||
           id == AV_CODEC_ID_GIF || id == AV_CODEC_ID_TIFF || id == AV_CODEC_ID_WEBP;
}

// Decodes the first picture of bytes into frame. Answers 1 or 0.
int decodeFirstPicture(const uint8_t* bytes, size_t length, AVFrame* frame) {
    const AVInputFormat* inputFormat = probePicture(bytes, length);
    if (inputFormat == nullptr) return 0;

    // Declared before the I/O and format contexts, so it is destroyed after them and stays valid
    // while they can still call back.
    MemoryReader reader = {bytes, length, 0};
    const int kIoSize = 32768;
    uint8_t* ioBuffer = static_cast<uint8_t*>(av_malloc(kIoSize));
    if (ioBuffer == nullptr) return 0;
    ff::IoContext io(
        avio_alloc_context(ioBuffer, kIoSize, 0, &reader, readMemory, nullptr, seekMemory));
    // Once the context exists the buffer belongs with it; it is freed by hand just when the
    // context could not be made.
    if (!io) {
        av_free(ioBuffer);
        return 0;
    }
    AVFormatContext* rawFormat = avformat_alloc_context();
    if (rawFormat == nullptr) return 0;
    rawFormat->pb = io.get();
    // Marks pb as supplied by the caller, so closing the format leaves it alone. The I/O context
    // is declared earlier and therefore goes last.
    rawFormat->flags |= AVFMT_FLAG_CUSTOM_IO;
    // On failure avformat_open_input frees the context itself, so the owning wrapper takes the
    // pointer only after success.
    if (avformat_open_input(&rawFormat, nullptr, inputFormat, nullptr) < 0) return 0;
    ff::FormatInput format(rawFormat);
    if (format->nb_streams < 1) return 0;
    AVStream* stream = format->streams[0];
    if (stream->codecpar->codec_type != AVMEDIA_TYPE_VIDEO ||
        !allowedCodec(stream->codecpar->codec_id))
        return 0;
    const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
    if (codec == nullptr) return 0;
    ff::CodecContext ctx(avcodec_alloc_context3(codec));
    if (!ctx || avcodec_parameters_to_context(ctx.get(), stream->codecpar) < 0) return 0;
    ctx->thread_count = 1;
    // Decoders refuse larger pictures before allocating their frames.
    ctx->max_pixels = kMaxSourcePixels;
    if (avcodec_open2(ctx.get(), codec, nullptr) < 0) return 0;

    ff::Packet packet(av_packet_alloc());
    if (!packet) return 0;
    // A picture is one packet or a few; garbage must not keep us reading for long.
    for (int i = 0; i < 64; i++) {
        int rc = av_read_frame(format.get(), packet.get());
        if (rc < 0) break;
        if (packet->stream_index == 0) {
            rc = avcodec_send_packet(ctx.get(), packet.get());
            // The decoder keeps its own reference to what it needs, so the packet is released at
            // once and reused for the next read.
            av_packet_unref(packet.get());
            if (rc < 0 && rc != AVERROR(EAGAIN)) return 0;
            rc = avcodec_receive_frame(ctx.get(), frame);
            if (rc >= 0) return 1;
            // EAGAIN means the decoder wants more input before it can give a picture, so the loop
            // reads on; any other error ends the attempt.
            if (rc != AVERROR(EAGAIN)) return 0;
        } else {
            av_packet_unref(packet.get());
        }
    }
    // A null packet tells the decoder that no more input follows, which makes it hand out a
    // picture it was still holding back.
    avcodec_send_packet(ctx.get(), nullptr);
    return avcodec_receive_frame(ctx.get(), frame) >= 0 ? 1 : 0;
}

int decodeBytes(PixelHolder* holder, const uint8_t* bytes, size_t length, int width, int height,
                int* sourceWidth, int* sourceHeight) {
    ff::Frame frame(av_frame_alloc());
    if (!frame || !decodeFirstPicture(bytes, length, frame.get())) {
        holder->empty();
        return 0;
    }
    // The decoded frame's own size is checked before scaling, with the product taken in 64 bits so
    // that two large sides cannot overflow int.
    if (frame->width <= 0 || frame->height <= 0 ||
        int64_t(frame->width) * frame->height > kMaxSourcePixels) {
        holder->empty();
        return 0;
    }
    *sourceWidth = frame->width;
    *sourceHeight = frame->height;
    return scaleInto(holder, frame->data, frame->linesize, AVPixelFormat(frame->format),
                     frame->width, frame->height, width, height);
}

// Puts the bytes together by value, so alignment and the machine's byte order do not matter: 5B 00
// 00 00 gives 91. Each byte is widened before its shift, which keeps the top one out of a signed
// int's sign bit.
uint32_t readLe32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

struct FileCloser {
    void operator()(FILE* f) const {
        if (f) fclose(f);
    }
};
typedef std::unique_ptr<FILE, FileCloser> File;

}  // namespace

int decodeFile(PixelHolder* holder, const char* devicePath, int width, int height) {
    if (holder == nullptr) return 0;
    // The literal text "(null)", which some printf implementations write for a null string, counts
    // as no path.
    if (devicePath == nullptr || strcmp(devicePath, "(null)") == 0) {
        LOG_INFO("undecode");
        holder->empty();
        return 0;
    }
    LOG_INFO("decodeFile");
    uint32_t start = Time::getMillisecond();
    int ok = 0;
    if (validTarget(width, height)) {
        File file(sysFopen(devicePath, "rb"));
        struct stat st;
        // Only a regular file has a size that tells how much can be read. The limit is applied
        // before the buffer of that size is allocated.
        if (file && fstat(fileno(file.get()), &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0 &&
            uint64_t(st.st_size) <= kMaxFileBytes) {
            size_t length = size_t(st.st_size);
            std::unique_ptr<uint8_t[]> bytes(new uint8_t[length]);
            // A short read counts as a failure, so a partly read file is not decoded.
            if (fread(bytes.get(), 1, length, file.get()) == length) {
                int sw = 0, sh = 0;
                ok = decodeBytes(holder, bytes.get(), length, width, height, &sw, &sh);
                if (ok) LOG_INFO("width=%d,height=%d", sw, sh);
            }
        }
    }
    // Also covers the failures before decoding, such as a bad target size or a file that would not
    // open, where the holder still has its old picture.
    if (!ok) {
        LOG_ERROR("DecodeFile fail path=%s\n", devicePath);
        holder->empty();
    }
    LOG_INFO("DecodeFile space time %dms", int(Time::getMillisecond() - start));
    return ok;
}

int decodeMemory(PixelHolder* holder, const uint8_t* bytes, size_t length, int width, int height) {
    if (holder == nullptr) return 0;
    if (bytes == nullptr || length == 0 || !validTarget(width, height)) {
        holder->empty();
        return 0;
    }
    int sw = 0, sh = 0;
    if (!decodeBytes(holder, bytes, length, width, height, &sw, &sh)) {
        LOG_ERROR("DecodeMemory fail length=%zu", length);
        return 0;
    }
    LOG_INFO("width=%d,height=%d", sw, sh);
    return 1;
}

// The source stride is counted in pixels and may exceed the width, as when a part of a larger
// picture is scaled.
int scalePixels(PixelHolder* holder, const uint32_t* src, int srcWidth, int srcHeight,
                int srcStride, int width, int height) {
    if (holder == nullptr) return 0;
    if (src == nullptr || srcWidth <= 0 || srcHeight <= 0 || srcStride < srcWidth ||
        srcWidth > kMaxRawSide || srcHeight > kMaxRawSide || !validTarget(width, height)) {
        holder->empty();
        return 0;
    }
    // The source is copied before the holder is touched, so src may point at the holder's own
    // pixels.
    PaddedPixels padded(srcWidth, srcHeight);
    for (int y = 0; y < srcHeight; y++)
        memcpy(padded.row(y), src + size_t(y) * srcStride, size_t(srcWidth) * 4);
    return padded.scaleTo(holder, width, height);
}

// The raw format is width and height as little-endian 32-bit numbers, then the rows with four
// bytes per pixel and no gaps.
int loadRawMemory(PixelHolder* holder, const uint8_t* bytes, size_t length, int width, int height) {
    if (holder == nullptr) return 0;
    if (bytes == nullptr || length < 8) {
        holder->empty();
        return 0;
    }
    uint32_t w = readLe32(bytes), h = readLe32(bytes + 4);
    // The length was found to be at least 8, so the subtraction cannot wrap. A 91×91 picture needs
    // 33124 bytes after the header, 33132 in all; surplus bytes at the end are ignored.
    if (w == 0 || h == 0 || w > uint32_t(kMaxRawSide) || h > uint32_t(kMaxRawSide) ||
        length - 8 < size_t(w) * h * 4) {
        holder->empty();
        return 0;
    }
    if (!validTarget(width, height)) {
        holder->empty();
        return 0;
    }
    // The pixels may sit at any byte offset; copy them to aligned words.
    PaddedPixels padded(static_cast<int>(w), static_cast<int>(h));
    for (uint32_t y = 0; y < h; y++)
        memcpy(padded.row(int(y)), bytes + 8 + size_t(y) * w * 4, size_t(w) * 4);
    return padded.scaleTo(holder, width, height);
}

int loadRawImage(PixelHolder* holder, const char* devicePath, int width, int height) {
    if (holder == nullptr) return 0;
    if (devicePath == nullptr) {
        holder->empty();
        return 0;
    }
    File file(sysFopen(devicePath, "rb"));
    if (!file) {
        LOG_ERROR("Can't open resource file %s", devicePath);
        holder->empty();
        return 0;
    }
    uint8_t header[8];
    struct stat st;
    if (fread(header, 1, 8, file.get()) != 8 || fstat(fileno(file.get()), &st) != 0) {
        holder->empty();
        return 0;
    }
    uint32_t w = readLe32(header), h = readLe32(header + 4);
    // The header is checked against the file's real length before anything is allocated.
    if (w == 0 || h == 0 || w > uint32_t(kMaxRawSide) || h > uint32_t(kMaxRawSide) ||
        st.st_size < 8 || uint64_t(st.st_size) - 8 < uint64_t(w) * h * 4) {
        LOG_ERROR("bad picture header %ux%u in %s", w, h, devicePath);
        holder->empty();
        return 0;
    }
    if (!validTarget(width, height)) {
        holder->empty();
        return 0;
    }
    PaddedPixels padded(static_cast<int>(w), static_cast<int>(h));
    for (uint32_t y = 0; y < h; y++) {
        // fread counts whole four-byte pixels here, so a full row answers w. A file that became
        // shorter after its size was read is caught at this point.
        if (fread(padded.row(int(y)), 4, w, file.get()) != w) {
            holder->empty();
            return 0;
        }
    }
    return padded.scaleTo(holder, width, height);
}

int writeRawImage(const char* devicePath, const uint32_t* pixels, int width, int height) {
    if (devicePath == nullptr || pixels == nullptr || width <= 0 || height <= 0 ||
        width > kMaxRawSide || height > kMaxRawSide)
        return 0;
    // A temporary of this writer's own: two writers of one picture (scanner workers, two
    // programs) must not write into each other's file or rename it away.
    static uint32_t sCounter = 0;
    // Relaxed order is enough, since the number only has to differ between calls. The process id
    // in the name separates programs: the fifth write by process 1234 to a.raw uses
    // a.raw.1234-5.tmp.
    unsigned n = __atomic_add_fetch(&sCounter, 1, __ATOMIC_RELAXED);
    char temp[1024];
    // A name that does not fit is refused, because cutting it would lose the ending that makes it
    // unique.
    if (snprintf(temp, sizeof(temp), "%s.%d-%u.tmp", devicePath, int(getpid()), n) >=
        int(sizeof(temp)))
        return 0;
    File file(sysFopen(temp, "wb"));
    if (!file) {
        LOG_ERROR("can't write %s", devicePath);
        return 0;
    }
    uint8_t header[8];
    uint32_t w = uint32_t(width), h = uint32_t(height);
    for (int i = 0; i < 4; i++) {
        // Low byte first, as readLe32 expects: a width of 300 is stored as 2C 01 00 00.
        header[i] = uint8_t(w >> (8 * i));
        header[4 + i] = uint8_t(h >> (8 * i));
    }
    bool ok = fwrite(header, 1, 8, file.get()) == 8 &&
              fwrite(pixels, 4, size_t(w) * h, file.get()) == size_t(w) * h;
    // Buffered data may fail to reach the file as late as the close, so its result counts too.
    // fclose stands first in the expression so that it runs even after a failed write, and
    // release() keeps the wrapper from closing a second time.
    ok = (fclose(file.release()) == 0) && ok;
    // The rename comes after the close, so the final name receives a completely written picture
    // and a failed write leaves the old one in place.
    if (!ok || sysRename(temp, devicePath) != 0) {
        LOG_ERROR("can't write %s", devicePath);
        sysUnlink(temp);
        return 0;
    }
    return 1;
}

}  // namespace BitmapFactory
}  // namespace tavro

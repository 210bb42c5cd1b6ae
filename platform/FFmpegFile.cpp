#include "platform/FFmpegFile.h"

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/mem.h>
}

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tavro {
namespace ff {

namespace {
// FFmpeg's own file reads go through a buffer of this size.
const int kIoBufferSize = 32768;
}  // namespace

int FileReader::open(const char* hostPath) {
    reset();
    mFd = ::open(hostPath, O_RDONLY | O_CLOEXEC);
    return mFd >= 0 ? 0 : -1;
}

ssize_t FileReader::readAt(void* buffer, size_t size, int64_t offset) {
    if (mFd < 0 || offset < 0) return -1;
    for (;;) {
        ssize_t n = pread(mFd, buffer, size, static_cast<off_t>(offset));
        if (n >= 0 || errno != EINTR) return n;
    }
}

AVIOContext* FileReader::io() {
    if (mFd < 0) return nullptr;
    if (mIo) return mIo.get();
    uint8_t* buffer = static_cast<uint8_t*>(av_malloc(kIoBufferSize));
    if (buffer == nullptr) return nullptr;
    mIo.reset(avio_alloc_context(buffer, kIoBufferSize, 0, this, readPacket, nullptr, seek));
    if (!mIo) av_free(buffer);
    mPosition = 0;
    return mIo.get();
}

void FileReader::reset() {
    mIo.reset();
    if (mFd >= 0) ::close(mFd);
    mFd = -1;
    mPosition = 0;
}

// As FFmpeg's file protocol answers: the bytes read, the end, or the error.
int FileReader::readPacket(void* opaque, uint8_t* buffer, int size) {
    FileReader* self = static_cast<FileReader*>(opaque);
    ssize_t n = self->readAt(buffer, static_cast<size_t>(size), self->mPosition);
    if (n < 0) return AVERROR(errno);
    if (n == 0) return AVERROR_EOF;
    self->mPosition += n;
    return static_cast<int>(n);
}

int64_t FileReader::seek(void* opaque, int64_t offset, int whence) {
    FileReader* self = static_cast<FileReader*>(opaque);
    struct stat st;
    if (whence & AVSEEK_SIZE) {
        if (fstat(self->mFd, &st) != 0) return AVERROR(errno);
        return S_ISFIFO(st.st_mode) ? 0 : st.st_size;
    }
    int64_t base = 0;
    switch (whence & ~AVSEEK_FORCE) {
        case SEEK_SET:
            break;
        case SEEK_CUR:
            base = self->mPosition;
            break;
        case SEEK_END:
            if (fstat(self->mFd, &st) != 0) return AVERROR(errno);
            base = st.st_size;
            break;
        default:
            return AVERROR(EINVAL);
    }
    // Like lseek: any place at or after the start, the end included and beyond it.
    if ((offset > 0 && base > INT64_MAX - offset) || base + offset < 0) return AVERROR(EINVAL);
    self->mPosition = base + offset;
    return self->mPosition;
}

int openInput(FormatInput* out, const char* url, const AVInputFormat* format, AVIOContext* io) {
    out->reset();
    if (io == nullptr) return AVERROR(EINVAL);
    AVFormatContext* raw = avformat_alloc_context();
    if (raw == nullptr) return AVERROR(ENOMEM);
    raw->pb = io;
    // On failure FFmpeg frees the context itself (not the caller's I/O) and leaves raw null.
    int err = avformat_open_input(&raw, url, format, nullptr);
    if (err == 0) out->reset(raw);
    return err;
}

}  // namespace ff
}  // namespace tavro

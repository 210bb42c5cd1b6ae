// A host file that FFmpeg reads through a descriptor of ours, so a caller that probed the
// file on that descriptor does not have FFmpeg's file protocol open it a second time.
#pragma once

#include <stddef.h>
#include <stdint.h>
#include <sys/types.h>

#include "platform/FFmpegHandles.h"

namespace tavro {
namespace ff {

class FileReader {
public:
    FileReader() = default;
    ~FileReader() { reset(); }
    FileReader(const FileReader&) = delete;
    FileReader& operator=(const FileReader&) = delete;

    // Any thread; blocks on the file system. Opens a host path for reading (closing what
    // was open). Answers 0, or -1 with errno set.
    int open(const char* hostPath);
    // Reads up to size bytes at offset, retrying interrupted calls. Answers the bytes
    // read (0 at the end), or -1.
    ssize_t readAt(void* buffer, size_t size, int64_t offset);
    // The I/O context over the descriptor (made on first use; null when none is open or
    // memory is short). A format context opened on it must be closed before reset.
    AVIOContext* io();
    // Frees the I/O context and closes the descriptor. Safe to call twice.
    void reset();

private:
    static int readPacket(void* opaque, uint8_t* buffer, int size);
    static int64_t seek(void* opaque, int64_t offset, int whence);

    int mFd = -1;
    int64_t mPosition = 0;
    IoContext mIo;
};

// Any thread; blocks on the file. Opens a format context (into out, emptied first) that
// reads through io, a context the caller keeps until out is closed; url names the file
// to the demuxer. Answers avformat_open_input's result: 0, or a negative error with out
// empty.
int openInput(FormatInput* out, const char* url, const AVInputFormat* format, AVIOContext* io);

}  // namespace ff
}  // namespace tavro

// One audio file opened with libavformat for its tags, stream figures and cover picture;
// the fingerprint and SQL quoting helpers used with library rows.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "platform/FFmpegFile.h"
#include "platform/FFmpegHandles.h"
#include "runtime/Object.h"

struct AVInputFormat;

namespace tavro {

// Tag indexes asked for with getTag.
enum AudioTagKey {
    kTagTitle = 0,
    kTagArtist = 1,
    kTagAlbum = 2,
    kTagDate = 3,
    kTagTrack = 4,
    kTagGenre = 5,
    kTagAlbumArtist = 6,
    kTagComposer = 7,
    kTagDisc = 8,
    kTagDuration = 9,
};

// Asked by open before the stream-info pass whether an embedded picture decodes; when it
// does, that pass need not decode it a second time.
class PictureCheck {
public:
    virtual ~PictureCheck() = default;
    // The caller's thread. Answers true when the bytes decode as a picture.
    virtual bool decodes(const uint8_t* bytes, int size) = 0;
};

class AudioTagReader : public Object {
public:
    // Largest embedded picture taken, in bytes.
    static const int kMaxCoverBytes = 1000000;
    // A tag value is cut to this many bytes; getTag's buffer holds one more.
    static const int kMaxTagBytes = 255;
    static const int kTagBufferSize = 256;

    AudioTagReader() = default;
    ~AudioTagReader() override;
    AudioTagReader(const AudioTagReader&) = delete;
    AudioTagReader& operator=(const AudioTagReader&) = delete;

    // Any thread; blocks on file I/O and probing. Opens a device path. Failures print
    // their message to standard output and leave no context (every tag is then missing).
    // A check is given by the scan, which reads only what a row needs: the stream-info
    // pass is left out where the header gives the row's length as the pass would, an
    // embedded cover the check finds decodable is not decoded by the pass, and the stream
    // figures may then differ from a full open. Answers 1 with a context, else 0.
    int open(const char* devicePath, PictureCheck* check = nullptr);
    // Writes tag index's value (at most 255 bytes, trailing spaces removed) into buffer
    // (kTagBufferSize bytes). Index 9 gives the length in ms when the container knows it.
    // Answers 1 when a value was written, else 0.
    int getTag(int index, char* buffer);
    // The value of the first of the keys (as the demuxer names them, case as given) that
    // the file or its audio stream carries, or null. Valid until close.
    const char* findTag(const char* const* keys, int count) const;
    // The demuxer's name ("mp3", "flac", ...), or "" without a context.
    const char* formatName() const;
    // Reads the last size bytes of the open file (all of it when shorter) beside the
    // demuxer, whose place stays. Answers the bytes read, or -1.
    int readTail(uint8_t* buffer, int size);
    // Reads up to size bytes of the open file at offset beside the demuxer. Answers the
    // bytes read, or -1.
    int readAt(uint8_t* buffer, int size, int64_t offset);
    // The cover kind (position in the picture-type table) or -1 when there is no usable
    // cover. For a kind of 1 or more, coverBytes()/coverSize() hold the picture.
    int getCover();
    const uint8_t* coverBytes() const { return mCover; }
    int coverSize() const { return mCoverSize; }
    // Closes the context and frees the cover copy. Safe to call twice.
    void close();

    bool isOpen() const { return mContext != nullptr; }

    int32_t bitDepth = 0;
    int32_t bitRate = 0;
    int32_t sampleRate = 0;

private:
    void skipPictureDecode(AVFormatContext* ctx, PictureCheck* check);
    void readStreamFigures();
    void readCover(const char* devicePath);

    // The file the context reads through; declared first, so it outlives the context.
    ff::FileReader mFile;
    ff::FormatInput mContext;
    int mAudioStream = -1;
    int mCoverStream = -1;
    int mCoverKind = -1;
    int mCoverSize = 0;
    uint8_t* mCover = nullptr;
    // The container's length in microseconds, INT64_MIN (AV_NOPTS_VALUE) when unknown.
    int64_t mDuration = INT64_MIN;
};

// Stream figures and length of one file, for the playing list.
struct AudioInfo {
    int32_t bitDepth = 0;
    int32_t sampleRate = 0;
    int32_t bitRate = 0;
    int32_t duration = 0;  // ms
};

// Any thread; blocks. Opens the file, reads the figures and tag 9, closes it.
AudioInfo getAudioInfo(const char* devicePath);

// Any thread; reads the file. The demuxer libavformat's own probing picks for a host
// path, found without its rounds that cannot succeed, and without asking every demuxer
// when the name's extension and the file's signature agree. Null when none fits.
const AVInputFormat* probeInputFormat(const char* hostPath);
// The same through libavformat's rounds alone, every demuxer asked.
const AVInputFormat* probeAllDemuxers(const char* hostPath);

// MD5 of the text's bytes (null counts as "") as 32 upper-case hex digits into out
// (at least 33 bytes).
void fingerprint(const char* text, char* out);

// Copies text into out doubling every single quote; out holds size bytes and is always
// terminated (the copy is cut at a whole character pair). Answers the length written.
// A null text gives "".
int quoteSql(const char* text, char* out, size_t size);

}  // namespace tavro

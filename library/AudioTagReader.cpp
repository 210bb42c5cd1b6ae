#include "library/AudioTagReader.h"

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/md5.h>
}

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <utility>
#include <vector>

#include "library/MediaTypes.h"
#include "platform/ContainerSignature.h"
#include "platform/DevicePath.h"
#include "platform/FFmpegFile.h"
#include "runtime/Log.h"

namespace tavro {

namespace {

const char* const kTagForms[10][3] = {
    {"title", "TITLE", "Title"},
    {"artist", "ARTIST", "Artist"},
    {"album", "ALBUM", "Album"},
    {"date", "DATE", "Date"},
    {"track", "TRACK", "Track"},
    {"genre", "GENRE", "Genre"},
    {"album_artist", "ALBUM_ARTIST", "Album_artist"},
    {"composer", "COMPOSER", "Composer"},
    {"disc", "DISC", "Disc"},
    {"duration", "DURATION", "Duration"},
};

// Position of a picture codec in the ID3v2 MIME table (gif, jpeg, jpg, png, tiff, bmp);
// a codec's kind is its first entry.
int pictureKind(AVCodecID codec) {
    switch (codec) {
        case AV_CODEC_ID_GIF:
            return 0;
        case AV_CODEC_ID_MJPEG:
            return 1;
        case AV_CODEC_ID_PNG:
            return 3;
        case AV_CODEC_ID_TIFF:
            return 4;
        case AV_CODEC_ID_BMP:
            return 5;
        default:
            return -1;
    }
}

// Length of text cut to at most limit bytes without splitting a UTF-8 sequence: a cut
// inside a character would make the text fail as UTF-8 and be read in a code page.
// Bytes that form no sequence are cut where they stand.
size_t utf8Cut(const char* text, size_t limit) {
    const unsigned char* t = reinterpret_cast<const unsigned char*>(text);
    size_t lead = limit;
    while (lead > 0 && limit - lead < 3 && (t[lead] & 0xC0) == 0x80) --lead;
    if (lead == limit) return limit;
    unsigned char c = t[lead];
    size_t length = c >= 0xF8 ? 0 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 0;
    return length != 0 && lead + length > limit ? lead : limit;
}

const AVDictionaryEntry* findEntry(AVDictionary* dict, const char* key) {
    return dict ? av_dict_get(dict, key, nullptr, AV_DICT_MATCH_CASE) : nullptr;
}

// libavformat's own probing reads 2 KB, 4 KB, ... up to 1 MB and asks every demuxer at
// each size. While the bytes read are all an ID3v2 tag, a round can score at most
// AVPROBE_SCORE_EXTENSION / 2 - 1, below what a round short of the last must beat, so
// such rounds fail whatever the demuxers say. This is the same search without them: the
// same rounds over the same bytes otherwise, hence the same format.
const int kProbeMin = 2048;
const int kProbeMax = 1 << 20;

bool insideId3(const uint8_t* buf, int size) {
    if (size <= 10 || buf[0] != 'I' || buf[1] != 'D' || buf[2] != '3' || buf[3] == 0xff ||
        buf[4] == 0xff || ((buf[6] | buf[7] | buf[8] | buf[9]) & 0x80) != 0)
        return false;
    int len = ((buf[6] & 0x7f) << 21) + ((buf[7] & 0x7f) << 14) + ((buf[8] & 0x7f) << 7) +
              (buf[9] & 0x7f) + 10;
    if (buf[5] & 0x10) len += 10;
    return size <= len + 16 && len < kProbeMax;
}

}  // namespace

namespace {

// With bySignature, the demuxer the name and the signature agree on is taken when there
// is one (*bySignature tells); without, every demuxer is asked.
const AVInputFormat* probeFile(ff::FileReader* file, const char* host, bool* bySignature) {
    if (bySignature != nullptr) *bySignature = false;
    std::vector<uint8_t> buf;
    int have = 0;
    bool eof = false;
    const AVInputFormat* format = nullptr;
    for (int size = kProbeMin; size <= kProbeMax && format == nullptr && !eof; size <<= 1) {
        int threshold = size < kProbeMax ? AVPROBE_SCORE_RETRY : 0;
        buf.resize(static_cast<size_t>(size) + AVPROBE_PADDING_SIZE);
        int before = have;
        while (have < size) {
            ssize_t n = file->readAt(buf.data() + have, static_cast<size_t>(size - have), have);
            if (n <= 0) break;
            have += static_cast<int>(n);
        }
        if (have == before) {
            // Nothing more to read: the last round takes whatever scores.
            threshold = 0;
            eof = true;
        }
        memset(buf.data() + have, 0, AVPROBE_PADDING_SIZE);
        if (size == kProbeMin && bySignature != nullptr) {
            format = signedFormat(host, buf.data(), have, file);
            *bySignature = format != nullptr;
            if (format != nullptr) return format;
        }
        if (threshold > 0 && insideId3(buf.data(), have)) continue;
        AVProbeData pd;
        memset(&pd, 0, sizeof pd);
        pd.filename = host;
        pd.buf = buf.data();
        pd.buf_size = have;
        format = av_probe_input_format2(&pd, 1, &threshold);
    }
    return format;
}

}  // namespace

const AVInputFormat* probeInputFormat(const char* host) {
    ff::FileReader file;
    bool bySignature = false;
    return file.open(host) == 0 ? probeFile(&file, host, &bySignature) : nullptr;
}

const AVInputFormat* probeAllDemuxers(const char* host) {
    ff::FileReader file;
    return file.open(host) == 0 ? probeFile(&file, host, nullptr) : nullptr;
}

namespace {

// An embedded picture whose stream already tells a size and a pixel format is complete
// for the stream-info pass, which then reads its packet without decoding it.
void markPictureKnown(AVStream* stream) {
    AVCodecParameters* par = stream->codecpar;
    if (par->width <= 0 || par->height <= 0) {
        par->width = 1;
        par->height = 1;
    }
    if (par->format < 0) par->format = AV_PIX_FMT_RGBA;
}

// Demuxers whose headers give every stream figure a row takes, and whose packets never
// change a stream's length or add a stream.
const char* const kHeaderFormats[] = {
    "flac", "mp3", "mov,mp4,m4a,3gp,3g2,mj2", "wav", "aiff", "wv", "ogg", "matroska,webm"};

// Whether the stream-info pass would leave the audio stream with a rate and channels,
// without which the best-stream choice passes it over. Most headers say them; a FLAC
// header leaves them to the decoder, which takes them from a STREAMINFO block it accepts,
// and an MP3 header to the parser, which takes them from the first frame header it meets
// (the demuxer stops in front of it).
bool audioParametersKnown(AVFormatContext* ctx, const AVStream* audio) {
    const AVCodecParameters* par = audio->codecpar;
    if (par->sample_rate > 0 && par->ch_layout.nb_channels > 0) return true;
    if (par->codec_id == AV_CODEC_ID_FLAC) {
        const uint8_t* info = par->extradata;
        int size = par->extradata_size;
        if (info != nullptr && size >= 4 && memcmp(info, "fLaC", 4) == 0) {
            info += 8;
            size -= 8;
        }
        if (info == nullptr || size < 34) return false;
        int maxBlock = (info[2] << 8) | info[3];
        int rate = (info[10] << 12) | (info[11] << 4) | (info[12] >> 4);
        int bits = (((info[12] & 1) << 4) | (info[13] >> 4)) + 1;
        return maxBlock >= 16 && rate > 0 && bits >= 4;
    }
    if (par->codec_id == AV_CODEC_ID_MP3 && ctx->pb != nullptr) {
        uint8_t h[4];
        int64_t at = avio_tell(ctx->pb);
        bool read = avio_read(ctx->pb, h, 4) == 4;
        if (avio_seek(ctx->pb, at, SEEK_SET) < 0 || !read) return false;
        // Sync, a known version, layer III, a set bit rate (not free format), a known rate.
        return h[0] == 0xff && (h[1] & 0xe0) == 0xe0 && (h[1] & 0x18) != 0x08 &&
               (h[1] & 0x06) == 0x02 && (h[2] >> 4) != 0 && (h[2] >> 4) != 15 &&
               (h[2] & 0x0c) != 0x0c;
    }
    return false;
}

// The container length (microseconds) the stream-info pass would settle on, when the header
// already fixes it: one audio stream with a rate, channels and a length of its own, and
// beside it only attached pictures, which carry no times. The pass takes the longest
// stream's length, and the start time it learns from the first packet cancels out of a
// single stream's span. AV_NOPTS_VALUE when only the pass can tell; else *audio is the
// audio stream's index. A data track the demuxer has already read and set aside (an MP4
// chapter list) only counts where the container has no length of its own: the pass then
// weighs its length too.
int64_t headerDuration(AVFormatContext* ctx, int* audioIndex) {
    bool known = false;
    for (const char* name : kHeaderFormats) known = known || strcmp(ctx->iformat->name, name) == 0;
    if (!known || (ctx->ctx_flags & AVFMTCTX_NOHEADER)) return AV_NOPTS_VALUE;
    const AVStream* audio = nullptr;
    for (unsigned i = 0; i < ctx->nb_streams; ++i) {
        const AVStream* st = ctx->streams[i];
        const AVCodecParameters* par = st->codecpar;
        if (par->codec_type == AVMEDIA_TYPE_AUDIO && audio == nullptr) {
            audio = st;
            *audioIndex = static_cast<int>(i);
            continue;
        }
        if (par->codec_type == AVMEDIA_TYPE_DATA && st->discard == AVDISCARD_ALL &&
            ctx->duration != AV_NOPTS_VALUE)
            continue;
        if (par->codec_type != AVMEDIA_TYPE_VIDEO ||
            !(st->disposition & AV_DISPOSITION_ATTACHED_PIC) || st->duration != AV_NOPTS_VALUE ||
            st->start_time != AV_NOPTS_VALUE)
            return AV_NOPTS_VALUE;
    }
    if (audio == nullptr || audio->codecpar->codec_id == AV_CODEC_ID_NONE ||
        !audioParametersKnown(ctx, audio))
        return AV_NOPTS_VALUE;
    // An MP4 whose samples all sit in fragments learns its length while reading them.
    if (strncmp(ctx->iformat->name, "mov,", 4) == 0 && avformat_index_get_entries_count(audio) <= 0)
        return AV_NOPTS_VALUE;
    if (ctx->duration != AV_NOPTS_VALUE) return ctx->duration;
    if (audio->duration == AV_NOPTS_VALUE || audio->time_base.num <= 0 || audio->time_base.den <= 0)
        return AV_NOPTS_VALUE;
    int64_t us = av_rescale_q(audio->duration, audio->time_base, AV_TIME_BASE_Q);
    return us > 0 ? us : AV_NOPTS_VALUE;
}

}  // namespace

AudioTagReader::~AudioTagReader() {
    close();
}

int AudioTagReader::open(const char* devicePath, PictureCheck* check) {
    close();
    char host[1024];
    if (devicePath == nullptr || mapDevicePath(devicePath, host, sizeof host) != 0) {
        printf("Cannot open file %s\n", devicePath ? devicePath : "(null)");
        return 0;
    }
    ff::FormatInput ctx;
    // A failed open keeps nothing: the context goes before the file it reads through.
    auto fail = [&ctx, this]() {
        ctx.reset();
        mFile.reset();
        return 0;
    };
    // One descriptor for the probe and the demuxer.
    bool bySignature = false;
    const AVInputFormat* format =
        mFile.open(host) == 0 ? probeFile(&mFile, host, &bySignature) : nullptr;
    int opened = format != nullptr ? ff::openInput(&ctx, host, format, mFile.io()) : -1;
    if (opened != 0 && bySignature && avio_seek(mFile.io(), 0, SEEK_SET) == 0) {
        // The demuxer its name and signature chose refused it: ask every demuxer.
        format = probeFile(&mFile, host, nullptr);
        opened = format != nullptr ? ff::openInput(&ctx, host, format, mFile.io()) : -1;
    }
    if (opened != 0) {
        printf("Cannot open file %s\n", devicePath);
        return fail();
    }
    // A row needs the tags, the length and the cover, which the header often gives
    // exactly as the stream-info pass would: then the pass, which opens and runs the
    // decoders, is left out.
    int audio = -1;
    mDuration = check != nullptr ? headerDuration(ctx.get(), &audio) : AV_NOPTS_VALUE;
    if (mDuration == AV_NOPTS_VALUE) {
        if (check != nullptr) {
            skipPictureDecode(ctx.get(), check);
            // A WAV's PCM stream is probed once more for a compressed stream inside it, over
            // up to 32 packets: that decides the codec, which no row value depends on (the
            // tags and the length come from the header). For a row the first packet does.
            if (strcmp(ctx->iformat->name, "wav") == 0) ctx->probesize = kProbeMin;
        }
        if (avformat_find_stream_info(ctx.get(), nullptr) < 0) {
            printf("Cannot find stream information\n");
            return fail();
        }
        mDuration = ctx->duration;
        audio = av_find_best_stream(ctx.get(), AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    }
    if (audio < 0 || ctx->streams[audio]->codecpar == nullptr) {
        printf("The file named %s does not support !!!\n", devicePath);
        return fail();
    }
    mContext = std::move(ctx);
    mAudioStream = audio;
    readStreamFigures();
    int video = av_find_best_stream(mContext.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (video < 0) {
        printf("The file named %s does not contain an cover image !!!\n", devicePath);
        return 1;
    }
    mCoverStream = video;
    readCover(devicePath);
    return 1;
}

void AudioTagReader::skipPictureDecode(AVFormatContext* ctx, PictureCheck* check) {
    // One picture, of a kind taken as a cover: with several, which one is best depends on
    // what the pass decodes.
    AVStream* picture = nullptr;
    for (unsigned i = 0; i < ctx->nb_streams; ++i) {
        AVStream* st = ctx->streams[i];
        if (st->codecpar->codec_type != AVMEDIA_TYPE_VIDEO) continue;
        if (picture != nullptr || !(st->disposition & AV_DISPOSITION_ATTACHED_PIC)) return;
        picture = st;
    }
    if (picture == nullptr || pictureKind(picture->codecpar->codec_id) < 1) return;
    const AVPacket& pic = picture->attached_pic;
    if (pic.data == nullptr || pic.size <= 0) return;
    if (check->decodes(pic.data, pic.size)) markPictureKnown(picture);
}

void AudioTagReader::readStreamFigures() {
    const AVCodecParameters* par = mContext->streams[mAudioStream]->codecpar;
    int64_t rate = mContext->bit_rate > 0 ? mContext->bit_rate : 0;
    if (rate > INT32_MAX) rate = INT32_MAX;
    bitRate = static_cast<int32_t>(rate);
    sampleRate = par->sample_rate;
    int channels = par->ch_layout.nb_channels;
    // Broken files report audio with no rate or no channels: no figures then.
    if (sampleRate <= 0 || channels <= 0) {
        bitDepth = 0;
        bitRate = 0;
        sampleRate = 0;
        return;
    }
    bitDepth = bitRate / sampleRate / channels;
    switch (par->format) {
        case AV_SAMPLE_FMT_S32:
        case AV_SAMPLE_FMT_S32P:
            if (bitDepth != 32) bitDepth = 24;
            break;
        case AV_SAMPLE_FMT_FLT:
        case AV_SAMPLE_FMT_FLTP:
            if (bitDepth == 8) {
                // One bit per sample at eight times the reported rate: a DSD stream.
                bitDepth = 1;
                sampleRate = bitRate / channels;
                printf("bitDepth sampleRate=%d\n", sampleRate);
            } else if (bitDepth != 24 && bitDepth != 32) {
                bitDepth = 16;
            }
            break;
        default:
            bitDepth = 16;
            break;
    }
}

void AudioTagReader::readCover(const char* devicePath) {
    const AVStream* stream = mContext->streams[mCoverStream];
    mCoverKind = pictureKind(stream->codecpar ? stream->codecpar->codec_id : AV_CODEC_ID_NONE);
    if (mCoverKind < 0) return;
    const AVPacket& pic = stream->attached_pic;
    printf("piclength=%d ******************\n", pic.size);
    if (pic.size > kMaxCoverBytes) {
        mCoverSize = 0;
        mCoverKind = -1;
        printf("The file named %s contains an unsupported size cover image !!!\n", devicePath);
        return;
    }
    if (pic.size <= 0 || pic.data == nullptr) {
        mCoverSize = 0;
        return;
    }
    mCover = static_cast<uint8_t*>(malloc(static_cast<size_t>(pic.size)));
    if (mCover == nullptr) {
        mCoverKind = -1;
        return;
    }
    memcpy(mCover, pic.data, static_cast<size_t>(pic.size));
    mCoverSize = pic.size;
}

int AudioTagReader::getTag(int index, char* buffer) {
    if (mContext == nullptr) return 0;
    if (index < 0 || index > 9) {
        printf("invalid id3_key\n");
        return 0;
    }
    if (buffer == nullptr) {
        printf("invalid value || length!\n");
        return 0;
    }
    AVDictionary* meta = mContext->metadata;
    if (index == kTagDuration && mDuration != AV_NOPTS_VALUE) {
        const AVDictionaryEntry* tlen = findEntry(meta, "TLEN");
        int64_t ms = tlen ? leadingInt(tlen->value) : mDuration / 1000;
        snprintf(buffer, kTagBufferSize, "%lld", static_cast<long long>(ms));
        return 1;
    }
    const AVDictionaryEntry* entry = nullptr;
    for (int form = 0; form < 3 && entry == nullptr; ++form)
        entry = findEntry(meta, kTagForms[index][form]);
    // Some containers (Ogg, for one) keep their comments on the audio stream.
    if (entry == nullptr && mAudioStream >= 0) {
        AVDictionary* streamMeta = mContext->streams[mAudioStream]->metadata;
        for (int form = 0; form < 3 && entry == nullptr; ++form)
            entry = findEntry(streamMeta, kTagForms[index][form]);
    }
    if (entry == nullptr) return 0;
    const char* value = entry->value ? entry->value : "(null)";
    size_t n = strlen(value);
    while (n > 0 && value[n - 1] == ' ') --n;
    if (n > static_cast<size_t>(kMaxTagBytes)) n = utf8Cut(value, kMaxTagBytes);
    memcpy(buffer, value, n);
    buffer[n] = '\0';
    return 1;
}

const char* AudioTagReader::findTag(const char* const* keys, int count) const {
    if (mContext == nullptr || keys == nullptr) return nullptr;
    AVDictionary* streamMeta =
        mAudioStream >= 0 ? mContext->streams[mAudioStream]->metadata : nullptr;
    for (AVDictionary* dict : {mContext->metadata, streamMeta})
        for (int i = 0; i < count; ++i)
            if (const AVDictionaryEntry* e = findEntry(dict, keys[i])) return e->value;
    return nullptr;
}

const char* AudioTagReader::formatName() const {
    return mContext != nullptr && mContext->iformat != nullptr ? mContext->iformat->name : "";
}

int AudioTagReader::readTail(uint8_t* buffer, int size) {
    if (mContext == nullptr || buffer == nullptr || size <= 0) return -1;
    int64_t length = avio_size(mContext->pb);
    if (length < 0) return -1;
    int64_t start = length > size ? length - size : 0;
    return static_cast<int>(mFile.readAt(buffer, static_cast<size_t>(length - start), start));
}

int AudioTagReader::readAt(uint8_t* buffer, int size, int64_t offset) {
    if (mContext == nullptr || buffer == nullptr || size <= 0) return -1;
    return static_cast<int>(mFile.readAt(buffer, static_cast<size_t>(size), offset));
}

int AudioTagReader::getCover() {
    if (mContext == nullptr || mCoverStream < 0) return -1;
    return mCoverKind;
}

void AudioTagReader::close() {
    mContext.reset();
    mFile.reset();
    free(mCover);
    mCover = nullptr;
    mCoverSize = 0;
    mCoverKind = -1;
    mAudioStream = -1;
    mCoverStream = -1;
    mDuration = AV_NOPTS_VALUE;
    bitDepth = bitRate = sampleRate = 0;
}

AudioInfo getAudioInfo(const char* devicePath) {
    AudioInfo info;
    AudioTagReader reader;
    reader.open(devicePath);
    info.bitDepth = reader.bitDepth;
    info.sampleRate = reader.sampleRate;
    info.bitRate = reader.bitRate;
    char buffer[AudioTagReader::kTagBufferSize] = {0};
    if (reader.getTag(kTagDuration, buffer)) info.duration = leadingInt(buffer);
    LOG_INFO("getAudioInfo");
    reader.close();
    return info;
}

void fingerprint(const char* text, char* out) {
    uint8_t digest[16];
    const char* t = text ? text : "";
    av_md5_sum(digest, reinterpret_cast<const uint8_t*>(t), strlen(t));
    static const char kHex[] = "0123456789ABCDEF";
    for (int i = 0; i < 16; ++i) {
        out[2 * i] = kHex[digest[i] >> 4];
        out[2 * i + 1] = kHex[digest[i] & 15];
    }
    out[32] = '\0';
}

int quoteSql(const char* text, char* out, size_t size) {
    if (out == nullptr || size == 0) return 0;
    size_t o = 0;
    if (text != nullptr) {
        for (const char* p = text; *p; ++p) {
            size_t need = *p == '\'' ? 2 : 1;
            if (o + need >= size) break;
            out[o++] = *p;
            if (*p == '\'') out[o++] = '\'';
        }
    }
    out[o] = '\0';
    return static_cast<int>(o);
}

}  // namespace tavro

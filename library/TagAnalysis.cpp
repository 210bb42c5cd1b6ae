#include "library/TagAnalysis.h"

#include <stdlib.h>
#include <string.h>

#include "library/AudioFileArray.h"
#include "library/AudioTagReader.h"
#include "library/CoverLoader.h"
#include "library/MediaTypes.h"

namespace tavro {

std::string replaceQuotes(const std::string& text) {
    std::string out(text);
    for (char& c : out)
        if (c == '\'') c = '`';
    return out;
}

std::string lowerAscii(const std::string& text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

std::string semicolonRule(const std::string& text) {
    size_t semi = text.find(';');
    if (semi == std::string::npos) return text;
    if (semi + 1 == text.size()) return text.substr(0, semi);
    return text.substr(semi + 1);
}

namespace {

// The text between the last two '/' of a path ("" when there are fewer than two).
std::string folderName(const std::string& path) {
    size_t last = path.rfind('/');
    if (last == std::string::npos || last == 0) return std::string();
    size_t before = path.rfind('/', last - 1);
    if (before == std::string::npos) return path.substr(0, last);
    return path.substr(before + 1, last - before - 1);
}

int32_t tagNumber(const char* tag, int32_t missing) {
    return tag ? leadingInt(tag) : missing;
}

// The reader's question before its stream-info pass, answered through the scan's memo,
// so the cover is decoded once for the pass and the cache together.
class MemoPictureCheck : public PictureCheck {
public:
    explicit MemoPictureCheck(CoverMemo* memo) : mMemo(memo) {}
    bool decodes(const uint8_t* bytes, int size) override {
        CoverMemo::Decoded decoded;
        decodeCoverBytes(bytes, size, mMemo, &decoded);
        return decoded.ok;
    }

private:
    CoverMemo* mMemo;
};

}  // namespace

void buildTagItem(CursorItem* item, const char* path, const char* md5, int generation,
                  const TagTexts& tags, const char* imgPath, const char* coverImgPath) {
    item->clear();
    std::string fullPath(path ? path : "");
    item->addInt("times", generation);
    item->add("path", fullPath.c_str());
    item->add("md5", md5);

    size_t slash = fullPath.rfind('/');
    std::string name =
        replaceQuotes(slash == std::string::npos ? fullPath : fullPath.substr(slash + 1));
    item->add("name", name.c_str());
    item->add("name_key", lowerAscii(name).c_str());
    item->addInt("inPlay", 0);
    item->addInt("track", tagNumber(tags.tags[kTagTrack], 1000));
    item->addInt("disc_num", tagNumber(tags.tags[kTagDisc], 1000));

    std::string title;
    if (tags.tags[kTagTitle]) {
        title = replaceQuotes(tags.tags[kTagTitle]);
    } else {
        size_t dot = name.rfind('.');
        title = dot == std::string::npos ? name : name.substr(0, dot);
    }
    item->add("title", semicolonRule(title).c_str());
    item->add("title_key", lowerAscii(title).c_str());

    std::string album = replaceQuotes(tags.tags[kTagAlbum] ? std::string(tags.tags[kTagAlbum])
                                                           : folderName(fullPath));
    item->add("album", semicolonRule(album).c_str());
    item->add("album_key", lowerAscii(album).c_str());

    std::string artist =
        replaceQuotes(tags.tags[kTagArtist] ? std::string(tags.tags[kTagArtist]) : "(null)");
    item->add("artist", semicolonRule(artist).c_str());
    item->add("artist_key", lowerAscii(artist).c_str());

    if (tags.tags[kTagGenre]) {
        std::string genre = replaceQuotes(tags.tags[kTagGenre]);
        item->add("genre", genre.c_str());
        item->add("genre_key", lowerAscii(genre).c_str());
    } else {
        item->add("genre", "(null)");
        item->add("genre_key", "(null)");
    }
    item->addInt("duration", tagNumber(tags.tags[kTagDuration], 0));
    item->add("img_path", imgPath ? imgPath : "(null)");
    item->add("coverimg_path", coverImgPath ? coverImgPath : "(null)");
}

void analyzeAudioID3(const ScanContext& scan, CursorItem* item, const AudioFileEntry& entry) {
    CoverMemo* memo = scan.covers;
    MemoPictureCheck check(memo);
    AudioTagReader reader;
    reader.open(entry.path.c_str(), memo ? &check : nullptr);
    item->clear();
    static const int kAsked[] = {kTagTitle, kTagArtist, kTagAlbum,   kTagTrack,
                                 kTagGenre, kTagDisc,   kTagDuration};
    char buffers[10][AudioTagReader::kTagBufferSize];
    TagTexts tags;
    for (int index : kAsked) {
        buffers[index][0] = '\0';
        if (reader.getTag(index, buffers[index])) tags.tags[index] = buffers[index];
    }
    std::string img, coverImg;
    // A GIF cover (kind 0) counts as present, but its bytes are not handed over.
    int kind = reader.getCover();
    bool bytes = kind >= 1;
    resolveCover(kind, bytes ? reader.coverBytes() : nullptr, bytes ? reader.coverSize() : 0,
                 entry.md5.c_str(), entry.cover, &img, &coverImg, memo);
    buildTagItem(item, entry.path.c_str(), entry.md5.c_str(), scan.generation, tags, img.c_str(),
                 coverImg.c_str());
    reader.close();
}

}  // namespace tavro

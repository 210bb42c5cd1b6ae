#include "library/TagAnalysis.h"

#include <stdlib.h>
#include <string.h>

#include "library/AudioFileArray.h"
#include "library/AudioTagReader.h"
#include "library/Collation.h"
#include "library/CoverLoader.h"
#include "library/MediaTypes.h"
#include "library/SongTags.h"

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

namespace {

// The text between the last two '/' of a path ("" when there are fewer than two).
std::string folderName(const std::string& path) {
    size_t last = path.rfind('/');
    // Position 0 must stop here: last - 1 would wrap around and the next search would find the
    // same slash again. So "/x.mp3" gives "".
    if (last == std::string::npos || last == 0) return std::string();
    size_t before = path.rfind('/', last - 1);
    // With a single slash past the start, the text in front of it is the folder: "Abba/x.mp3"
    // gives "Abba".
    if (before == std::string::npos) return path.substr(0, last);
    return path.substr(before + 1, last - before - 1);
}

// The artist or genre text of a row: the file's own text, unless the file holds several
// values (read apart, or joined by the demuxer with a bare ';'), which are joined anew.
std::string multiText(const char* text, const std::vector<std::string>& values) {
    if (values.size() > 1 || (text != nullptr && strchr(text, ';') != nullptr && !values.empty()))
        return joinValues(values);
    return text != nullptr ? std::string(text) : std::string();
}

// The fallback stands in for a null tag only; a tag that is present but empty still goes through
// leadingInt().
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
    item->add("title", title.c_str());
    item->add("title_key", lowerAscii(title).c_str());

    std::string album = replaceQuotes(tags.tags[kTagAlbum] ? std::string(tags.tags[kTagAlbum])
                                                           : folderName(fullPath));
    item->add("album", album.c_str());
    item->add("album_key", lowerAscii(album).c_str());

    static const std::vector<std::string> kNone;
    const SongTags* song = tags.song;
    std::string artist = multiText(tags.tags[kTagArtist], song ? song->artists : kNone);
    artist = replaceQuotes(artist.empty() ? "(null)" : artist);
    item->add("artist", artist.c_str());
    item->add("artist_key", lowerAscii(artist).c_str());

    std::string genreText = multiText(tags.tags[kTagGenre], song ? song->genres : kNone);
    if (!genreText.empty()) {
        std::string genre = replaceQuotes(genreText);
        item->add("genre", genre.c_str());
        item->add("genre_key", lowerAscii(genre).c_str());
    } else {
        item->add("genre", "(null)");
        item->add("genre_key", "(null)");
    }
    item->addInt("duration", tagNumber(tags.tags[kTagDuration], 0));
    item->add("img_path", imgPath ? imgPath : "(null)");
    item->add("coverimg_path", coverImgPath ? coverImgPath : "(null)");

    // The columns added since: NULL when the file says nothing.
    const SongTags none;
    const SongTags& extra = song ? *song : none;
    item->add("album_artist", replaceQuotes(extra.albumArtist).c_str());
    item->addInt("compilation", extra.compilation);
    item->addInt("year", extra.year);
    item->add("sort_artist", extra.sortArtist.c_str());
    item->add("sort_album_artist", extra.sortAlbumArtist.c_str());
    item->add("sort_album", extra.sortAlbum.c_str());
    item->add("sort_title", extra.sortTitle.c_str());
    // The lists' order, made here on the workers rather than when a list opens.
    item->add("title_order", gCollation.sortKey(title.c_str(), extra.sortTitle.c_str()).c_str());
    item->add("artist_order", gCollation.sortKey(artist.c_str(), extra.sortArtist.c_str()).c_str());
    item->add("album_order", gCollation.sortKey(album.c_str(), extra.sortAlbum.c_str()).c_str());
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
    SongTags song;
    readSongTags(reader, entry.path.c_str(), &song);
    tags.song = &song;
    // An APE tag in an MP3, which FFmpeg does not read, gives what FFmpeg did not.
    for (int index : kAsked)
        if (tags.tags[index] == nullptr && !song.fallback[index].empty())
            tags.tags[index] = song.fallback[index].c_str();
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

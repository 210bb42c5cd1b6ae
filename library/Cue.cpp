/*
 * Turns a cue sheet into one library row per track of the audio file beside it. offerCueSheet
 * rebuilds the file's row from the analysed item, and loadCueFile has a CCue read the sheet, then
 * stores a changed copy of that row for each usable track. Parsing cuts the text into blocks, one
 * per TRACK line, takes title, performer and start from each, and works out lengths only
 * afterwards, since a length needs the next track's start. The last track's length has to come
 * from the file's duration, which the parser does not know.
 */
#include "library/Cue.h"

#include <stdio.h>
#include <string.h>

#include <new>
#include <string>

#include "library/MediaProvider.h"
#include "library/MediaTypes.h"
#include "library/TagAnalysis.h"
#include "platform/DevicePath.h"
#include "runtime/Log.h"

namespace tavro {

namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}
bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// Position of the next command word at a line start in [from, end): the word, after
// blanks, equals keyword and is followed by a blank or the line end. -1 when none.
int findCommand(const char* text, int from, int end, const char* keyword) {
    // Looks only at the first word of each line, so a keyword inside a title is not taken for a
    // command. The match is case-sensitive. If from lies on a line's LF, the search goes on with
    // the next line.
    int klen = static_cast<int>(strlen(keyword));
    int pos = from;
    while (pos < end) {
        int p = pos;
        while (p < end && isBlank(text[p])) ++p;
        if (end - p >= klen && memcmp(text + p, keyword, static_cast<size_t>(klen)) == 0) {
            int after = p + klen;
            // The byte after the keyword must end the word: a line starting with TITLES is no
            // TITLE line.
            if (after >= end || isBlank(text[after]) || text[after] == '\r' || text[after] == '\n')
                return p;
        }
        while (pos < end && text[pos] != '\n') ++pos;
        if (pos < end) ++pos;
    }
    return -1;
}

// The end of the line holding p within [p, end): the CR of a CR LF, the LF, or end for the
// sheet's last line. Sheets come with CR LF or LF line ends, and many lack the last one.
int lineEnd(const char* text, int p, int end) {
    for (int i = p; i < end; ++i) {
        // The i > p test keeps the look back inside the range: when p is already on the LF, the
        // answer is p.
        if (text[i] == '\n') return (i > p && text[i - 1] == '\r') ? i - 1 : i;
    }
    return end;
}

// Takes the value of a TITLE or PERFORMER line: the quoted text, or the rest of the line
// after blanks.
bool takeValue(const char* text, int keywordEnd, int end, char* out, int size) {
    int cr = lineEnd(text, keywordEnd, end);
    int p = keywordEnd;
    while (p < cr && isBlank(text[p])) ++p;
    int from = p, to = cr;
    // A quoted value keeps its inner blanks and ends at the next quote, or at the line end when
    // that quote is missing. An unquoted one loses its trailing blanks instead.
    if (p < cr && text[p] == '"') {
        from = p + 1;
        to = from;
        while (to < cr && text[to] != '"') ++to;
    } else {
        while (to > from && isBlank(text[to - 1])) --to;
    }
    int n = to - from;
    // Longer text is cut to leave a byte for the terminator: with kTextSize 256, at most 255 bytes
    // are kept.
    if (n > size - 1) n = size - 1;
    if (n < 0) n = 0;
    memcpy(out, text + from, static_cast<size_t>(n));
    out[n] = '\0';
    return true;
}

// INDEX 01 mm:ss:ff with ff in units of 10 ms; digits only.
bool takeStart(const char* text, int from, int end, int32_t* start) {
    int cr = lineEnd(text, from, end);
    int colon = -1;
    for (int i = from; i < cr; ++i)
        if (text[i] == ':') {
            colon = i;
            break;
        }
    if (colon < 0) return false;
    // Only blanks, then one to three digits, between "01" and the first ':'.
    int m0 = from;
    while (m0 < colon && isBlank(text[m0])) ++m0;
    // Three digits at most keep minutes at 999 or less, so the sum in milliseconds stays below
    // 60,100,000 and fits an int32_t.
    if (m0 == colon || colon - m0 > 3) return false;
    for (int i = m0; i < colon; ++i)
        if (!isDigit(text[i])) return false;
    // The last digit read sits at colon + 5 and must lie before the line end; this check keeps all
    // the reads through s inside the line.
    if (colon + 5 >= cr) return false;
    const char* s = text + colon + 1;
    if (!isDigit(s[0]) || !isDigit(s[1]) || s[2] != ':' || !isDigit(s[3]) || !isDigit(s[4]))
        return false;
    int minutes = 0;
    for (int i = m0; i < colon; ++i) minutes = minutes * 10 + (text[i] - '0');
    int seconds = (s[0] - '0') * 10 + (s[1] - '0');
    int hundredths = (s[3] - '0') * 10 + (s[4] - '0');
    *start = minutes * 60000 + seconds * 1000 + hundredths * 10;
    return true;
}

}  // namespace

CCue::~CCue() {
    LOG_DEBUG("------~CCue-------");
}

const CCue::Track* CCue::getTrack(int index) {
    if (index < 0 || index >= m_total_song) return nullptr;
    mLastAsked = index;
    return &mTracks[index];
}

bool CCue::parseTrack(int begin, int end, Track* out) {
    *out = Track();
    // TITLE and PERFORMER are optional and stay empty when absent. INDEX 01 is not: without a
    // start that can be read, the whole track is refused.
    int title = findCommand(mText, begin, end, "TITLE");
    if (title >= 0 && !takeValue(mText, title + 5, end, out->title, kTextSize)) return false;
    int performer = findCommand(mText, begin, end, "PERFORMER");
    if (performer >= 0 && !takeValue(mText, performer + 9, end, out->performer, kTextSize))
        return false;
    int index = begin;
    for (;;) {
        index = findCommand(mText, index, end, "INDEX");
        if (index < 0) return false;
        int p = index + 5;
        while (p < end && isBlank(mText[p])) ++p;
        if (end - p >= 2 && mText[p] == '0' && mText[p + 1] == '1' &&
            (p + 2 >= end || isBlank(mText[p + 2])))
            return takeStart(mText, p + 2, end, &out->start);
        // Another index (00 is the pregap): look further in this track.
        while (index < end && mText[index] != '\n') ++index;
    }
}

int CCue::parseText(const char* text, int length) {
    m_total_song = 0;
    mLastAsked = -1;
    // The longest text accepted is 9999 bytes, so the terminator still fits in mText. The count
    // was reset first, so a refused text leaves no tracks of an earlier sheet visible.
    if (text == nullptr || length < 0 || length >= kMaxSheetBytes) return -1;
    // A byte-order mark would hide a command on the first line.
    if (length >= 3 && memcmp(text, "\xEF\xBB\xBF", 3) == 0) {
        text += 3;
        length -= 3;
    }
    memcpy(mText, text, static_cast<size_t>(length));
    mText[length] = '\0';
    mLength = length;
    int pos = findCommand(mText, 0, mLength, "TRACK");
    while (pos >= 0 && m_total_song < kMaxTracks) {
        int lineEnd = pos;
        while (lineEnd < mLength && mText[lineEnd] != '\n') ++lineEnd;
        // The search begins at the end of the current TRACK line, or it would find that line
        // again. The block runs up to the next TRACK or the end of the text. Lines before the
        // first TRACK, where a sheet names the album and its artist, belong to no block.
        int next = findCommand(mText, lineEnd, mLength, "TRACK");
        int blockEnd = next >= 0 ? next : mLength;
        // A refused track does not advance the count, so the next block reuses its slot;
        // parseTrack clears the slot before filling it.
        if (parseTrack(lineEnd, blockEnd, &mTracks[m_total_song])) ++m_total_song;
        pos = next;
    }
    for (int i = 0; i < m_total_song; ++i) {
        if (i + 1 == m_total_song) {
            mTracks[i].length = 0;
            break;
        }
        int32_t diff = mTracks[i + 1].start - mTracks[i].start;
        // A track ends one second before the next one starts, unless the gap is a second or less.
        // Starts of 0 and 205000 give a length of 204000; a gap of 800 stays 800. Starts that run
        // backwards give 0.
        if (diff > 1000) diff -= 1000;
        mTracks[i].length = diff > 0 ? diff : 0;
    }
    LOG_INFO("songs_parser m_total_song=%d", m_total_song);
    return 0;
}

int CCue::songs_parser(const char* devicePath) {
    m_total_song = 0;
    FILE* f = devicePath ? sysFopen(devicePath, "rb") : nullptr;
    if (f == nullptr) return -1;
    char* buffer = new (std::nothrow) char[kMaxSheetBytes];
    if (buffer == nullptr) {
        fclose(f);
        return -1;
    }
    size_t n = fread(buffer, 1, kMaxSheetBytes, f);
    // The end-of-file flag is set only when fread asks for more than the file has. A sheet of 9999
    // bytes sets it; one of 10000 or more fills the buffer and is refused rather than parsed in
    // part.
    bool whole = feof(f) != 0 && ferror(f) == 0;
    fclose(f);
    int rc = (whole && n < static_cast<size_t>(kMaxSheetBytes))
                 ? parseText(buffer, static_cast<int>(n))
                 : -1;
    delete[] buffer;
    return rc;
}

int loadCueFile(mediaprovider* provider, const char* sheetPath, const MediaInfo& file,
                std::vector<int>* tracks) {
    if (provider == nullptr) return 0;
    // The object carries the sheet's text and 128 tracks of 520 bytes, over 76 KB together, so it
    // is put on the heap and not on the worker's stack.
    CCue* cue = new (std::nothrow) CCue;
    if (cue == nullptr) return 0;
    int ret;
    {
        // Held for reading and parsing only; the rows are stored after this guard has ended.
        MutexGuard guard(provider->lock());
        ret = cue->songs_parser(sheetPath);
    }
    LOG_INFO("ret=%d,count=%d,file=%s", ret, cue->getTotal(), sheetPath);
    int handled = 0;
    if (ret == 0 && cue->getTotal() > 0) {
        for (int i = 0; i < cue->getTotal(); ++i) {
            // A track that starts at or after the end of a file of known length has no
            // audio; one that would run past the end stops there.
            const CCue::Track* t = cue->getTrack(i);
            if (file.duration > 0 && t->start >= file.duration) {
                LOG_WARN("cue track %d of %s starts after the end of its file, dropped", i + 1,
                         sheetPath);
                continue;
            }
            LOG_DEBUG("mediainfocpy");
            // Starting from the file's row gives every track its path, album and cover. The
            // sheet's title and performer replace the file's only when they are not empty.
            MediaInfo row(file);
            if (file.genre_key) LOG_DEBUG("src->genre_key===%s", file.genre_key);
            if (t->title[0] != '\0') {
                row.setText(&MediaInfo::name, t->title);
                row.setText(&MediaInfo::title, t->title);
                std::string key = lowerAscii(t->title);
                row.setText(&MediaInfo::name_key, key.c_str());
                row.setText(&MediaInfo::title_key, key.c_str());
            }
            if (t->performer[0] != '\0') {
                std::string artist = replaceQuotes(t->performer);
                row.setText(&MediaInfo::artist, artist.c_str());
                row.setText(&MediaInfo::artist_key, lowerAscii(artist).c_str());
            }
            row.setText(&MediaInfo::genre, "(null)");
            row.setText(&MediaInfo::genre_key, "(null)");
            row.track = i + 1;
            row.disc_num = 1000;
            row.iscue = 1;
            row.cuestart = t->start;
            if (i + 1 == cue->getTotal()) {
                // The parser left this length at 0, so the track gets the rest of the file. With a
                // file duration of 0 (unknown) the difference is not positive and the row gets 0.
                int32_t rest = file.duration - t->start;
                row.duration = rest < 1 ? 0 : rest;
            } else {
                row.duration = t->length;
                // With a file of 300000 ms, a track starting at 290000 with a length of 20000 is
                // cut to 10000. The check above has already dropped starts at or past the end, so
                // the result is positive.
                if (file.duration > 0 && row.duration > file.duration - t->start)
                    row.duration = file.duration - t->start;
            }
            if (tracks != nullptr)
                provider->storeCueTrack(row, tracks);
            else
                provider->insertMediaInfo(row);
            handled = 1;
        }
    }
    delete cue;
    return handled;
}

int offerCueSheet(mediaprovider* provider, const CursorItem& item, const char* sheetPath,
                  std::vector<int>* tracks) {
    const char* path = item.get("path");
    // Answering 0 here leaves the file to be inserted as a single row.
    if (path == nullptr || sheetPath == nullptr || sheetPath[0] == '\0') return 0;
    MediaInfo file;
    file.setText(&MediaInfo::path, path);
    file.setText(&MediaInfo::name, item.get("name"));
    file.setText(&MediaInfo::name_key, item.get("name_key"));
    file.setText(&MediaInfo::title, item.get("title"));
    file.setText(&MediaInfo::title_key, item.get("title_key"));
    file.setText(&MediaInfo::artist, item.get("artist"));
    file.setText(&MediaInfo::artist_key, item.get("artist_key"));
    file.setText(&MediaInfo::album, item.get("album"));
    file.setText(&MediaInfo::album_key, item.get("album_key"));
    file.setText(&MediaInfo::img_path, item.get("img_path"));
    file.setText(&MediaInfo::coverimg_path, item.get("coverimg_path"));
    file.setText(&MediaInfo::md5, item.get("md5"));
    file.track = item.getInt("track");
    file.duration = item.getInt("duration");
    file.inplay = item.getInt("inPlay");
    file.times = item.getInt("times");
    file.add_time = 0;
    return loadCueFile(provider, sheetPath, file, tracks);
}

}  // namespace tavro

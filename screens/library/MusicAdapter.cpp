/*
 * Feeds the browser's song lists and the now-playing list. The library side stores how to get its
 * rows (a filter with an order, a playlist id or a figures list); refresh turns that into song
 * ids, and painting looks each song up by id, so a setter shows no effect until refresh runs. The
 * queue side keeps no rows of its own and reads gPlayinglist by index. Both share one row painter
 * and note, while painting, which row is playing, so that the view can later redraw it.
 */
#include "screens/library/MusicAdapter.h"

#include <string.h>

#include <algorithm>

#include "graphics/Canvas.h"
#include "library/LetterIndex.h"
#include "library/SongStats.h"
#include "library/UserPlaylists.h"
#include "playback/Playinglist.h"
#include "resources/ResourceIds.h"
#include "runtime/Log.h"
#include "screens/common/Theme.h"
#include "widgets/ListView.h"

namespace tavro {

namespace {

// Null and empty text count as equal, so a missing name matches a blank one.
bool sameText(const char* a, const char* b) {
    return strcmp(a != nullptr ? a : "", b != nullptr ? b : "") == 0;
}

}  // namespace

MusicAdapter::MusicAdapter(ListView* list) : LibraryAdapter(list) {
    mKind = ROW_SONG;
}

// The texts are copied because the filter holds bare pointers the caller may drop after the call.
// The flag beside each text keeps a null field, which refresh leaves out, apart from an empty one,
// which it still passes on as a filter.
void MusicAdapter::setQuery(const MusicFilter& filter, int order) {
    mHasGenre = filter.genre != nullptr;
    mGenre = mHasGenre ? filter.genre : "";
    mHasArtist = filter.artist != nullptr;
    mArtist = mHasArtist ? filter.artist : "";
    mHasAlbum = filter.album != nullptr;
    mAlbum = mHasAlbum ? filter.album : "";
    mOrder = order;
    mSource = SOURCE_QUERY;
    mPlaylistId = -1;
}

// A negative id falls back to the query source, with whatever filter was last set.
void MusicAdapter::setPlaylist(int playlistId) {
    mSource = playlistId >= 0 ? SOURCE_PLAYLIST : SOURCE_QUERY;
    mPlaylistId = playlistId;
}

// Starting from an empty query by title drops any earlier filter and playlist id, and makes
// rowLetter work on titles. A source other than the three leaves that query in place, which lists
// the library unfiltered.
void MusicAdapter::setFigureList(int source) {
    setQuery(MusicFilter(), SONGS_BY_TITLE);
    if (source == SOURCE_RECENTLY_ADDED || source == SOURCE_MOST_PLAYED ||
        source == SOURCE_NEVER_PLAYED)
        mSource = source;
}

int MusicAdapter::refresh() {
    // Ends the painter before the ids it goes over are cleared. The highlight is forgotten with
    // them, since an old row number means nothing in the new list; drawItem records it again.
    resetList();
    mIds.clear();
    mHighlighted = -1;
    if (mList != nullptr) mList->setItemLayout(kRowWidth, kRowHeight);
    switch (mSource) {
        case SOURCE_PLAYLIST:
            gUserPlaylists.queryPlaylistSongIds(mPlaylistId, &mIds);
            break;
        case SOURCE_RECENTLY_ADDED:
            gSongStats.recentlyAddedIds(&mIds);
            break;
        case SOURCE_MOST_PLAYED:
            gSongStats.mostPlayedIds(&mIds);
            break;
        case SOURCE_NEVER_PLAYED:
            gSongStats.neverPlayedIds(&mIds);
            break;
        default: {
            MusicFilter f;
            if (mHasGenre) f.genre = mGenre.c_str();
            if (mHasArtist) f.artist = mArtist.c_str();
            if (mHasAlbum) f.album = mAlbum.c_str();
            gMediaProvider.querySongIds(&mIds, f, mOrder);
            break;
        }
    }
    return fill(mIds.count());
}

namespace {

int letterOfText(const char* text) {
    return hasText(text) ? gLetterIndex.letterOf(text) : -1;
}

}  // namespace

// The letter comes from the text the order sorts by, so a list by artist answers with artists'
// letters. A song that is not found, or one without that text, gives -1.
int MusicAdapter::rowLetter(int row) const {
    MediaInfo song;
    if (gMediaProvider.getMusicById(&song, mIds.get(row)) != 1) return -1;
    switch (mOrder) {
        case SONGS_BY_ALBUM:
            return letterOfText(song.album);
        case SONGS_BY_ARTIST:
            return letterOfText(song.artist);
        default:
            return letterOfText(song.title);
    }
}

// The never-played list counts as sorted because it comes by title. A user playlist does not, yet
// hasRail still allows it a rail, so the two answers must be kept apart.
bool MusicAdapter::rowsInLetterOrder() const {
    if (mSource == SOURCE_NEVER_PLAYED) return true;
    return mSource == SOURCE_QUERY &&
           (mOrder == SONGS_BY_TITLE || mOrder == SONGS_BY_ALBUM || mOrder == SONGS_BY_ARTIST);
}

bool MusicAdapter::hasRail() const {
    return mSource != SOURCE_RECENTLY_ADDED && mSource != SOURCE_MOST_PLAYED;
}

int PlayingListAdapter::rowLetter(int row) const {
    const MediaInfo* song = gPlayinglist != nullptr ? gPlayinglist->getItem(row) : nullptr;
    return song != nullptr ? letterOfText(song->title) : -1;
}

int MusicAdapter::emptyText() const {
    switch (mSource) {
        case SOURCE_PLAYLIST:
            return STR_PLAYLIST_EMPTY;
        case SOURCE_MOST_PLAYED:
            return STR_NOTHING_PLAYED;
        case SOURCE_NEVER_PLAYED:
            return STR_EVERY_SONG_PLAYED;
        default:
            return LibraryAdapter::emptyText();
    }
}

void MusicAdapter::paintedAll(int count, uint32_t elapsedMs) {
    LOG_INFO("MusicAdapter444::rePaintList count=%d time=====%dms", count, int(elapsedMs));
}

bool MusicAdapter::isPlayingSong(const MediaInfo& song) {
    Playlist* list = gPlayinglist;
    if (list == nullptr) return false;
    const MediaInfo* playing = list->getPlayingItem();
    if (playing == nullptr || playing->_id != song._id) return false;
    // The tracks of a cue sheet share their file; the name tells them apart.
    if (song.iscue == 1)
        return sameText(playing->path, song.path) && sameText(playing->name, song.name);
    return true;
}

// Compares ids in memory without reading songs from the library. If the playing id occurs twice,
// the first row wins.
int MusicAdapter::findPlayingRow() const {
    Playlist* list = gPlayinglist;
    if (list == nullptr) return -1;
    const MediaInfo* playing = list->getPlayingItem();
    if (playing == nullptr) return -1;
    for (int i = 0; i < mIds.count(); ++i)
        if (mIds.get(i) == playing->_id) return i;
    return -1;
}

// Used by both adapters so that their rows look alike: the number in the left 110 pixels, the
// title from 20 to 60 down and the artist from 60 to 90. The number is printed as given, so
// callers add 1 to the row.
void MusicAdapter::drawSongRow(Canvas* c, int width, int height, int number, const MediaInfo& song,
                               bool lit, uint32_t artistColour) {
    drawRowBackground(c, width, height, !lit);
    char digits[16];
    formatRowNumber(number, digits, sizeof digits);
    c->setTextColor(theme::kText);
    c->setFontSize(theme::kSizeRowNumber);
    c->drawText(digits, -1, Rect(0, 0, 110, 110), DT_CENTER | DT_VCENTER);
    c->setTextColor(lit ? theme::kTextLit : theme::kText);
    c->setFontSize(theme::kSizeRow);
    c->drawText(song.title != nullptr ? song.title : "", -1, Rect(110, 20, 480, 60),
                DT_VCENTER | DT_END_ELLIPSIS);
    c->setTextColor(artistColour);
    c->setFontSize(theme::kSizeDetail);
    drawValue(c, song.artist, STR_UNKNOWN_ARTIST, Rect(110, 60, 480, 90), DT_VCENTER);
}

// Answers 0 when nothing was drawn, for instance when the id no longer leads to a song, and 1
// after drawing. A selected row is lit like the playing one, but only the playing one is recorded
// as highlighted.
int MusicAdapter::drawItem(Canvas* canvas, const ListItem* item, int selected, int) {
    if (canvas == nullptr || item == nullptr) return 0;
    MediaInfo song;
    if (gMediaProvider.getMusicById(&song, mIds.get(item->item)) != 1) return 0;
    bool playing = isPlayingSong(song);
    if (playing) mHighlighted = item->item;
    Bitmap* b = canvas->getBitmap();
    drawSongRow(canvas, b->getWidth(), b->getHeight(), item->item + 1, song,
                playing || selected != 0, theme::kTextDetail);
    return 1;
}

// ---------------------------------------------------------------------------------------

PlayingListAdapter::PlayingListAdapter(ListView* list) : LibraryAdapter(list) {
    mKind = ROW_PLAYING;
}

int PlayingListAdapter::getCount() {
    return gPlayinglist != nullptr ? gPlayinglist->getCount() : 0;
}

int PlayingListAdapter::rowId(int row) const {
    const MediaInfo* song = gPlayinglist != nullptr ? gPlayinglist->getItem(row) : nullptr;
    return song != nullptr ? song->_id : -1;
}

// Answers 0 or a negative offset. With 10 rows of 110 pixels in a height of 728, 1100 - 728 = 372
// pixels lie beyond. Current row 2 gives -min(220, 372) = -220 and opens at the top; row 9 gives
// -min(990, 372) = -372, the end of the list. A current row of -1 counts as 0.
int PlayingListAdapter::openingScroll(int count, int current, int listHeight) {
    // The rows past the list's own height, not a whole number of rows: 728 pixels show
    // 6.6 of them, and a last current row must show whole.
    int beyond = count * kRowHeight - listHeight;
    if (beyond <= 0) return 0;
    return -std::min(kRowHeight * std::max(current, 0), beyond);
}

int PlayingListAdapter::refresh() {
    resetList();
    mHighlighted = -1;
    if (mList != nullptr) mList->setItemLayout(kRowWidth, kRowHeight);
    int count = getCount();
    int current = gPlayinglist != nullptr ? gPlayinglist->getCurrent() : 0;
    int height = mList != nullptr ? mList->mRect.height() : 0;
    int scroll = openingScroll(count, current, height);
    // Only a negative offset is a scroll; 0 becomes kNoScroll. It is set before fill starts the
    // painter.
    mScrollAfterFill = scroll < 0 ? scroll : kNoScroll;
    return fill(count);
}

int PlayingListAdapter::drawItem(Canvas* canvas, const ListItem* item, int selected, int) {
    Playlist* list = gPlayinglist;
    if (canvas == nullptr || item == nullptr || list == nullptr) return 0;
    const MediaInfo* song = list->getItem(item->item);
    if (song == nullptr) return 0;
    // Compared by index, not by song id, so a song queued twice is lit only at the current entry.
    bool current = item->item == list->getCurrent();
    if (current) mHighlighted = item->item;
    Bitmap* b = canvas->getBitmap();
    MusicAdapter::drawSongRow(canvas, b->getWidth(), b->getHeight(), item->item + 1, *song,
                              current || selected != 0, theme::kTextDetailBright);
    return 1;
}

}  // namespace tavro

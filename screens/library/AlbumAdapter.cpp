/*
 * Draws the library's albums either as rows or as a grid of cells, from the same group query
 * narrowed by an optional genre and artist. Each refresh loads the groups first and then hands
 * rows to the list, whose render calls drawItem with an index into those groups. The row layout
 * keeps one cover slot per row and leaves adding rows to the painter thread, while the grid
 * inserts its cells at once and keeps no pictures. Both look up the song behind a group's id for
 * its cover path, and read that file only while the list is at rest.
 */
#include "screens/library/AlbumAdapter.h"

#include <string.h>

#include "graphics/Canvas.h"
#include "playback/Playinglist.h"
#include "resources/ResourceIds.h"
#include "runtime/Log.h"
#include "screens/common/RailLetters.h"
#include "screens/common/Theme.h"
#include "widgets/ListView.h"

namespace tavro {

namespace {

const int kNoCoverRow = IMG_DEFAULT_COVER_ALBUM_ROW;
const int kNoCoverCell = IMG_DEFAULT_COVER_ALBUM_GRID;

}  // namespace

// Copies both strings, so the caller's buffers may go away. Null means no narrowing, whereas an
// empty name still counts as a filter; the two flags keep these cases apart.
void AlbumFilter::set(const char* genre, const char* artist) {
    mHasGenre = genre != nullptr;
    mGenre = mHasGenre ? genre : "";
    mHasArtist = artist != nullptr;
    mArtist = mHasArtist ? artist : "";
}

// The result borrows pointers from this object's strings, so use it before the next set and while
// this object lives.
MusicFilter AlbumFilter::filter() const {
    MusicFilter f;
    if (mHasGenre) f.genre = mGenre.c_str();
    if (mHasArtist) f.artist = mArtist.c_str();
    return f;
}

// Compares exact titles only, so two albums sharing a title both light up while a song of either
// plays.
bool isPlayingAlbum(const char* album) {
    Playlist* list = gPlayinglist;
    if (list == nullptr || album == nullptr) return false;
    const MediaInfo* playing = list->getPlayingItem();
    return playing != nullptr && playing->album != nullptr && strcmp(playing->album, album) == 0;
}

bool AlbumAdapter::loadCover(PixelHolder* holder, const char* imgPath, int side) {
    if (imgPath == nullptr || imgPath[0] != '/') return false;
    return BitmapFactory::loadRawImage(holder, imgPath, side, side) == 1;
}

// ---------------------------------------------------------------------------------------

AlbumAdapter::AlbumAdapter(ListView* list) : LibraryAdapter(list) {
    mKind = ROW_ALBUM;
}

int AlbumAdapter::refresh() {
    // loadGroup ends the painter and empties the list, so no row refers to the old slots when they
    // are dropped below. Slot i belongs to mGroups[i].
    const int count = loadGroup(GROUP_ALBUM, mFilter.filter());
    // Every slot exists before the first row does; painting only fills and empties them.
    mCovers.clear();
    mCovers.reserve(size_t(count));
    for (int i = 0; i < count; ++i) mCovers.emplace_back(new PixelHolder);
    return fill(count);
}

void AlbumAdapter::paintedAll(int, uint32_t) {
    LOG_INFO("mode======%d", mBrowserMode);
}

int AlbumAdapter::coversHeld() const {
    int n = 0;
    for (const auto& c : mCovers)
        if (!c->isEmpty()) ++n;
    return n;
}

int AlbumAdapter::drawItem(Canvas* c, const ListItem* item, int selected, int) {
    if (c == nullptr || item == nullptr) return 0;
    const MusicGroupRow* row = groupRow(item->item);
    MediaInfo album;
    // The group's id is a song's id; that song supplies the cover path. Answering 0 here leaves
    // the canvas untouched.
    if (row == nullptr || gMediaProvider.getMusicById(&album, row->id) != 1) return 0;
    bool lit = isPlayingAlbum(row->value.c_str()) || selected != 0;
    Bitmap* b = c->getBitmap();
    drawRowBackground(c, b->getWidth(), b->getHeight(), !lit);
    PixelHolder* slot =
        item->item < int(mCovers.size()) ? mCovers[size_t(item->item)].get() : nullptr;
    // A filled slot is never read again until the next refresh. An empty one is tried at each
    // painting at rest, so a row first drawn during a fling gets its cover later.
    if (slot != nullptr && slot->isEmpty() && mList != nullptr && mList->isAtRest() &&
        album.img_path != nullptr && album.img_path[0] == '/') {
        ++mCoverReads;
        if (!loadCover(slot, album.img_path, kCoverSide)) LOG_ERROR("genBitmapFromFile error");
    }
    if (slot != nullptr && !slot->isEmpty())
        c->drawPixels(slot->pixels, 0, 5, slot->width, slot->height);
    else
        c->drawImage(kNoCoverRow, 0, 5, 1);
    c->setTextColor(lit ? theme::kTextLit : theme::kText);
    c->setFontSize(theme::kSizeRow);
    drawValue(c, row->value.c_str(), STR_UNKNOWN_ALBUM, Rect(110, 20, 480, 60),
              DT_VCENTER | DT_END_ELLIPSIS);
    c->setTextColor(theme::kTextDetailBright);
    c->setFontSize(theme::kSizeTime);
    drawValue(c, row->owner.c_str(), STR_UNKNOWN_ARTIST, Rect(110, 60, 480, 90),
              DT_VCENTER | DT_END_ELLIPSIS);
    return 1;
}

// ---------------------------------------------------------------------------------------

AlbumBigIonAdapter::AlbumBigIonAdapter(ListView* list) : LibraryAdapter(list) {
    mKind = ROW_ALBUM;
}

// The painter is not used here: every record is inserted before this returns. loadGroup has just
// set the 480 x 110 row layout, so the 240 x 240 cell layout must come after it and before the
// inserts.
int AlbumBigIonAdapter::refresh() {
    const int count = loadGroup(GROUP_ALBUM, mFilter.filter());
    if (mList == nullptr) return count;
    mList->setItemLayout(kCellSide, kCellSide);
    for (int i = 0; i < count; ++i) {
        ListItem r = rowRecord(i, mKind);
        mList->insertItem(&r);
    }
    mList->setLetters(railletters::build(
        count, [this](int row) { return rowLetter(row); }, true));
    mList->invalidate();
    return count;
}

int AlbumBigIonAdapter::drawItem(Canvas* c, const ListItem* item, int selected, int) {
    if (c == nullptr || item == nullptr) return 0;
    const MusicGroupRow* row = groupRow(item->item);
    MediaInfo song;
    if (row == nullptr || gMediaProvider.getMusicById(&song, row->id) != 1) return 0;
    const MediaInfo* album = &song;
    bool lit = isPlayingAlbum(row->value.c_str()) || selected != 0;
    Bitmap* b = c->getBitmap();
    const int w = b->getWidth(), h = b->getHeight();
    Rect frame(0, 0, w, h);
    c->frameRect(frame, Brush(lit ? theme::kCellFrameLit : theme::kCellFrame));
    // Each frame shrinks the rectangle by one pixel a side: in a 240 cell, 0..240, then 1..239,
    // then 2..238. A lit cell takes one more line, leaving 3..237 for the fill.
    frame.inflate(-1, -1);
    c->frameRect(frame, Brush(theme::kCellLine));
    frame.inflate(-1, -1);
    if (lit) {
        c->frameRect(frame, Brush(theme::kCellLine));
        frame.inflate(-1, -1);
    }
    c->fillRect(frame, Brush(theme::kVeilDark));
    // Read for this painting only, then freed: memory stays with the cells on screen.
    PixelHolder cover;
    bool shown = false;
    if (mList != nullptr && mList->isAtRest() && album->img_path != nullptr &&
        album->img_path[0] == '/') {
        ++mCoverReads;
        shown = AlbumAdapter::loadCover(&cover, album->img_path, kCoverSide);
        if (!shown) LOG_ERROR("genBitmapFromFile false");
    }
    // The title is drawn only over the placeholder, so cells show it while the list moves and for
    // albums whose cover cannot be read. The 219 pixel cover at 14, 11 ends at 233, 230, inside
    // the cell.
    if (shown) {
        c->drawPixels(cover.pixels, 14, 11, cover.width, cover.height);
    } else {
        c->drawImage(kNoCoverCell, 14, 11, 1);
        c->setTextColor(lit ? theme::kCellTextLit : theme::kCellText);
        c->setFontSize(theme::kSizeRowNumber);
        drawValue(c, row->value.c_str(), STR_UNKNOWN_ALBUM, Rect(14, 120, 14 + 218, 120 + 109),
                  DT_CENTER | DT_VCENTER);
    }
    return 1;
}

}  // namespace tavro

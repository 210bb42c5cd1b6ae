// The album lists of the library browser: AlbumAdapter (one row per album with its cover)
// and AlbumBigIonAdapter (the albums as a grid of covers). Covers come from the cover
// cache only while the list rests, so a fling reads no file; the grid frees each cover
// right after painting it, so only the cells on screen hold pictures.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "graphics/BitmapFactory.h"
#include "library/MediaProvider.h"
#include "library/MediaTypes.h"
#include "screens/library/LibraryAdapter.h"

namespace tavro {

// The genre and artist an album list is narrowed to (each optional).
class AlbumFilter {
public:
    void set(const char* genre, const char* artist);
    MusicFilter filter() const;

private:
    std::string mGenre, mArtist;
    bool mHasGenre = false, mHasArtist = false;
};

class AlbumAdapter : public LibraryAdapter {
public:
    static const int kCoverSide = 91;

    explicit AlbumAdapter(ListView* list);

    // Application thread, before refresh.
    void setFilter(const char* genre, const char* artist) { mFilter.set(genre, artist); }
    // Application thread; blocks on SQLite. One row per album, filled by the painter.
    int refresh() override;
    // An artist's albums come by year.
    bool rowsInLetterOrder() const override { return mFilter.filter().artist == nullptr; }
    // Application thread, in the list's render.
    int drawItem(Canvas* canvas, const ListItem* item, int selected, int reserved) override;
    int getCount() override { return int(mGroups.size()); }
    int rowId(int row) const override { return groupRow(row) ? groupRow(row)->id : -1; }
    // Covers held now (tests, benchmarks).
    int coversHeld() const;
    // Files the painting has read (tests, benchmarks).
    int coverReads() const { return mCoverReads; }

    // Any thread. Reads the cache file of a cover (a device path beginning with "/").
    static bool loadCover(PixelHolder* holder, const char* imgPath, int side);

protected:
    void paintedAll(int count, uint32_t elapsedMs) override;

private:
    AlbumFilter mFilter;
    std::vector<std::unique_ptr<PixelHolder>> mCovers;  // one slot per row
    int mCoverReads = 0;
};

class AlbumBigIonAdapter : public LibraryAdapter {
public:
    static const int kCoverSide = 219;

    explicit AlbumBigIonAdapter(ListView* list);

    void setFilter(const char* genre, const char* artist) { mFilter.set(genre, artist); }
    // Application thread; blocks on SQLite. Adds every cell at once.
    int refresh() override;
    int drawItem(Canvas* canvas, const ListItem* item, int selected, int reserved) override;
    int getCount() override { return int(mGroups.size()); }
    int rowId(int row) const override { return groupRow(row) ? groupRow(row)->id : -1; }
    int coverReads() const { return mCoverReads; }

private:
    AlbumFilter mFilter;
    int mCoverReads = 0;
};

// Application thread: true when the playing song belongs to an album of that title.
bool isPlayingAlbum(const char* album);

}  // namespace tavro

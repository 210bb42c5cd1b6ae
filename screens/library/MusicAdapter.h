// The song lists of the library browser: MusicAdapter (songs of the library, of a group, of
// a user playlist or of one of the lists kept from the song figures, read by id when
// painted) and PlayingListAdapter (the now-playing queue). Rows are numbered and the
// playing song is highlighted.
#pragma once

#include <string>

#include "library/MediaProvider.h"
#include "library/MediaTypes.h"
#include "screens/library/LibraryAdapter.h"

namespace tavro {

class MusicAdapter : public LibraryAdapter {
public:
    // Where the rows come from.
    enum Source {
        SOURCE_QUERY = 0,
        SOURCE_PLAYLIST,
        SOURCE_RECENTLY_ADDED,  // first seen, newest first
        SOURCE_MOST_PLAYED,     // by play count, most first
        SOURCE_NEVER_PLAYED,    // by title
    };

    explicit MusicAdapter(ListView* list);

    // Application thread, before refresh: the songs the filter lets through in the order,
    // a user playlist's songs, or one of the figures' lists (SOURCE_RECENTLY_ADDED ..).
    void setQuery(const MusicFilter& filter, int order);
    void setPlaylist(int playlistId);
    void setFigureList(int source);

    // Application thread. Ends the painter, empties the list, reads the ids (blocks on
    // SQLite) and starts the painter. Answers the row count.
    int refresh() override;
    // Application thread, in the list's render. Reads the row's song by id.
    int drawItem(Canvas* canvas, const ListItem* item, int selected, int reserved) override;
    int getCount() override { return mIds.count(); }

    // Application thread. The ids in list order (stable until the next refresh).
    const IntArray& ids() const { return mIds; }
    int rowId(int row) const override { return mIds.get(row); }
    int emptyText() const override;
    // The row of the playing song (its id, and for a cue track its path and name), or -1.
    int findPlayingRow() const;
    // The row last painted as playing, or -1.
    int highlightedRow() const { return mHighlighted; }
    void setHighlightedRow(int row) { mHighlighted = row; }
    int order() const { return mOrder; }
    int playlistId() const { return mPlaylistId; }
    int source() const { return mSource; }

    // Any thread. True when the row's song is the playing one.
    static bool isPlayingSong(const MediaInfo& song);
    // Application thread, in a render: one numbered song row (number 1-based).
    static void drawSongRow(Canvas* canvas, int width, int height, int number,
                            const MediaInfo& song, bool lit, uint32_t artistColour);

protected:
    void paintedAll(int count, uint32_t elapsedMs) override;
    // By the text the order sorts by (titles, albums, artists).
    int rowLetter(int row) const override;
    bool rowsInLetterOrder() const override;
    // Lists in the order of the figures have none.
    bool hasRail() const override;

private:
    std::string mGenre, mArtist, mAlbum;
    bool mHasGenre = false, mHasArtist = false, mHasAlbum = false;
    int mOrder = SONGS_BY_TITLE;
    int mSource = SOURCE_QUERY;
    int mPlaylistId = -1;
    IntArray mIds;
    int mHighlighted = -1;
};

class PlayingListAdapter : public LibraryAdapter {
public:
    explicit PlayingListAdapter(ListView* list);

    // Application thread. Ends the painter, empties the list and starts the painter over
    // the queue's entries; the list then opens at the current entry. Answers the count.
    int refresh() override;
    int drawItem(Canvas* canvas, const ListItem* item, int selected, int reserved) override;
    // The queue's count (application thread).
    int getCount() override;
    int rowId(int row) const override;
    int highlightedRow() const { return mHighlighted; }
    void setHighlightedRow(int row) { mHighlighted = row; }

    // Where a list of count rows, listHeight pixels high, opens so that the current entry
    // shows whole: at the top, or as far down as the rows reach.
    static int openingScroll(int count, int current, int listHeight);

protected:
    int rowLetter(int row) const override;
    bool rowsInLetterOrder() const override { return false; }

private:
    int mHighlighted = -1;
};

}  // namespace tavro

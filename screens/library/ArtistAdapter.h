// The group lists of the library browser that show a name only: ArtistAdapter (one row per
// artist, optionally within a genre) and GenreAdapter (one row per genre).
#pragma once

#include <string>

#include "library/MediaTypes.h"
#include "screens/library/LibraryAdapter.h"

namespace tavro {

class ArtistAdapter : public LibraryAdapter {
public:
    explicit ArtistAdapter(ListView* list);

    // Application thread, before refresh: the genre (null: every artist).
    void setGenre(const char* genre);
    // Application thread; blocks on SQLite. One row per artist, filled by the painter.
    int refresh() override;
    int drawItem(Canvas* canvas, const ListItem* item, int selected, int reserved) override;
    int getCount() override { return int(mGroups.size()); }
    int rowId(int row) const override { return groupRow(row) ? groupRow(row)->id : -1; }

private:
    std::string mGenre;
    bool mHasGenre = false;
};

class GenreAdapter : public LibraryAdapter {
public:
    explicit GenreAdapter(ListView* list);

    int refresh() override;
    int drawItem(Canvas* canvas, const ListItem* item, int selected, int reserved) override;
    int getCount() override { return int(mGroups.size()); }
    int rowId(int row) const override { return groupRow(row) ? groupRow(row)->id : -1; }
};

}  // namespace tavro

/*
 * Shows artists and genres as rows of an icon and a name, both painted by drawNameRow. Each
 * refresh queries its groups and passes the count to fill, which starts the painter that posts the
 * rows; drawItem later finds the group by the row's index. Only the artist list can be narrowed,
 * by a genre that must be set before refresh.
 */
#include "screens/library/ArtistAdapter.h"

#include "graphics/Canvas.h"
#include "library/MediaProvider.h"
#include "resources/ResourceIds.h"
#include "screens/common/Theme.h"
#include "widgets/ListView.h"

namespace tavro {

namespace {

const int kArtistBack = IMG_ARTIST_ROW_BADGE;
const int kArtistIcon = IMG_ARTIST_ROW_FIGURE;
const int kGenreIcon = IMG_GENRE_ROW_ICON;

// A group row: the background, the name in large type.
int drawNameRow(Canvas* c, const MusicGroupRow* row, bool pressed, bool darkAlways, const Rect& at,
                bool artist) {
    // An index outside the groups arrives as null and draws nothing. With darkAlways, pressing a
    // row changes only its text colour; without it, the background changes too.
    if (row == nullptr) return 0;
    Bitmap* b = c->getBitmap();
    LibraryAdapter::drawRowBackground(c, b->getWidth(), b->getHeight(), darkAlways || !pressed);
    if (artist) {
        // The badge goes first because the figure is drawn over it at the same position.
        c->drawImage(kArtistBack, 14, 11, 1);
        c->drawImage(kArtistIcon, 14, 11, 1);
    } else {
        c->drawImage(kGenreIcon, 0, 1, 1);
    }
    c->setTextColor(pressed ? theme::kTextLit : theme::kText);
    c->setFontSize(theme::kSizeLarge);
    LibraryAdapter::drawValue(c, row->value.c_str(),
                              artist ? STR_UNKNOWN_ARTIST : STR_UNKNOWN_GENRE, at,
                              DT_VCENTER | DT_END_ELLIPSIS);
    return 1;
}

}  // namespace

ArtistAdapter::ArtistAdapter(ListView* list) : LibraryAdapter(list) {
    mKind = ROW_ARTIST;
}

void ArtistAdapter::setGenre(const char* genre) {
    // Null lists every artist, while an empty name still filters.
    mHasGenre = genre != nullptr;
    mGenre = mHasGenre ? genre : "";
}

int ArtistAdapter::refresh() {
    MusicFilter f;
    // The filter borrows mGenre's buffer, which stays unchanged until the query inside loadGroup
    // has finished.
    if (mHasGenre) f.genre = mGenre.c_str();
    return fill(loadGroup(GROUP_ARTIST, f));
}

int ArtistAdapter::drawItem(Canvas* c, const ListItem* item, int selected, int) {
    if (c == nullptr || item == nullptr) return 0;
    return drawNameRow(c, groupRow(item->item), selected != 0, false, Rect(115, 35, 480, 105),
                       true);
}

GenreAdapter::GenreAdapter(ListView* list) : LibraryAdapter(list) {
    mKind = ROW_GENRE;
}

int GenreAdapter::refresh() {
    return fill(loadGroup(GROUP_GENRE, MusicFilter()));
}

int GenreAdapter::drawItem(Canvas* c, const ListItem* item, int selected, int) {
    if (c == nullptr || item == nullptr) return 0;
    return drawNameRow(c, groupRow(item->item), selected != 0, true, Rect(110, 35, 480, 105),
                       false);
}

}  // namespace tavro

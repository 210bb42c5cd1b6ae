/*
 * Lets the user pick the playlist that receives the songs given to setSongs. onCreate builds the
 * title bar and the list once and fills the list through the adapter; taps come back through
 * onNotify as tile indices, which the adapter turns into playlists. Choosing a playlist adds the
 * songs and closes the screen, while making a new one keeps it open so that the new tile can be
 * tapped.
 */
#include "screens/playlists/PlaylistViewHome.h"

#include "library/MediaProvider.h"
#include "library/UserPlaylists.h"
#include "resources/ResourceIds.h"
#include "runtime/Log.h"
#include "screens/common/Layout.h"
#include "screens/common/Theme.h"
#include "screens/common/TitleView.h"
#include "screens/common/Wallpaper.h"
#include "screens/shell/Player.h"
#include "widgets/ListView.h"

namespace tavro {

PlaylistViewHome::PlaylistViewHome(const wchar_t* text, View* parent, const Rect* rect,
                                   uint32_t style, int state)
    : View(text, parent, rect, style, state) {}

PlaylistViewHome::~PlaylistViewHome() = default;

int PlaylistViewHome::onCreate() {
    if (!mTitle) {
        Rect r = layout::kTitleBar.rect();
        mTitle.reset(new TitleView(L"Title", this, &r, TitleView::STYLE_BACK, 1));
        mTitle->setTitle(STR_PLAYLISTS);
        r = layout::belowTitle(layout::kScreenWidth, mRect.height());
        mList.reset(new ListView(L"Playlist List", this, &r, ListView::STYLE_ROWS, 1));
        mList->onCreate();
        mList->setTextColors(theme::kText, theme::kTextLit);
        // Must come before reload(): without a list the adapter fills only its own array and no
        // tiles appear.
        mAdapter.setList(mList.get());
        reload();
    }
    invalidate();
    return 0;
}

int PlaylistViewHome::onDraw() {
    Bitmap* bitmap = beginDraw(theme::kScreen);
    if (bitmap == nullptr) return 0;
    wallpaper::draw(&mCanvas);
    endDraw(bitmap);
    return 0;
}

void PlaylistViewHome::setSongs(const MusicArray& songs) {
    mSongs = songs;
}

void PlaylistViewHome::reload() {
    if (mList) mAdapter.refresh();
}

void PlaylistViewHome::addSongsTo(int playlistId) {
    // A negative answer means the songs were refused. The user is told, and the caller closes the
    // screen all the same.
    if (gUserPlaylists.addSongs(playlistId, mSongs) < 0) gPlayer.tellUser(STR_ADD_REFUSED);
}

int PlaylistViewHome::onNotify(View* source, int32_t code, int32_t value) {
    if (source == nullptr) return 0;
    if (source == mTitle.get() && code == TitleView::NOTIFY_BACK) {
        gPlayer.dismissPlaylistViewHome();
    } else if (source == mList.get() && code == ListView::NOTIFY_TAP) {
        const PlaylistItem* item = mAdapter.itemAt(value);
        if (item == nullptr) return 0;
        LOG_INFO("item.id=%d", int(item->id));
        if (item->id == UserPlaylists::kNewPlaylistId) {
            // The count includes the new-playlist tile, so this lets a playlist be made while
            // there are fewer than kMaxFromTile of them. At the limit the tap does nothing.
            if (mList->getItemCount() <= UserPlaylists::kMaxFromTile) {
                if (gUserPlaylists.genPlaylistName() < 0)
                    gPlayer.tellUser(STR_NEW_PLAYLIST_REFUSED);
                // This refills the array that item points into, so item must not be read after it.
                reload();
            }
        } else {
            // The songs are added before the dismissal, while this view still holds them.
            addSongsTo(item->id);
            gPlayer.dismissPlaylistViewHome();
        }
    }
    return 0;
}

}  // namespace tavro

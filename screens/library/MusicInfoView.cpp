/*
 * Shows one song's cover, texts and stream figures through child widgets. setMusicInfo only stores
 * the song; refresh then has initView load the cover and lay out the lines, and updateAudioInfo
 * fill the figures from the audio file if that song is the queue's current entry. The widgets live
 * from onCreate until releaseChildren, and a null mTitle tells both filling steps that there is
 * nothing to fill. Title bar notifications end in close, which takes a different way out with and
 * without a parent.
 */
#include "screens/library/MusicInfoView.h"

#include <stdio.h>
#include <string.h>

#include "library/AudioTagReader.h"
#include "platform/DevicePath.h"
#include "playback/Playinglist.h"
#include "resources/ResourceIds.h"
#include "runtime/Log.h"
#include "screens/common/Layout.h"
#include "screens/common/Theme.h"
#include "screens/common/TitleView.h"
#include "screens/common/Wallpaper.h"
#include "screens/playing/PlayingView.h"
#include "screens/shell/Player.h"
#include "widgets/ImageView.h"
#include "widgets/TextView.h"

namespace tavro {

namespace {

// Indexed by Figure, as kFigureNames is: onCreate uses one index for the name, the label and the
// row, so a new figure needs its entry at the same place in the enum and in both tables.
const int kFigureLabels[MusicInfoView::kFigures] = {STR_SONG_INFO_DURATION, STR_SONG_INFO_BIT_RATE,
                                                    STR_SONG_INFO_BIT_DEPTH,
                                                    STR_SONG_INFO_SAMPLE_RATE};
// In the order of Line, which is also the order on the screen; kLineNames has to keep to it too.
const int kLineLabels[MusicInfoView::kLines] = {STR_SONG_INFO_FILE_NAME, STR_SONG_INFO_TITLE,
                                                STR_SONG_INFO_ALBUM, STR_SONG_INFO_ARTIST,
                                                STR_SONG_INFO_PATH};
const wchar_t* const kFigureNames[MusicInfoView::kFigures] = {L"mDuration", L"mSimpleBps",
                                                              L"mSimpleBit", L"mSimpleRate"};
const wchar_t* const kLineNames[MusicInfoView::kLines] = {L"mFilename", L"mMusicTitle", L"mAlbum",
                                                          L"mArtist", L"mMusicPath"};
const char* const kBlank = " ";

// Where the widgets sit: the cover, the first figure (the others a row apart below it),
// and the column of the song's lines.
const layout::Box kCover = {20, 100, MusicInfoView::kCoverSide, MusicInfoView::kCoverSide};
// Four rows of 40 start at 100, 140, 180 and 220, so the last ends at 260, just above kLinesTop
// (270).
const layout::Box kFirstFigure = {180, 100, 300, 40};
const int kLineLeft = 20;
const int kLineWidth = 450;

// The song line's texts in line order.
void lineTexts(const MediaInfo& song, const char* out[MusicInfoView::kLines]) {
    // The pointers borrow from song and can be null, so they are good only while song stays
    // unchanged.
    out[MusicInfoView::LINE_NAME] = song.name;
    out[MusicInfoView::LINE_TITLE] = song.title;
    out[MusicInfoView::LINE_ALBUM] = song.album;
    out[MusicInfoView::LINE_ARTIST] = song.artist;
    out[MusicInfoView::LINE_PATH] = song.path;
}

}  // namespace

MusicInfoView::MusicInfoView(const wchar_t* text, View* parent, const Rect* rect, uint32_t style,
                             int state)
    : View(text, parent, rect, style, state) {}

MusicInfoView::~MusicInfoView() {
    releaseChildren();
}

// Runs from onDestroy and again from the destructor; the second pass finds empty pointers and does
// nothing. Clearing mTitle also makes later calls of initView and updateAudioInfo return at once.
void MusicInfoView::releaseChildren() {
    for (auto& f : mFigures) f.reset();
    for (auto& l : mLines) l.reset();
    mAlbumImage.reset();
    mTitle.reset();
}

// Null for an index out of range, and for a valid one while the widgets don't exist.
ValueTextView* MusicInfoView::line(int which) const {
    return which >= 0 && which < kLines ? mLines[which].get() : nullptr;
}

ValueTextView* MusicInfoView::figure(int which) const {
    return which >= 0 && which < kFigures ? mFigures[which].get() : nullptr;
}

int MusicInfoView::onCreate() {
    const Rect title = layout::titleBar(mRect.width());
    mTitle.reset(new TitleView(L"Title", this, &title, TitleView::STYLE_BACK, 1));
    mTitle->setTitle(STR_MUSIC_INFO);
    const Rect cover = kCover.rect();
    mAlbumImage.reset(new ImageView(0, L"mAlbumImage", this, &cover, 0, 1));
    for (int i = 0; i < kFigures; ++i) {
        layout::Box figure = kFirstFigure;
        figure.y += figure.h * i;
        const Rect r = figure.rect();
        mFigures[i].reset(new ValueTextView(0, kFigureNames[i], this, &r, 0, 1));
        mFigures[i]->setLabel(kFigureLabels[i]);
    }
    // Placed by initView; until then each sits at its short position.
    for (int i = 0; i < kLines; ++i) {
        const Rect r = layout::Box{kLineLeft, kLinesTop + kLineHeight * i, kLineWidth,
                                   i == LINE_PATH ? kPathHeight : kLineHeight}
                           .rect();
        mLines[i].reset(new ValueTextView(0, kLineNames[i], this, &r, 0, 1));
        mLines[i]->setLabel(kLineLabels[i]);
    }
    // Comes last because it writes to the cover and to every line; it shows whatever song was set
    // before creation.
    initView();
    invalidate();
    return 0;
}

int MusicInfoView::onDestroy() {
    releaseChildren();
    return View::onDestroy();
}

// The widgets keep showing the earlier song until initView or refresh runs.
void MusicInfoView::setMusicInfo(const MediaInfo& song) {
    mCurrentInfo = song;
    LOG_INFO("mCurrentInfo.img_path =%s", song.img_path != nullptr ? song.img_path : "(null)");
}

void MusicInfoView::showCover() {
    // Emptied first, so a song without a usable picture gets the default image and not the cover
    // of the song before.
    mCover.empty();
    const char* picture = mCurrentInfo.img_path;
    if (hasText(picture) && sysExists(picture)) {
        LOG_INFO("BitmapFactory::genBitmapFromFile over mCurrentInfo.img_path=%s", picture);
        // The cover cache holds raw pixels; a picture file named there decodes too.
        if (BitmapFactory::loadRawImage(&mCover, picture, kCoverSide, kCoverSide) != 1)
            BitmapFactory::decodeFile(&mCover, picture, kCoverSide, kCoverSide);
    }
    PixelSource source;
    if (!mCover.isEmpty()) {
        source.pixels = mCover.pixels;
        source.width = mCover.width;
        source.height = mCover.height;
    }
    mAlbumImage->setPixels(source);
    mAlbumImage->setImage(mCover.isEmpty() ? IMG_DEFAULT_COVER_SONG_INFORMATION : 0);
}

void MusicInfoView::initView() {
    if (mTitle == nullptr) return;
    showCover();
    const char* texts[kLines];
    lineTexts(mCurrentInfo, texts);
    // Covers the four lines above the path. If one of them has no text, all four stay at the short
    // height.
    bool allPresent = true;
    for (int i = 0; i < LINE_PATH; ++i) allPresent = allPresent && hasText(texts[i]);
    int y = kLinesTop;
    for (int i = 0; i < kLines; ++i) {
        int height = kPathHeight;
        if (i != LINE_PATH) {
            // allPresent is tested first, so strlen never meets a missing text. It counts bytes,
            // not characters. With a title of 40 bytes and the others short, the lines start at
            // 270, 305, 375 and 410, and the path at 445.
            bool tall = allPresent && strlen(texts[i]) >= size_t(kLongTextBytes);
            height = tall ? kLongLineHeight : kLineHeight;
        }
        // The view's own corner is added here, while the rectangles given to the constructors in
        // onCreate start from zero.
        mLines[i]->setRect(
            layout::Box{mRect.left + kLineLeft, mRect.top + y, kLineWidth, height}.rect());
        mLines[i]->setValue(hasText(texts[i]) ? texts[i] : nullptr);
        y += height;
    }
    invalidate();
}

void MusicInfoView::updateAudioInfo() {
    if (mTitle == nullptr) return;
    MediaInfo* current = gPlayinglist != nullptr ? gPlayinglist->getPlayingItem() : nullptr;
    // The id must be positive as well as equal, so a song without a library id never counts as the
    // one playing.
    const bool playing = current != nullptr && mCurrentInfo._id > 0 &&
                         current->_id == mCurrentInfo._id && hasText(mCurrentInfo.path);
    if (playing) {
        LOG_INFO("show playing music info.");
        AudioInfo a = getAudioInfo(mCurrentInfo.path);
        char text[32];
        // A rate of 44100 gives "44.1KHz". The bit rate below is cut to whole thousands: 1411200
        // gives "1411Kbps".
        snprintf(text, sizeof text, "%.1fKHz", a.sampleRate / 1000.0);
        mFigures[FIGURE_SAMPLE_RATE]->setValue(text);
        snprintf(text, sizeof text, "%dKbps", a.bitRate / 1000);
        mFigures[FIGURE_BIT_RATE]->setValue(text);
        snprintf(text, sizeof text, "%dBit", a.bitDepth);
        mFigures[FIGURE_BIT_DEPTH]->setValue(text);
        // A cue track is a part of its file: its own length, not the file's.
        int duration = mCurrentInfo.iscue == 1 ? mCurrentInfo.duration : a.duration;
        formatPlayTime(duration, text, sizeof text);
        mFigures[FIGURE_DURATION]->setValue(text);
    } else {
        // Figures read for the song shown before are not this song's.
        for (auto& f : mFigures) f->setValue(kBlank);
    }
    LOG_INFO("PlayingView::updateAudioInfo end");
}

void MusicInfoView::refresh() {
    initView();
    updateAudioInfo();
    invalidate();
}

// With a parent, the destruction is posted and not done here, because this runs inside the title
// bar's notification and the title bar is one of the widgets to be released.
void MusicInfoView::close() {
    if (mParent != nullptr)
        postMessage(this, VM_DESTROY, 0, 0);
    else
        gPlayer.dismissMusicInfoView();
}

int MusicInfoView::onNotify(View* source, int32_t code, int32_t) {
    // The null test matters before creation and after destruction, when mTitle is null too and
    // would equal a null source.
    if (source == nullptr || source != mTitle.get()) return 0;
    if (code == TitleView::NOTIFY_BACK || code == TitleView::NOTIFY_RIGHT) close();
    return 0;
}

int MusicInfoView::onDraw() {
    Bitmap* bitmap = beginDraw(theme::kScreen);
    // Without a bitmap there is nothing to paint or to end; endDraw pairs only with a beginDraw
    // that gave one.
    if (bitmap == nullptr) return 0;
    wallpaper::draw(&mCanvas);
    endDraw(bitmap);
    return 0;
}

}  // namespace tavro

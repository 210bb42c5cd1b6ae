// The song information screen: the cover, the stream figures (duration, bit rate, bit
// depth, sample rate) of the song that plays, and the file name, title, album, artist and
// path of the song shown, under a title bar that closes it. Application thread
// throughout.
#pragma once

#include <stdint.h>

#include <memory>

#include "graphics/BitmapFactory.h"
#include "library/MediaTypes.h"
#include "widgets/View.h"

namespace tavro {

class ImageView;
class TitleView;
class ValueTextView;

class MusicInfoView : public View {
public:
    enum { kTitleHeight = 72, kCoverSide = 150 };
    // A text line grows to two lines at this many bytes.
    static const int kLongTextBytes = 36;
    enum { kLineHeight = 35, kLongLineHeight = 70, kPathHeight = 200, kLinesTop = 270 };
    // The rows below the cover, top to bottom.
    enum Line { LINE_NAME, LINE_TITLE, LINE_ALBUM, LINE_ARTIST, LINE_PATH, kLines };

    // Application thread, as View's constructor. A screen of its own (no parent) closes
    // through the application's dismiss; the child of another screen closes itself and
    // its parent deletes it.
    MusicInfoView(const wchar_t* text, View* parent, const Rect* rect, uint32_t style, int state);
    ~MusicInfoView() override;

    // Application thread. Builds the title bar, the cover and the figure rows; the song
    // lines are laid out by initView. Answers 0.
    int onCreate() override;
    int onDestroy() override;
    // Application thread. The title bar (either of its zones) closes the screen.
    int onNotify(View* source, int32_t code, int32_t value) override;
    int onDraw() override;

    // Application thread. Keeps its own copy of the song (until set again).
    void setMusicInfo(const MediaInfo& song);
    // Application thread; blocks on reading the cover. The cover and the song lines of
    // the song kept, laid out by their lengths.
    void initView();
    // Application thread; blocks on opening the file when the song plays. The stream
    // figures of the song when it is the queue's current entry, blanks otherwise.
    void updateAudioInfo();
    // Both of the above and a repaint: what showing the screen for a song does.
    void refresh();

    const MediaInfo& musicInfo() const { return mCurrentInfo; }
    ValueTextView* line(int which) const;
    ValueTextView* figure(int which) const;
    bool showsCoverPicture() const { return !mCover.isEmpty(); }

    // The figures' rows, top to bottom: duration, bit rate, bit depth, sample rate.
    enum Figure {
        FIGURE_DURATION,
        FIGURE_BIT_RATE,
        FIGURE_BIT_DEPTH,
        FIGURE_SAMPLE_RATE,
        kFigures
    };

private:
    void close();
    void showCover();
    void releaseChildren();

    MediaInfo mCurrentInfo;
    std::unique_ptr<TitleView> mTitle;
    std::unique_ptr<ImageView> mAlbumImage;
    std::unique_ptr<ValueTextView> mFigures[kFigures];
    std::unique_ptr<ValueTextView> mLines[kLines];
    PixelHolder mCover;
};

}  // namespace tavro

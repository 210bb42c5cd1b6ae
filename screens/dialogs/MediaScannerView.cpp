/*
 * Shows how far a library scan has come, as a percentage, a bar and a fixed note over a dimmed
 * screen. onCreate builds the children and registers the view with gMediaProvider, whose messages
 * arrive in onNotify without a sender and move the bar and the figure together. The title bar's
 * back button comes through the same method, but with a sender, and stops the scan before the
 * screen is dismissed. The view's own key and touch handlers do nothing but answer.
 */
#include "screens/dialogs/MediaScannerView.h"

#include <stdio.h>

#include "library/MediaProvider.h"
#include "resources/ResourceIds.h"
#include "runtime/Log.h"
#include "screens/common/Layout.h"
#include "screens/common/Theme.h"
#include "screens/common/TitleView.h"
#include "screens/shell/Player.h"
#include "widgets/TextView.h"
#include "widgets/Trackbar.h"

namespace tavro {

namespace {

// Where the widgets sit: the percentage, the bar, the note under it.
const layout::Box kPercent = {0, 266, 480, 55};
// 31 + 418 leaves 31 free at the right of the 480-wide screen, so the bar is centred.
const layout::Box kBar = {31, 366, 418, 56};
const layout::Box kNote = {0, 652, 480, 40};
const int kNotifyProgress = 26;
const int kNotifyNote = 5;
}  // namespace

MediaScannerView::MediaScannerView(const wchar_t* text, View* parent, const Rect* rect,
                                   uint32_t style, int state)
    : View(text, parent, rect, style, state) {}

MediaScannerView::~MediaScannerView() {
    // Another view may have registered since; clearing the target unchecked would cut that one off
    // from its progress messages.
    if (gMediaProvider.getNotifyTarget(kNotifyMediaScanner) == this)
        gMediaProvider.setNotifyTarget(kNotifyMediaScanner, nullptr);
}

int MediaScannerView::onCreate() {
    // The title stands for the whole set of children: on a later call they are kept, and just the
    // registration and the repaint are done again.
    if (!mTitle) {
        Rect r = layout::kTitleBar.rect();
        mTitle.reset(new TitleView(L"scanningTitle", this, &r, TitleView::STYLE_BACK, 1));
        r = kPercent.rect();
        mPercent.reset(new TextView(0, L"mScannerButton", this, &r, 0, 1));
        mPercent->setTextColor(theme::kText);
        mPercent->setFontSize(theme::kSizePercent);
        mPercent->setAlignment(TextView::ALIGN_CENTER);
        mPercent->setPressedTextColor(theme::kText);
        r = kBar.rect();
        mTrackbar.reset(new Trackbar(0, L"scanProgress", this, &r, 0, 1));
        TrackbarImages images;
        images.ids[0] = IMG_PROGRESS_BAR_TRACK;
        images.ids[2] = IMG_PROGRESS_BAR_FILLED_PART;
        mTrackbar->setImages(images);
        mTrackbar->setRange(0, 100);
        mTrackbar->setValue(0);
        // It shows progress; the finger does not move it.
        mTrackbar->setEnabled(0);
        r = kNote.rect();
        mNote.reset(new TextView(0, L"mScannerButton", this, &r, 0, 1));
        mNote->setTextColor(theme::kText);
        mNote->setFontSize(theme::kSizeRow);
        mNote->setAlignment(TextView::ALIGN_CENTER);
        mNote->setPressedTextColor(theme::kText);
        mNote->setTextId(STR_SCANNING_PLEASE_WAIT);
        // Needs the bar and the percentage, so it comes after both are built.
        reset();
    }
    gMediaProvider.setNotifyTarget(kNotifyMediaScanner, this);
    invalidate();
    return 0;
}

int MediaScannerView::onDestroy() {
    if (mTrackbar) mTrackbar->onDestroy();
    if (mNote) mNote->onDestroy();
    LOG_INFO("MediaScannerView onDestroy");
    return View::onDestroy();
}

int MediaScannerView::onActivate() {
    if (mNote) mNote->setTextId(STR_SCANNING_PLEASE_WAIT);
    invalidate();
    return 0;
}

int MediaScannerView::onInactivate() {
    // The children travel to the bottom with the view when the application dismisses it.
    if (mNote) mNote->setTextId(STR_SCANNING_PLEASE_WAIT);
    invalidate();
    LOG_INFO("onInactivate");
    return 0;
}

int MediaScannerView::onDraw() {
    Bitmap* bitmap = beginDraw(theme::kVeil);
    if (bitmap == nullptr) return 0;
    endDraw(bitmap);
    return 0;
}

int MediaScannerView::onKeyDown(int32_t, int32_t) {
    return 0;
}
int MediaScannerView::onKeyUp(int32_t, int32_t) {
    return 0;
}
int MediaScannerView::onTouchDown(int, int, int32_t) {
    return -1;
}
int MediaScannerView::onTouchMove(int, int, int32_t) {
    return -1;
}
int MediaScannerView::onTouchUp(int, int, int32_t) {
    return -1;
}

int MediaScannerView::onNotify(View* source, int32_t code, int32_t value) {
    if (source == nullptr && code == kNotifyProgress) {
        // Clamped to the bar's range, so 130 shows as 100%; the text then needs at most five bytes
        // of the sixteen.
        if (value > 100) value = 100;
        if (value < 0) value = 0;
        if (mTrackbar) mTrackbar->setValue(value);
        if (mPercent) {
            char text[16];
            snprintf(text, sizeof text, "%d%%", int(value));
            mPercent->setTextBytes(text);
            // reset hid the figure; the first progress message brings it back, and later ones skip
            // the call.
            if (mPercent->mState != 1) mPercent->setVisible(1);
        }
    } else if (source == nullptr && code == kNotifyNote) {
        if (mNote) mNote->setTextId(STR_SCANNING_PLEASE_WAIT);
    } else if (source != nullptr && source == mTitle.get() && code == TitleView::NOTIFY_BACK) {
        // Which of the two jobs is running is not known here, so both are told to stop. The reset
        // comes before the dismissal, so the next showing does not begin with the old figure.
        gMediaProvider.endFolderScan();
        gMediaProvider.stopPlaylistImport();
        reset();
        gPlayer.dismissMediaScannerView();
    }
    return 0;
}

void MediaScannerView::reset() {
    if (mTrackbar) mTrackbar->setValue(0);
    if (mPercent) {
        mPercent->setTextBytes("0%");
        if (mPercent->mState != 0) mPercent->setVisible(0);
    }
}

int MediaScannerView::progress() const {
    return mTrackbar ? mTrackbar->getValue() : 0;
}

}  // namespace tavro

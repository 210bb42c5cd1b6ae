/*
 * Asks whether a newly arrived card should be scanned, using the box drawing and buttons shared
 * with MessageView. setCard picks the question and, through cardPath, the folder to scan, so it
 * belongs before the answer. The box does not delete itself: onCommand hands the dismissal to
 * gPlayer.
 */
#include "screens/dialogs/SDInsertView.h"

#include "library/MediaProvider.h"
#include "resources/ResourceIds.h"
#include "runtime/Log.h"
#include "screens/common/Theme.h"
#include "screens/dialogs/MessageView.h"
#include "screens/shell/Player.h"

namespace tavro {

SDInsertView::SDInsertView(const wchar_t* text, View* parent, const Rect* rect, uint32_t style,
                           int state)
    : View(text, parent, rect, style, state) {}

SDInsertView::~SDInsertView() = default;

void SDInsertView::setCard(int card) {
    mCard = card;
    // The same test as in cardPath, so the question and the scanned path name the same card.
    mTextId = card == 1 ? STR_SCAN_SD_CARD_1 : STR_SCAN_SD_CARD_2;
    invalidate();
}

const char* SDInsertView::cardPath() const {
    return mCard == 1 ? "/mnt/firstsd" : "/mnt/external_sd";
}

int SDInsertView::onCreate() {
    if (!mYes) createAnswerButtons(this, ID_YES, ID_NO, &mYes, &mNo);
    invalidate();
    return 0;
}

int SDInsertView::onDestroy() {
    if (mYes) mYes->onDestroy();
    if (mNo) mNo->onDestroy();
    return View::onDestroy();
}

int SDInsertView::onCommand(int id, int, View*) {
    // Other ids, ID_NO among them, go straight to the dismissal.
    if (id == ID_YES) {
        LOG_INFO("scan %s", cardPath());
        gMediaProvider.startVolumeScan(cardPath());
    }
    gPlayer.dismissSDInsertView();
    return 0;
}

int SDInsertView::onDraw() {
    Bitmap* bitmap = beginDraw(theme::kVeil);
    if (bitmap == nullptr) return 0;
    drawQuestionBox(mCanvas, mRect.width(), mRect.height(), mTextId, theme::kCardQuestionBorder,
                    true);
    endDraw(bitmap);
    return 0;
}

}  // namespace tavro

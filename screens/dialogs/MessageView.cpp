/*
 * Draws a framed question box and collects one answer from it, by button or, without buttons, by a
 * tap. Both ways post a single VM_DESTROY; onDestroy then posts VM_QUIT with mResult, which ends
 * the modal loop. The drawing and the button creation are free functions, so another question box
 * can share the look while handling its answers itself.
 */
#include "screens/dialogs/MessageView.h"

#include "resources/ResourceIds.h"
#include "runtime/Log.h"
#include "screens/common/Theme.h"

namespace tavro {

namespace {

void doubleFrame(Canvas& c, const Rect& r, uint32_t colour) {
    Brush brush(colour);
    c.frameRect(r, brush);
    c.frameRect(Rect(r.left + 1, r.top + 1, r.right - 1, r.bottom - 1), brush);
}
}  // namespace

void drawQuestionBox(Canvas& c, int w, int h, int textId, uint32_t frame, bool buttons,
                     const wchar_t* made) {
    c.setBkMode(BK_TRANSPARENT);
    doubleFrame(c, Rect(1, 1, w, h), frame);
    Rect inner(3, 3, w - 2, h - 2);
    c.fillRect(inner, Brush(theme::kVeil));
    c.setFontSize(theme::kSizeTitle);
    c.setTextColor(theme::kText);
    Rect text = inner;
    // inner ends at h - 2, so with buttons the text ends at h - 98, above the answer cells that
    // begin at h - 73.
    text.bottom -= buttons ? 96 : 24;
    // With buttons and h = 300 the text area runs from 3 to 202; moving its bottom to 336 shifts
    // the centred line from about 102 to about 169, while the icon starts at y = 56.
    if (textId == STR_SCAN_SD_CARD_1 || textId == STR_SCAN_SD_CARD_2) {
        c.drawImage(IMG_CARD_QUESTION_ICON, w / 2 - 74, h / 2 - 94, 1);
        // The text sits below the icon.
        text.bottom += 134;
    }
    // A text made at run time wins over the id; with neither, the box stays without words.
    if (made != nullptr)
        c.drawText(made, -1, text, DT_CENTER | DT_VCENTER | DT_END_ELLIPSIS);
    else if (textId != 0)
        c.drawTextString(textId, text, DT_CENTER | DT_VCENTER);
    if (buttons) {
        doubleFrame(c, Rect(0, h - 73, 205, h), frame);
        doubleFrame(c, Rect(205, h - 73, 415, h), frame);
    }
}

MessageView::MessageView(const wchar_t* text, View* parent, const Rect* rect, uint32_t style,
                         int state)
    : View(text, parent, rect, style, state) {}

MessageView::~MessageView() = default;

void MessageView::setMessage(int textId, int32_t word1, int32_t word2) {
    mTextId = textId;
    mWords[0] = word1;
    mWords[1] = word2;
    invalidate();
}

void createAnswerButtons(View* box, int yesId, int noId, std::unique_ptr<Button>* yes,
                         std::unique_ptr<Button>* no) {
    const int h = box->mRect.height();
    const int half = box->mRect.width() / 2;
    Rect r(2, h - 72, 201, h - 8);
    yes->reset(new Button(yesId, L"yes", box, &r, 0, 1));
    (*yes)->setTextId(STR_YES);
    r = Rect(2 + half, h - 72, 201 + half, h - 8);
    no->reset(new Button(noId, L"no", box, &r, 0, 1));
    (*no)->setTextId(STR_NO);
}

int MessageView::onCreate() {
    // mYes keeps a second call from making new buttons, and its presence later tells onTouchUp and
    // onDraw which kind of box this is.
    if ((mStyle & STYLE_BUTTONS) != 0 && !mYes)
        createAnswerButtons(this, ID_YES, ID_NO, &mYes, &mNo);
    invalidate();
    return 0;
}

int MessageView::onCommand(int id, int, View*) {
    // Another id leaves the result as it was, RESULT_NONE at first, yet still closes the box.
    if (id == ID_YES || id == ID_NO) mResult = id;
    // A second command before the box is gone must not end a later loop.
    if (!mClosing) {
        mClosing = true;
        postMessage(this, VM_DESTROY, 0, 0);
    }
    return 0;
}

int MessageView::onDestroy() {
    if (mYes) mYes->onDestroy();
    if (mNo) mNo->onDestroy();
    View::onDestroy();
    postMessage(this, VM_QUIT, mResult, 0);
    return 0;
}

int MessageView::onActivate() {
    return 0;
}

int MessageView::onTouchUp(int, int, int32_t) {
    if (mYes) return 0;
    LOG_INFO("MessageView::onTouchUp");
    mResult = RESULT_NONE;
    // A box without buttons would otherwise hold the modal loop for good.
    if (!mClosing) {
        mClosing = true;
        postMessage(this, VM_DESTROY, 0, 0);
    }
    return 0;
}

int MessageView::onDraw() {
    Bitmap* bitmap = beginDraw(theme::kVeil);
    if (bitmap == nullptr) return 0;
    drawQuestionBox(mCanvas, mRect.width(), mRect.height(), mTextId, theme::kQuestionBorder,
                    mYes != nullptr, mText.empty() ? nullptr : mText.c_str());
    endDraw(bitmap);
    return 0;
}

}  // namespace tavro

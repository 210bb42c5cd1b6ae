// The yes/no message box the application runs modally (Player::messageView): a framed,
// dimmed box with a resource text and, with style bit 1, two answer buttons. Its answer
// (2 first button, 3 second) ends the modal loop.
#pragma once

#include <stdint.h>

#include <memory>
#include <string>

#include "widgets/Button.h"
#include "widgets/View.h"

namespace tavro {

// Draws the shared look of the question boxes into canvas (width × height): two frames,
// the dimmed inside, the card icon for the card messages, the text, and with buttons
// the frames around the two answer cells.
void drawQuestionBox(Canvas& canvas, int width, int height, int textId, uint32_t frame,
                     bool buttons, const wchar_t* text = nullptr);

// Creates a question box's "yes" and "no" buttons in its two answer cells.
void createAnswerButtons(View* box, int yesId, int noId, std::unique_ptr<Button>* yes,
                         std::unique_ptr<Button>* no);

class MessageView : public View {
public:
    enum : uint32_t { STYLE_BUTTONS = 0x1 };
    enum { ID_YES = 2, ID_NO = 3, RESULT_NONE = 3 };

    // Application thread, as View's constructor.
    MessageView(const wchar_t* text, View* parent, const Rect* rect, uint32_t style, int state);
    ~MessageView() override;

    // Application thread. The text id; the two further words are kept, not drawn.
    void setMessage(int textId, int32_t word1 = 0, int32_t word2 = 0);
    // Application thread. A text made at run time, drawn instead of the id's.
    void setText(const std::wstring& text) { mText = text; }
    const std::wstring& text() const { return mText; }
    int message() const { return mTextId; }
    int result() const { return mResult; }

    // Application thread. With style bit 1, the two answer buttons. Answers 0.
    int onCreate() override;
    // Application thread. Buttons 2 and 3 become the result; any command closes the box.
    int onCommand(int id, int code, View* source) override;
    // Application thread. Posts the result with VM_QUIT, which ends the modal loop.
    int onDestroy() override;
    // The box leaves the active view to its caller. Answers 0.
    int onActivate() override;
    // Application thread. Without buttons a tap answers 3 and closes the box. Answers 0.
    int onTouchUp(int x, int y, int32_t param2) override;
    // Application thread, in the render pass. Answers 0.
    int onDraw() override;

private:
    int mTextId = 0;
    std::wstring mText;
    int32_t mWords[2] = {0, 0};
    int mResult = RESULT_NONE;
    bool mClosing = false;
    std::unique_ptr<Button> mYes;
    std::unique_ptr<Button> mNo;
};

}  // namespace tavro

/*
 * Fills four rows with a fixed model and version and the space of both cards. onCreate builds the
 * title bar and rows once, then passes each card through cardSpace, which asks the file system,
 * and formatSpace, which makes the row's text. The figures date from that call; nothing here
 * updates them later. The title bar's back notice hides the screen and posts its destruction.
 */
#include "screens/settings/SystemInfoView.h"

#include <stdio.h>
#include <sys/vfs.h>

#include "platform/DevicePath.h"
#include "resources/ResourceIds.h"
#include "runtime/Log.h"
#include "runtime/Thread.h"
#include "screens/common/Layout.h"
#include "screens/common/Theme.h"
#include "screens/common/TitleView.h"
#include "screens/shell/Player.h"
#include "widgets/TextView.h"

namespace tavro {

namespace {

const int kLabels[SystemInfoView::kRows] = {STR_SYSTEM_INFO_MODEL, STR_SYSTEM_INFO_FIRMWARE_VERSION,
                                            STR_SYSTEM_INFO_SD_CARD_1, STR_SYSTEM_INFO_SD_CARD_2};
const int kRowY[SystemInfoView::kRows] = {122, 170, 218, 266};
const int kRowX = 46;
const int kRowWidth = 434;
const int kRowHeight = 30;
const char* const kModel = "KT30";
const char* const kVersion = "V1.4.2";
const char* const kCardFolders[2] = {"/mnt/firstsd", "/mnt/external_sd"};

}  // namespace

SystemInfoView::SystemInfoView(const wchar_t* text, View* parent, const Rect* rect, uint32_t style,
                               int state)
    : View(text, parent, rect, style, state) {}

SystemInfoView::~SystemInfoView() {
    for (auto& row : mRows) row.reset();
    mTitle.reset();
}

// Divides in doubles to keep the fraction: 31200000 KB is 29.754 GB and prints as 29.75G. A short
// buffer gets a cut but terminated text.
void SystemInfoView::formatSpace(uint64_t availableKb, uint64_t totalKb, char* out, size_t size) {
    if (out == nullptr || size == 0) return;
    const double kbPerGb = 1024.0 * 1024.0;
    char available[32];
    char total[32];
    snprintf(available, sizeof available, "%.2fG", double(availableKb) / kbPerGb);
    snprintf(total, sizeof total, "%.2fG", double(totalKb) / kbPerGb);
    snprintf(out, size, "%s left/%s", available, total);
}

bool SystemInfoView::cardSpace(int card, uint64_t* availableKb, uint64_t* totalKb) {
    *availableKb = 0;
    *totalKb = 0;
    // Presence is checked first because the folder of an unmounted card can still answer, with the
    // sizes of the file system beneath it.
    if (card < 1 || card > 2 || !gPlayer.mDeviceManager.isPresent(card - 1)) return false;
    struct statfs st;
    if (sysStatfs(kCardFolders[card - 1], &st) != 0) return false;
    *totalKb = kilobytes(uint64_t(st.f_blocks), uint64_t(st.f_bsize));
    *availableKb = kilobytes(uint64_t(st.f_bavail), uint64_t(st.f_bsize));
    return true;
}

// Multiplying first keeps small blocks exact: 3 blocks of 512 bytes give 1 KB, where dividing
// first would give 0.
uint64_t SystemInfoView::kilobytes(uint64_t blocks, uint64_t blockSize) {
    return blocks * blockSize / 1024;
}

int SystemInfoView::onCreate() {
    // The title doubles as the mark that the children exist, so a repeated call only renews the
    // values.
    if (!mTitle) {
        Rect r = layout::titleBar(mRect.width());
        mTitle.reset(new TitleView(L"Title", this, &r, TitleView::STYLE_BACK, 1));
        mTitle->setTitle(STR_SYSTEM_INFORMATION);
        mTitle->onCreate();
        for (int i = 0; i < kRows; ++i) {
            Rect rr(kRowX, kRowY[i], kRowX + kRowWidth, kRowY[i] + kRowHeight);
            mRows[i].reset(new ValueTextView(i, L"Info", this, &rr, 0, 1));
            mRows[i]->setLabel(kLabels[i]);
            mRows[i]->setFontSize(theme::kSizeSmall);
            mRows[i]->setColors(theme::kTextFigure, theme::kTextTitle);
            mRows[i]->onCreate();
        }
    }
    mRows[0]->setValue(kModel);
    mRows[1]->setValue(kVersion);
    const uint32_t start = Time::getMillisecond();
    for (int card = 1; card <= 2; ++card) {
        uint64_t available = 0, total = 0;
        // The result can be ignored: on failure both sizes are 0 and the row reads 0.00G
        // left/0.00G.
        cardSpace(card, &available, &total);
        char text[80];
        formatSpace(available, total, text, sizeof text);
        LOG_INFO("card %d: %s", card, text);
        // Rows 0 and 1 hold model and version, so card 1 lands in row 2 and card 2 in row 3.
        mRows[1 + card]->setValue(text);
    }
    LOG_INFO("space_info space Time:%dms", int(Time::getMillisecond() - start));
    setActive(this);
    invalidate();
    return 0;
}

int SystemInfoView::onDestroy() {
    if (mTitle) mTitle->onDestroy();
    for (auto& row : mRows)
        if (row) row->onDestroy();
    return View::onDestroy();
}

int SystemInfoView::onNotify(View* source, int32_t code, int32_t) {
    if (source == nullptr || source != mTitle.get() || code != TitleView::NOTIFY_BACK) return 0;
    onInactivate();
    pushToBottom();
    // Posted, not called directly: the title bar sending this notice belongs to this view and
    // would be deleted during its own call.
    postMessage(this, VM_DESTROY, 0, 0);
    return 0;
}

int SystemInfoView::onDraw() {
    Bitmap* bitmap = beginDraw(theme::kScreen);
    if (bitmap != nullptr) endDraw(bitmap);
    return 0;
}

}  // namespace tavro

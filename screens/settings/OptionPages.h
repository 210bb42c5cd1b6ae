// The settings tree: the pages the settings home opens (gapless, USB mode, play mode,
// digital filter, gain, system), the ReplayGain pages below the gapless page and the
// pages below the system page, with the callbacks
// that show each current value and apply a choice. Application thread.
#pragma once

#include "screens/settings/OptionView.h"

namespace tavro {

// Pages a settings tile opens; the system page comes with or without the firmware update
// row.
extern const OptionPage kGaplessPage;
extern const OptionPage kUsbModePage;
extern const OptionPage kPlayModePage;
extern const OptionPage kFilterPage;
extern const OptionPage kGainPage;
extern const OptionPage kSystemPage;
extern const OptionPage kSystemPageWithUpdate;
// Below the gapless page: ReplayGain and its mode, preamp, untagged gain and clip
// prevention.
extern const OptionPage kReplayGainPage;
extern const OptionPage kReplayGainModePage;
extern const OptionPage kReplayGainPreampPage;
extern const OptionPage kReplayGainUntaggedPage;
extern const OptionPage kReplayGainClipPage;
// Below the system page.
extern const OptionPage kLanguagePage;
extern const OptionPage kTimersPage;
extern const OptionPage kBacklightPage;
extern const OptionPage kIdlePowerOffPage;
extern const OptionPage kSleepTimerPage;
extern const OptionPage kRescanPage;

// Application thread; reads whether the update image is on the second card. The system
// page as it should show now.
const OptionPage* currentSystemPage();

// The timer choices, in seconds (-1: off), row by row.
extern const int kBacklightSeconds[5];
extern const int kIdlePowerOffSeconds[5];
extern const int kSleepTimerSeconds[4];
// The preamp and untagged gain choices, in hundredths of a dB, row by row after the
// spacer.
extern const int kReplayGainPreampMb[5];
extern const int kReplayGainUntaggedMb[5];
// The row whose choice is the stored time (ms, -1 off), or -1 when none is.
int timerRow(const int* seconds, int count, int storedMs);

}  // namespace tavro

// The inactivity timers: backlight off, auto power-off and force power-off, run as timing
// tasks on the timer thread. Expiry only posts a request (VM_BACKLIGHTOFF, VM_POWEROFF);
// the application carries it out. Key and touch presses and releases restart all three.
#pragma once

#include <stdint.h>

#include "runtime/Object.h"
#include "runtime/TimingTask.h"

namespace tavro {

class Note;

class BacklightOffTimingTask : public TimingTask {
public:
    // Timer thread. Posts VM_BACKLIGHTOFF to the application. Answers 0.
    int process(uint32_t now) override;
};

class AutoPowerOffTimingTask : public TimingTask {
public:
    // Timer thread. Posts VM_POWEROFF to the application. Answers 0.
    int process(uint32_t now) override;
};

class ForcePowerOffTimingTask : public TimingTask {
public:
    // Timer thread. Posts VM_POWEROFF to the application. Answers 0.
    int process(uint32_t now) override;
};

class PowerManager : public Object {
public:
    PowerManager() = default;
    ~PowerManager() override;
    PowerManager(const PowerManager&) = delete;
    PowerManager& operator=(const PowerManager&) = delete;

    // Application thread, once after the device manager. Reads the stored times from note
    // (null: the application's store); force power-off is always off at start. Registers
    // the three tasks with tasks (null: nothing runs, logged) and starts them.
    void start(Note* note = nullptr, TimingTaskManger* tasks = nullptr);
    // Application thread (power-off sequence). Takes the tasks out of their manager.
    void stop();
    // Application thread, for every key, touch-down and touch-up message. Restarts the
    // three periods from the current tick.
    void userActivity();
    // Application thread. Seconds; a negative value (-1) means never. Sets the period,
    // restarts the timer and stores the time in ms.
    void setBacklightOffTime(int seconds);
    void setAutoPowerOffTime(int seconds);
    void setForcePowerOffTime(int seconds);
    // Any thread. The times in ms, -1 for never.
    int getBacklightOffTime() const { return mBacklightOffTime; }
    int getAutoPowerOffTime() const { return mAutoPowerOffTime; }
    int getForcePowerOffTime() const { return mForcePowerOffTime; }

    AutoPowerOffTimingTask mAutoPowerOffTask;
    BacklightOffTimingTask mBacklightOffTask;
    ForcePowerOffTimingTask mForcePowerOffTask;
    int32_t mBacklightOffTime = 30;
    int32_t mAutoPowerOffTime = 20000;
    int32_t mForcePowerOffTime = -1;

private:
    void apply(TimingTask* task, int32_t* time, int seconds, const char* key);

    Note* mNote = nullptr;
    TimingTaskManger* mTasks = nullptr;
};

}  // namespace tavro

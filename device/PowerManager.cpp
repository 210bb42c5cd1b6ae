/*
 * Turns idle time into requests to the application. Starting loads the stored periods in
 * milliseconds, hands three timing tasks to the timer manager and enables them; each expiry then
 * just posts a message from the timer thread. User activity restarts all three countdowns, while
 * the setters convert seconds, restart one countdown and save the result for the next start.
 */
#include "device/PowerManager.h"

#include <limits.h>

#include "runtime/AppServices.h"
#include "runtime/Log.h"
#include "runtime/Message.h"
#include "runtime/Note.h"

namespace tavro {

namespace {

// A negative period other than "never" would fire on every tick; treat it as never.
int32_t sanePeriod(int64_t ms) {
    if (ms < 0) return -1;
    // Capping keeps the narrowing cast in range: 3000000 seconds becomes 3000000000 ms, which is
    // held at 2147483647.
    return ms > INT_MAX ? INT_MAX : int32_t(ms);
}

// A stored time. A damaged one under a second would blank the screen or power the device
// off on every tick, right from the start, so it gives way to the default.
int32_t storedTime(Note* note, const char* key, int32_t fallback) {
    int value = fallback;
    if (note == nullptr || !note->getInt(key, &value)) return fallback;
    // Negative values pass this test and end as -1, so a saved "never" survives a restart; 500
    // gives way to the fallback, and 1000 is the shortest time accepted.
    if (value >= 0 && value < 1000) {
        LOG_ERROR("%s=%d too short, using %d", key, value, int(fallback));
        return fallback;
    }
    return sanePeriod(value);
}

}  // namespace

int BacklightOffTimingTask::process(uint32_t) {
    gMessageQueue.postMessage(nullptr, VM_BACKLIGHTOFF, 0, 0);
    return 0;
}

int AutoPowerOffTimingTask::process(uint32_t) {
    gMessageQueue.postMessage(nullptr, VM_POWEROFF, 0, 0);
    return 0;
}

int ForcePowerOffTimingTask::process(uint32_t) {
    // The same message as auto power-off, with the same arguments, so the receiver cannot tell
    // from it which timer expired.
    gMessageQueue.postMessage(nullptr, VM_POWEROFF, 0, 0);
    return 0;
}

PowerManager::~PowerManager() {
    // The manager holds pointers to tasks that are members here, so they must be taken out before
    // they are destroyed.
    stop();
}

void PowerManager::start(Note* note, TimingTaskManger* tasks) {
    mNote = note;
    if (mNote == nullptr && gAppServices != nullptr) mNote = gAppServices->note();
    mBacklightOffTime = storedTime(mNote, "system_backlight_off_time", 30000);
    mAutoPowerOffTime = storedTime(mNote, "system_auto_power_off_time", 1200000);
    // The saved force time is not read back, so this timer stays off until it is set again in the
    // current run.
    mForcePowerOffTime = -1;

    mBacklightOffTask.setPeriod(mBacklightOffTime);
    mAutoPowerOffTask.setPeriod(mAutoPowerOffTime);
    mForcePowerOffTask.setPeriod(mForcePowerOffTime);
    if (tasks == nullptr) {
        LOG_ERROR("no timing-task manager: the power timers do not run");
    } else {
        // Leaves any manager joined by an earlier start, so a repeated start does not register the
        // tasks twice.
        stop();
        mTasks = tasks;
        mTasks->add(&mBacklightOffTask);
        mTasks->add(&mAutoPowerOffTask);
        mTasks->add(&mForcePowerOffTask);
    }
    mBacklightOffTask.setState(1);
    mAutoPowerOffTask.setState(1);
    mForcePowerOffTask.setState(1);
}

void PowerManager::stop() {
    // Makes a second stop harmless, as when the destructor follows an explicit one.
    if (mTasks == nullptr) return;
    mTasks->remove(&mBacklightOffTask);
    mTasks->remove(&mAutoPowerOffTask);
    mTasks->remove(&mForcePowerOffTask);
    mTasks = nullptr;
}

void PowerManager::userActivity() {
    mBacklightOffTask.reset();
    mAutoPowerOffTask.reset();
    mForcePowerOffTask.reset();
}

// Seconds are widened to 64 bits before multiplying, so large values reach the cap instead of
// overflowing; 30 becomes 30000, and any negative becomes -1.
void PowerManager::apply(TimingTask* task, int32_t* time, int seconds, const char* key) {
    *time = sanePeriod(seconds < 0 ? -1 : int64_t(seconds) * 1000);
    task->setPeriod(*time);
    task->reset();
    // Saves the converted milliseconds, the unit storedTime expects. Without a store the new
    // period still applies, but only for this run.
    if (mNote != nullptr) mNote->setInt(key, *time);
}

void PowerManager::setBacklightOffTime(int seconds) {
    apply(&mBacklightOffTask, &mBacklightOffTime, seconds, "system_backlight_off_time");
}

void PowerManager::setAutoPowerOffTime(int seconds) {
    apply(&mAutoPowerOffTask, &mAutoPowerOffTime, seconds, "system_auto_power_off_time");
}

void PowerManager::setForcePowerOffTime(int seconds) {
    apply(&mForcePowerOffTask, &mForcePowerOffTime, seconds, "system_force_power_off_time");
}

}  // namespace tavro

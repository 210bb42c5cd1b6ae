/*
 * Turns a call from the logging macros into one line of the platform log. log() wraps its variable
 * arguments for vlog(), which takes the logger's mutex, asks passes() for a verdict, has the line
 * composed into the shared mLine and hands it to the platform sink. The filter rules form a linked
 * list that the logger owns and that the same mutex guards.
 */
#include "runtime/Log.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>

#include "platform/LogSink.h"

namespace tavro {

// Built before any other global so that their constructors may log.
Log gLog __attribute__((init_priority(101)));

static char* copyString(const char* s) {
    return s != nullptr ? strdup(s) : nullptr;
}

LogRuleItem::LogRuleItem(uint32_t levels, const char* module, const char* thread)
    : mLevels(levels), mModule(copyString(module)), mThread(copyString(thread)) {}

LogRuleItem::~LogRuleItem() {
    free(mModule);
    free(mThread);
}

Log::~Log() {
    clearRules();
}

// Appends at the tail, so rules keep the order they were added in. The rule must come from new,
// since clearRules() deletes it.
void Log::addRule(LogRuleItem* rule) {
    MutexGuard guard(mMutex);
    LogRuleItem** tail = &mRules;
    while (*tail != nullptr) tail = &(*tail)->mNext;
    *tail = rule;
}

void Log::clearRules() {
    MutexGuard guard(mMutex);
    while (mRules != nullptr) {
        LogRuleItem* next = mRules->mNext;
        delete mRules;
        mRules = next;
    }
}

const char* Log::levelName(uint32_t level) {
    switch (level) {
        case LOG_VERBOSE:
            return "verbose";
        case LOG_DEBUG:
            return "debug";
        case LOG_INFO:
            return "info";
        case LOG_WARNING:
            return "warning";
        case LOG_ERROR:
            return "error";
        case LOG_MARKER:
            return "marker";
        default:
            return "";
    }
}

// Markers, and any value not listed, go out at info priority.
int Log::levelPriority(uint32_t level) {
    switch (level) {
        case LOG_VERBOSE:
            return LOG_PRIO_VERBOSE;
        case LOG_DEBUG:
            return LOG_PRIO_DEBUG;
        case LOG_WARNING:
            return LOG_PRIO_WARN;
        case LOG_ERROR:
            return LOG_PRIO_ERROR;
        default:
            return LOG_PRIO_INFO;
    }
}

const char* Log::currentThreadName() {
    return logThreadName();
}

// The caller holds mMutex, as the walk must not meet a list being cleared.
bool Log::passes(uint32_t level, const char* module, const char* thread) const {
    if (level == LOG_ERROR || level == LOG_MARKER) return true;
    // With no rules, a line without a module passes; the macros give none.
    if (mRules == nullptr) return module == nullptr;
    // One matching rule is enough. With mLevels 12, info (4) and warning (8) match, while debug
    // gives 12 & 2 = 0 and the next rule is tried.
    for (const LogRuleItem* r = mRules; r != nullptr; r = r->mNext) {
        if ((r->mLevels & level) == 0) continue;
        if (module != nullptr && r->mModule != nullptr && strcasecmp(r->mModule, module) != 0)
            continue;
        // A line with no thread name fails a rule that names one, whereas a line with no module
        // passes a rule that names a module.
        if (r->mThread != nullptr && (thread == nullptr || strcasecmp(r->mThread, thread) != 0))
            continue;
        return true;
    }
    return false;
}

void Log::log(uint32_t level, const char* module, const char* function, int line,
              const char* format, ...) {
    va_list args;
    va_start(args, format);
    vlog(level, module, function, line, format, args);
    va_end(args);
}

void Log::vlog(uint32_t level, const char* module, const char* function, int line,
               const char* format, va_list args) {
    // Held until the write is done because mLine is shared. Logging from inside this stretch would
    // lock the non-recursive mutex twice and deadlock.
    MutexGuard guard(mMutex);
    const char* thread = currentThreadName();
    if (!passes(level, module, thread)) return;

    composeLogLine(mLine, sizeof mLine, levelName(level), function, line, module, thread, format,
                   args);
    writePlatformLog(levelPriority(level), "tavro", mLine);
}

}  // namespace tavro

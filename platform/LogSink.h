// The platform log: lines with a tag and an Android-style priority (2 verbose .. 6 error).
// Without the Android log, lines go to stderr ("I/tavro: text") unless TAVRO_LOG_STDERR=0,
// and, with TAVRO_LOG=FILE, are appended to FILE.
#pragma once

namespace tavro {

enum LogPriority {
    LOG_PRIO_VERBOSE = 2,
    LOG_PRIO_DEBUG = 3,
    LOG_PRIO_INFO = 4,
    LOG_PRIO_WARN = 5,
    LOG_PRIO_ERROR = 6,
};

// Any thread; callers serialise (the logger holds its mutex). Never blocks for long.
void writePlatformLog(int priority, const char* tag, const char* text);

// Tests watch the lines: the hook sees every line after it is written. Null removes it.
typedef void (*LogHook)(int priority, const char* tag, const char* text, void* context);
void setLogHook(LogHook hook, void* context);

}  // namespace tavro

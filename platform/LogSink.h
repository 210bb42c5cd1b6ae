// The platform log: lines with a tag and an Android-style priority (2 verbose .. 6 error).
// Without the Android log, lines go to stderr ("I/tavro: text") unless TAVRO_LOG_STDERR=0,
// and, with TAVRO_LOG=FILE, are appended to FILE.
#pragma once

#include <stdarg.h>
#include <stddef.h>

namespace tavro {

enum LogPriority {
    LOG_PRIO_VERBOSE = 2,
    LOG_PRIO_DEBUG = 3,
    LOG_PRIO_INFO = 4,
    LOG_PRIO_WARN = 5,
    LOG_PRIO_ERROR = 6,
};

// Any thread; lines of concurrent callers never mix. Never blocks for long.
void writePlatformLog(int priority, const char* tag, const char* text);

// Any thread. The logger's line: "function(line) : level : message" and the suffix
// " ---[module (thread)]" (the parts that are null left out), at most size - 1 bytes; a
// long message is cut, the suffix always ends the line.
void composeLogLine(char* out, size_t size, const char* levelName, const char* function, int line,
                    const char* module, const char* thread, const char* format, va_list args);
// The thread name every line carries.
const char* logThreadName();

// Any thread. The platform layer's own lines (the runtime's logger sits above it): the
// logger's line form under the tag "tavro", written at once.
void platformLog(int priority, const char* function, int line, const char* format, ...)
    __attribute__((format(printf, 4, 5)));

// Tests watch the lines: the hook sees every line after it is written. Null removes it.
typedef void (*LogHook)(int priority, const char* tag, const char* text, void* context);
void setLogHook(LogHook hook, void* context);

}  // namespace tavro

#define PLOG_AT(priority, ...) ::tavro::platformLog((priority), __func__, __LINE__, __VA_ARGS__)
#define PLOG_VERBOSE(...) PLOG_AT(::tavro::LOG_PRIO_VERBOSE, __VA_ARGS__)
#define PLOG_DEBUG(...) PLOG_AT(::tavro::LOG_PRIO_DEBUG, __VA_ARGS__)
#define PLOG_INFO(...) PLOG_AT(::tavro::LOG_PRIO_INFO, __VA_ARGS__)
#define PLOG_WARN(...) PLOG_AT(::tavro::LOG_PRIO_WARN, __VA_ARGS__)
#define PLOG_ERROR(...) PLOG_AT(::tavro::LOG_PRIO_ERROR, __VA_ARGS__)

/*
 * Formats log lines and writes them to stderr, an optional file and an optional hook. The
 * platform's own messages are composed in a stack buffer and then passed to the shared writer,
 * which holds one mutex across all three outputs. The environment is read once, when the first
 * line is written, so later changes to it have no effect.
 */
#include "platform/LogSink.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "platform/kestin/KestinSystem.h"

namespace tavro {

namespace {

LogHook gHook = nullptr;
void* gHookContext = nullptr;

struct Sinks {
    bool toStderr = true;
    FILE* file = nullptr;
    Sinks() {
        const char* quiet = getenv("TAVRO_LOG_STDERR");
        if (quiet != nullptr && strcmp(quiet, "0") == 0) toStderr = false;
        const char* path = getenv("TAVRO_LOG");
        if (path != nullptr && *path != '\0') {
            file = fopen(path, "a");
            // Line buffering hands each finished line to the system at once, so little is lost if
            // the program dies.
            if (file != nullptr) setvbuf(file, nullptr, _IOLBF, 0);
        }
    }
    ~Sinks() {
        if (file != nullptr) fclose(file);
    }
};

Sinks& sinks() {
    static Sinks s;
    return s;
}

kestin::Mutex& sinkMutex() {
    static kestin::Mutex m;
    return m;
}

const char* priorityName(int priority) {
    switch (priority) {
        case LOG_PRIO_VERBOSE:
            return "verbose";
        case LOG_PRIO_DEBUG:
            return "debug";
        case LOG_PRIO_WARN:
            return "warning";
        case LOG_PRIO_ERROR:
            return "error";
        // Info and unknown priorities share this name, matching the 'I' of priorityLetter.
        default:
            return "info";
    }
}

char priorityLetter(int priority) {
    switch (priority) {
        case LOG_PRIO_VERBOSE:
            return 'V';
        case LOG_PRIO_DEBUG:
            return 'D';
        case LOG_PRIO_INFO:
            return 'I';
        case LOG_PRIO_WARN:
            return 'W';
        case LOG_PRIO_ERROR:
            return 'E';
        default:
            return 'I';
    }
}

}  // namespace

void writePlatformLog(int priority, const char* tag, const char* text) {
    Sinks& s = sinks();
    kestin::Mutex::Autolock guard(sinkMutex());
    char letter = priorityLetter(priority);
    if (s.toStderr) fprintf(stderr, "%c/%s: %s\n", letter, tag, text);
    if (s.file != nullptr) fprintf(s.file, "%c/%s: %s\n", letter, tag, text);
    // Called with the mutex still held, so a slow hook delays other threads that log.
    if (gHook != nullptr) gHook(priority, tag, text, gHookContext);
}

void composeLogLine(char* out, size_t size, const char* levelName, const char* function, int line,
                    const char* module, const char* thread, const char* format, va_list args) {
    char suffix[160];
    if (module != nullptr && thread != nullptr)
        snprintf(suffix, sizeof suffix, " ---[%s (%s)]", module, thread);
    else if (module != nullptr)
        snprintf(suffix, sizeof suffix, " ---[%s ()]", module);
    else if (thread != nullptr)
        snprintf(suffix, sizeof suffix, " ---[ (%s)]", thread);
    else
        snprintf(suffix, sizeof suffix, " ---[ ]");
    size_t suffixLen = strlen(suffix);
    // With no room for the whole suffix and a terminator, the line becomes empty rather than cut
    // inside the suffix.
    if (size <= suffixLen) {
        if (size > 0) out[0] = '\0';
        return;
    }

    // The suffix's space is set aside before the text is written. For platformLog's 1024 bytes the
    // suffix " ---[ (linux thread)]" takes 21, so room is 1003 and prefix plus message get at most
    // 1002 characters.
    size_t room = size - suffixLen;
    int n = snprintf(out, room, "%s(%d) : %s : ", function != nullptr ? function : "", line,
                     levelName != nullptr ? levelName : "");
    // snprintf returns the length it wanted, not what it wrote, so a cut prefix counts as room -
    // 1. The message length below is limited in the same way.
    size_t used = n < 0 ? 0 : (size_t(n) >= room ? room - 1 : size_t(n));
    if (format != nullptr && used < room - 1) {
        int m = vsnprintf(out + used, room - used, format, args);
        if (m > 0) used += size_t(m) >= room - used ? room - used - 1 : size_t(m);
    }
    // Copies the terminator too; used is at most room - 1, so the last byte lands within size.
    memcpy(out + used, suffix, suffixLen + 1);
}

const char* logThreadName() {
    return "linux thread";
}

void platformLog(int priority, const char* function, int line, const char* format, ...) {
    char text[1024];
    va_list args;
    va_start(args, format);
    composeLogLine(text, sizeof text, priorityName(priority), function, line, nullptr,
                   logThreadName(), format, args);
    va_end(args);
    writePlatformLog(priority, "tavro", text);
}

void setLogHook(LogHook hook, void* context) {
    gHookContext = context;
    gHook = hook;
}

}  // namespace tavro

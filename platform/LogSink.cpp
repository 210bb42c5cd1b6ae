#include "platform/LogSink.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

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

char priorityLetter(int priority) {
    switch (priority) {
        case LOG_PRIO_VERBOSE: return 'V';
        case LOG_PRIO_DEBUG: return 'D';
        case LOG_PRIO_INFO: return 'I';
        case LOG_PRIO_WARN: return 'W';
        case LOG_PRIO_ERROR: return 'E';
        default: return 'I';
    }
}

}  // namespace

void writePlatformLog(int priority, const char* tag, const char* text) {
    Sinks& s = sinks();
    char letter = priorityLetter(priority);
    if (s.toStderr) fprintf(stderr, "%c/%s: %s\n", letter, tag, text);
    if (s.file != nullptr) fprintf(s.file, "%c/%s: %s\n", letter, tag, text);
    if (gHook != nullptr) gHook(priority, tag, text, gHookContext);
}

void setLogHook(LogHook hook, void* context) {
    gHookContext = context;
    gHook = hook;
}

}  // namespace tavro

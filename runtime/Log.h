// The one logger. Every line carries the calling function's name and source line; the
// macros below supply them.
#pragma once

#include <stdarg.h>
#include <stdint.h>

#include "runtime/Mutex.h"
#include "runtime/Object.h"

namespace tavro {

enum LogLevel {
    LOG_VERBOSE = 1,
    LOG_DEBUG = 2,
    LOG_INFO = 4,
    LOG_WARNING = 8,
    LOG_ERROR = 16,
    LOG_MARKER = 32,
};

// One filter rule: the levels it admits, and optionally a module and a thread name.
class LogRuleItem : public Object {
public:
    LogRuleItem(uint32_t levels, const char* module, const char* thread);
    ~LogRuleItem() override;
    LogRuleItem(const LogRuleItem&) = delete;
    LogRuleItem& operator=(const LogRuleItem&) = delete;

    uint32_t mLevels;
    char* mModule;  // null: any module
    char* mThread;  // null: any thread
    LogRuleItem* mNext = nullptr;
};

class Log : public Object {
public:
    static const int kLineSize = 1024;

    Log() = default;
    ~Log() override;

    // Any thread. Filters, composes "function(line) : level : message suffix" and writes
    // it to the platform log under the tag "tavro". Lines longer than the buffer are cut.
    void log(uint32_t level, const char* module, const char* function, int line, const char* format,
             ...) __attribute__((format(printf, 6, 7)));
    void vlog(uint32_t level, const char* module, const char* function, int line,
              const char* format, va_list args);
    // Appends a rule (owned by the logger). No component of the program adds one.
    void addRule(LogRuleItem* rule);
    void clearRules();

    static const char* levelName(uint32_t level);
    static int levelPriority(uint32_t level);
    // The thread name every line carries.
    static const char* currentThreadName();

private:
    bool passes(uint32_t level, const char* module, const char* thread) const;

    Mutex mMutex;
    LogRuleItem* mRules = nullptr;
    char mLine[kLineSize];
};

extern Log gLog;

}  // namespace tavro

#define TAVRO_LOG_AT(level, ...) \
    ::tavro::gLog.log((level), nullptr, __func__, __LINE__, __VA_ARGS__)
#define LOG_VERBOSE(...) TAVRO_LOG_AT(::tavro::LOG_VERBOSE, __VA_ARGS__)
#define LOG_DEBUG(...) TAVRO_LOG_AT(::tavro::LOG_DEBUG, __VA_ARGS__)
#define LOG_INFO(...) TAVRO_LOG_AT(::tavro::LOG_INFO, __VA_ARGS__)
#define LOG_WARN(...) TAVRO_LOG_AT(::tavro::LOG_WARNING, __VA_ARGS__)
#define LOG_ERROR(...) TAVRO_LOG_AT(::tavro::LOG_ERROR, __VA_ARGS__)
#define LOG_MARKER(...) TAVRO_LOG_AT(::tavro::LOG_MARKER, __VA_ARGS__)

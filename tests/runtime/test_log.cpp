/*
 * Checks the text, priority and filtering of log lines by catching them in a hook instead of the
 * system log. The fixture registers itself as the hook's context, so each line the global logger
 * lets through is appended to its own vector, which the tests then inspect. The logger is shared
 * by all tests, so tear-down removes both the hook and any rules a test added.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/LogSink.h"
#include "runtime/Log.h"

namespace tavro {
namespace {

struct Captured {
    int priority;
    std::string tag;
    std::string text;
};

class LogTest : public ::testing::Test {
protected:
    std::vector<Captured> lines;
    // A static function because the logger takes a plain function pointer; the fixture comes back
    // through ctx. Tag and text are copied into strings, so the pointers need to be valid only
    // during the call.
    static void hook(int prio, const char* tag, const char* text, void* ctx) {
        static_cast<LogTest*>(ctx)->lines.push_back({prio, tag, text});
    }
    void SetUp() override { setLogHook(hook, this); }
    // The hook goes first, since its context is a fixture about to be destroyed. Rules left behind
    // would change which lines the next test sees.
    void TearDown() override {
        setLogHook(nullptr, nullptr);
        gLog.clearRules();
    }
};

TEST_F(LogTest, LinesOfTheExamplesByteForByte) {
    struct Case {
        uint32_t level;
        const char* module;
        int priority;
        const char* text;
    } cases[] = {
        {4, nullptr, 4, "deviceChange(81) : info : deviceChange id=9 ---[ (linux thread)]"},
        {32, nullptr, 4, "deviceChange(81) : marker : deviceChange id=9 ---[ (linux thread)]"},
        {64, nullptr, 4, "deviceChange(81) :  : deviceChange id=9 ---[ (linux thread)]"},
        {16, "Media", 6, "deviceChange(81) : error : deviceChange id=9 ---[Media (linux thread)]"},
        {8, nullptr, 5, "deviceChange(81) : warning : deviceChange id=9 ---[ (linux thread)]"},
        {1, nullptr, 2, "deviceChange(81) : verbose : deviceChange id=9 ---[ (linux thread)]"},
    };
    // Clearing the vector each round lets the size check prove that one call gives exactly one
    // line. An unnamed level such as 64 still prints, with an empty name between the two colons.
    for (const Case& c : cases) {
        lines.clear();
        gLog.log(c.level, c.module, "deviceChange", 81, "deviceChange id=%d", 9);
        ASSERT_EQ(lines.size(), 1u) << c.text;
        EXPECT_EQ(lines[0].text, c.text);
        EXPECT_EQ(lines[0].priority, c.priority);
        EXPECT_EQ(lines[0].tag, "tavro");
    }
}

TEST_F(LogTest, ModuleLinesBelowErrorAreDroppedWithoutRules) {
    gLog.log(LOG_INFO, "Media", "f", 1, "x");
    EXPECT_TRUE(lines.empty());
}

TEST_F(LogTest, RulesMatchLevelModuleAndThreadIgnoringCase) {
    gLog.addRule(new LogRuleItem(LOG_INFO, "media", nullptr));
    gLog.log(LOG_INFO, "MEDIA", "f", 1, "a");    // passes
    gLog.log(LOG_DEBUG, "MEDIA", "f", 1, "b");   // level not in the mask
    gLog.log(LOG_INFO, "scanner", "f", 1, "c");  // other module
    gLog.log(LOG_INFO, nullptr, "f", 1, "d");    // no module: module names ignored
    gLog.addRule(new LogRuleItem(LOG_DEBUG, nullptr, "LINUX THREAD"));
    gLog.log(LOG_DEBUG, "x", "f", 1, "e");  // second rule by thread name
    std::vector<std::string> texts;
    // Searching from index 5 skips the first separator. In "f(1) : info : a" the first one starts
    // at 4 and the second at 11, so the message letter is at 14.
    for (auto& l : lines) texts.push_back(l.text.substr(l.text.find(" : ", 5) + 3, 1));
    EXPECT_EQ(texts, (std::vector<std::string>{"a", "d", "e"}));
}

TEST_F(LogTest, OverlongLineIsCutAndKeepsItsSuffix) {
    std::string big(3000, 'x');
    // With parentheses this is the logging macro; elsewhere the bare name is the level constant
    // passed to log().
    LOG_INFO("%s", big.c_str());
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_LT(lines[0].text.size(), size_t(Log::kLineSize));
    const std::string suffix = " ---[ (linux thread)]";
    EXPECT_EQ(lines[0].text.substr(lines[0].text.size() - suffix.size()), suffix);
    // Here the function name alone overfills the line, so only the length limit is checked, not
    // the suffix.
    std::string fn(2000, 'f');
    lines.clear();
    gLog.log(LOG_INFO, nullptr, fn.c_str(), 5, "m");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_LT(lines[0].text.size(), size_t(Log::kLineSize));
}

TEST_F(LogTest, MacrosSupplyFunctionAndLine) {
    // The logging call must stay on the very next line, or the expected number is wrong. TestBody
    // is the method that gtest generates around a test's braces.
    int line = __LINE__ + 1;
    LOG_ERROR("v=%d", 3);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].text, std::string("TestBody(") + std::to_string(line) +
                                 ") : error : v=3 ---[ (linux thread)]");
}

}  // namespace
}  // namespace tavro

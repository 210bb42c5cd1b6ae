// Splits a shell command line into words and redirections for the virtual board's
// command emulation. Only plain words, quotes, backslash escapes and the redirections
// ">", ">>", "2>&1" and "2>FILE" are understood; anything that would need a real shell
// (pipes, lists, substitutions, globs, variables) makes the line invalid, so it is
// refused instead of being half understood.
#pragma once

#include <string>
#include <vector>

namespace tavro {

class CommandLine {
public:
    // Any thread. Answers 1 when the line was understood, else 0 with error set.
    int parse(const char* line);

    std::vector<std::string> words;
    std::string stdoutFile;  // empty: standard output is captured
    bool appendStdout = false;
    std::string stderrFile;  // empty: standard error is logged
    bool stderrToStdout = false;
    std::string error;
};

}  // namespace tavro

/*
 * Scans a command line once, left to right, and sorts finished words into arguments and
 * redirection files. A redirection operator sets a pending target, the next word goes to that
 * target, and the target then falls back to plain words. On failure the fields may hold what was
 * read before the error, so callers must check the result first.
 */
#include "sim/CommandLine.h"

#include <string.h>

namespace tavro {

namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Characters that mean shell syntax we do not emulate.
bool isSpecial(char c) {
    return strchr(";|&<()$`*?[]{}~#", c) != nullptr;
}

// Where the next finished word goes; anything but kWord means a redirection still waits for its
// file name.
enum Target { kWord, kStdout, kStderr };

}  // namespace

int CommandLine::parse(const char* line) {
    words.clear();
    stdoutFile.clear();
    stderrFile.clear();
    appendStdout = false;
    stderrToStdout = false;
    error.clear();
    if (line == nullptr) {
        error = "no command";
        return 0;
    }
    const char* p = line;
    Target target = kWord;
    while (true) {
        while (isBlank(*p)) ++p;
        if (*p == '\0') break;
        // Redirections are only recognised at the start of a word.
        if (p[0] == '2' && p[1] == '>' && p[2] == '&' && p[3] == '1' &&
            (p[4] == '\0' || isBlank(p[4]))) {
            stderrToStdout = true;
            p += 4;
            continue;
        }
        if (p[0] == '2' && p[1] == '>' && p[2] != '&') {
            // A second operator before a file name leaves the target pending, so "2>>f" ends in
            // the error after the loop.
            if (target != kWord) break;
            target = kStderr;
            p += 2;
            continue;
        }
        if (p[0] == '>') {
            if (target != kWord) break;
            appendStdout = p[1] == '>';
            p += appendStdout ? 2 : 1;
            target = kStdout;
            continue;
        }
        std::string word;
        bool quoted = false;
        while (*p != '\0' && !isBlank(*p)) {
            char c = *p;
            // Ends the word without consuming the '>', so "a>b" gives the word "a" and then a
            // redirection to "b".
            if (c == '>') break;
            if (c == '\\') {
                if (p[1] == '\0') {
                    error = "dangling backslash";
                    return 0;
                }
                word += p[1];
                p += 2;
            } else if (c == '\'') {
                const char* end = strchr(p + 1, '\'');
                if (end == nullptr) {
                    error = "unterminated quote";
                    return 0;
                }
                // Quoted text joins whatever touches it: a'b c'd becomes the single word "ab cd".
                word.append(p + 1, size_t(end - p - 1));
                quoted = true;
                p = end + 1;
            } else if (c == '"') {
                ++p;
                while (*p != '"') {
                    if (*p == '\0') {
                        error = "unterminated quote";
                        return 0;
                    }
                    if (*p == '$' || *p == '`') {
                        error = "substitution is not supported";
                        return 0;
                    }
                    if (*p == '\\' && (p[1] == '"' || p[1] == '\\')) ++p;
                    word += *p++;
                }
                ++p;
                // Lets "" count as an empty argument.
                quoted = true;
            } else if (isSpecial(c)) {
                error = std::string("unsupported shell syntax '") + c + "'";
                return 0;
            } else {
                word += c;
                ++p;
            }
        }
        if (word.empty() && !quoted) {
            if (*p == '>' && target != kWord) break;
            continue;
        }
        if (target == kStdout) {
            stdoutFile = word;
        } else if (target == kStderr) {
            stderrFile = word;
        } else {
            words.push_back(word);
        }
        target = kWord;
    }
    // Reached with a target still set when the line ends after an operator, or when two operators
    // meet.
    if (target != kWord) {
        error = "redirection without a file";
        return 0;
    }
    if (words.empty()) {
        error = "no command";
        return 0;
    }
    return 1;
}

}  // namespace tavro

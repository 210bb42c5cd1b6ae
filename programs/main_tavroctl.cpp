// tavroctl --root DIR COMMAND...: sends one command to the player serving the device root
// and prints the answer; "-" as the command reads one command a line from standard input.
// Exits 0 when every answer was "ok", 1 on an "error" answer, 2 when it could not ask.
#include <errno.h>
#include <limits.h>
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <string>

#include "sim/ControlSocket.h"

namespace {

void usage() {
    fprintf(stderr,
            "usage: tavroctl [--root DIR] COMMAND...   (or - to read commands from stdin)\n"
            "       tavroctl --root DIR help           lists the commands\n");
}

// Screenshots are written by the player, whose working folder differs from ours.
std::string absolutePaths(const std::string& command) {
    if (command.compare(0, 11, "screenshot ") != 0) return command;
    std::string path = command.substr(11);
    size_t start = path.find_first_not_of(' ');
    if (start == std::string::npos || path[start] == '/') return command;
    char cwd[PATH_MAX];
    if (getcwd(cwd, sizeof cwd) == nullptr) return command;
    return "screenshot " + std::string(cwd) + "/" + path.substr(start);
}

// Sends one command and prints its answer. 0 ok, 1 error, 2 lost connection.
int ask(int fd, const std::string& command, char* carry, int* carryLen) {
    std::string line = absolutePaths(command) + "\n";
    // A player that refused the connection ("error too many clients") may have closed it
    // before the command went out: what it said is still there to read.
    bool sent = tavro::writeAll(fd, line.data(), line.size()) == 0;
    static char answer[tavro::kControlLineMax + 1];
    for (;;) {
        int n = tavro::readSocketLine(fd, carry, carryLen, answer, sizeof answer);
        if (n == -2) continue;
        if (n < 0) {
            fprintf(stderr, sent ? "tavroctl: no answer from the player\n"
                                 : "tavroctl: the player closed the channel\n");
            return 2;
        }
        if (!tavro::isStatusLine(answer)) {
            printf("%s\n", answer[0] == ' ' && answer[1] == ' ' ? answer + 2 : answer);
            continue;
        }
        printf("%s\n", answer);
        fflush(stdout);
        return strncmp(answer, "ok", 2) == 0 ? 0 : 1;
    }
}

// After quit: waits (up to 10 s) until the player has closed its end.
void waitForEnd(int fd) {
    struct pollfd p = {fd, POLLIN, 0};
    char buf[256];
    for (int i = 0; i < 100; ++i) {
        if (poll(&p, 1, 100) > 0 && read(fd, buf, sizeof buf) <= 0) return;
    }
}

}  // namespace

int main(int argc, char** argv) {
    const char* root = getenv("TAVRO_ROOT");
    int i = 1;
    for (; i < argc; ++i) {
        if (strcmp(argv[i], "--root") == 0 && i + 1 < argc) {
            root = argv[++i];
        } else if (strcmp(argv[i], "--help") == 0 || strcmp(argv[i], "-h") == 0) {
            usage();
            return 0;
        } else {
            break;
        }
    }
    if (root == nullptr || *root == '\0' || i >= argc) {
        usage();
        return 2;
    }
    int fd = tavro::connectControlChannel(root);
    if (fd < 0) {
        fprintf(stderr, "tavroctl: no player serves %s (%s)\n", root, strerror(errno));
        return 2;
    }
    static char carry[tavro::kControlLineMax + 1];
    int carryLen = 0;
    int result = 0;
    if (strcmp(argv[i], "-") == 0) {
        char* line = nullptr;
        size_t cap = 0;
        ssize_t n;
        while (result != 2 && (n = getline(&line, &cap, stdin)) >= 0) {
            while (n > 0 && (line[n - 1] == '\n' || line[n - 1] == '\r')) line[--n] = '\0';
            if (n == 0 || line[0] == '#') continue;
            int rc = ask(fd, line, carry, &carryLen);
            if (rc > result) result = rc;
            if (rc == 0 && strcmp(line, "quit") == 0) waitForEnd(fd);
        }
        free(line);
    } else {
        std::string command;
        for (; i < argc; ++i) {
            if (!command.empty()) command += " ";
            command += argv[i];
        }
        // A line end inside an argument would send a second command whose answer nobody
        // reads.
        if (command.find_first_of("\r\n") != std::string::npos) {
            fprintf(stderr, "tavroctl: a command is one line (use - for several)\n");
            close(fd);
            return 2;
        }
        result = ask(fd, command, carry, &carryLen);
        if (result == 0 && command == "quit") waitForEnd(fd);
    }
    close(fd);
    return result;
}

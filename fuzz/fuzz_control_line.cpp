// Control-channel input as a client may send it: bytes split into lines by the socket
// reader, each line parsed (never run).
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <unistd.h>

#include "sim/ControlParser.h"
#include "sim/ControlSocket.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // A socket pair holds this much without a reader; more would block the writer.
    if (size > 60000) size = 60000;
    int fds[2];
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0) return 0;
    if (size > 0 && write(fds[0], data, size) != ssize_t(size)) {
        close(fds[0]);
        close(fds[1]);
        return 0;
    }
    close(fds[0]);
    static char carry[tavro::kControlLineMax + 1];
    static char line[tavro::kControlLineMax + 1];
    static tavro::ControlCommand command;
    int carryLen = 0;
    for (;;) {
        int n = tavro::readSocketLine(fds[1], carry, &carryLen, line, sizeof line);
        if (n == -1) break;
        if (n < 0) continue;
        if (strlen(line) > size_t(n)) abort();
        char error[128];
        if (tavro::parseControlCommand(line, &command, error, sizeof error) == 0) {
            if (command.kind < tavro::CMD_TAP || command.kind > tavro::CMD_HELP) abort();
            if (command.textLength < 0 || command.textLength > tavro::ControlCommand::kTextSize)
                abort();
        } else if (memchr(error, '\0', sizeof error) == nullptr || error[0] == '\0') {
            abort();
        }
    }
    close(fds[1]);
    return 0;
}

/*
 * Finds and connects to the control socket under a device root, and moves lines over it.
 * connectControlChannel builds the address with makeSocketAddress and hands the open descriptor to
 * the caller. readSocketLine keeps bytes read beyond a line in the caller's carry buffer, so each
 * connection needs its own buffer and length, kept from call to call.
 */
#include "sim/ControlSocket.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

namespace tavro {

const char* const kControlSocketPath = "/run/control.sock";

// A path too long for sun_path is reached through its directory, opened here and named as
// /proc/self/fd/N. dirFd must therefore stay open until bind or connect is done; the caller closes
// it when it is not -1.
int makeSocketAddress(const char* hostPath, struct sockaddr_un* addr, int* dirFd) {
    *dirFd = -1;
    memset(addr, 0, sizeof *addr);
    addr->sun_family = AF_UNIX;
    size_t n = strlen(hostPath);
    if (n < sizeof addr->sun_path) {
        memcpy(addr->sun_path, hostPath, n + 1);
        return 0;
    }
    const char* slash = strrchr(hostPath, '/');
    if (slash == nullptr || size_t(slash - hostPath) >= PATH_MAX) {
        errno = ENAMETOOLONG;
        return -1;
    }
    char dir[PATH_MAX];
    memcpy(dir, hostPath, size_t(slash - hostPath));
    dir[slash - hostPath] = '\0';
    int fd = open(dir[0] != '\0' ? dir : "/", O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return -1;
    int len = snprintf(addr->sun_path, sizeof addr->sun_path, "/proc/self/fd/%d/%s", fd, slash + 1);
    if (len < 0 || size_t(len) >= sizeof addr->sun_path) {
        close(fd);
        errno = ENAMETOOLONG;
        return -1;
    }
    *dirFd = fd;
    return 0;
}

int connectControlChannel(const char* rootDir) {
    char path[PATH_MAX];
    int n = snprintf(path, sizeof path, "%s%s", rootDir, kControlSocketPath);
    if (n < 0 || size_t(n) >= sizeof path) {
        errno = ENAMETOOLONG;
        return -1;
    }
    struct sockaddr_un addr;
    int dirFd = -1;
    if (makeSocketAddress(path, &addr, &dirFd) != 0) return -1;
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd >= 0 && connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        // close may change errno, and the caller needs the reason connect failed.
        int saved = errno;
        close(fd);
        fd = -1;
        errno = saved;
    }
    if (dirFd >= 0) close(dirFd);
    return fd;
}

// carry must hold kControlLineMax bytes. Answers the line's length, -2 for a line too long, which
// is dropped so that reading can go on with the next, or -1 at the end or on a read error.
int readSocketLine(int fd, char* carry, int* carryLen, char* line, int size) {
    bool skipping = false;
    for (;;) {
        char* nl = static_cast<char*>(memchr(carry, '\n', size_t(*carryLen)));
        if (nl != nullptr) {
            int len = int(nl - carry);
            int rest = *carryLen - len - 1;
            bool fits = !skipping && len < size;
            if (fits) {
                memcpy(line, carry, size_t(len));
                if (len > 0 && line[len - 1] == '\r') --len;
                line[len] = '\0';
            }
            memmove(carry, nl + 1, size_t(rest));
            *carryLen = rest;
            return fits ? len : -2;
        }
        if (*carryLen >= kControlLineMax) {
            skipping = true;  // no line end in sight: drop what we hold and keep looking
            *carryLen = 0;
        }
        ssize_t n = read(fd, carry + *carryLen, size_t(kControlLineMax - *carryLen));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // A last line without its line end still counts.
            if (*carryLen > 0 && !skipping && *carryLen < size) {
                memcpy(line, carry, size_t(*carryLen));
                line[*carryLen] = '\0';
                int len = *carryLen;
                *carryLen = 0;
                return len;
            }
            return -1;
        }
        *carryLen += int(n);
    }
}

int writeAll(int fd, const char* bytes, size_t n) {
    while (n > 0) {
        // MSG_NOSIGNAL turns a closed peer into an error instead of a SIGPIPE that could end the
        // process.
        ssize_t w = send(fd, bytes, n, MSG_NOSIGNAL);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return -1;
        bytes += w;
        n -= size_t(w);
    }
    return 0;
}

// The character after the word decides: "ok 3 views" is a status line, "okay" is not.
bool isStatusLine(const char* line) {
    if (strncmp(line, "ok", 2) == 0) return line[2] == '\0' || line[2] == ' ';
    if (strncmp(line, "error", 5) == 0) return line[5] == '\0' || line[5] == ' ';
    return false;
}

}  // namespace tavro

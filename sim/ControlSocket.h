// The control channel's socket: a UNIX stream socket at /run/control.sock in the device
// root, one command a line, each answered by data lines (indented by two spaces) and one
// status line, "ok ..." or "error REASON".
#pragma once

#include <stddef.h>
#include <sys/socket.h>
#include <sys/un.h>

namespace tavro {

extern const char* const kControlSocketPath;  // device path
const int kControlLineMax = 8192;

// A socket address for a host path; paths too long for sun_path go through an open
// descriptor of their folder (/proc/self/fd/N/name), kept in dirFd (close it after the
// bind or connect; -1 when unused). Answers 0 or -1.
int makeSocketAddress(const char* hostPath, struct sockaddr_un* addr, int* dirFd);

// Client side: connects to the channel of the root at rootDir (a host folder). Answers
// the socket, or -1 with errno set.
int connectControlChannel(const char* rootDir);

// Reads one line (without its line end) of at most size - 1 bytes from a socket, using
// carry (kControlLineMax + 1 bytes, *carryLen bytes held) for what follows it. Answers
// the length, -1 at the end or on an error, -2 for a line too long (it is skipped).
int readSocketLine(int fd, char* carry, int* carryLen, char* line, int size);

// Writes all bytes; answers 0 or -1.
int writeAll(int fd, const char* bytes, size_t n);

// The status line of an answer: begins with "ok" or "error" followed by a space or its end.
bool isStatusLine(const char* line);

}  // namespace tavro

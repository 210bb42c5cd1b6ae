#include "sim/ControlChannel.h"

#include <errno.h>
#include <limits.h>
#include <pthread.h>
#include <stdio.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <atomic>

#include "app/Party.h"
#include "app/ViewManager.h"
#include "platform/DevicePath.h"
#include "playback/Playinglist.h"
#include "runtime/Log.h"
#include "runtime/Message.h"
#include "runtime/Mutex.h"
#include "runtime/Thread.h"
#include "sim/ControlRequests.h"
#include "sim/ControlSocket.h"
#include "sim/InputInjector.h"
#include "sim/ScreenCapture.h"
#include "sim/VirtualBoard.h"

namespace tavro {

// Runs the command, leaves the answer, and tells whether the process should end after the
// answer went out.
int executeControlCommand(const char* line, std::string* answer, bool* quitAfter);
void performQuit();

namespace {

const int kMaxConnections = 8;
// With every connection taken, one that has sat without a command this long is dropped
// for a new client: one stuck script never locks the others out.
const uint32_t kIdleDropMs = 3000;
// How long an end of the program (the board powered off or rebooted) waits for the
// commands in flight to be answered.
const uint32_t kAnswerGraceMs = 2000;

// The open connections, under gConnectionMutex. A connection's thread blocks in its
// read; the listener drops an idle one by shutting its socket down, which ends that read.
struct Connection {
    int fd = -1;
    uint32_t lastActive = 0;
    bool busy = false;   // running a command (wait-idle may take seconds)
    pthread_t thread{};  // the connection's thread, while busy
};
Mutex gConnectionMutex;
Connection gConnections[kMaxConnections];

// Listener thread: a free slot for fd, dropping the longest idle connection when every
// slot is taken. Answers the slot, or -1 when all are taken and none is idle enough.
int takeSlot(int fd) {
    MutexGuard guard(gConnectionMutex);
    uint32_t now = Time::getMillisecond();
    int idlest = -1;
    for (int i = 0; i < kMaxConnections; ++i) {
        Connection& c = gConnections[i];
        if (c.fd < 0) {
            c.fd = fd;
            c.lastActive = now;
            c.busy = false;
            return i;
        }
        if (!c.busy && now - c.lastActive >= kIdleDropMs &&
            (idlest < 0 || c.lastActive < gConnections[idlest].lastActive))
            idlest = i;
    }
    if (idlest < 0) return -1;
    LOG_WARN("control channel: too many clients, dropped one idle for %u ms",
             unsigned(now - gConnections[idlest].lastActive));
    // Its thread sees the end of its stream and closes the socket itself; the slot is
    // handed over at once.
    shutdown(gConnections[idlest].fd, SHUT_RDWR);
    gConnections[idlest] = Connection();
    gConnections[idlest].fd = fd;
    gConnections[idlest].lastActive = now;
    return idlest;
}

// Connection thread: marks its slot (still its own when it holds fd).
void markSlot(int slot, int fd, bool busy) {
    MutexGuard guard(gConnectionMutex);
    Connection& c = gConnections[slot];
    if (c.fd != fd) return;
    c.busy = busy;
    if (busy) c.thread = pthread_self();
    c.lastActive = Time::getMillisecond();
}

void freeSlot(int slot, int fd) {
    MutexGuard guard(gConnectionMutex);
    if (gConnections[slot].fd == fd) gConnections[slot] = Connection();
}

struct ConnectionStart {
    int fd;
    int slot;
};

// Requests wait here until the application thread services the channel.
struct Pending {
    AppRequest* request;
    Pending* next;
};

Mutex gRequestMutex;
pthread_cond_t gRequestDone = PTHREAD_COND_INITIALIZER;
Pending* gPending = nullptr;
ControlHooks* gHooks = nullptr;
std::atomic<bool> gServiced{false};
int gListenFd = -1;
std::atomic<int> gListenGeneration{0};
char gSocketPath[PATH_MAX];

void runRequest(AppRequest* r, bool onApplicationThread) {
    switch (r->kind) {
        case APP_VIEWS:
            // Views are built and renamed by the application thread: never walked from
            // another one.
            r->result = onApplicationThread && gHooks != nullptr
                            ? gHooks->listViews(r->views, r->capacity)
                            : -1;
            break;
        case APP_SETTLED: {
            // A player whose loop has not run yet is still starting: its empty stack and
            // queue say nothing about being settled.
            bool settled = onApplicationThread && (gHooks == nullptr || gHooks->isSettled());
            r->result = settled && gMessageQueue.count() == 0 ? 1 : 0;
            break;
        }
        case APP_CAPTURE:
            r->result = captureScreen(&r->pixels, &r->width, &r->height, !onApplicationThread);
            break;
        case APP_QUIT:
            if (gHooks != nullptr) {
                gHooks->quit();
            } else {
                gMessageQueue.postMessage(nullptr, VM_QUIT, 0, 0);
            }
            r->result = 0;
            break;
    }
}

void addMs(struct timespec* ts, int ms) {
    ts->tv_sec += ms / 1000;
    ts->tv_nsec += long(ms % 1000) * 1000000L;
    if (ts->tv_nsec >= 1000000000L) {
        ts->tv_sec += 1;
        ts->tv_nsec -= 1000000000L;
    }
}

void kernelListenerSink(const char* message, int length, void*) {
    gViewManager.mKernelListener.processInfo(message, length);
}

void* connectionRoutine(void* arg) {
    ConnectionStart start = *static_cast<ConnectionStart*>(arg);
    delete static_cast<ConnectionStart*>(arg);
    int fd = start.fd;
    static thread_local char carry[kControlLineMax + 1];
    static thread_local char line[kControlLineMax + 1];
    int carryLen = 0;
    for (;;) {
        int n = readSocketLine(fd, carry, &carryLen, line, sizeof line);
        if (n == -1) break;
        std::string answer;
        bool quitAfter = false;
        if (n == -2) {
            answer = "error line too long\n";
        } else if (n == 0) {
            continue;
        } else {
            markSlot(start.slot, fd, true);
            executeControlCommand(line, &answer, &quitAfter);
        }
        if (writeAll(fd, answer.data(), answer.size()) != 0) break;
        markSlot(start.slot, fd, false);
        if (quitAfter) {
            performQuit();
            break;
        }
    }
    // Freed before the close, so the listener never shuts down a reused descriptor.
    freeSlot(start.slot, fd);
    close(fd);
    return nullptr;
}

bool peerIsOwner(int fd) {
    struct ucred cred;
    socklen_t len = sizeof cred;
    if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0) return false;
    return cred.uid == geteuid();
}

struct Listener {
    int fd;
    int generation;
};

void* listenRoutine(void* arg) {
    Listener self = *static_cast<Listener*>(arg);
    delete static_cast<Listener*>(arg);
    for (;;) {
        int fd = accept4(self.fd, nullptr, nullptr, SOCK_CLOEXEC);
        if (gListenGeneration.load() != self.generation) {
            if (fd >= 0) close(fd);
            close(self.fd);
            return nullptr;
        }
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED) continue;
            LOG_ERROR("control channel: accept failed: %s", strerror(errno));
            sleep(100);
            continue;
        }
        if (!peerIsOwner(fd)) {
            LOG_ERROR("control channel: refused a client of another user");
            close(fd);
            continue;
        }
        int slot = takeSlot(fd);
        if (slot < 0) {
            static const char busy[] = "error too many clients\n";
            writeAll(fd, busy, sizeof busy - 1);
            close(fd);
            continue;
        }
        pthread_t thread;
        pthread_attr_t attr;
        pthread_attr_init(&attr);
        pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
        // The thread owns its start record.
        ConnectionStart* start = new ConnectionStart{fd, slot};
        if (pthread_create(&thread, &attr, connectionRoutine, start) != 0) {
            delete start;
            freeSlot(slot, fd);
            close(fd);
        }
        pthread_attr_destroy(&attr);
    }
    return nullptr;
}

}  // namespace

ControlHooks::~ControlHooks() = default;

void ControlHooks::quit() {
    // One quit for every running loop: an open question answers 0 (nothing confirmed)
    // and the main loop ends after it.
    int loops = gApplication != nullptr ? gApplication->loopDepth() : 0;
    for (int i = 0; i < (loops > 1 ? loops : 1); ++i)
        gMessageQueue.postMessage(nullptr, VM_QUIT, 0, 0);
}

void ControlHooks::saveForForcedExit() {
    if (gPlayinglist != nullptr) gPlayinglist->saveForExit(0);
}

void saveForForcedExit() {
    ControlHooks* hooks;
    {
        MutexGuard guard(gRequestMutex);
        hooks = gHooks;
    }
    if (hooks != nullptr) {
        hooks->saveForForcedExit();
    } else if (gPlayinglist != nullptr) {
        gPlayinglist->saveForExit(0);
    }
}

void setControlHooks(ControlHooks* hooks) {
    MutexGuard guard(gRequestMutex);
    gHooks = hooks;
}

void installDefaultControlHooks(ControlHooks* hooks) {
    MutexGuard guard(gRequestMutex);
    if (gHooks == nullptr) gHooks = hooks;
}

int askApplication(AppRequest* request, int timeoutMs) {
    request->done = false;
    // A player still starting up has no screen to ask about yet: wait for its loop. One
    // whose loop never serves us is answered from here after the wait (quit at once).
    uint32_t start = Time::getMillisecond();
    if (request->kind != APP_QUIT)
        while (!gServiced.load() && Time::getMillisecond() - start < uint32_t(timeoutMs)) sleep(10);
    if (!gServiced.load()) {
        MutexGuard guard(gRequestMutex);
        runRequest(request, false);
        request->done = true;
        return 0;
    }
    Pending entry{request, nullptr};
    MutexGuard guard(gRequestMutex);
    Pending** tail = &gPending;
    while (*tail != nullptr) tail = &(*tail)->next;
    *tail = &entry;
    gMessageQueue.wake();
    struct timespec deadline;
    clock_gettime(CLOCK_REALTIME, &deadline);
    addMs(&deadline, timeoutMs);
    while (!request->done) {
        int rc = pthread_cond_timedwait(&gRequestDone, gRequestMutex.native(), &deadline);
        if (rc != ETIMEDOUT || request->done) continue;
        // Still queued: withdraw it. Taken already: it is running, wait for it.
        for (Pending** p = &gPending; *p != nullptr; p = &(*p)->next) {
            if (*p == &entry) {
                *p = entry.next;
                return -1;
            }
        }
        while (!request->done) pthread_cond_wait(&gRequestDone, gRequestMutex.native());
    }
    return 0;
}

void serviceControlChannel() {
    gServiced.store(true);
    MutexGuard guard(gRequestMutex);
    if (gPending == nullptr) return;
    // The lock stays held while requests run: they are short, and a waiter that timed out
    // must see either "still queued" or "done", never a request half run.
    while (gPending != nullptr) {
        Pending* p = gPending;
        gPending = p->next;
        runRequest(p->request, true);
        p->request->done = true;
    }
    pthread_cond_broadcast(&gRequestDone);
}

void finishControlAnswers() {
    uint32_t start = Time::getMillisecond();
    for (;;) {
        bool inFlight = false;
        {
            MutexGuard guard(gConnectionMutex);
            for (const Connection& c : gConnections)
                if (c.fd >= 0 && c.busy && !pthread_equal(c.thread, pthread_self()))
                    inFlight = true;
        }
        if (!inFlight) return;
        if (Time::getMillisecond() - start >= kAnswerGraceMs) {
            LOG_WARN("control channel: ending with a command still unanswered");
            return;
        }
        sleep(5);
    }
}

int pendingInputBytes() {
    return gInputInjector.pendingBytes();
}

int startControlChannel() {
    if (gListenFd >= 0) return 0;
    if (deviceRoot()[0] == '\0') {
        LOG_ERROR("control channel needs a device root");
        return -1;
    }
    gVirtualBoard.setDefaultUeventSink(kernelListenerSink, nullptr);
    VirtualBoard::makeParents(kControlSocketPath);
    char path[PATH_MAX];
    if (mapDevicePath(kControlSocketPath, path, sizeof path) != 0) return -1;
    struct sockaddr_un addr;
    int dirFd = -1;
    if (makeSocketAddress(path, &addr, &dirFd) != 0) {
        LOG_ERROR("control channel: bad socket path %s", path);
        return -1;
    }
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        if (dirFd >= 0) close(dirFd);
        return -1;
    }
    // A socket left by a player that ended is stale; one that answers is in use.
    if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
        LOG_ERROR("control channel: another player serves %s", path);
        close(fd);
        if (dirFd >= 0) close(dirFd);
        return -2;
    }
    close(fd);
    unlink(path);
    fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int rc = fd < 0 ? -1 : bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    if (rc == 0) chmod(path, 0600);
    if (rc == 0) rc = listen(fd, 8);
    if (dirFd >= 0) close(dirFd);
    if (rc != 0) {
        LOG_ERROR("control channel: can't serve %s: %s", path, strerror(errno));
        if (fd >= 0) close(fd);
        return -1;
    }
    gListenFd = fd;
    snprintf(gSocketPath, sizeof gSocketPath, "%s", path);
    pthread_t thread;
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
    // The thread owns its listener record.
    Listener* listener = new Listener{fd, gListenGeneration.load()};
    rc = pthread_create(&thread, &attr, listenRoutine, listener);
    pthread_attr_destroy(&attr);
    if (rc != 0) {
        delete listener;
        LOG_ERROR("control channel: no thread");
        close(fd);
        gListenFd = -1;
        return -1;
    }
    LOG_INFO("control channel at %s", path);
    gInputInjector.open();
    return 0;
}

void stopControlChannel() {
    if (gListenFd < 0) return;
    ++gListenGeneration;
    // Wakes the accept; the listener sees the new generation and closes its socket.
    shutdown(gListenFd, SHUT_RDWR);
    gListenFd = -1;
    unlink(gSocketPath);
    gInputInjector.close();
}

int runControlCommand(const char* line, std::string* answer) {
    bool quitAfter = false;
    int rc = executeControlCommand(line, answer, &quitAfter);
    if (quitAfter) performQuit();
    return rc;
}

}  // namespace tavro

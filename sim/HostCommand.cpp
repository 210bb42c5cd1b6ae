/*
 * Starts host programs with posix_spawnp and collects their exit statuses. spawn launches a child
 * and waitFor reaps it; runHostProgram does this once, while runHostPrograms keeps a bounded queue
 * of children, oldest first.
 */
#include "sim/HostCommand.h"

#include <errno.h>
#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace tavro {

namespace {

pid_t spawn(const std::vector<std::string>& argv) {
    if (argv.empty()) return -1;
    std::vector<char*> args;
    // Borrowed pointers: argv must stay unchanged until the spawn call returns.
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    // Setting the variable to an empty value also keeps the output visible.
    if (getenv("TAVRO_VERBOSE") == nullptr) {
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    }
    pid_t pid = -1;
    int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return rc == 0 ? pid : -1;
}

int waitFor(pid_t pid) {
    int status = 0;
    // A signal may interrupt the wait; giving up then would leave the child unreaped.
    while (waitpid(pid, &status, 0) < 0)
        if (errno != EINTR) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

int runHostProgram(const std::vector<std::string>& argv) {
    pid_t pid = spawn(argv);
    return pid < 0 ? -1 : waitFor(pid);
}

int runHostPrograms(const std::vector<std::vector<std::string>>& jobs, int parallel) {
    if (parallel < 1) parallel = 1;
    std::vector<pid_t> running;
    int failed = 0;
    size_t next = 0;
    while (next < jobs.size() || !running.empty()) {
        while (next < jobs.size() && int(running.size()) < parallel) {
            pid_t pid = spawn(jobs[next++]);
            // A program that can't start counts as failed and takes no slot, so the queue moves
            // on.
            if (pid < 0) {
                ++failed;
            } else {
                running.push_back(pid);
            }
        }
        // Happens when the remaining jobs all failed to start; there is no child to wait for.
        if (running.empty()) continue;
        // The oldest first: never reap a child that is not one of ours.
        if (waitFor(running.front()) != 0) ++failed;
        running.erase(running.begin());
    }
    return failed;
}

}  // namespace tavro

// Volume scans of generated cards of 2,000 and 20,000 distinct songs (scripts/make-corpus.py:
// nineteen kinds of file, tags in several scripts, covers, a cue album, junk) through the
// tavro-scan tool, the library's own threads and statements: a full scan into an empty
// library, then an unchanged rescan. When mpd and mpc are installed, MPD builds its
// database from the same folder in the same run, and the ratios are printed beside.
// The corpus is kept in TAVRO_BENCH_CORPUS (default: the build folder's bench-corpus).
// The pinned runs hold each program to one core of its own (taskset), as on a device with
// few cores: what a scan costs a core, side by side.
// Scan times are the tool's own (from the scan's start to its end, as in the player,
// which starts no process for a scan), like MPD's, whose server is running; the process
// times, with loading the program and its libraries, are printed beside.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <ftw.h>
#include <limits.h>
#include <signal.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

extern char** environ;

namespace {

double nowSeconds() {
    struct timeval tv;
    gettimeofday(&tv, nullptr);
    return double(tv.tv_sec) + double(tv.tv_usec) / 1e6;
}

struct Outcome {
    int status = -1;
    double seconds = 0;
    double cpuSeconds = 0;  // user + system
    long peakKb = 0;
    std::string out;
};

// Runs a program without a shell, its output captured when asked.
Outcome run(const std::vector<std::string>& argv, bool capture = false) {
    Outcome o;
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    int fds[2] = {-1, -1};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (capture && pipe(fds) == 0) {
        posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
    } else {
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    }
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    double t0 = nowSeconds();
    pid_t pid;
    int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (fds[1] >= 0) {
        close(fds[1]);
        char buf[4096];
        ssize_t n;
        while (rc == 0 && (n = read(fds[0], buf, sizeof buf)) > 0) o.out.append(buf, size_t(n));
        close(fds[0]);
    }
    if (rc != 0) return o;
    int status = 0;
    struct rusage ru;
    if (wait4(pid, &status, 0, &ru) < 0) return o;
    o.seconds = nowSeconds() - t0;
    o.cpuSeconds = double(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) +
                   double(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
    o.peakKb = ru.ru_maxrss;
    o.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return o;
}

std::string exeDir() {
    char self[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return ".";
    self[n] = '\0';
    std::string dir(self);
    return dir.substr(0, dir.rfind('/'));  // build/bench
}

std::string buildDir() {
    std::string dir = exeDir();
    return dir.substr(0, dir.rfind('/'));
}

bool onPath(const char* program) {
    const char* path = getenv("PATH");
    std::string all = path ? path : "";
    size_t start = 0;
    while (start <= all.size()) {
        size_t end = all.find(':', start);
        if (end == std::string::npos) end = all.size();
        std::string candidate = all.substr(start, end - start) + "/" + program;
        if (access(candidate.c_str(), X_OK) == 0) return true;
        start = end + 1;
    }
    return false;
}

int removeEntry(const char* path, const struct stat*, int, struct FTW*) {
    return remove(path);
}

struct TempDir {
    std::string path;
    TempDir() {
        char templ[] = "/tmp/tavro-bench-scan.XXXXXX";
        path = mkdtemp(templ) ? templ : "";
    }
    ~TempDir() {
        if (!path.empty()) nftw(path.c_str(), removeEntry, 16, FTW_DEPTH | FTW_PHYS);
    }
};

// The generated card of `songs` songs (made once, then reused); empty on failure.
std::string corpus(int songs) {
    const char* env = getenv("TAVRO_BENCH_CORPUS");
    std::string base = env && *env ? env : buildDir() + "/bench-corpus";
    mkdir(base.c_str(), 0755);
    std::string out = base + "/songs-" + std::to_string(songs);
    Outcome made = run({"python3", std::string(TAVRO_SOURCE_DIR) + "/scripts/make-corpus.py",
                        "--out", out, "--songs", std::to_string(songs)});
    return made.status == 0 ? out + "/card" : "";
}

int parseField(const std::string& text, const char* key) {
    size_t p = text.find(key);
    return p == std::string::npos ? -1 : atoi(text.c_str() + p + strlen(key));
}

struct Figures {
    double full = 0, fullCpu = 0, rescan = 0, rescanCpu = 0;
    double fullProcess = 0, rescanProcess = 0;
    long peakKb = 0;
    int rows = -1;
    int rescanRead = -1, rescanNewIds = -1, rescanRows = -1;
    bool ok = false;
};

// The argv run on one core when core >= 0 (taskset), else as it is.
std::vector<std::string> onCore(int core, std::vector<std::string> argv) {
    if (core < 0) return argv;
    argv.insert(argv.begin(), {"taskset", "-c", std::to_string(core)});
    return argv;
}

Figures tavroScan(const std::string& card, int core) {
    Figures f;
    TempDir root;
    std::string tool = buildDir() + "/tavro-scan";
    mkdir((root.path + "/mnt").c_str(), 0755);
    mkdir((root.path + "/data").c_str(), 0755);
    if (symlink(card.c_str(), (root.path + "/mnt/firstsd").c_str()) != 0) return f;
    setenv("TAVRO_LOG_STDERR", "0", 1);
    Outcome full = run(onCore(core, {tool, "--root", root.path, "/mnt/firstsd"}), true);
    // The unchanged rescan as the player runs it (settings, card dialog).
    Outcome again = run(onCore(core, {tool, "--root", root.path, "/mnt/firstsd"}), true);
    f.ok = full.status == 0 && again.status == 0;
    f.rescanRead = parseField(again.out, "read=");
    f.rescanNewIds = parseField(again.out, "new_ids=");
    f.rescanRows = parseField(again.out, "rows=");
    f.full = parseField(full.out, "time=") / 1000.0;
    f.fullProcess = full.seconds;
    f.fullCpu = full.cpuSeconds;
    f.peakKb = full.peakKb;
    f.rescan = parseField(again.out, "time=") / 1000.0;
    f.rescanProcess = again.seconds;
    f.rescanCpu = again.cpuSeconds;
    f.rows = parseField(full.out, "rows=");
    return f;
}

// Clock ticks of user and system time of a process so far.
double processCpu(pid_t pid) {
    std::string path = "/proc/" + std::to_string(pid) + "/stat";
    FILE* f = fopen(path.c_str(), "r");
    if (f == nullptr) return 0;
    char text[2048];
    size_t n = fread(text, 1, sizeof text - 1, f);
    fclose(f);
    text[n] = '\0';
    // Fields after the command name, which sits in parentheses and may hold spaces.
    const char* p = strrchr(text, ')');
    if (p == nullptr) return 0;
    unsigned long utime = 0, stime = 0;
    if (sscanf(p + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %lu %lu", &utime, &stime) != 2)
        return 0;
    return double(utime + stime) / double(sysconf(_SC_CLK_TCK));
}

bool writeText(const std::string& path, const std::string& text) {
    FILE* f = fopen(path.c_str(), "w");
    if (f == nullptr) return false;
    bool ok = fputs(text.c_str(), f) >= 0;
    return fclose(f) == 0 && ok;
}

std::string mpdConfig(const std::string& dir, const std::string& music) {
    return "music_directory \"" + music + "\"\ndb_file \"" + dir + "/db\"\nlog_file \"" + dir +
           "/log\"\nbind_to_address \"" + dir +
           "/socket\"\nauto_update \"no\"\n"
           "audio_output {\n  type \"null\"\n  name \"null\"\n}\n";
}

// MPD as a server of its own: started on an empty database, then one update builds the
// database from the card and a second finds nothing changed.
Figures mpdScan(const std::string& card, int core) {
    Figures f;
    TempDir dir;
    std::string empty = dir.path + "/empty";
    mkdir(empty.c_str(), 0755);
    std::string socket = dir.path + "/socket";
    // A first start over an empty folder leaves a valid empty database behind.
    for (int pass = 0; pass < 2; ++pass) {
        std::string conf = dir.path + "/mpd.conf";
        if (!writeText(conf, mpdConfig(dir.path, pass == 0 ? empty : card))) return f;
        std::vector<std::string> argv = onCore(core, {"mpd", "--no-daemon", conf});
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        pid_t pid;
        int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        if (rc != 0) return f;
        bool ready = false;
        for (int i = 0; i < 500 && !ready; ++i) {
            ready = run({"mpc", "-h", socket, "status"}).status == 0;
            if (!ready) usleep(10000);
        }
        if (ready && pass == 1) {
            double cpu0 = processCpu(pid);
            Outcome full = run({"mpc", "-h", socket, "update", "--wait"});
            double cpu1 = processCpu(pid);
            Outcome again = run({"mpc", "-h", socket, "update", "--wait"});
            double cpu2 = processCpu(pid);
            Outcome stats = run({"mpc", "-h", socket, "stats"}, true);
            f.ok = full.status == 0 && again.status == 0;
            f.full = full.seconds;
            f.fullCpu = cpu1 - cpu0;
            f.rescan = again.seconds;
            f.rescanCpu = cpu2 - cpu1;
            f.rows = parseField(stats.out, "Songs:");
        }
        kill(pid, SIGTERM);
        int status;
        waitpid(pid, &status, 0);
        if (!ready) return f;
    }
    return f;
}

// state.range(0): songs; state.range(1): 1 pins tavro-scan and MPD to a core each.
void scanCard(benchmark::State& state) {
    int songs = static_cast<int>(state.range(0));
    const bool pinned = state.range(1) == 1;
    const long cores = sysconf(_SC_NPROCESSORS_ONLN);
    if (pinned && (cores < 2 || !onPath("taskset"))) {
        state.SkipWithError("pinning needs two cores and taskset");
        return;
    }
    const int tavroCore = pinned ? int(cores - 1) : -1;
    const int mpdCore = pinned ? int(cores - 2) : -1;
    std::string card = corpus(songs);
    if (card.empty()) {
        state.SkipWithError("the corpus could not be made (python3, ffmpeg)");
        return;
    }
    bool withMpd = onPath("mpd") && onPath("mpc");
    for (auto _ : state) {
        Figures t = tavroScan(card, tavroCore);
        if (!t.ok) {
            state.SkipWithError("tavro-scan failed");
            return;
        }
        state.counters["songs"] = songs;
        state.counters["rows"] = t.rows;
        state.counters["full_s"] = t.full;
        state.counters["songs_per_s"] = songs / t.full;
        state.counters["cpu_ms_per_song"] = 1000.0 * t.fullCpu / songs;
        state.counters["peak_kb"] = double(t.peakKb);
        state.counters["rescan_s"] = t.rescan;
        state.counters["full_process_s"] = t.fullProcess;
        state.counters["rescan_process_s"] = t.rescanProcess;
        state.counters["rescan_cpu_s"] = t.rescanCpu;
        printf("\n%d songs%s %10s %10s %12s %12s\n", songs,
               pinned ? ", one core each" : "         ", "full s", "songs/s", "CPU ms/song",
               "rescan s");
        printf("  tavro-scan     %10.2f %10.0f %12.3f %12.3f   (%d rows, peak %ld KB)\n", t.full,
               songs / t.full, 1000.0 * t.fullCpu / songs, t.rescan, t.rows, t.peakKb);
        printf("  (process)      %10.2f %10s %12s %12.3f\n", t.fullProcess, "", "",
               t.rescanProcess);
        printf("  unchanged rescan: %d files read, %d rows (%d new ids)\n", t.rescanRead,
               t.rescanRows, t.rescanNewIds);
        state.counters["rescan_files_read"] = t.rescanRead;
        state.counters["rescan_new_ids"] = t.rescanNewIds;
        if (!withMpd) {
            printf("  MPD            skipped: mpd and mpc are not installed\n");
            continue;
        }
        Figures m = mpdScan(card, mpdCore);
        if (!m.ok) {
            printf("  MPD            failed to run\n");
            continue;
        }
        printf("  MPD            %10.2f %10.0f %12.3f %12.3f   (%d songs)\n", m.full,
               songs / m.full, 1000.0 * m.fullCpu / songs, m.rescan, m.rows);
        printf("  tavro vs MPD   songs/s x%.2f, CPU per song x%.2f, unchanged rescan time x%.2f\n",
               m.full / t.full, t.fullCpu / m.fullCpu, t.rescan / m.rescan);
        state.counters["mpd_full_s"] = m.full;
        state.counters["mpd_songs_per_s"] = songs / m.full;
        state.counters["mpd_cpu_ms_per_song"] = 1000.0 * m.fullCpu / songs;
        state.counters["mpd_rescan_s"] = m.rescan;
        state.counters["speed_vs_mpd"] = m.full / t.full;
        state.counters["cpu_vs_mpd"] = t.fullCpu / m.fullCpu;
        state.counters["rescan_vs_mpd"] = t.rescan / m.rescan;
    }
}

BENCHMARK(scanCard)
    ->ArgNames({"songs", "pinned"})
    ->Args({2000, 0})
    ->Args({20000, 0})
    ->Args({20000, 1})
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

}  // namespace

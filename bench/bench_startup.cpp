// The whole player on a large library, as a user meets it: 20,000 songs in the library,
// all of them queued. Start-up to the first frame on a first start and on a restart of
// the same root, the memory held once the queue is in (RSS and peak), the wake-ups a
// second and the CPU with the screen blanked, playing and paused, and RSS over a long
// run of track changes. Runs the build's tavro (beside this program's folder) headless
// on a root in /tmp.
#include <benchmark/benchmark.h>
#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <signal.h>
#include <spawn.h>
#include <sqlite3.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <string>
#include <vector>

extern char** environ;

namespace {

const int kLibrarySongs = 20000;
const int kQueueSongs = 20000;
// Longer than the playing it has to cover: one second to settle plus kPlaySeconds makes 31 s, so a
// song started by the play key does not end inside the measured window.
const int kSongSeconds = 45;
const int kPlaySeconds = 30;

// Cuts two names from the link's target: /b/bench/bench_startup gives /b/bench, then /b, where the
// player and its tools are looked for.
std::string buildDir() {
    char exe[4096];
    ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n <= 0) return ".";
    exe[n] = '\0';
    std::string dir = exe;
    dir = dir.substr(0, dir.rfind('/'));  // .../bench
    return dir.substr(0, dir.rfind('/'));
}

double nowMs() {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1000.0 + t.tv_nsec / 1e6;
}

// Runs a program quietly; answers its exit status (-1 when it could not run).
int run(const std::vector<std::string>& argv, const std::vector<std::string>& extraEnv = {},
        pid_t* background = nullptr) {
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    // The bench's own TAVRO_ variables are left out, so the shell it was started from cannot
    // change the measured player; only those in extraEnv arrive.
    std::vector<std::string> env = extraEnv;
    for (char** e = environ; *e != nullptr; ++e)
        if (strncmp(*e, "TAVRO_", 6) != 0) env.push_back(*e);
    // Taken only once env is complete: a push_back may move the strings and leave earlier pointers
    // dangling.
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(&e[0]);
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    // A name without a slash, such as ffmpeg or cp, is searched for in PATH. The result is an
    // error number, zero for success.
    int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return -1;
    // The child runs on and the caller owns its pid and must wait for it later; zero here means
    // only that it was started.
    if (background != nullptr) {
        *background = pid;
        return 0;
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Called by nftw for each entry; a result other than zero ends the walk. Folders can go only when
// empty, which is why the callers pass FTW_DEPTH: contents come before their folder.
int removeEntry(const char* path, const struct stat*, int, struct FTW*) {
    return remove(path);
}

bool exec(sqlite3* db, const char* sql) {
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

// A root whose library holds kLibrarySongs songs (links of one file, so every row's file
// exists and the start-up check keeps them) and whose queue holds the first kQueueSongs.
struct LargeRoot {
    // Set before anything is built, so the destructor clears up a half-made root as well.
    std::string path;
    bool ok = false;

    LargeRoot() {
        char tmpl[] = "/tmp/tavro-bench-startup-XXXXXX";
        if (mkdtemp(tmpl) == nullptr) return;
        // One level below the temporary folder, because freshCopy() puts root-run beside it and
        // the screenshot lands there too; removing the parent takes all of it.
        path = std::string(tmpl) + "/root";
        const std::string bin = buildDir();
        if (run({bin + "/tavro-mkroot", "--out", path, "--card1", "--link-system"}) != 0) return;
        const std::string card = path + "/cards/sd1";
        const std::string song = card + "/song.flac";
        if (run({"ffmpeg", "-loglevel", "error", "-nostdin", "-y", "-f", "lavfi", "-i",
                 "anoisesrc=d=" + std::to_string(kSongSeconds) + ":c=pink:r=44100:a=0.2", "-ac",
                 "2", "-sample_fmt", "s16", song}) != 0)
            return;
        sqlite3* db = nullptr;
        if (sqlite3_open((path + "/data/tavro.db").c_str(), &db) != SQLITE_OK) return;
        exec(db,
             "CREATE TABLE IF NOT EXISTS music(_id INTEGER PRIMARY KEY autoincrement,path "
             "TEXT,name TEXT,name_key TEXT,title TEXT,title_key TEXT,artist TEXT,artist_key "
             "TEXT,album TEXT,album_key TEXT,genre TEXT,genre_key TEXT,track INTEGER,img_path "
             "TEXT,coverimg_path TEXT,add_time INTEGER,duration INTEGER,inplay INTEGER,times "
             "INTEGER,iscue INTEGER,cuestart INTEGER,md5 TEXT,disc_num INTEGER)");
        // One transaction for all rows; otherwise SQLite would commit each of the 20,000 inserts
        // by itself, with its own sync to disk.
        exec(db, "BEGIN");
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db,
                           "insert into music(path,name,name_key,title,title_key,artist,"
                           "artist_key,album,album_key,genre,genre_key,track,add_time,duration,"
                           "inplay,times,iscue,cuestart,md5,disc_num) values(?1,?2,?2,?3,?3,?4,"
                           "?4,?5,?5,'Bench','bench',?6,0,?7,?8,1,0,0,?9,1)",
                           -1, &st, nullptr);
        // Song 12345, for example, is A123/12345.flac by Artist 345 on Album 1234, track 10,
        // outside the queue.
        for (int i = 0; i < kLibrarySongs; ++i) {
            char folder[64], name[64], devicePath[160], title[64], artist[32], album[32], md5[40];
            snprintf(folder, sizeof folder, "A%03d", i / 100);
            snprintf(name, sizeof name, "%05d.flac", i);
            std::string dir = card + "/" + folder;
            if (i % 100 == 0) mkdir(dir.c_str(), 0755);
            if (link(song.c_str(), (dir + "/" + name).c_str()) != 0) return;
            snprintf(devicePath, sizeof devicePath, "/mnt/firstsd/%s/%s", folder, name);
            snprintf(title, sizeof title, "Song %05d", i);
            snprintf(artist, sizeof artist, "Artist %03d", i % 400);
            snprintf(album, sizeof album, "Album %04d", i / 10);
            // i + 1 in 32 hex digits, different for each row: song 12345 ends in 303A.
            snprintf(md5, sizeof md5, "%032X", i + 1);
            sqlite3_bind_text(st, 1, devicePath, -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(st, 2, name, -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(st, 3, title, -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(st, 4, artist, -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(st, 5, album, -1, SQLITE_TRANSIENT);
            sqlite3_bind_int(st, 6, i % 12 + 1);
            sqlite3_bind_int(st, 7, kSongSeconds * 1000);
            // The place in the queue counts from 1, so song 0 gets 1 and song 4999 gets 5000; zero
            // keeps the rest out.
            sqlite3_bind_int(st, 8, i < kQueueSongs ? i + 1 : 0);
            sqlite3_bind_text(st, 9, md5, -1, SQLITE_TRANSIENT);
            sqlite3_step(st);
            // A stepped statement refuses new bindings until it is reset.
            sqlite3_reset(st);
        }
        sqlite3_finalize(st);
        exec(db, "COMMIT");
        sqlite3_close(db);
        // A language chosen earlier, so the first screen is now playing.
        db = nullptr;
        mkdir((path + "/data/tavro").c_str(), 0755);
        if (sqlite3_open((path + "/data/tavro/system.db").c_str(), &db) != SQLITE_OK) return;
        ok = exec(db,
                  "create table if not exists tavro(ID integer primary key autoincrement, "
                  "name char(32), content char(96))") &&
             exec(db, "insert into tavro values(NULL, 'system_language_id', '0')") &&
             exec(db, "insert into tavro values(NULL, 'system_backlight_off_time', '-1')");
        sqlite3_close(db);
    }
    // Goes up from the root to the temporary folder. FTW_PHYS makes the walk remove a symbolic
    // link itself and not enter what it points to, so linked files outside the root stay.
    ~LargeRoot() {
        if (!path.empty())
            nftw(path.substr(0, path.rfind('/')).c_str(), removeEntry, 16, FTW_DEPTH | FTW_PHYS);
    }
};

// Built at the first call and kept for the process, so both benchmarks share one fill; the
// destructor runs at exit.
LargeRoot& largeRoot() {
    static LargeRoot root;
    return root;
}

// The player on the root, ended with SIGKILL (as the tests do) when the object goes.
struct Running {
    pid_t pid = -1;
    std::string root;
    explicit Running(const std::string& r) : root(r) {
        // TAVRO_BENCH_LOG=FILE keeps the player's log for a look at what it did.
        const char* log = getenv("TAVRO_BENCH_LOG");
        run({buildDir() + "/tavro", "--root", r, "--display", "offscreen", "--audio", "null"},
            {std::string("TAVRO_LOG=") + (log != nullptr ? log : "/dev/null"),
             "TAVRO_LOG_STDERR=0"},
            &pid);
    }
    ~Running() {
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }
    int ctl(const std::vector<std::string>& command) {
        std::vector<std::string> argv = {buildDir() + "/tavroctl", "--root", root};
        argv.insert(argv.end(), command.begin(), command.end());
        return run(argv);
    }
    // utime + stime in clock ticks.
    long long cpuTicks() {
        std::string stat;
        FILE* f = fopen(("/proc/" + std::to_string(pid) + "/stat").c_str(), "r");
        if (f == nullptr) return -1;
        char buf[2048];
        size_t n = fread(buf, 1, sizeof buf - 1, f);
        fclose(f);
        buf[n] = '\0';
        const char* p = strrchr(buf, ')');
        if (p == nullptr) return -1;
        long long utime = 0, stime = 0;
        // Fields after the name: state(3) ... utime(14) stime(15).
        if (sscanf(p + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %lld %lld", &utime,
                   &stime) != 2)
            return -1;
        return utime + stime;
    }
    // A field of /proc/PID/status in kB (VmHWM, VmRSS, ...), or -1.
    long long statusKb(const char* field) const { return taskField("", field); }
    long long peakKb() const { return statusKb("VmHWM"); }
    long long rssKb() const { return statusKb("VmRSS"); }
    // Context switches of every thread so far: each one is a thread that slept and woke.
    long long wakeups() const {
        DIR* dir = opendir(("/proc/" + std::to_string(pid) + "/task").c_str());
        if (dir == nullptr) return -1;
        long long sum = 0;
        while (struct dirent* e = readdir(dir)) {
            if (e->d_name[0] == '.') continue;
            std::string task = std::string("/task/") + e->d_name;
            long long v = taskField(task, "voluntary_ctxt_switches");
            long long n = taskField(task, "nonvoluntary_ctxt_switches");
            if (v > 0) sum += v;
            if (n > 0) sum += n;
        }
        closedir(dir);
        return sum;
    }
    // Waits for the player to end by itself (after quit); false after ms.
    bool waitExit(int ms) {
        for (double start = nowMs(); nowMs() - start < ms; usleep(10000)) {
            if (waitpid(pid, nullptr, WNOHANG) == pid) {
                pid = -1;
                return true;
            }
        }
        return false;
    }
    // Waits until the player answers and has settled; false after 30 s.
    bool comeUp() {
        for (double start = nowMs(); ctl({"wait-idle", "20000"}) != 0;)
            if (nowMs() - start > 30000) return false;
        return true;
    }

private:
    long long taskField(const std::string& task, const char* field) const {
        FILE* f = fopen(("/proc/" + std::to_string(pid) + task + "/status").c_str(), "r");
        if (f == nullptr) return -1;
        char line[256];
        long long value = -1;
        size_t n = strlen(field);
        while (fgets(line, sizeof line, f) != nullptr)
            if (strncmp(line, field, n) == 0 && line[n] == ':') {
                value = atoll(line + n + 1);
                break;
            }
        fclose(f);
        return value;
    }
};

// A copy per run, so each start finds the stored state of a first boot after the fill.
std::string freshCopy() {
    const std::string from = largeRoot().path;
    const std::string to = from + "-run";
    std::string rm = to;
    // The old copy must go first: cp -a into an existing folder would put the new one inside it as
    // root-run/root. At the first call there is nothing to remove, and nftw's failure is ignored.
    nftw(rm.c_str(), removeEntry, 16, FTW_DEPTH | FTW_PHYS);
    // -a keeps hard links as links, so the copy holds one song's data and not 20,000 times that.
    run({"cp", "-a", from, to});
    return to;
}

// Milliseconds from the start until a frame was swapped ("ok" from screenshot; before
// that "no frame yet" or no channel), or -1 after 30 s.
double timeFirstFrame(Running& player, const std::string& root, double start) {
    const std::string shot = root + "/../frame.png";
    while (player.ctl({"screenshot", shot}) != 0)
        if (nowMs() - start > 30000) return -1;
    return nowMs() - start;
}

// Behind the first frame the queue loads: settled, and a while for the rest.
bool settle(Running& player) {
    if (!player.comeUp()) return false;
    sleep(3);
    return player.comeUp();
}

// What the player used over a stretch of seconds.
struct Usage {
    double seconds = 0;
    double cpuPercent = 0;  // of one core
    double wakeupsPerSecond = 0;
};

Usage measureFor(Running& player, int seconds) {
    long long ticks = player.cpuTicks();
    long long wakes = player.wakeups();
    double start = nowMs();
    sleep(seconds);
    Usage u;
    wakes = player.wakeups() - wakes;
    ticks = player.cpuTicks() - ticks;
    u.seconds = (nowMs() - start) / 1000.0;
    u.wakeupsPerSecond = double(wakes) / u.seconds;
    u.cpuPercent = 100.0 * double(ticks) / double(sysconf(_SC_CLK_TCK)) / u.seconds;
    return u;
}

// state.range(0): 0 a first start on a fresh copy, 1 a restart after a run that quit.
void BM_StartupToFirstFrame(benchmark::State& state) {
    if (!largeRoot().ok) {
        state.SkipWithError("could not build the large root");
        return;
    }
    const bool restart = state.range(0) == 1;
    double total = 0;
    long long rss = 0, peak = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::string root = freshCopy();
        if (restart) {
            Running first(root);
            if (!settle(first) || first.ctl({"quit"}) != 0 || !first.waitExit(10000)) {
                state.SkipWithError("the first run did not come up and quit");
                return;
            }
        }
        state.ResumeTiming();
        double start = nowMs();
        Running player(root);
        double ms = timeFirstFrame(player, root, start);
        if (ms < 0) {
            state.SkipWithError("no first frame within 30 s");
            return;
        }
        total += ms;
        state.SetIterationTime(ms / 1000.0);
        state.PauseTiming();
        if (!settle(player)) {
            state.SkipWithError("the player did not settle");
            return;
        }
        rss = player.rssKb();
        peak = player.peakKb();
        state.ResumeTiming();
    }
    state.counters["first_frame_ms"] = total / double(state.iterations());
    state.counters["rss_mb"] = double(rss) / 1024.0;
    state.counters["peak_rss_mb"] = double(peak) / 1024.0;
    state.counters["queued"] = kQueueSongs;
}
BENCHMARK(BM_StartupToFirstFrame)
    ->ArgName("restart")
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

// Wake-ups a second, CPU and the peak RSS over seconds on the now-playing screen of a
// fresh player, a song playing or paused, the screen lit or blanked.
void measureNowPlaying(benchmark::State& state, bool playing, bool blanked, int seconds) {
    if (!largeRoot().ok) {
        state.SkipWithError("could not build the large root");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        std::string root = freshCopy();
        Running player(root);
        if (!settle(player)) {
            state.SkipWithError("the player did not come up");
            return;
        }
        if (playing) player.ctl({"key", "play", "tap"});
        if (blanked) player.ctl({"key", "power", "tap"});
        sleep(1);
        state.ResumeTiming();
        Usage u = measureFor(player, seconds);
        state.SetIterationTime(u.seconds);
        state.counters["wakeups_per_s"] = u.wakeupsPerSecond;
        state.counters["cpu_percent"] = u.cpuPercent;
        state.counters["peak_rss_mb"] = double(player.peakKb()) / 1024.0;
    }
}

// Over 10 s with the screen blanked; state.range(0): 1 playing, 0 paused.
void BM_BlankedWakeups(benchmark::State& state) {
    measureNowPlaying(state, state.range(0) == 1, true, 10);
}
BENCHMARK(BM_BlankedWakeups)
    ->ArgName("playing")
    ->Arg(1)
    ->Arg(0)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

// While it plays on the now-playing screen, lit.
void BM_PlaybackOnNowPlaying(benchmark::State& state) {
    measureNowPlaying(state, true, false, kPlaySeconds);
}
BENCHMARK(BM_PlaybackOnNowPlaying)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

// RSS over a long run of track changes (the next key every two seconds while playing):
// at the start, the end and its growth. TAVRO_BENCH_SOAK_S sets the run (default 120 s).
void BM_RssOverTrackChanges(benchmark::State& state) {
    if (!largeRoot().ok) {
        state.SkipWithError("could not build the large root");
        return;
    }
    const char* soak = getenv("TAVRO_BENCH_SOAK_S");
    const int seconds = soak != nullptr && atoi(soak) > 0 ? atoi(soak) : 120;
    for (auto _ : state) {
        state.PauseTiming();
        std::string root = freshCopy();
        Running player(root);
        if (!settle(player)) {
            state.SkipWithError("the player did not come up");
            return;
        }
        player.ctl({"key", "play", "tap"});
        // A first round of changes fills what is filled once (covers, decoders).
        for (int i = 0; i < 5; ++i) {
            player.ctl({"key", "next", "tap"});
            sleep(2);
        }
        state.ResumeTiming();
        long long first = player.rssKb();
        long long low = first, high = first;
        double start = nowMs();
        int changes = 0;
        while (nowMs() - start < seconds * 1000.0) {
            player.ctl({"key", "next", "tap"});
            ++changes;
            sleep(2);
            long long now = player.rssKb();
            if (now < low) low = now;
            if (now > high) high = now;
        }
        long long last = player.rssKb();
        state.SetIterationTime((nowMs() - start) / 1000.0);
        state.counters["rss_start_mb"] = double(first) / 1024.0;
        state.counters["rss_end_mb"] = double(last) / 1024.0;
        state.counters["rss_low_mb"] = double(low) / 1024.0;
        state.counters["rss_high_mb"] = double(high) / 1024.0;
        state.counters["track_changes"] = changes;
    }
}
BENCHMARK(BM_RssOverTrackChanges)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

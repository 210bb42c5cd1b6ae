// Volume scans of generated cards of 2,000 and 20,000 files through the tavro-scan tool
// (the library's own threads and statements): a full scan, then an unchanged rescan.
// Prints files per second, rows, peak memory and the full scan's time against a plain
// sequential ffprobe of a sample of the same files.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <ftw.h>
#include <limits.h>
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

#include "library/AudioTagReader.h"

extern char** environ;

namespace {

double nowSeconds() {
    struct timeval tv;
    gettimeofday(&tv, nullptr);
    return double(tv.tv_sec) + double(tv.tv_usec) / 1e6;
}

// Runs a program without a shell; output captured when asked. Answers the exit status.
int run(const std::vector<std::string>& argv, std::string* out = nullptr, long* peakKb = nullptr) {
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    int fds[2] = {-1, -1};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (out && pipe(fds) == 0) {
        posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
    } else {
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    }
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid;
    int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (out && fds[1] >= 0) {
        close(fds[1]);
        char buf[4096];
        ssize_t n;
        while (rc == 0 && (n = read(fds[0], buf, sizeof buf)) > 0) out->append(buf, size_t(n));
        close(fds[0]);
    }
    if (rc != 0) return -1;
    int status = 0;
    struct rusage ru;
    if (wait4(pid, &status, 0, &ru) < 0) return -1;
    if (peakKb) *peakKb = ru.ru_maxrss;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string toolPath() {
    char self[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return "tavro-scan";
    self[n] = '\0';
    std::string dir(self);
    dir = dir.substr(0, dir.rfind('/'));  // build/bench
    return dir.substr(0, dir.rfind('/')) + "/tavro-scan";
}

int removeEntry(const char* path, const struct stat*, int, struct FTW*) {
    return remove(path);
}

// A device root whose first card holds `files` songs in folders of 100, each folder with
// a picture; the songs are hard links to a few one-second files made with ffmpeg.
struct Card {
    std::string root;
    std::vector<std::string> samples;  // host paths of some songs, for ffprobe

    explicit Card(int files) {
        char templ[] = "/tmp/tavro-bench-scan.XXXXXX";
        root = mkdtemp(templ) ? templ : "";
        std::string src = root + "/src";
        mkdir(src.c_str(), 0755);
        const char* kinds[][2] = {
            {"a.flac", "flac"}, {"b.mp3", "libmp3lame"}, {"c.ogg", "libvorbis"}};
        for (auto& k : kinds)
            run({"ffmpeg", "-y", "-loglevel", "error", "-f", "lavfi", "-i",
                 "sine=frequency=440:duration=1", "-c:a", k[1], "-metadata", "title=Bench",
                 "-metadata", "artist=Bench Artist", "-metadata", "album=Bench Album",
                 src + "/" + k[0]});
        run({"ffmpeg", "-y", "-loglevel", "error", "-f", "lavfi", "-i", "color=c=red:s=300x300",
             "-frames:v", "1", src + "/folder.jpg"});
        std::string card = root + "/mnt/firstsd";
        run({"mkdir", "-p", card, root + "/data", root + "/dev/block"});
        for (int i = 0; i < files; ++i) {
            std::string folder =
                card + "/Artist" + std::to_string(i / 1000) + "/Album" + std::to_string(i / 100);
            if (i % 100 == 0) {
                run({"mkdir", "-p", folder});
                link((src + "/folder.jpg").c_str(), (folder + "/folder.jpg").c_str());
            }
            const char* kind = kinds[i % 3][0];
            std::string dest = folder + "/song" + std::to_string(i) + std::string(kind).substr(1);
            link((src + "/" + kind).c_str(), dest.c_str());
            if (i % (files / 50) == 0) samples.push_back(dest);
        }
    }
    ~Card() {
        if (!root.empty()) nftw(root.c_str(), removeEntry, 16, FTW_DEPTH | FTW_PHYS);
    }
};

int parseField(const std::string& text, const char* key) {
    size_t p = text.find(key);
    return p == std::string::npos ? -1 : atoi(text.c_str() + p + strlen(key));
}

void scanCard(benchmark::State& state) {
    int files = static_cast<int>(state.range(0));
    Card card(files);
    std::string tool = toolPath();
    for (auto _ : state) {
        std::string out;
        long fullPeak = 0, rescanPeak = 0;
        double t0 = nowSeconds();
        int rc = run({tool, "--root", card.root, "/mnt/firstsd"}, &out, &fullPeak);
        double full = nowSeconds() - t0;
        if (rc != 0) {
            state.SkipWithError("tavro-scan failed");
            return;
        }
        int rows = parseField(out, "rows=");
        std::string again;
        t0 = nowSeconds();
        run({tool, "--root", card.root, "--rescan", "/mnt/firstsd"}, &again, &rescanPeak);
        double rescan = nowSeconds() - t0;

        double probeStart = nowSeconds();
        for (const std::string& s : card.samples)
            run({"ffprobe", "-v", "error", "-show_format", "-show_streams", s});
        double probePerFile = (nowSeconds() - probeStart) / double(card.samples.size());

        // The same probing in this process, one file after another: what four workers
        // spread over the cores compete with.
        double inStart = nowSeconds();
        for (const std::string& s : card.samples) {
            tavro::AudioTagReader reader;
            reader.open(s.c_str());
        }
        double inPerFile = (nowSeconds() - inStart) / double(card.samples.size());

        state.counters["files"] = files;
        state.counters["probe_seq_s"] = inPerFile * files;
        state.counters["full_vs_probe_seq"] = full / (inPerFile * files);
        state.counters["rows"] = rows;
        state.counters["rescan_rows"] = parseField(again, "rows=");
        state.counters["full_s"] = full;
        state.counters["full_files_per_s"] = files / full;
        state.counters["rescan_s"] = rescan;
        state.counters["rescan_files_per_s"] = files / rescan;
        state.counters["full_peak_kb"] = double(fullPeak);
        state.counters["rescan_peak_kb"] = double(rescanPeak);
        state.counters["ffprobe_seq_s"] = probePerFile * files;
        state.counters["full_vs_ffprobe"] = full / (probePerFile * files);
    }
}

BENCHMARK(scanCard)->Arg(2000)->Arg(20000)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

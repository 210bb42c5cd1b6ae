// Queue figures at library sizes: sorting the queue (a stable sort giving the order that
// swapping neighbours would), saving it into the music table in ordered and bulk form,
// restoring it on the loading thread; and the cost of an ordinary song start through the
// queue (which includes the fixed 100 ms settling sleep before each start). Prints
// milliseconds.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <memory>
#include <string>

#include "device/SettingProvider.h"
#include "library/AudioTagReader.h"
#include "library/MediaProvider.h"
#include "platform/DevicePath.h"
#include "playback/MediaPlayerService.h"
#include "playback/Playinglist.h"
#include "runtime/Note.h"
#include "sim/Simulator.h"

// Measures one playlist over a generated library held by a single World, which the first benchmark
// to run builds before its timed loop. Songs go into the library once, and each benchmark then
// refills or clears the shared queue itself, so what an earlier one left there does not count.
// Sorting, saving and restoring work on rows read back from the library, while the start benchmark
// queues a real audio file made by ffmpeg.
extern char** environ;

namespace {

const int kLibrary = 5000;

struct World {
    std::string root;
    tavro::Note note;
    tavro::mediaprovider library;
    tavro::SettingProvider settings;
    // Declared last so that it is destroyed first: the services it is built from point at note,
    // library and settings above.
    std::unique_ptr<tavro::Playlist> list;

    World() {
        char templ[] = "/tmp/tavro-bench-queue.XXXXXX";
        root = mkdtemp(templ) ? templ : "/tmp/tavro-bench-queue";
        tavro::installVirtualBoardHooks();  // commands under the root run on the virtual board
        tavro::setDeviceRoot(root.c_str());
        // Parents come before children, since mkdir makes one level at a time.
        for (const char* d : {"/data", "/mnt", "/mnt/firstsd", "/mnt/firstsd/Music"})
            mkdir((root + d).c_str(), 0755);
        note.open();
        library.initialize();
        settings.initialize();
        // One transaction around all the inserts spares a commit for each of the 5000 rows.
        library.exec("BEGIN", nullptr, nullptr);
        for (int i = 0; i < kLibrary; ++i) {
            char path[96];
            snprintf(path, sizeof path, "/mnt/firstsd/Music/song%05d.flac", i);
            FILE* f = fopen((root + path).c_str(), "w");
            if (f != nullptr) fclose(f);
            tavro::MediaInfo info;
            char md5[33];
            tavro::fingerprint(path, md5);
            char text[32];
            // 7919 shares no factor with 500, so neighbouring songs land in distant albums (0,
            // 419, 338 for i = 0, 1, 2) and each album gets ten songs. Sorting by album therefore
            // has real work to do.
            snprintf(text, sizeof text, "album %03d", (i * 7919) % 500);
            info.setText(&tavro::MediaInfo::path, path);
            info.setText(&tavro::MediaInfo::album_key, text);
            // Skips the 19 characters of "/mnt/firstsd/Music/", leaving "song00000.flac"; the
            // offset must follow any change to the folder.
            info.setText(&tavro::MediaInfo::title_key, path + 19);
            info.setText(&tavro::MediaInfo::artist_key, text);
            info.setText(&tavro::MediaInfo::md5, md5);
            info.track = i % 13;
            info.disc_num = 1 + i % 2;
            info.times = (i * 31) % 97;
            library.insertMediaInfo(info);
        }
        library.exec("COMMIT", nullptr, nullptr);
        tavro::PlaybackServices services;
        services.note = &note;
        services.library = &library;
        services.settings = &settings;
        list.reset(new tavro::Playlist(services));
    }

    // Replaces the queue with the count rows of lowest _id; a count above kLibrary yields just the
    // rows there are.
    void fill(int count) {
        list->clearItems();
        tavro::MusicArray rows;
        char condition[64];
        snprintf(condition, sizeof condition, "order by _id limit %d", count);
        library.queryMusic(condition, &rows);
        list->addItems(rows);
    }
};

World& world() {
    static World w;
    return w;
}

void BM_SortByAlbum(benchmark::State& state) {
    World& w = world();
    for (auto _ : state) {
        // Refilled outside the timing for each pass, because the sort leaves the queue in album
        // order and the next pass would otherwise sort sorted input.
        state.PauseTiming();
        w.fill(int(state.range(0)));
        state.ResumeTiming();
        w.list->sort(tavro::ORDER_ALBUM);
    }
    state.SetLabel(std::to_string(state.range(0)) + " entries");
}
BENCHMARK(BM_SortByAlbum)->Arg(500)->Arg(2000)->Arg(5000)->Unit(benchmark::kMillisecond);

// range(1) 1: the queue sorted by title, which is stored by marking rows when it holds
// most of the library; any other queue is stored by position.
void BM_Save(benchmark::State& state) {
    World& w = world();
    w.fill(int(state.range(0)));
    bool sorted = state.range(1) != 0;
    if (sorted) w.list->sort(tavro::ORDER_TITLE);
    for (auto _ : state) w.list->savePlayintList();
    // The form named here is worked out from the arguments, not reported by the queue: 4000 sorted
    // entries exceed 2500, half the library, so they are labelled bulk.
    state.SetLabel(std::to_string(state.range(0)) + " of " + std::to_string(kLibrary) +
                   (sorted && state.range(0) > kLibrary / 2 ? " (bulk)" : " (by position)"));
    // The playlist outlives this benchmark, so the title order is not left set for the next one.
    if (sorted) w.list->sort(-1);
}
BENCHMARK(BM_Save)->Args({200, 0})->Args({2000, 0})->Args({4000, 0})->Args({4000, 1})->Unit(
    benchmark::kMillisecond);

void BM_Restore(benchmark::State& state) {
    World& w = world();
    w.fill(int(state.range(0)));
    w.list->savePlayintList();
    for (auto _ : state) {
        w.list->clearItems();
        w.list->startLoading();
        // Without this wait the loop would time only the launch of the loading. The work runs on
        // another thread, so wall time shows it and the calling thread's CPU time does not.
        w.list->waitLoaded();
    }
    state.SetLabel(std::to_string(w.list->getCount()) + " entries restored");
}
BENCHMARK(BM_Restore)->Arg(2000)->Arg(4000)->Unit(benchmark::kMillisecond);

void BM_StartPlay(benchmark::State& state) {
    World& w = world();
    // Set before the first start, so that playback finds it in the environment.
    setenv("TAVRO_AUDIO", "null", 1);
    std::string device = "/mnt/firstsd/Music/real.flac";
    std::string host = w.root + device;
    std::vector<std::string> argv = {"ffmpeg",
                                     "-nostdin",
                                     "-v",
                                     "error",
                                     "-y",
                                     "-f",
                                     "lavfi",
                                     "-i",
                                     "anoisesrc=d=5:c=pink:r=96000:a=0.3",
                                     "-ac",
                                     "2",
                                     "-c:a",
                                     "flac",
                                     "-sample_fmt",
                                     "s32",
                                     "-bits_per_raw_sample",
                                     "24",
                                     host};
    // Holds pointers into the strings of argv, which must stay unchanged until the spawn; the null
    // entry marks the end of the list.
    std::vector<char*> raw;
    for (std::string& a : argv) raw.push_back(&a[0]);
    raw.push_back(nullptr);
    pid_t pid;
    if (posix_spawnp(&pid, "ffmpeg", nullptr, nullptr, raw.data(), environ) == 0) {
        int status;
        // Waits until ffmpeg has ended, so the file is no longer being written when playback opens
        // it.
        waitpid(pid, &status, 0);
    }
    w.list->clearItems();
    tavro::MediaInfo info;
    // This file was never inserted into the library, so it has no row id to give.
    info._id = -1;
    info.setText(&tavro::MediaInfo::path, device.c_str());
    w.list->playMediaInfo(info);
    for (auto _ : state) {
        w.list->startPlay();
        // The check and the stop stay untimed, and each start begins from a stopped player.
        state.PauseTiming();
        if (w.list->service()->isPlaying() != 1) state.SkipWithError("did not start");
        w.list->stop();
        state.ResumeTiming();
    }
    state.SetLabel("FLAC 24/96, ordinary start");
}
// A fixed count keeps the run short: the settling sleeps alone take a second over ten starts.
BENCHMARK(BM_StartPlay)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

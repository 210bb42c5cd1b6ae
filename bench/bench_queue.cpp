// Queue figures at library sizes: sorting the queue (a bubble sort, so quadratic),
// saving it into the music table in ordered and bulk form, and restoring it on the
// loading thread. Prints milliseconds per operation.
#include <benchmark/benchmark.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

#include <memory>
#include <string>

#include "device/SettingProvider.h"
#include "library/AudioTagReader.h"
#include "library/MediaProvider.h"
#include "platform/DevicePath.h"
#include "playback/Playinglist.h"
#include "runtime/Note.h"

namespace {

const int kLibrary = 5000;

struct World {
    tavro::Note note;
    tavro::mediaprovider library;
    tavro::SettingProvider settings;
    std::unique_ptr<tavro::Playlist> list;

    World() {
        char templ[] = "/tmp/tavro-bench-queue.XXXXXX";
        std::string root = mkdtemp(templ) ? templ : "/tmp/tavro-bench-queue";
        tavro::setDeviceRoot(root.c_str());
        for (const char* d : {"/data", "/mnt", "/mnt/firstsd", "/mnt/firstsd/Music"})
            mkdir((root + d).c_str(), 0755);
        note.open();
        library.initialize();
        settings.initialize();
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
            snprintf(text, sizeof text, "album %03d", (i * 7919) % 500);
            tavro::MediaInfo::setText(info.path, path);
            tavro::MediaInfo::setText(info.album_key, text);
            tavro::MediaInfo::setText(info.title_key, path + 19);
            tavro::MediaInfo::setText(info.artist_key, text);
            tavro::MediaInfo::setText(info.md5, md5);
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
        state.PauseTiming();
        w.fill(int(state.range(0)));
        state.ResumeTiming();
        w.list->sort(tavro::ORDER_ALBUM);
    }
    state.SetLabel(std::to_string(state.range(0)) + " entries");
}
BENCHMARK(BM_SortByAlbum)->Arg(500)->Arg(2000)->Arg(5000)->Unit(benchmark::kMillisecond);

void BM_Save(benchmark::State& state) {
    World& w = world();
    w.fill(int(state.range(0)));
    for (auto _ : state) w.list->savePlayintList();
    state.SetLabel(std::to_string(state.range(0)) + " of " + std::to_string(kLibrary) +
                   (state.range(0) > kLibrary / 2 ? " (bulk)" : " (ordered)"));
}
BENCHMARK(BM_Save)->Arg(200)->Arg(2000)->Arg(4000)->Unit(benchmark::kMillisecond);

void BM_Restore(benchmark::State& state) {
    World& w = world();
    w.fill(int(state.range(0)));
    w.list->savePlayintList();
    for (auto _ : state) {
        w.list->clearItems();
        w.list->startLoading();
        w.list->waitLoaded();
    }
    state.SetLabel(std::to_string(w.list->getCount()) + " entries restored");
}
BENCHMARK(BM_Restore)->Arg(2000)->Arg(4000)->Unit(benchmark::kMillisecond);

}  // namespace

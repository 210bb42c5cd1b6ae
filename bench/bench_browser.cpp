// The library browser on a library of 20,000 songs (2,000 albums, the first 200 with a
// cached cover): how long from the tap on My Music's Songs tile until all songs show their
// first screen of rows, the frame of a fling through that list, the cover files the album
// list and the grid open while flinging (watched on the cover folder itself), and what
// the lists hold in memory after flinging through all of them.
#include <benchmark/benchmark.h>
#include <limits.h>
#include <stdio.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "LibraryScreens.h"
#include "app/ViewManager.h"
#include "graphics/BitmapFactory.h"
#include "graphics/GraphicSystem.h"
#include "library/AudioTagReader.h"
#include "library/MediaProvider.h"
#include "platform/DevicePath.h"
#include "platform/Surface.h"
#include "runtime/Message.h"
#include "screens/common/TitleView.h"
#include "screens/library/AlbumAdapter.h"
#include "screens/library/MediaView.h"
#include "screens/library/MusicAdapter.h"
#include "screens/library/MyMusiceFrameView.h"
#include "screens/shell/Player.h"

using namespace tavro;

namespace {

const int kSongs = 20000;
const int kAlbums = 2000;
const int kCovered = 200;

uint32_t gFakeNow = 0;

long residentKiB() {
    long pages = 0, resident = 0;
    FILE* f = fopen("/proc/self/statm", "r");
    if (f == nullptr) return 0;
    if (fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
    fclose(f);
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

struct World {
    World() {
        char exe[PATH_MAX];
        ssize_t n = readlink("/proc/self/exe", exe, sizeof(exe) - 1);
        exe[n > 0 ? n : 0] = 0;
        std::string build(exe);
        build = build.substr(0, build.rfind('/'));
        build = build.substr(0, build.rfind('/'));
        char temp[] = "/tmp/tavro-bench-browser.XXXXXX";
        root = mkdtemp(temp);
        for (const char* d : {"/system", "/data", "/data/.album_img"})
            mkdir((root + d).c_str(), 0755);
        symlink((build + "/system/tavro").c_str(), (root + "/system/tavro").c_str());
        setDeviceRoot(root.c_str());
        gGraphicSystem.initialize(nullptr);
        gSurfaceEngine.initialize(480, 800, "offscreen");
        gMediaProvider.initialize();
        fill();
        // Every open of a cover file, whoever makes it.
        watch = inotify_init1(IN_NONBLOCK);
        if (watch >= 0)
            inotify_add_watch(watch, (root + "/data/.album_img").c_str(), IN_OPEN | IN_ACCESS);
    }
    ~World() {
        delete browser;
        if (watch >= 0) close(watch);
        gMediaProvider.close();
        std::string rm = "rm -rf '" + root + "'";
        if (system(rm.c_str()) != 0) fprintf(stderr, "could not remove %s\n", root.c_str());
    }
    void fill() {
        std::vector<uint32_t> pixels(219 * 219, 0xFF3060A0u);
        gMediaProvider.exec("BEGIN", nullptr, nullptr);
        for (int i = 0; i < kSongs; ++i) {
            const int album = i % kAlbums;
            char path[96], title[64], albumName[32], artist[32], genre[16], cover[64];
            snprintf(path, sizeof path, "/mnt/firstsd/Music/a%04d/song%05d.flac", album, i);
            snprintf(title, sizeof title, "Song number %05d of a long library", i);
            snprintf(albumName, sizeof albumName, "Album %04d", album);
            snprintf(artist, sizeof artist, "Artist %03d", album % 400);
            snprintf(genre, sizeof genre, "Genre %02d", album % 20);
            snprintf(cover, sizeof cover, "/data/.album_img/a%04d", album);
            if (album < kCovered && i < kAlbums)
                BitmapFactory::writeRawImage(cover, pixels.data(), 219, 219);
            MediaInfo m;
            char md5[33];
            fingerprint(path, md5);
            m.setText(&MediaInfo::path, path);
            m.setText(&MediaInfo::name, path + 24);
            m.setText(&MediaInfo::name_key, path + 24);
            m.setText(&MediaInfo::title, title);
            m.setText(&MediaInfo::title_key, title);
            m.setText(&MediaInfo::artist, artist);
            m.setText(&MediaInfo::artist_key, artist);
            m.setText(&MediaInfo::album, albumName);
            m.setText(&MediaInfo::album_key, albumName);
            m.setText(&MediaInfo::genre, genre);
            m.setText(&MediaInfo::genre_key, genre);
            m.setText(&MediaInfo::img_path, album < kCovered ? cover : "(null)");
            m.setText(&MediaInfo::coverimg_path, "(null)");
            m.setText(&MediaInfo::md5, md5);
            m.track = i / kAlbums + 1;
            m.disc_num = 1;
            gMediaProvider.insertMediaInfo(m);
        }
        gMediaProvider.exec("COMMIT", nullptr, nullptr);
        // The sort keys a scan makes.
        gMediaProvider.renewSortKeys();
    }
    // The browser of the other benchmarks, on all songs.
    void open() {
        if (browser != nullptr) return;
        MediaView::open(browser, nullptr, MediaView::MODE_SONGS);
        settle();
    }
    // The loop without its idle sleep, until every painter is done and nothing waits.
    static void settle(MediaView* view) { benchscreens::settle(view); }
    void settle() { settle(browser); }
    // Opens of cover files since the last call.
    int coverOpens() {
        if (watch < 0) return -1;
        int opens = 0;
        alignas(inotify_event) char buffer[4096];
        for (;;) {
            ssize_t n = read(watch, buffer, sizeof buffer);
            if (n <= 0) return opens;
            for (char* p = buffer; p < buffer + n;) {
                const inotify_event* e = reinterpret_cast<const inotify_event*>(p);
                if (e->mask & IN_OPEN) ++opens;
                p += sizeof(inotify_event) + e->len;
            }
        }
    }
    // A fast upward swipe on the list: it flings.
    void fling() {
        MediaListView* list = browser->list();
        int y = 650;
        list->onTouchDown(240, y, 0);
        for (int i = 0; i < 6; ++i) {
            gFakeNow += 10;
            y -= 90;
            list->onTouchMove(240, y, 0);
        }
        gFakeNow += 10;
        list->onTouchUp(240, y, 0);
    }
    std::string root;
    MediaView* browser = nullptr;
    int watch = -1;
};

World& world() {
    static World w;
    return w;
}

// A first visit: from the finger lifting off the Songs tile of My Music (no browser yet)
// to the first frame with a screen of rows. The rows added by then show the painter still
// filling the list behind it.
void BM_TapSongsTile(benchmark::State& state) {
    World& w = world();
    delete w.browser;  // the one browser is the frame's here
    w.browser = nullptr;
    MyMusiceFrameView* frame = benchscreens::showMyMusic();
    double rowsShown = 0;
    for (auto _ : state) {
        int rows = 0;
        state.SetIterationTime(benchscreens::visitSongs(frame, &rows));
        rowsShown += rows;
    }
    state.counters["rows_at_first_screen"] = rowsShown / double(state.iterations());
    gPlayer.showPlayingView();
    World::settle(nullptr);
}
BENCHMARK(BM_TapSongsTile)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

// From the entry point to the first frame with a screen of rows; the painter goes on.
void BM_OpenAllSongs(benchmark::State& state) {
    World& w = world();
    w.open();
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        w.browser->initMusicList();
        MediaListView* list = w.browser->list();
        for (;;) {
            Message m;
            if (gMessageQueue.peekMessage(&m)) gPlayer.dispatchMessage(&m);
            gPlayer.repaintIfDirty();
            if (list->paintedCount() >= 6) break;
        }
        auto end = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
        state.PauseTiming();
        w.settle();
        state.ResumeTiming();
    }
    state.counters["rows"] = w.browser->list()->getItemCount();
}
BENCHMARK(BM_OpenAllSongs)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

// One frame of a fling through all songs: the offset moves one eased step (about 37
// pixels), rows coming into view are read by id and drawn, the screen is composed.
void BM_SongsFlingFrame(benchmark::State& state) {
    World& w = world();
    w.open();
    w.browser->initMusicList();
    w.settle();
    MediaListView* list = w.browser->list();
    double worst = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        int y = list->getScrollY() - 37;
        if (y + list->getContentHeight() < 740) y = 0;
        list->setScrollY(y);
        gPlayer.repaintIfDirty();
        auto end = std::chrono::steady_clock::now();
        double s = std::chrono::duration<double>(end - start).count();
        worst = std::max(worst, s);
        state.SetIterationTime(s);
    }
    state.counters["worst_ms"] = worst * 1000;
    state.counters["rows_painted"] = list->paintedCount();
}
BENCHMARK(BM_SongsFlingFrame)->UseManualTime()->Unit(benchmark::kMicrosecond);

// The list's own fling through all songs, a frame every 41 ms of its clock: the time of
// each frame while it flings (one iteration is one fling) and the rows holding textures.
void BM_SongsFling(benchmark::State& state) {
    World& w = world();
    w.open();
    Time::setClock([] { return gFakeNow; });
    w.browser->initMusicList();
    w.settle();
    MediaListView* list = w.browser->list();
    double worst = 0, total = 0;
    int frames = 0, mostPainted = 0;
    for (auto _ : state) {
        if (list->getScrollY() + list->getContentHeight() < 2000) list->setScrollY(0);
        w.fling();
        while (list->isFlinging()) {
            gFakeNow += 41;
            auto start = std::chrono::steady_clock::now();
            gPlayer.repaintIfDirty();
            double s =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            worst = std::max(worst, s);
            total += s;
            ++frames;
            mostPainted = std::max(mostPainted, list->paintedCount());
        }
        w.settle();
    }
    Time::setClock(nullptr);
    state.counters["frame_mean_ms"] = frames > 0 ? total * 1000 / frames : 0;
    state.counters["frame_worst_ms"] = worst * 1000;
    state.counters["fling_frames"] = frames;
    state.counters["rows_painted_max"] = mostPainted;
}
BENCHMARK(BM_SongsFling)->Iterations(30);

// Flings through a list of albums or the cover grid: the cover files read during the
// flinging frames (none expected) and, after it, the cells holding textures, the
// covers read at rest and the resident memory the fling added.
template <bool kGrid>
void BM_AlbumsFling(benchmark::State& state) {
    World& w = world();
    w.open();
    Time::setClock([] { return gFakeNow; });
    w.browser->initAlbumlist();
    w.settle();
    if (kGrid) {
        w.browser->onNotify(w.browser->titleBar(), TitleView::NOTIFY_RIGHT, 0);
        w.settle();
    }
    MediaListView* list = w.browser->list();
    auto reads = [&] {
        return kGrid ? static_cast<AlbumBigIonAdapter*>(w.browser->adapter())->coverReads()
                     : static_cast<AlbumAdapter*>(w.browser->adapter())->coverReads();
    };
    long before = residentKiB();
    int flingReads = 0, flingOpens = 0, restOpens = 0, frames = 0, mostPainted = 0;
    for (auto _ : state) {
        w.fling();
        w.coverOpens();
        while (list->isFlinging()) {
            int r0 = reads();
            gFakeNow += 41;
            gPlayer.repaintIfDirty();
            int opens = w.coverOpens();
            if (list->isFlinging()) {
                flingReads += reads() - r0;
                flingOpens += opens;
            } else {
                restOpens += opens;
            }
            ++frames;
            mostPainted = std::max(mostPainted, list->paintedCount());
        }
        w.settle();
        restOpens += w.coverOpens();
    }
    Time::setClock(nullptr);
    state.counters["reads_while_flinging"] = flingReads;
    state.counters["cover_opens_at_rest"] = restOpens;
    state.counters["cover_opens_while_flinging"] = flingOpens;
    if (!kGrid)
        state.counters["covers_held"] =
            static_cast<AlbumAdapter*>(w.browser->adapter())->coversHeld();
    state.counters["fling_frames"] = frames;
    state.counters["cells_with_textures_max"] = mostPainted;
    state.counters["covers_read_at_rest"] = reads();
    state.counters["rss_growth_KiB"] = double(residentKiB() - before);
}
BENCHMARK_TEMPLATE(BM_AlbumsFling, false)->Iterations(30);
BENCHMARK_TEMPLATE(BM_AlbumsFling, true)->Iterations(30);

}  // namespace

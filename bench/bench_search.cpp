// Search and the letter rail on a generated library of 100,000 songs (rows written
// straight into the database, titles, artists and albums made of a vocabulary with
// accents and Cyrillic): the results of each keystroke of a few typed queries, how long
// the songs list takes to read and to open from My Music, and a jump on its letter rail
// from the finger to the frame that shows the letter's first row.
#include <benchmark/benchmark.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <wchar.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "BenchRoot.h"
#include "LibraryScreens.h"
#include "graphics/GraphicSystem.h"
#include "graphics/WideString.h"
#include "library/MediaProvider.h"
#include "platform/Surface.h"
#include "runtime/SqlStatement.h"
#include "screens/library/SearchView.h"

using namespace tavro;

namespace {

const int kSongs = 100000;

const char* const kWords[] = {
    "Light",  "Björk",  "Homogenic", "Night",  "Über",   "Café",    "Дорога", "Звезда",
    "Blue",   "First",  "Echo",      "River",  "Stone",  "Garden",  "Wolf",   "Ocean",
    "Wind",   "Fire",   "Élan",      "Mirror", "Silver", "Golden",  "Winter", "Summer",
    "Paper",  "Glass",  "Heart",     "Shadow", "Rain",   "Thunder", "Velvet", "Crystal",
    "Desert", "Island", "Moon",      "Sun",    "Storm",  "Kino",    "Água",   "Señor",
    "Zürich", "Dream",  "Machine",   "Ghost",  "Radio",  "Young"};
const int kWordCount = int(sizeof kWords / sizeof kWords[0]);

std::string phrase(unsigned seed, int words) {
    std::string out;
    for (int i = 0; i < words; ++i) {
        seed = seed * 1103515245u + 12345u;
        if (i) out += ' ';
        out += kWords[(seed >> 16) % kWordCount];
    }
    return out;
}

struct Library {
    Library() : root({"/data"}) {
        gMediaProvider.initialize();
        SqlStatement insert(gMediaProvider.connection(),
                            "insert into music (path,name,name_key,title,title_key,artist,"
                            "artist_key,album,album_key,genre,md5,track,disc_num) values "
                            "(?1,?2,?2,?3,lower(?3),?4,lower(?4),?5,lower(?5),'Rock',?6,?7,1)");
        gMediaProvider.exec("BEGIN", nullptr, nullptr);
        for (int i = 0; i < kSongs; ++i) {
            const int album = i / 10;
            char path[96], name[32], md5[40];
            snprintf(name, sizeof name, "song%06d.flac", i);
            snprintf(path, sizeof path, "/mnt/firstsd/Music/a%05d/%s", album, name);
            snprintf(md5, sizeof md5, "%032d", i);
            const std::string title = phrase(unsigned(i) * 7u + 1u, 1 + i % 3);
            const std::string artist = phrase(unsigned(album % 4000) * 13u + 5u, 2);
            const std::string albumName = phrase(unsigned(album) * 31u + 3u, 2);
            insert.bindText(1, path);
            insert.bindText(2, name);
            insert.bindText(3, title.c_str());
            insert.bindText(4, artist.c_str());
            insert.bindText(5, albumName.c_str());
            insert.bindText(6, md5);
            insert.bindInt(7, i % 10 + 1);
            insert.step();
            insert.reset();
        }
        gMediaProvider.exec("COMMIT", nullptr, nullptr);
        // The sort keys a scan makes; the groups are ordered by them.
        gMediaProvider.renewSortKeys();
    }
    ~Library() {
        gMediaProvider.close();
        std::string rm = "rm -rf '" + root.path() + "/data'";
        if (system(rm.c_str()) != 0) fprintf(stderr, "could not remove the library\n");
    }
    BenchRoot root;
};

Library& library() {
    static Library l;
    return l;
}

// The results of one keystroke as the screen asks for them (50 of a group): each prefix
// of a few typed queries alone, one benchmark per keystroke count.
void BM_SearchPrefix(benchmark::State& state, std::string prefix) {
    library();
    double worst = 0;
    int hits = 0;
    for (auto _ : state) {
        SearchResults r;
        auto start = std::chrono::steady_clock::now();
        hits = gMediaProvider.search(prefix.c_str(), 50, &r);
        double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        worst = std::max(worst, s);
        state.SetIterationTime(s);
    }
    state.counters["worst_ms"] = worst * 1000;
    state.counters["hits"] = hits;
}

const char* const kTyped[] = {"bjo", "first light", "s", "зве"};

// Keystroke k of a query is its first k characters (UTF-8 sequences kept whole).
const int gPrefixes = [] {
    for (const char* typed : kTyped) {
        const size_t n = strlen(typed);
        int k = 0;
        for (size_t end = 1; end <= n; ++end) {
            if (end < n && (typed[end] & 0xC0) == 0x80) continue;
            const std::string prefix(typed, end);
            const std::string name = "BM_SearchPrefix/" + std::to_string(++k) + "/" + prefix;
            benchmark::RegisterBenchmark(name.c_str(), BM_SearchPrefix, prefix)
                ->UseManualTime()
                ->Unit(benchmark::kMillisecond);
        }
    }
    return 0;
}();

// Every keystroke of a query in turn: the mean and the worst of them.
void BM_SearchKeystrokes(benchmark::State& state, const char* typed) {
    library();
    const size_t n = strlen(typed);
    double worst = 0;
    int hits = 0;
    for (auto _ : state) {
        double total = 0;
        int keys = 0;
        for (size_t end = 1; end <= n; ++end) {
            if (end < n && (typed[end] & 0xC0) == 0x80) continue;
            const std::string prefix(typed, end);
            SearchResults r;
            auto start = std::chrono::steady_clock::now();
            hits = gMediaProvider.search(prefix.c_str(), 50, &r);
            double ms =
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                    .count();
            total += ms;
            ++keys;
            worst = std::max(worst, ms);
        }
        state.SetIterationTime(total / 1000.0 / double(keys));
    }
    state.counters["worst_keystroke_ms"] = worst;
    state.counters["hits_at_end"] = hits;
}
BENCHMARK_CAPTURE(BM_SearchKeystrokes, bjo, "bjo")->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SearchKeystrokes, first_light, "first light")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SearchKeystrokes, s, "s")->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SearchKeystrokes, zve, "зве")->UseManualTime()->Unit(benchmark::kMillisecond);

// The ids of all songs in title order, as the songs list reads them when it opens.
void BM_SongIdsByTitle(benchmark::State& state) {
    library();
    int n = 0;
    for (auto _ : state) {
        IntArray ids;
        n = gMediaProvider.querySongIds(&ids, MusicFilter(), SONGS_BY_TITLE);
    }
    state.counters["rows"] = n;
}
BENCHMARK(BM_SongIdsByTitle)->Unit(benchmark::kMillisecond);

// The player's screens over the library, My Music on top.
MyMusiceFrameView* myMusic() {
    static MyMusiceFrameView* frame = [] {
        library();
        gGraphicSystem.initialize(nullptr);
        gSurfaceEngine.initialize(480, 800, "offscreen");
        return benchscreens::showMyMusic();
    }();
    return frame;
}

// From the finger lifting off My Music's Songs tile to the first frame with six rows.
void BM_TapSongsTile(benchmark::State& state) {
    MyMusiceFrameView* frame = myMusic();
    int rows = 0;
    for (auto _ : state) state.SetIterationTime(benchscreens::visitSongs(frame, &rows));
    state.counters["rows_at_first_screen"] = rows;
}
BENCHMARK(BM_TapSongsTile)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

// Jumps on the songs list's rail, each to the next letter with rows, round and round: a
// tap (the finger down and up before the next frame), timed from the touch-down to the
// frame drawn, and in a drag the frame after each move to a letter and after the lift.
// Counted: the jumps whose frame has the letter's first row at the top (or the list's
// end at the bottom).
void BM_RailJump(benchmark::State& state) {
    MyMusiceFrameView* frame = myMusic();
    MediaView* browser = frame->mediaView();
    if (browser == nullptr) {
        const FrameTile& tile = MyMusiceFrameView::kTiles[MyMusiceFrameView::FN_SONGS];
        frame->onTouchDown(tile.x + tile.width / 2, tile.y + tile.height / 2, 0);
        frame->onTouchUp(tile.x + tile.width / 2, tile.y + tile.height / 2, 0);
        browser = frame->mediaView();
    }
    if (browser == nullptr) {
        state.SkipWithError("no songs list");
        return;
    }
    benchscreens::settle(browser);
    ListView* list = browser->list();
    std::vector<int> letters;
    for (size_t i = 0; i < list->letters().size(); ++i)
        if (list->letters()[i].firstRow >= 0) letters.push_back(int(i));
    if (!list->hasRail() || letters.size() < 2) {
        state.SkipWithError("the songs list has no rail");
        return;
    }
    const int h = list->clientRect().height(), n = int(list->letters().size());
    const int x = list->clientRect().width() - ListView::kRailWidth / 2;
    auto yOf = [&](int letter) { return (letter * h + h / 2) / n; };
    auto landed = [&](int letter) {
        const ListNode* node = list->nodeAt(list->railTarget(letter));
        if (node == nullptr) return false;
        const int top = -list->getScrollY();
        return top == node->rect.top || top + h == list->getContentHeight();
    };
    auto ms = [](std::chrono::steady_clock::time_point since) {
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - since)
            .count();
    };
    double tapWorst = 0, moveTotal = 0, moveWorst = 0, upTotal = 0, upWorst = 0;
    int jumps = 0, right = 0;
    size_t next = 0;
    for (auto _ : state) {
        const int letter = letters[next++ % letters.size()];
        auto start = std::chrono::steady_clock::now();
        list->onTouchDown(x, yOf(letter), 0);
        list->onTouchUp(x, yOf(letter), 0);
        gPlayer.repaintIfDirty();
        const double tap = ms(start);
        state.SetIterationTime(tap / 1000);
        tapWorst = std::max(tapWorst, tap);
        right += landed(letter);
        // The same letter reached by a drag from the previous one, then the lift.
        state.PauseTiming();
        const int from = letters[(next + letters.size() - 2) % letters.size()];
        list->onTouchDown(x, yOf(from), 0);
        gPlayer.repaintIfDirty();
        start = std::chrono::steady_clock::now();
        list->onTouchMove(x, yOf(letter), 0);
        gPlayer.repaintIfDirty();
        const double move = ms(start);
        right += landed(letter);
        start = std::chrono::steady_clock::now();
        list->onTouchUp(x, yOf(letter), 0);
        gPlayer.repaintIfDirty();
        const double up = ms(start);
        right += landed(letter);
        moveTotal += move;
        moveWorst = std::max(moveWorst, move);
        upTotal += up;
        upWorst = std::max(upWorst, up);
        jumps += 3;
        state.ResumeTiming();
    }
    const double runs = double(state.iterations());
    state.counters["tap_worst_ms"] = tapWorst;
    state.counters["move_mean_ms"] = moveTotal / runs;
    state.counters["move_worst_ms"] = moveWorst;
    state.counters["lift_mean_ms"] = upTotal / runs;
    state.counters["lift_worst_ms"] = upWorst;
    state.counters["landed"] = double(right) / double(jumps);
    state.counters["rows"] = list->getItemCount();
    browser->onNotify(browser->titleBar(), TitleView::NOTIFY_BACK, 0);
    while (frame->mediaView() != nullptr) benchscreens::settle(nullptr);
}
BENCHMARK(BM_RailJump)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(200);

// Each keystroke of a query on the search screen's keyboard, from the key to the frame
// that shows its results (the search, the results list made anew, the paint): the mean
// over the keystrokes and the worst.
void BM_SearchScreenKeystrokes(benchmark::State& state, const char* typed) {
    MyMusiceFrameView* frame = myMusic();
    if (frame->searchView() == nullptr) {
        const FrameTile& tile = MyMusiceFrameView::kTiles[MyMusiceFrameView::FN_SEARCH];
        frame->onTouchDown(tile.x + tile.width / 2, tile.y + tile.height / 2, 0);
        frame->onTouchUp(tile.x + tile.width / 2, tile.y + tile.height / 2, 0);
        benchscreens::settle(nullptr);
    }
    SearchView* search = frame->searchView();
    if (search == nullptr) {
        state.SkipWithError("no search screen");
        return;
    }
    wchar_t keys[64];
    const int n = toWide(CP_UTF8, typed, -1, keys, 64);
    const int count = n > 0 ? int(wcslen(keys)) : 0;
    double worst = 0;
    int hits = 0;
    for (auto _ : state) {
        double total = 0;
        for (int i = 0; i < count; ++i) {
            auto start = std::chrono::steady_clock::now();
            search->type(keys[i]);
            benchscreens::settle(nullptr);
            const double ms =
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                    .count();
            total += ms;
            worst = std::max(worst, ms);
        }
        hits = search->results().count();
        state.SetIterationTime(total / 1000.0 / std::max(count, 1));
        state.PauseTiming();
        while (!search->typed().empty()) search->erase();
        benchscreens::settle(nullptr);
        state.ResumeTiming();
    }
    state.counters["worst_keystroke_ms"] = worst;
    state.counters["hits_at_end"] = hits;
}
BENCHMARK_CAPTURE(BM_SearchScreenKeystrokes, bjo, "bjo")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SearchScreenKeystrokes, first_light, "first light")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SearchScreenKeystrokes, s, "s")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SearchScreenKeystrokes, zve, "зве")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

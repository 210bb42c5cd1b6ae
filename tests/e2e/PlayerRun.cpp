/*
 * Runs the player as a child process on a prepared root folder and watches it from outside.
 * Commands go through tavroctl; state comes back as the view list, screenshots, the log file and
 * the player's databases. Roots are copied from cached templates, and helpers write straight into
 * the stores to set up a starting state. For sound, the end of the growing WAV file is looked up
 * in the decoded song, which tells both which song plays and where. What the player does in its
 * own time is polled for until a time limit.
 */
#include "tests/e2e/PlayerRun.h"

#include <sqlite3.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <memory>

#include "runtime/Thread.h"
#include "screens/settings/SettingsFrameView.h"
#include "tests/support/AudioFiles.h"
#include "tests/support/ListRows.h"
#include "tests/support/TestEnv.h"

namespace tavro {
namespace e2e {

namespace {

// Template roots are kept in the build folder: ctest runs every case as its own process,
// and the demo music should be generated once. A template is built beside its final
// name and renamed into place (madeOnce), so a process running alongside never sees half
// of one.
// Bump the version when what a template holds changes.
const std::string& templateDir() {
    // The folder is made on the first call in a process. A changed version suffix names another
    // folder, so templates built under the old one are no longer used.
    static const std::string dir = [] {
        std::string d = std::string(TAVRO_BINARY_DIR) + "/tests/e2e-roots-v5";
        test::makeDirs(d);
        return d;
    }();
    return dir;
}

// With -a, links stay links, and modes and times are kept. The target must not exist yet: cp would
// put the tree inside an existing folder instead of making it that folder.
bool copyTree(const std::string& from, const std::string& to) {
    return test::runProgram({"/bin/cp", "-a", from, to}) == 0;
}

// Card 1: the demo and the noise songs, all scanned and queued; card 2's folder: two
// other noise songs, the card not inserted.
bool addNoiseSongs(const std::string& root) {
    std::string one = root + "/cards/sd1/Music/Test Signals/Noise Suite";
    std::string two = root + "/cards/sd2/Second Suite";
    if (!test::makeDirs(one) || !test::makeDirs(two)) return false;
    // Files are named like "01 Noise One.flac". The number passed after the length differs for all
    // five songs: 1 to 3 here, 10 and 11 for the second suite.
    for (int i = 0; i < 3; ++i) {
        std::string title = kNoiseSuite[size_t(i)];
        if (!test::noiseSong(one + "/0" + std::to_string(i + 1) + " " + title + ".flac",
                             kNoiseSeconds, i + 1,
                             {"title=" + title, "artist=Test Signals", "album=Noise Suite"}))
            return false;
    }
    for (int i = 0; i < 2; ++i) {
        std::string title = "Second " + std::to_string(i + 1);
        if (!test::noiseSong(two + "/" + title + ".flac", kNoiseSeconds, 10 + i,
                             {"title=" + title, "artist=Test Signals", "album=Second Suite"}))
            return false;
    }
    // This second run on the same root has to follow the writing of the songs, since files added
    // later would be missing from the library and the queue.
    return test::runProgram({binaryDir() + "/tavro-mkroot", "--out", root, "--demo", "--queue",
                             "--demo-seconds", "3", "--link-system"}) == 0;
}

std::string buildTemplate(const std::string& name, const std::vector<std::string>& options,
                          bool noise) {
    // All work goes into the folder madeOnce hands over, not the final name. The noise songs are
    // added only after the first tavro-mkroot run has succeeded, because they extend the root it
    // made.
    return test::madeOnce(templateDir() + "/" + name, [&](const std::string& work) {
        std::vector<std::string> argv = {binaryDir() + "/tavro-mkroot", "--out", work};
        argv.insert(argv.end(), options.begin(), options.end());
        return test::runProgram(argv) == 0 && (!noise || addNoiseSongs(work));
    });
}

}  // namespace

void pause20() {
    tavro::sleep(20);
}

const std::string& binaryDir() {
    static const std::string dir = TAVRO_BINARY_DIR;
    return dir;
}

// The test gets a copy of its own, so what it changes never reaches the template. An empty string
// means that building or copying failed.
std::string makeDemoRoot(const std::string& dest) {
    std::string t = buildTemplate("demo", {"--demo", "--demo-seconds", "3", "--link-system"}, true);
    return !t.empty() && copyTree(t, dest) ? dest : "";
}

std::string makeEmptyRoot(const std::string& dest) {
    std::string t = buildTemplate("empty", {"--link-system"}, false);
    return !t.empty() && copyTree(t, dest) ? dest : "";
}

// An empty display name selects offscreen drawing, any other the sdl display. The variables passed
// as empty blank out values from the tester's own environment, so the command line decides.
PlayerRun::PlayerRun(const std::string& root, const std::string& log, const std::string& audio,
                     const std::string& display)
    : mRoot(root),
      mLog(log),
      // Playback at the speed a listener hears it: positions and seeks mean seconds.
      mProcess({binaryDir() + "/tavro", "--root", root, "--display",
                display.empty() ? "offscreen" : "sdl", "--audio", audio},
               {"TAVRO_LOG=" + log, "TAVRO_LOG_STDERR=0", "TAVRO_DISPLAY=", "TAVRO_SCALE=",
                "TAVRO_AUDIO=", "TAVRO_AUDIO_PACE=1", "DISPLAY=" + display, "WAYLAND_DISPLAY="}) {}

PlayerRun::~PlayerRun() = default;

bool PlayerRun::sendSignal(int sig) {
    return mProcess.signal(sig);
}

// Stops the player, reads what the log gained, and either kills it on a match or lets it run for
// about a millisecond more. The limit counts rounds, not measured time, so with the reading added
// the real wait is longer than ms. False also comes back when the process can't be held, for
// instance because it has ended.
bool PlayerRun::cutPowerWhenLogShows(const std::string& text, int ms, size_t from) {
    // Only what was written since the last look is read again.
    std::string tail;
    // from is a byte offset into the log, so a caller can leave out matches from before its own
    // action.
    long seen = long(from);
    for (int waited = 0; waited <= ms; ++waited) {
        if (!mProcess.hold()) return false;
        if (FILE* f = fopen(mLog.c_str(), "rb")) {
            char chunk[65536];
            size_t n;
            if (fseek(f, seen, SEEK_SET) == 0)
                while ((n = fread(chunk, 1, sizeof chunk, f)) > 0) {
                    tail.append(chunk, n);
                    seen += long(n);
                }
            fclose(f);
        }
        if (tail.find(text) != std::string::npos) {
            // The kill comes while the player is still held, so it can't do any work after the
            // point the log was read at.
            mProcess.kill();
            return true;
        }
        // The last bytes are kept because a match may be split between two reads. With a text of
        // 10 characters, 9 may arrive now and the tenth in the next round. Older bytes have been
        // searched and can go.
        if (tail.size() > text.size()) tail.erase(0, tail.size() - text.size());
        mProcess.resume();
        usleep(1000);
    }
    mProcess.resume();
    return false;
}

// Swipes left to the settings frame, taps the middle of the system tile, then row 3 and the wanted
// row. The chain stops at the first step that fails. True means that the last tap was delivered,
// not that a scan has started.
bool PlayerRun::rescanFromSettings(int row) {
    auto onTop = [&](const char* screen) {
        return eventually([&] { return topScreen() == screen; }, 10000) && idle();
    };
    auto tapAt = [&](int x, int y) { return ctl({"tap", S(x), S(y)}) == 0; };
    const FrameTile* system = SettingsFrameView::tileFor(SettingsFrameView::FN_SYSTEM);
    return system != nullptr && ctl({"swipe", "400", "300", "100", "300", "200"}) == 0 &&
           onTop("SettingsFrameView") &&
           tapAt(system->x + system->width / 2, system->y + system->height / 2) &&
           onTop("OptionView") && tapAt(240, test::rowCentreY(3)) && idle() &&
           tapAt(240, test::rowCentreY(row));
}

bool PlayerRun::running() {
    return mProcess.running();
}

int PlayerRun::waitEnd(int ms) {
    return mProcess.waitEnd(ms);
}

bool PlayerRun::ready(int ms) {
    // Only the pauses count towards ms, not the time wait-idle takes: a limit of 5000 allows 51
    // attempts. A player that has ended stops the loop at once.
    for (int waited = 0; waited <= ms; waited += 100) {
        if (!running()) return false;
        int rc = ctl({"wait-idle", "20000"});
        if (rc == 0) return true;
        tavro::sleep(100);
    }
    return false;
}

int PlayerRun::ctl(const std::vector<std::string>& command, std::string* out) {
    std::vector<std::string> argv = {binaryDir() + "/tavroctl", "--root", mRoot};
    argv.insert(argv.end(), command.begin(), command.end());
    std::string text;
    int rc = test::runProgram(argv, &text);
    // The output is handed over even when the command failed, so callers check the return code,
    // where 0 means success.
    if (out != nullptr) *out = text;
    return rc;
}

bool PlayerRun::idle(int ms) {
    return ctl({"wait-idle", std::to_string(ms)}) == 0;
}

// Parses one view per line: a quoted name, class, state, then optional marks. A line such as
// "Songs" StaticView shown active top gives that name and class, with shown, active and top all
// set. A failed command gives an empty list, which callers can't tell from a screen without views.
std::vector<ViewLine> PlayerRun::views() {
    std::vector<ViewLine> list;
    std::string text;
    if (ctl({"views"}, &text) != 0) return list;
    size_t at = 0;
    while (at < text.size()) {
        size_t nl = text.find('\n', at);
        if (nl == std::string::npos) nl = text.size();
        std::string line = text.substr(at, nl - at);
        at = nl + 1;
        // Lines that don't start with a quoted name describe no view and are passed over.
        if (line.empty() || line[0] != '"') continue;
        size_t close = line.find('"', 1);
        if (close == std::string::npos) continue;
        ViewLine v;
        v.name = line.substr(1, close - 1);
        char cls[64] = {0}, state[32] = {0};
        // The widths are one less than the buffers, which leaves room for the closing null.
        // Without both words the class stays empty.
        if (sscanf(line.c_str() + close + 1, " %63s %31s", cls, state) == 2) {
            v.className = cls;
            v.shown = strcmp(state, "shown") == 0;
        }
        v.active = line.find(" active") != std::string::npos;
        // The mark counts only at the very end of the line. The length test comes first because
        // size() - 4 would wrap around on a shorter line.
        v.top = line.size() >= 4 && line.compare(line.size() - 4, 4, " top") == 0;
        list.push_back(v);
    }
    return list;
}

std::string PlayerRun::activeView() {
    for (const ViewLine& v : views())
        if (v.active) return v.name;
    return "";
}

// The list is flat, without parents: the title is taken to be the first shown StaticView that
// follows PlayingView.
std::string PlayerRun::shownTitle() {
    bool inPlaying = false;
    for (const ViewLine& v : views()) {
        if (v.className == "PlayingView") inPlaying = true;
        if (inPlaying && v.className == "StaticView" && v.shown) return v.name;
    }
    return "";
}

// Answers the class of the last shown view that is listed here. Labels and other parts that follow
// a screen in the list are skipped because their classes aren't in the table. A new screen class
// has to be added, or the screen listed before it is reported instead.
std::string PlayerRun::topScreen() {
    static const char* const screens[] = {
        "PlayingView",       "LanguageSelectedView", "SDInsertView",     "LockView",
        "VolumeView",        "DropDownView",         "MediaScannerView", "USBView",
        "MessageView",       "PowerOffView",         "EqView",           "BalanceView",
        "PlaylistViewHome",  "PlaylistOperateView",  "FinderView",       "MediaView",
        "MyMusiceFrameView", "MusicOptionView",      "MusicGroupOption", "MusicInfoView",
        "SettingsFrameView", "OptionView",           "BrightnessView",   "SystemInfoView",
        "SearchView",        "MusicHistoryView"};
    std::vector<ViewLine> list = views();
    // Testing before the decrement lets the unsigned index reach 0 and stop there without
    // wrapping.
    for (size_t i = list.size(); i-- > 0;) {
        if (!list[i].shown) continue;
        for (const char* s : screens)
            if (list[i].className == s) return s;
    }
    return "";
}

// Unlike topScreen, this answers the view's name, not its class, and relies on the top mark.
std::string PlayerRun::topView() {
    std::vector<ViewLine> list = views();
    for (size_t i = list.size(); i-- > 0;)
        if (list[i].shown && list[i].top) return list[i].name;
    return "";
}

bool PlayerRun::waitTop(const std::string& name, int ms) {
    return eventually([&] { return topView() == name; }, ms);
}

// A view of this class counts even when it is hidden; waitTop is the one that needs it shown.
bool PlayerRun::waitClass(const std::string& className, int ms) {
    return eventually(
        [&] {
            for (const ViewLine& v : views())
                if (v.className == className) return true;
            return false;
        },
        ms);
}

bool PlayerRun::screenshot(PixelHolder* pixels) {
    // The picture lies beside the log under a fixed name, so each call overwrites the one before.
    std::string shot = mLog + ".png";
    if (ctl({"screenshot", shot}) != 0) return false;
    return BitmapFactory::decodeFile(pixels, shot.c_str(), 480, 800) == 1;
}

// Recognises the text by its brightness, without reading it: more than 300 near-white pixels in
// the area from x 20 to 459 and y 92 to 435. A failed screenshot counts as -1, so it is simply
// tried again.
bool PlayerRun::emptyListTextShows(int ms) {
    auto whitePixels = [&] {
        PixelHolder shot;
        if (!screenshot(&shot) || shot.width < 480) return -1;
        int white = 0;
        for (int y = 92; y < 436; ++y)
            for (int x = 20; x < 460; ++x) {
                uint32_t p = shot.pixels[y * shot.width + x];
                // All three colour bytes must be above 224. As they are tested alike, the order of
                // the channels doesn't matter.
                if ((p & 0xFF) > 0xE0 && ((p >> 8) & 0xFF) > 0xE0 && ((p >> 16) & 0xFF) > 0xE0)
                    ++white;
            }
        return white;
    };
    return eventually([&] { return whitePixels() > 300; }, ms);
}

std::string PlayerRun::log() {
    return test::readFile(mLog);
}

bool PlayerRun::logShows(const std::string& text, int ms) {
    // The whole log is searched on each try, so a line written before the call matches as well.
    return eventually([&] { return log().find(text) != std::string::npos; }, ms);
}

int PlayerRun::logCount(const std::string& text) {
    std::string all = log();
    int n = 0;
    // The search moves on by one character, so overlapping matches count separately: "aa" is found
    // twice in "aaa".
    for (size_t at = all.find(text); at != std::string::npos; at = all.find(text, at + 1)) ++n;
    return n;
}

namespace {

// A connection for reading a store the player may be writing; null when it can't be
// opened. A store a power cut left in the middle of a write holds a journal that only a
// writer can roll back: it is opened for writing then, and reads what was committed, as
// the player's next start does.
sqlite3* openStore(const std::string& dbPath) {
    for (int flags : {SQLITE_OPEN_READONLY, SQLITE_OPEN_READWRITE}) {
        sqlite3* db = nullptr;
        // SQLite usually hands out a connection even when opening fails, and it has to be closed
        // then too; closing null does nothing.
        if (sqlite3_open_v2(dbPath.c_str(), &db, flags, nullptr) != SQLITE_OK) {
            sqlite3_close(db);
            return nullptr;
        }
        sqlite3_busy_timeout(db, 2000);
        // Opening alone doesn't read the file. This first read is where SQLite meets a leftover
        // journal and answers SQLITE_READONLY, which leads to the second, writable try. With any
        // other result the connection is returned, and the caller's own statement meets the error.
        int rc = sqlite3_exec(db, "select count(*) from sqlite_master", nullptr, nullptr, nullptr);
        if (rc != SQLITE_READONLY) return db;
        sqlite3_close(db);
    }
    return nullptr;
}

// Reads through a copy-free connection; the player may be writing.
template <class F>
void query(const std::string& dbPath, const std::string& sql, F row) {
    // Only the first row reaches the callback. On an error or an empty result it isn't called at
    // all, so callers set their default beforehand.
    sqlite3* db = openStore(dbPath);
    if (db == nullptr) return;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) == SQLITE_OK &&
        sqlite3_step(st) == SQLITE_ROW)
        row(st);
    sqlite3_finalize(st);
    sqlite3_close(db);
}

}  // namespace

// -1 stands for no row and for any failure. An SQL NULL reads as 0, so the maximum of an empty
// table gives 0, not -1.
long long queryInt(const std::string& dbPath, const std::string& sql) {
    long long v = -1;
    query(dbPath, sql, [&](sqlite3_stmt* st) { v = sqlite3_column_int64(st, 0); });
    return v;
}

std::string queryText(const std::string& dbPath, const std::string& sql) {
    std::string v;
    query(dbPath, sql, [&](sqlite3_stmt* st) {
        const unsigned char* t = sqlite3_column_text(st, 0);
        // SQLite's text lives only until the statement is finalized, so it is copied inside the
        // callback. NULL, no row and failure all end as an empty string.
        if (t != nullptr) v = reinterpret_cast<const char*>(t);
    });
    return v;
}

std::string noteValue(const std::string& root, const std::string& key) {
    // Keys are fixed words of the tests, never outside input.
    return queryText(root + "/data/tavro/system.db",
                     "select content from tavro where name='" + key + "' order by ID desc");
}

// Creates the database and its table when they are missing, so it works on a root no player has
// run on. After a failure the later steps are skipped, while finalizing and closing still happen.
bool storeNote(const std::string& root, const std::string& key, int value) {
    test::makeDirs(root + "/data/tavro");
    sqlite3* db = nullptr;
    bool ok = sqlite3_open((root + "/data/tavro/system.db").c_str(), &db) == SQLITE_OK;
    ok = ok && sqlite3_exec(db,
                            "create table if not exists tavro(ID integer primary key "
                            "autoincrement, name char(32), content char(96))",
                            nullptr, nullptr, nullptr) == SQLITE_OK;
    // As the player's store does: a key stored again replaces what it held (the player
    // reads the first row of a key).
    sqlite3_stmt* st = nullptr;
    ok = ok &&
         sqlite3_prepare_v2(db, "delete from tavro where name=?1", -1, &st, nullptr) == SQLITE_OK;
    if (ok) {
        sqlite3_bind_text(st, 1, key.c_str(), -1, SQLITE_TRANSIENT);
        ok = sqlite3_step(st) == SQLITE_DONE;
    }
    sqlite3_finalize(st);
    // Without this, a failed delete would skip the next prepare and the old statement would be
    // finalized a second time below.
    st = nullptr;
    // NULL for the first column lets SQLite number the row.
    ok = ok && sqlite3_prepare_v2(db, "insert into tavro values(NULL, ?1, ?2)", -1, &st, nullptr) ==
                   SQLITE_OK;
    if (ok) {
        std::string text = std::to_string(value);
        sqlite3_bind_text(st, 1, key.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 2, text.c_str(), -1, SQLITE_TRANSIENT);
        ok = sqlite3_step(st) == SQLITE_DONE;
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    return ok;
}

// The titles serve as file names, as tags and as the queue order in usedBefore. addNoiseSongs
// reads three entries by index, so the list can't be shorter.
const std::vector<std::string> kNoiseSuite = {"Noise One", "Noise Two", "Noise Three"};

namespace {

// Runs one statement with text parameters; answers the rows it changed, -1 on error.
int execBound(sqlite3* db, const char* sql, const std::vector<std::string>& values) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK) return -1;
    // Parameters are numbered from 1. Values are bound as text, and SQLite converts them where a
    // column has a numeric type.
    for (size_t i = 0; i < values.size(); ++i)
        sqlite3_bind_text(st, int(i) + 1, values[i].c_str(), -1, SQLITE_TRANSIENT);
    int rc = sqlite3_step(st);
    sqlite3_finalize(st);
    // Only a statement that returns no rows ends in SQLITE_DONE here. An update counts the rows it
    // matched, even when their values stay the same.
    return rc == SQLITE_DONE ? sqlite3_changes(db) : -1;
}

}  // namespace

// Asks for position 1, 2 and so on until one has no title, so a gap ends the list: positions 1, 2
// and 4 give two titles.
std::vector<std::string> savedQueue(const std::string& root) {
    std::vector<std::string> out;
    for (int i = 1;; ++i) {
        std::string t = queryText(root + "/data/tavro.db",
                                  "select title from music where inplay=" + std::to_string(i));
        if (t.empty()) return out;
        out.push_back(t);
    }
}

// Numbers the given songs from 1 in play order and makes the first one the playing position. Both
// databases must already hold their tables. A failure part way leaves the earlier updates in
// place, so the root shouldn't be used after false.
bool queueSongs(const std::string& root, const std::vector<std::string>& titles) {
    if (titles.empty()) return false;
    sqlite3* db = nullptr;
    bool ok = sqlite3_open((root + "/data/tavro.db").c_str(), &db) == SQLITE_OK;
    ok = ok && execBound(db, "update music set inplay=0", {}) >= 0;
    // Exactly one row has to change: an unknown title changes none and a shared title several, and
    // both end in false.
    for (size_t i = 0; ok && i < titles.size(); ++i)
        ok = execBound(db, "update music set inplay=?1, add_time=0 where title=?2",
                       {std::to_string(i + 1), titles[i]}) == 1;
    sqlite3_close(db);
    std::string id = std::to_string(
        queryInt(root + "/data/tavro.db", "select _id from music where title='" + titles[0] + "'"));
    std::string md5 =
        queryText(root + "/data/tavro.db", "select md5 from music where title='" + titles[0] + "'");
    db = nullptr;
    ok = ok && sqlite3_open((root + "/data/tavrosetting.db").c_str(), &db) == SQLITE_OK;
    // Row 7 holds the playing position as song id and fingerprint, so both have to come from the
    // same song.
    ok = ok && execBound(db, "update settings set value=?1, name=?2 where _id=7", {id, md5}) == 1;
    sqlite3_close(db);
    return ok;
}

// Statistics are found by card path and track, not by song id. A plain file has track -1, a cue
// track its start: with cuestart 180000 the row with track 180000 is updated. The call fails
// unless exactly one row matches.
bool storePlays(const std::string& root, const std::string& title, int plays,
                long long lastPlayed) {
    sqlite3* db = nullptr;
    bool ok = sqlite3_open((root + "/data/tavro.db").c_str(), &db) == SQLITE_OK &&
              execBound(db,
                        "update songstats set plays=?1, lastplayed=?2 where exists (select 1 "
                        "from music m where m.title=?3 and m.cardpath=songstats.cardpath and "
                        "songstats.track=(case when m.iscue=1 then m.cuestart else -1 end))",
                        {std::to_string(plays), std::to_string(lastPlayed), title}) == 1;
    sqlite3_close(db);
    return ok;
}

// Moves every song's first-seen time back by the same amount, as if all had been found that much
// earlier. An empty table gives false.
bool ageFirstSeen(const std::string& root, int seconds) {
    sqlite3* db = nullptr;
    bool ok =
        sqlite3_open((root + "/data/tavro.db").c_str(), &db) == SQLITE_OK &&
        execBound(db, "update songstats set firstseen=firstseen-?1", {std::to_string(seconds)}) > 0;
    sqlite3_close(db);
    return ok;
}

// Changes an existing row only: unlike storeNote it creates nothing, so an id that isn't there
// gives false.
bool storeSetting(const std::string& root, int id, int value) {
    sqlite3* db = nullptr;
    bool ok = sqlite3_open((root + "/data/tavrosetting.db").c_str(), &db) == SQLITE_OK &&
              execBound(db, "update settings set value=?1 where _id=?2",
                        {std::to_string(value), std::to_string(id)}) == 1;
    sqlite3_close(db);
    return ok;
}

// Stores a language, switches the backlight timer off with -1 and queues the noise songs. It needs
// a root whose library already holds them.
bool usedBefore(const std::string& root) {
    return storeNote(root, "system_language_id", 0) &&
           storeNote(root, "system_backlight_off_time", -1) && queueSongs(root, kNoiseSuite);
}

// Turns the player's path into one on the host: /mnt/firstsd/Music/a.flac becomes
// cards/sd1/Music/a.flac under the root. An unknown title, or a song on another mount, gives an
// empty string.
std::string songFile(const std::string& root, const std::string& title) {
    std::string path =
        queryText(root + "/data/tavro.db", "select path from music where title='" + title + "'");
    const std::string mount = "/mnt/firstsd/";
    if (path.compare(0, mount.size(), mount) != 0) return "";
    return root + "/cards/sd1/" + path.substr(mount.size());
}

// The condition is passed with its own "where"; an empty string counts all songs.
long long musicRows(const std::string& root, const std::string& where) {
    return queryInt(root + "/data/tavro.db", "select count(*) from music " + where);
}

// Gives each song's stored values as one text, for comparing the library at two moments. The row
// id isn't included, so rows that were only renumbered still compare equal.
std::map<std::string, std::string> songValues(const std::string& root) {
    std::map<std::string, std::string> values;
    sqlite3* db = openStore(root + "/data/tavro.db");
    if (db != nullptr) {
        sqlite3_stmt* st = nullptr;
        // Tracks of one cue file share a path, so the start is added to keep their keys apart. It
        // needs ifnull, since joining with NULL would make the whole key NULL. A song without a
        // start gets a key ending in "@".
        if (sqlite3_prepare_v2(db,
                               "select path||'@'||ifnull(cuestart,''),name,name_key,title,"
                               "title_key,artist,artist_key,album,album_key,genre,genre_key,"
                               "track,img_path,coverimg_path,duration,iscue,md5,disc_num "
                               "from music",
                               -1, &st, nullptr) == SQLITE_OK) {
            while (sqlite3_step(st) == SQLITE_ROW) {
                std::string row;
                for (int c = 1; c < sqlite3_column_count(st); ++c) {
                    const unsigned char* t = sqlite3_column_text(st, c);
                    row += t ? reinterpret_cast<const char*>(t) : "NULL";
                    row += "|";
                }
                values[reinterpret_cast<const char*>(sqlite3_column_text(st, 0))] = row;
            }
        }
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return values;
}

// Encodes a one-second tone once and writes the same bytes under the other names, which is much
// quicker than encoding each file. All copies therefore share content and title and differ only by
// path.
bool songCopies(const std::string& folder, int count) {
    if (!test::makeDirs(folder)) return false;
    std::string first = folder + "/001.flac";
    if (!test::ffmpeg(
            {"-f", "lavfi", "-i", "sine=f=660:d=1", "-ac", "2", "-metadata", "title=Copy"}, first))
        return false;
    std::string song = test::readFile(first);
    for (int i = 2; i <= count; ++i) {
        char name[24];
        snprintf(name, sizeof name, "/%03d.flac", i);
        if (!test::writeFile(folder + name, song)) return false;
    }
    return !song.empty();
}

// Order matters: the second card's folder is moved away first, because a rename can't replace a
// folder with files in it. Slot 1 then gets a new empty folder in place of the one that moved.
bool moveCardToSlot2(const std::string& root) {
    return rename((root + "/cards/sd2").c_str(), (root + "/cards/other").c_str()) == 0 &&
           rename((root + "/cards/sd1").c_str(), (root + "/cards/sd2").c_str()) == 0 &&
           mkdir((root + "/cards/sd1").c_str(), 0775) == 0;
}

std::string readNode(const std::string& root, const std::string& devicePath) {
    std::string text = test::readFile(root + devicePath);
    // The text ends at the first null byte. Without one, find gives npos and substr keeps
    // everything.
    return text.substr(0, text.find('\0'));
}

// Walks the chunks after the 12-byte RIFF header. With a 16-byte format chunk at 12, the next one
// starts at 12 + 8 + 16 = 36, and if that is the data chunk, samples begin at 44.
std::string wavData(const std::string& wavPath) {
    std::string all = test::readFile(wavPath);
    if (all.size() < 12 || all.compare(0, 4, "RIFF") != 0) return "";
    for (size_t at = 12; at + 8 <= all.size();) {
        // Sizes are little-endian. The casts keep bytes above 0x7F from being extended as negative
        // numbers where char is signed.
        uint32_t size = uint8_t(all[at + 4]) | uint8_t(all[at + 5]) << 8 |
                        uint8_t(all[at + 6]) << 16 | uint32_t(uint8_t(all[at + 7])) << 24;
        // The data chunk's size is fixed up at close; while writing, take what is there.
        if (all.compare(at, 4, "data") == 0) return all.substr(at + 8);
        // Chunks start at even offsets, so an odd size is followed by one filler byte.
        at += 8 + size + (size & 1);
    }
    return "";
}

const std::string& decodedSong(const std::string& hostPath) {
    // Each song is decoded once per process, and a file changed later under the same path isn't
    // decoded again. The returned reference stays valid while others are added, as map entries
    // don't move.
    static std::map<std::string, std::string> cache;
    auto it = cache.find(hostPath);
    if (it != cache.end()) return it->second;
    std::string pcm;
    test::runProgram({"/usr/bin/ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin", "-i",
                      hostPath, "-f", "s16le", "-acodec", "pcm_s16le", "-"},
                     &pcm);
    return cache[hostPath] = pcm;
}

// Silence here means that the file didn't grow; zero samples still being written count as sound.
// The wait is cut to whole 20 ms steps, so 50 ms waits for 40.
bool silentFor(const std::string& wavPath, int ms) {
    size_t before = wavData(wavPath).size();
    for (int i = 0; i < ms / 20; ++i) pause20();
    return wavData(wavPath).size() == before;
}

bool hearsSong(const std::string& root, const std::string& wavPath, const std::string& title,
               int ms) {
    std::string file = songFile(root, title);
    return eventually([&] { return heardAt(wavPath, file) >= 0; }, ms);
}

// Takes the last window bytes written and searches for them in the decoded song. The match is
// exact, so samples altered by volume or resampling aren't found and give -1. The first match
// counts, so music that repeats itself would report its earliest place; noise doesn't repeat.
int heardAt(const std::string& wavPath, const std::string& songHostPath, size_t window) {
    // Only the header and the tail are read: the file grows by 176 kB a second.
    FILE* f = fopen(wavPath.c_str(), "rb");
    if (f == nullptr) return -1;
    std::string head(4096, '\0');
    // Cut to what was really read, so the chunk walk can't run into filler bytes. The data chunk
    // has to start within these 4096 bytes.
    head.resize(fread(&head[0], 1, head.size(), f));
    size_t dataAt = std::string::npos;
    for (size_t at = 12; head.compare(0, 4, "RIFF") == 0 && at + 8 <= head.size();) {
        uint32_t size = uint8_t(head[at + 4]) | uint8_t(head[at + 5]) << 8 |
                        uint8_t(head[at + 6]) << 16 | uint32_t(uint8_t(head[at + 7])) << 24;
        if (head.compare(at, 4, "data") == 0) {
            dataAt = at + 8;
            break;
        }
        at += 8 + size + (size & 1);
    }
    fseek(f, 0, SEEK_END);
    long end = ftell(f);
    std::string tail(window, '\0');
    // A file that doesn't hold a full window of samples yet gives -1, so callers have to try
    // again.
    bool ok = dataAt != std::string::npos && end >= long(dataAt + window);
    if (ok) {
        // The player may be in the middle of a write, so the end is rounded down to a whole frame
        // of 4 bytes. With data at 44 and an end at 1047, 1003 bytes make 250 frames and the
        // window ends at 1044.
        long frames = (end - long(dataAt)) / 4;
        fseek(f, long(dataAt) + frames * 4 - long(window), SEEK_SET);
        ok = fread(&tail[0], 1, window, f) == window;
    }
    fclose(f);
    // Silence would match anywhere.
    if (!ok || tail.find_first_not_of('\0') == std::string::npos) return -1;
    const std::string& song = decodedSong(songHostPath);
    // The position is worked out for 44.1 kHz stereo with 16 bits, so the song must have that
    // format. A window of 4096 bytes found at 172304 ends at 176400, which is 44100 frames or 1000
    // ms.
    size_t at = song.find(tail);
    if (at == std::string::npos) return -1;
    // In 64 bits: past 97 s, frames times 1000 overflow a 32-bit size_t.
    return int(uint64_t(at + window) / 4 * 1000 / 44100);  // the end of the window: now
}

}  // namespace e2e
}  // namespace tavro

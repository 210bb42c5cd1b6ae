// The player as a person drives it: the build's tavro, headless, on a device root made by
// tavro-mkroot, driven through tavroctl. Shared by the end-to-end tests.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "graphics/BitmapFactory.h"
#include "tests/support/Process.h"

namespace tavro {
namespace e2e {

// A number as the control channel and SQL texts take it.
inline std::string S(int v) {
    return std::to_string(v);
}

const std::string& binaryDir();

// A device root copied from a template kept in the build folder, so that the music is
// generated once. The demo root: card 1 holds the demo and three noise songs (scanned,
// queued); card 2's folder holds two other noise songs but the card is not inserted.
// An empty root: no card, no music, no stored settings.
std::string makeDemoRoot(const std::string& dest);
std::string makeEmptyRoot(const std::string& dest);

// One line of tavroctl's view listing.
struct ViewLine {
    std::string name;
    std::string className;
    bool shown = false;
    bool active = false;
    bool top = false;
};

class PlayerRun {
public:
    // audio: "null" or "wav:FILE"; display: an X display to show the window on, headless
    // when empty. Starts at once; ready() waits for the channel.
    PlayerRun(const std::string& root, const std::string& log, const std::string& audio = "null",
              const std::string& display = "");
    ~PlayerRun();
    PlayerRun(const PlayerRun&) = delete;
    PlayerRun& operator=(const PlayerRun&) = delete;

    // Waits until the channel answers and the first screen settled. False when the
    // program died or never answered.
    bool ready(int ms = 30000);
    // tavroctl's exit status (0 ok, 1 error answer, 2 no channel); its output in out.
    int ctl(const std::vector<std::string>& command, std::string* out = nullptr);
    // wait-idle through the channel.
    bool idle(int ms = 20000);
    std::vector<ViewLine> views();
    // The active view's name, and the now-playing screen's title (its first text row).
    std::string activeView();
    std::string shownTitle();
    // The topmost shown view's name ("" when none).
    std::string topView();
    // The class of the topmost shown screen (children and widgets skipped), "" for none.
    std::string topScreen();
    // Polls until the topmost view is named so (up to ms).
    bool waitTop(const std::string& name, int ms = 10000);
    // Polls until the stack holds a view of that class (up to ms).
    bool waitClass(const std::string& className, int ms = 10000);
    // The panel now; false when no frame could be taken.
    bool screenshot(PixelHolder* pixels);
    // Polls until an empty list's short text shows (up to ms): white text in the upper
    // half of the list below the title bar, where the wallpaper has none.
    bool emptyListTextShows(int ms = 5000);
    // Polls the log until it holds the text.
    bool logShows(const std::string& text, int ms);
    // How many times the log holds the text.
    int logCount(const std::string& text);
    std::string log();
    // A power cut at a point of the log: the program is held (SIGSTOP) every millisecond
    // or so until its log holds the text past byte from, then killed where it stands
    // (SIGKILL). Answers false when the text did not come within ms or the program ended
    // first.
    bool cutPowerWhenLogShows(const std::string& text, int ms = 30000, size_t from = 0);
    // From now playing: the settings, their system page, its rescan page, and the row
    // tapped there (0 card 1, 2 both cards). False when a screen did not come.
    bool rescanFromSettings(int row);
    // Sends the signal to the program (kill). False when it has ended.
    bool sendSignal(int sig);
    // The exit status once it ended within ms, else -1.
    int waitEnd(int ms);
    bool running();

private:
    std::string mRoot;
    std::string mLog;
    test::Process mProcess;
};

// The first integer column of the first row of a query on a database file (host path);
// -1 when there is no row or the file cannot be read.
long long queryInt(const std::string& dbPath, const std::string& sql);
// The first text column of the first row; "" when none.
std::string queryText(const std::string& dbPath, const std::string& sql);
// A key of the system store ("" when missing).
std::string noteValue(const std::string& root, const std::string& key);
// Stores a key of the system store before the player starts (a person who chose a
// language earlier), in place of what the key held. Answers false when the store cannot
// be written.
bool storeNote(const std::string& root, const std::string& key, int value);
// Makes the saved queue exactly these songs of the library, in order, the first one
// current and not yet played. Answers false when a title is missing.
bool queueSongs(const std::string& root, const std::vector<std::string>& titles);
// The figures of the library's song with that title, as if it had been played `plays`
// times, the last at lastPlayed (seconds since the epoch); before the player starts.
bool storePlays(const std::string& root, const std::string& title, int plays, long long lastPlayed);
// Every song's first-seen date moved back by seconds (a library met a while ago).
bool ageFirstSeen(const std::string& root, int seconds);
// The titles of the queue the player saved, in queue order.
std::vector<std::string> savedQueue(const std::string& root);
// Card 1's noise songs (16-bit, 44.1 kHz, kNoiseSeconds long), which the tests that
// listen to the sink queue.
extern const std::vector<std::string> kNoiseSuite;
const int kNoiseSeconds = 30;
// A player used before: language 0 chosen, the backlight never turned off by the
// idle timer (a long check would otherwise find a blank panel), the noise songs queued.
bool usedBefore(const std::string& root);
// Sets a row of the settings store (the equaliser's preset 5 and on/off 6, ...).
bool storeSetting(const std::string& root, int id, int value);
// The host file of the library's song with that title on card 1 ("" when none).
std::string songFile(const std::string& root, const std::string& title);
// Rows of the music table (-1 when the library cannot be read).
long long musicRows(const std::string& root, const std::string& where = "");
// What the library holds of each file a scan read: path (and cue start) to the values the
// scan took from the file, not the row's id, generation or queue marks.
std::map<std::string, std::string> songValues(const std::string& root);
// count copies of one generated second of tone, 001.flac and on, in folder (made).
bool songCopies(const std::string& folder, int count);
// Card 1 goes into the other slot: its folder becomes slot 2's (slot 2's is set aside),
// slot 1 empty. Answers false when a folder could not be moved.
bool moveCardToSlot2(const std::string& root);
// A board attribute's text up to its terminating NUL.
std::string readNode(const std::string& root, const std::string& devicePath);

// What the WAV sink has written so far: the bytes of its data chunk ("" when none).
std::string wavData(const std::string& wavPath);
// A song decoded as the player's 16-bit stereo sink receives it (cached per path).
const std::string& decodedSong(const std::string& hostPath);
// Where the last frames the sink wrote lie in the song, in ms; -1 when they are not
// found in it (another song, or nothing written). window: bytes compared.
int heardAt(const std::string& wavPath, const std::string& songHostPath, size_t window = 16384);

// Whether the sink wrote nothing more for ms (polled every 20 ms).
bool silentFor(const std::string& wavPath, int ms);
// Polls up to ms until the sink plays the card 1 song with that title.
bool hearsSong(const std::string& root, const std::string& wavPath, const std::string& title,
               int ms = 8000);

void pause20();
// Polls cond every 20 ms up to ms; answers its last value.
template <class F>
bool eventually(F cond, int ms) {
    for (int waited = 0;; waited += 20) {
        if (cond()) return true;
        if (waited >= ms) return false;
        pause20();
    }
}

}  // namespace e2e
}  // namespace tavro

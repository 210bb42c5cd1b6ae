// The now-playing screen on the real loop, the offscreen display, the real playing list
// and engine (WAV sink): song and time display, taps and holds on the controls, the
// gapless hand-over, the progress bar, device changes, scanner notices, a file played
// from outside the library and the embedded cover.
#include <gtest/gtest.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "device/DeviceManager.h"
#include "device/PowerManager.h"
#include "library/AudioTagReader.h"
#include "library/MediaProvider.h"
#include "platform/DevicePath.h"
#include "playback/MediaPlayerService.h"
#include "screens/dialogs/MediaScannerView.h"
#include "screens/playing/CoverView.h"
#include "screens/playing/Statusbar.h"
#include "screens/shell/Player.h"
#include "tests/screens/test_playing_fixture.h"
#include "widgets/Button.h"
#include "widgets/StaticView.h"
#include "widgets/TextView.h"
#include "widgets/Trackbar.h"

using namespace tavro;
using namespace tavro::test;

namespace {

// Builds an ffmpeg sine source. The fixed rate of 44100 is why the songs made from it show
// "44.1khz" unless the encoder or its options change the rate.
std::string tone(int hz, int seconds) {
    return "sine=f=" + std::to_string(hz) + ":d=" + std::to_string(seconds) + ":r=44100";
}

// Alpha, Beta and Gamma: three seconds of tone each, at their own pitch.
std::string toneSong(int i) {
    // i must be 0, 1 or 2, since it indexes the names directly. The pitches come out as 440, 660
    // and 880 Hz.
    const char* names[3] = {"Alpha", "Beta", "Gamma"};
    return audioFixture(std::string(names[i]) + ".flac",
                        {"-f", "lavfi", "-i", tone(440 + 220 * i, 3), "-c:a", "flac"});
}

// The songs of the program, generated and entered into the library once.
struct Songs {
    // Library ids as addSong() returned them, which is what queue() takes. coverCache is a device
    // path, to be mapped through the world's root before it is opened on the host.
    int alpha, beta, gamma, longSong, cue, covered, plain;
    std::string coverCache;
};

const Songs& songs() {
    // Built at the first call and kept until the program ends, so every test sees the same ids and
    // the fixtures are entered into the library just once.
    static Songs* s = nullptr;
    if (s != nullptr) return *s;
    s = new Songs();
    PlayingWorld& w = PlayingWorld::get();
    auto place = [&](const std::string& host, const std::string& device) {
        // Device paths are mapped into the test's root folder, and the folder is made first
        // because the copy needs it. A failed copy is reported, but the set-up goes on.
        std::string target = w.root.at(device);
        makeDirs(target.substr(0, target.rfind('/')));
        EXPECT_TRUE(copyFile(host, target));
    };
    const char* names[3] = {"Alpha", "Beta", "Gamma"};
    int* ids[3] = {&s->alpha, &s->beta, &s->gamma};
    for (int i = 0; i < 3; ++i) {
        std::string file = toneSong(i);
        std::string device = std::string("/mnt/firstsd/Music/") + names[i] + ".flac";
        place(file, device);
        *ids[i] = w.addSong(device, names[i], 3000);
    }
    std::string longFile =
        audioFixture("long.flac", {"-f", "lavfi", "-i", tone(330, 20), "-c:a", "flac"});
    place(longFile, "/mnt/firstsd/Music/long.flac");
    s->longSong = w.addSong("/mnt/firstsd/Music/long.flac", "Long", 20000);
    place(longFile, "/mnt/firstsd/Cue/sheet.flac");
    // A track inside a longer file: it starts at 5000 ms and lasts 4000, so it ends at 9000
    // although the file runs for 20 seconds. The cue test depends on these figures.
    s->cue = w.addSong("/mnt/firstsd/Cue/sheet.flac", "Track two", 4000, "(null)", 1, 5000, 2);

    std::string png =
        audioFixture("red.png", {"-f", "lavfi", "-i", "color=c=red:s=64x64", "-frames:v", "1"});
    std::string wav = audioFixture("plain.wav", {"-f", "lavfi", "-i", tone(500, 3)});
    // Takes the sound from the first input and the picture from the second, marked as an attached
    // picture, so the cover sits inside the MP3 itself.
    std::string covered = audioFixture(
        "covered.mp3", {"-i", wav, "-i", png, "-map", "0", "-map", "1", "-c:a", "libmp3lame",
                        "-c:v", "png", "-id3v2_version", "3", "-disposition:v", "attached_pic"});
    place(covered, "/mnt/firstsd/Music/covered.mp3");
    char md5[33];
    // The cache file is named after the fingerprint of the song's device path, so the song has to
    // be in place first. The buffer holds 32 digits and the closing zero.
    fingerprint("/mnt/firstsd/Music/covered.mp3", md5);
    s->coverCache = std::string("/data/.album_img/") + md5;
    s->covered = w.addSong("/mnt/firstsd/Music/covered.mp3", "Covered", 3000, s->coverCache);
    place(wav, "/mnt/firstsd/Music/plain.wav");
    s->plain = w.addSong("/mnt/firstsd/Music/plain.wav", "Plain", 3000);
    return *s;
}

class NowPlaying : public PlayingTest {
protected:
    void SetUp() override {
        // The first test to run pays for generating the songs; for the others this call just
        // returns.
        songs();
        PlayingTest::SetUp();
    }
    void pressButton(Button* b) {
        // Aims at the middle of the button's current rectangle, so the tests keep working when the
        // layout moves a button.
        const Rect& r = b->mRect;
        press((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    }
    void releaseButton(Button* b) {
        const Rect& r = b->mRect;
        release((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    }
    void tapButton(Button* b) {
        pressButton(b);
        releaseButton(b);
        idle();
    }
    void startPlaying() {
        // The play button toggles, so this may be called only while nothing is playing; otherwise
        // it would pause. The ASSERT leaves just this helper, and the calling test carries on
        // after a failure.
        tapButton(view->mPlayButton.get());
        ASSERT_TRUE(runUntil([&] { return playing(); }));
    }
};

}  // namespace

TEST(PlayTime, MinutesAndSeconds) {
    struct {
        int ms;
        const char* text;
    } cases[] = {{0, "00:00"},     {187000, "03:07"}, {425000, "07:05"}, {7500000, "125:00"},
                 {59999, "00:59"}, {-5, "00:00"},     {600000, "10:00"}, {3599000, "59:59"}};
    // Minutes are not carried into hours, so 7500000 ms reads "125:00". Part seconds are dropped,
    // 59999 giving "00:59", and a negative time is shown as zero.
    for (auto& c : cases) {
        char out[16];
        formatPlayTime(c.ms, out, sizeof out);
        EXPECT_STREQ(c.text, out) << c.ms;
    }
}

// The stream figures of each later kind: Opus always decodes at 48 kHz, whatever rate it
// was made from; lossless streams in Ogg and Matroska show their own depth and rate.
TEST_F(NowPlaying, ShowsTheStreamFiguresOfEachLaterKind) {
    struct Case {
        const char* file;
        std::vector<std::string> codec;
        const char* shown;
    } cases[] = {
        {"podcast.opus", {"-c:a", "libopus"}, "16bit / 48.0khz"},
        {"vorbis.oga", {"-c:a", "libvorbis"}, "16bit / 44.1khz"},
        {"flac.oga", {"-c:a", "flac", "-sample_fmt", "s32", "-ar", "88200"}, "24bit / 88.2khz"},
        {"book.m4b", {"-c:a", "aac"}, "16bit / 44.1khz"},
        {"flac.mka", {"-c:a", "flac", "-sample_fmt", "s32", "-ar", "96000"}, "24bit / 96.0khz"},
        {"opus.webm", {"-c:a", "libopus"}, "16bit / 48.0khz"},
    };
    PlayingWorld& w = PlayingWorld::get();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        std::vector<std::string> args = {"-f", "lavfi", "-i", tone(440, 1)};
        args.insert(args.end(), c.codec.begin(), c.codec.end());
        // The second entry of each codec list is the encoder's name, so a new case must keep that
        // order. The FLAC cases carry 32-bit samples and need this option to be marked as 24-bit.
        if (c.codec[1] == "flac") args.insert(args.end(), {"-bits_per_raw_sample", "24"});
        std::string device = std::string("/mnt/firstsd/Kinds/") + c.file;
        ASSERT_TRUE(copyFile(audioFixture(c.file, args), w.root.at(device)));
        // Each file is queued alone, which makes it the current song, so the text read next
        // belongs to it.
        queue({w.addSong(device, c.file, 1000)});
        EXPECT_EQ(c.shown, std::string(view->audioInfoText()));
    }
}

TEST_F(NowPlaying, ShowsTheCurrentSongAndItsTimesOrTheEmptyState) {
    // The second argument is the place in the queue counted from zero, so 1 starts at Beta and the
    // counter shows "2/3".
    queue({songs().alpha, songs().beta, songs().gamma}, 1);
    EXPECT_EQ("Beta", title());
    EXPECT_EQ("2/3", std::string(view->countText()));
    EXPECT_EQ("16bit / 44.1khz", std::string(view->audioInfoText()));
    EXPECT_EQ(1, view->mAudioInfo->mState);
    EXPECT_EQ("00:03", std::string(view->totalText()));
    EXPECT_EQ("00:00", std::string(view->elapsedText()));
    // The progress bar counts whole seconds: 3000 ms give a maximum of 3.
    EXPECT_EQ(3, view->mBarMaximum);
    // Picture 2499 stands in for a missing cover. On the play button, 2286 is shown while nothing
    // plays and 2294 during playback.
    EXPECT_EQ(2499, view->mCoverView->getImage());
    EXPECT_EQ(2286, view->playButtonImage());

    queue({});
    EXPECT_NE("Beta", title());
    EXPECT_FALSE(title().empty());  // the "no song" text
    // With an empty queue the stream figures and the counter are hidden, not left with the last
    // song's text.
    EXPECT_EQ(0, view->mAudioInfo->mState);
    EXPECT_EQ(0, view->mMusicCount->mState);
    EXPECT_EQ(2499, view->mCoverView->getImage());
}

// The background is the wallpaper the user chose, whatever the card holds.
TEST_F(NowPlaying, BackgroundIsTheChosenWallpaper) {
    const int kept = gPlayer.mWallpaperId;
    auto frameWith = [&](int id) {
        gPlayer.mWallpaperId = id;
        view->invalidate();
        idle();
        const uint32_t* f = display->frame();
        // Copies the whole frame, because the display's memory is drawn over by the next call and
        // the frames are compared afterwards.
        return std::vector<uint32_t>(f, f + 480 * 800);
    };
    const std::vector<uint32_t> standard = frameWith(2503);
    struct {
        int id;
        bool asStandard;
    } cases[] = {{2485, false}, {2486, false}, {0, true}, {7, true}, {-3, true}};
    // An id that is no wallpaper, such as 0, 7 or -3, must give the same frame as the standard
    // 2503, and the two other wallpapers must not.
    for (auto& c : cases) EXPECT_EQ(c.asStandard, frameWith(c.id) == standard) << c.id;
    EXPECT_NE(frameWith(2485), frameWith(2486));
    // The wallpaper id belongs to the global shell, so the earlier choice is put back for the
    // tests that follow.
    gPlayer.mWallpaperId = kept;
    view->invalidate();
    idle();
}

TEST_F(NowPlaying, TapsPlayPauseAndSkip) {
    setenv("TAVRO_AUDIO_PACE", "1", 1);
    queue({songs().alpha, songs().beta, songs().gamma});
    startPlaying();
    idle();
    EXPECT_EQ(2294, view->playButtonImage());

    tapButton(view->mNextButton.get());  // a press and a release: one step
    EXPECT_EQ(1, gPlayinglist->getCurrent());
    EXPECT_EQ("Beta", title());
    EXPECT_TRUE(playing());

    tapButton(view->mPlayButton.get());
    EXPECT_FALSE(playing());
    // The pause must be known to the playing list as well, not just visible as silence. It is what
    // tells a paused song from a stopped one.
    EXPECT_EQ(1, gPlayinglist->isPaused());
    EXPECT_EQ(2286, view->playButtonImage());

    // Stepping while paused moves without starting.
    tapButton(view->mNextButton.get());
    EXPECT_EQ(2, gPlayinglist->getCurrent());
    EXPECT_EQ("Gamma", title());
    EXPECT_FALSE(playing());
}

TEST_F(NowPlaying, PreviousRestartsAPlayedSongElseGoesBack) {
    setenv("TAVRO_AUDIO_PACE", "1", 1);
    queue({songs().alpha, songs().longSong}, 1);
    startPlaying();
    gPlayinglist->service()->seekTo(10000);
    // Waits until the engine reports the new place. Pressing "previous" earlier could find the
    // song still near its start and step back at once.
    ASSERT_TRUE(runUntil([&] { return position() >= 10000; }));
    tapButton(view->mPrevButton.get());
    EXPECT_EQ(1, gPlayinglist->getCurrent());
    // A place under 5000 after having been past 10000 shows that the same song began again. The
    // second press then comes early in the song and goes to the one before.
    EXPECT_LT(position(), 5000);
    tapButton(view->mPrevButton.get());  // now only just started
    EXPECT_EQ(0, gPlayinglist->getCurrent());
    EXPECT_EQ("Alpha", title());
    EXPECT_TRUE(playing());
}

TEST_F(NowPlaying, HoldingNextSeeksEveryTickAndDoesNotSkip) {
    setenv("TAVRO_AUDIO_PACE", "1", 1);
    queue({songs().longSong, songs().alpha});
    startPlaying();
    int before = position();
    pressButton(view->mNextButton.get());
    runFor(1700);  // three ticks: the second and third seek
    // Once the hold has begun to repeat, the release ends the seeking and no longer counts as a
    // tap, so the queue must still stand at 0 below.
    EXPECT_EQ(1, view->holdState().repeating);
    EXPECT_EQ(1, view->mShowPlayTimeText->mState);
    releaseButton(view->mNextButton.get());
    idle();
    EXPECT_EQ(0, gPlayinglist->getCurrent());
    // Plain playback would gain about 1700 ms in this time. A gain of 6000 can only come from the
    // seeks made during the hold.
    EXPECT_GE(position() - before, 6000);
    EXPECT_EQ(0, view->holdState().held);
    EXPECT_EQ(0, view->mShowPlayTimeText->mState);
}

TEST_F(NowPlaying, DisplayFollowsTheGaplessHandOver) {
    setenv("TAVRO_AUDIO_PACE", "4", 1);
    // Gapless play and repeat are set before the queue is filled and started, so the successor is
    // already prepared when the first song begins.
    gPlayinglist->setGapless(kGaplessOn);
    gPlayinglist->setPlayMode(PLAY_REPEAT_ALL);
    queue({songs().alpha, songs().beta});
    startPlaying();
    ASSERT_EQ(1, gPlayinglist->successorArmed());
    // The change of song is not asked for by any tap. It comes from the first song running out, so
    // the wait is longer than the three seconds of the song itself.
    ASSERT_TRUE(runUntil([&] { return gPlayinglist->getCurrent() == 1; }, 15000));
    idle();
    EXPECT_LE(view->mProgressBar->getValue(), 1);    // the time restarts with the new song
    EXPECT_GT(gPlayinglist->gaplessHandOvers(), 0);  // handed over, not reopened
    EXPECT_EQ("Beta", title());
    EXPECT_EQ("2/2", std::string(view->countText()));
    EXPECT_EQ("00:03", std::string(view->totalText()));
    EXPECT_TRUE(playing());
}

TEST_F(NowPlaying, DraggingACueTrackPastItsEndDoesNotSeek) {
    setenv("TAVRO_AUDIO_PACE", "1", 1);
    queue({songs().cue});
    startPlaying();
    ASSERT_TRUE(runUntil([&] { return position() >= 5000; }));
    // position() counts from the start of the file, while the bar covers the track only. The track
    // runs from 5000 to 9000 ms, so the bar's maximum is 4.
    EXPECT_EQ(4, view->mBarMaximum);
    drag(240, 655, 449, 655, 6);  // to the very end of the track
    EXPECT_EQ(0, view->mShowPlayTimeText->mState);
    // A seek to the track's end would have put the place near 9000. Staying under 8000 shows that
    // the drag was dropped.
    EXPECT_LT(position(), 8000);
    EXPECT_EQ(0, gPlayinglist->getCurrent());  // still the same track
    drag(449, 655, 200, 655, 6);               // to 2 s into the track: seeks within the file
    EXPECT_EQ(0, view->mShowPlayTimeText->mState);
    // Two seconds into the track is 5000 + 2000 = 7000 in the file. The upper limit leaves room
    // for what plays on before the check.
    EXPECT_GE(position(), 7000);
    EXPECT_LT(position(), 8500);
    // Paused, a drag seeks nothing and the thumb goes back to the place.
    tapButton(view->mPlayButton.get());
    ASSERT_TRUE(runUntil([&] { return !playing(); }));
    // Both the place and the bar's value are kept, since the drag moves the thumb for a while and
    // must leave neither changed.
    const int at = position(), shown = view->mProgressBar->getValue();
    drag(200, 655, 400, 655, 6);
    EXPECT_EQ(shown, view->mProgressBar->getValue());
    EXPECT_EQ(at, position());
}

TEST_F(NowPlaying, DeviceChangesPauseOrStopPlayback) {
    setenv("TAVRO_AUDIO_PACE", "1", 1);
    queue({songs().longSong});
    struct {
        int event, param, playing, paused;
    } cases[] = {
        {5, 1, 1, 0},   // headset plugged in: nothing
        {8, 0, 1, 0},   // battery: nothing
        {5, 0, 0, 1},   // headset pulled: pause
        {10, 0, 0, 0},  // USB audio device: stop
        {11, 0, 0, 0},  // its removal: stop
        {12, 0, 0, 0},  // SPDIF cable in: stop
        {13, 0, 0, 0},  // and out
    };
    for (auto& c : cases) {
        // The first two events leave the song playing, and the third pauses it. From the fourth
        // on, each case has to begin with a new start, so the order of the table matters.
        if (!playing()) {
            gPlayinglist->stop();  // a fresh start, not a resume
            startPlaying();
        }
        gMessageQueue.postMessage(view, VM_DEVICEBROADCAST, c.event, c.param);
        idle();
        EXPECT_EQ(c.playing, playing() ? 1 : 0) << c.event << "/" << c.param;
        // Tells the two kinds of silence apart: pulling the headset leaves a paused song that can
        // be resumed, while the other silencing events stop it.
        EXPECT_EQ(c.paused, gPlayinglist->isPaused()) << c.event << "/" << c.param;
        EXPECT_EQ(c.playing ? 2294 : 2286, view->playButtonImage()) << c.event;
    }
}

TEST_F(NowPlaying, PlaybackHoldsOffTheAutoPowerOff) {
    setenv("TAVRO_AUDIO_PACE", "1", 1);
    queue({songs().longSong});
    world.setNode(node::kUsbState, "DISCONNECTED");  // a connected cable also holds it off
    ASSERT_EQ(0, gPlayer.mDeviceManager.isUsbConnected()) << deviceRoot();
    PowerManager& power = gPlayer.mPowerManager;
    // The tasks keep a pointer to their manager after they are taken out of it.
    static TimingTaskManger tasks;
    power.start(&gPlayer.mNote, &tasks);
    power.setBacklightOffTime(-1);
    power.setAutoPowerOffTime(1);
    // The test loop ticks the timed tasks on each pass, which is how the power manager gets to
    // check its limit.
    onPass = [&] { tasks.tick(); };
    startPlaying();
    // Longer than the auto-off limit set above. A request during this time would mean that
    // playback was not taken as activity.
    runFor(2500);
    EXPECT_EQ(0, powerOffRequests);
    tapButton(view->mPlayButton.get());  // pause
    ASSERT_FALSE(playing());
    runFor(2000);
    EXPECT_GE(powerOffRequests, 1) << deviceRoot() << " vs " << world.root.path();
    // Ends the ticking and puts the two times back, because the power manager belongs to the
    // global shell and outlives this test.
    onPass = nullptr;
    power.setAutoPowerOffTime(1200);
    power.setBacklightOffTime(30);
    power.stop();
}

TEST_F(NowPlaying, CoverTapsCycleTheButtonsAndTheStatusBar) {
    queue({songs().alpha, songs().beta});
    struct {
        int buttons, statusbar;
    } after[] = {{1, 1}, {0, 0}, {0, 1}, {1, 1}};
    // The taps go round three states: everything shown, everything hidden, status bar alone. The
    // fourth tap is there to show that the round closes.
    for (auto& expected : after) {
        tap(240, 300);
        EXPECT_EQ(expected.buttons, view->mDeleteButton->mState);
        EXPECT_EQ(expected.buttons, view->mMusicCount->mState);
        EXPECT_EQ(expected.statusbar, view->mStatusbar->mState);
    }
    // The shown buttons take taps where the cover was.
    EXPECT_EQ(1, view->mMediaInfoViewButton->mState);
}

TEST_F(NowPlaying, ScannerProgressIsShownOverTheCover) {
    // Notice 14 begins the display at 1%, 26 carries the percentage and 15 hides the text again.
    gMessageQueue.postMessage(view, VM_NOTIFY, 14, 0);
    idle();
    EXPECT_EQ(1, view->mScanPCTText->mState);
    EXPECT_EQ("1%", std::string(view->scanText()));
    gMessageQueue.postMessage(view, VM_NOTIFY, 26, 42);
    idle();
    EXPECT_EQ("42%", std::string(view->scanText()));
    gMessageQueue.postMessage(view, VM_NOTIFY, 15, 0);
    idle();
    EXPECT_EQ(0, view->mScanPCTText->mState);

    // A folder scan: its screen comes up, and at the end goes down emptied for the next.
    ASSERT_EQ(nullptr, gPlayer.mMediaScannerView);
    // Notice 29 makes the shell's scanner screen and puts it on top. Progress is then sent to that
    // screen and no longer to the now-playing view.
    gMessageQueue.postMessage(view, VM_NOTIFY, 29, 0);
    idle();
    MediaScannerView* scanner = gPlayer.mMediaScannerView;
    ASSERT_NE(nullptr, scanner);
    EXPECT_EQ(static_cast<View*>(scanner), gViewManager.mViewZAxis.getTopRoot());
    gMessageQueue.postMessage(scanner, VM_NOTIFY, 26, 57);
    idle();
    EXPECT_EQ(57, scanner->progress());
    gMessageQueue.postMessage(view, VM_NOTIFY, 28, 0);
    idle();
    // At the end of the scan the screen is lowered but still exists, so it has to be emptied: the
    // next scan must not open with the old 57%.
    EXPECT_NE(static_cast<View*>(scanner), gViewManager.mViewZAxis.getTopRoot());
    EXPECT_EQ(0, scanner->progress());
    EXPECT_EQ(0, scanner->percentText()->mState);
    gPlayer.mMediaScannerView = nullptr;
    delete scanner;
}

TEST_F(NowPlaying, PendingFilePlaysWithItsFolderOnceScanned) {
    setenv("TAVRO_AUDIO_PACE", "1", 1);
    PlayingWorld& w = PlayingWorld::get();
    // A folder name with a quote and LIKE wildcards must match only itself.
    const std::string folder = "/mnt/firstsd/it's 100%_x";
    std::string flac = toneSong(0);
    // Entered out of order on purpose: the queue checked below must come out as a, b, c.
    const char* names[] = {"c.flac", "a.flac", "b.flac"};
    for (const char* n : names) {
        std::string target = w.root.at(folder + "/" + n);
        makeDirs(target.substr(0, target.rfind('/')));
        ASSERT_TRUE(copyFile(flac, target));
        w.addSong(folder + "/" + n, std::string("song ") + n, 3000);
    }
    // Two library entries that must stay out of the queue: one in a subfolder, one in a folder
    // whose name merely goes on by a letter. Unescaped wildcards or a plain prefix match would
    // bring them in and raise the count above 3.
    w.addSong(folder + "/deeper/d.flac", "deeper", 3000);
    w.addSong("/mnt/firstsd/it's 100%_xy/e.flac", "neighbour", 3000);
    // The path is just remembered here. Playback begins when notice 28 reports the end of the
    // scan, by which time the library knows the folder.
    view->setNeedPlayPath((folder + "/b.flac").c_str());
    gMediaProvider.endFolderScan();
    gMessageQueue.postMessage(view, VM_NOTIFY, 28, 0);
    idle();
    ASSERT_EQ(3, gPlayinglist->getCount());
    EXPECT_EQ("song a.flac", std::string(gPlayinglist->getItem(0)->title));
    EXPECT_EQ("song c.flac", std::string(gPlayinglist->getItem(2)->title));
    // The whole folder is queued, but the file asked for is the one that plays: b is second after
    // sorting, at index 1.
    EXPECT_EQ(1, gPlayinglist->getCurrent());
    EXPECT_EQ("song b.flac", title());
    EXPECT_TRUE(playing());
    // The remembered path and the scan's end mark are both used up, so a later scan notice does
    // not start this file again.
    EXPECT_STREQ("", view->getNeedPlayPath());
    EXPECT_FALSE(gMediaProvider.folderScanEnded());
}

TEST_F(NowPlaying, EmbeddedCoverIsShownAndItsCacheWrittenAgain) {
    PlayingWorld& w = PlayingWorld::get();
    std::string cache = w.root.at(songs().coverCache);
    // Without the cache file the cover has to be read from the MP3, and the file must be there
    // again afterwards.
    unlink(cache.c_str());
    makeDirs(w.root.at("/data/.album_img"));
    queue({songs().covered, songs().plain});
    // Zero means that no built-in picture is in use, so what is drawn comes from the song.
    EXPECT_EQ(0, view->mCoverView->getImage());
    uint32_t p = pixel(240, 240);
    // The picture is pure red, whichever byte order the display keeps.
    uint32_t outer[2] = {p & 0xFF, (p >> 16) & 0xFF};
    // Green is the middle byte in either order. Of the two outer bytes one must be strong and the
    // other weak, which allows for both red-first and blue-first displays.
    EXPECT_LT((p >> 8) & 0xFF, 0x40u) << std::hex << p;
    EXPECT_GT(std::max(outer[0], outer[1]), 0xC0u) << std::hex << p;
    EXPECT_LT(std::min(outer[0], outer[1]), 0x40u) << std::hex << p;
    struct stat st;
    ASSERT_EQ(0, stat(cache.c_str(), &st));
    // The cache holds 8 bytes and then 200 by 200 pixels of 4 bytes, 160008 in all, although the
    // embedded picture is just 64 by 64.
    EXPECT_EQ(8 + 200 * 200 * 4, st.st_size);

    tapButton(view->mNextButton.get());
    EXPECT_EQ("Plain", title());
    EXPECT_EQ(2499, view->mCoverView->getImage());
    EXPECT_NE(p, pixel(240, 240));
}

// The message box runs its own loop on this thread; the answer comes from a finger, on
// the touch reader's side, once the box is up.
TEST_F(NowPlaying, DeleteAsksThenRemovesTheFileTheEntryAndTheRow) {
    PlayingWorld& w = world;
    std::string flac = toneSong(0);
    const char* paths[] = {"/mnt/firstsd/Del/one.flac", "/mnt/firstsd/Del/two.flac",
                           "/mnt/firstsd/Del/three.flac"};
    std::vector<int> ids;
    for (const char* p : paths) {
        std::string target = w.root.at(p);
        makeDirs(target.substr(0, target.rfind('/')));
        ASSERT_TRUE(copyFile(flac, target));
        // The title is the part of the path after the folder, so the titles checked below are
        // plain file names.
        ids.push_back(w.addSong(p, p + strlen("/mnt/firstsd/Del/"), 3000));
    }
    queue({ids[0], ids[1]}, 0);
    // moveOn: the next key goes while the question is up.
    auto answer = [&](int x, bool moveOn) {
        EXPECT_TRUE(boxAnswered(
            [&] {
                // The box opens while idle() dispatches this command, and idle() does not come
                // back until the question is answered.
                gMessageQueue.postMessage(view, VM_COMMAND, PlayingView::CMD_DELETE, 0);
                idle();
            },
            x, nullptr,
            [&] {
                if (moveOn) gMessageQueue.postMessage(view, VM_COMMAND, PlayingView::CMD_NEXT, 0);
            }));
    };
    answer(340, false);  // no
    // A "no" must leave both the file and the queue as they were.
    EXPECT_EQ(0, access(w.root.at(paths[0]).c_str(), F_OK));
    EXPECT_EQ(2, gPlayinglist->getCount());
    answer(130, false);  // yes
    EXPECT_NE(0, access(w.root.at(paths[0]).c_str(), F_OK));
    ASSERT_EQ(1, gPlayinglist->getCount());
    EXPECT_EQ("two.flac", title());
    MusicArray rows;
    gMediaProvider.queryMusic("where path like '/mnt/firstsd/Del/%'", &rows);
    // Three entries were made and one deleted. The row of the third song is still there, although
    // that song was not in the queue.
    ASSERT_EQ(2, rows.count());

    // The queue moved on during the question: the song asked about goes, the one now
    // current stays and keeps its place.
    queue({ids[1], ids[2]}, 0);
    answer(130, true);
    EXPECT_NE(0, access(w.root.at(paths[1]).c_str(), F_OK));
    EXPECT_EQ(0, access(w.root.at(paths[2]).c_str(), F_OK));
    ASSERT_EQ(1, gPlayinglist->getCount());
    // The list moved from index 0 to 1 while the question was up. Removing the entry in front then
    // shifts the current song back to 0, without changing which song it is.
    EXPECT_EQ(0, gPlayinglist->getCurrent());
    EXPECT_EQ("three.flac", title());
    // Cleared before the second query, so the count below covers only the rows found now.
    rows.clear();
    gMediaProvider.queryMusic("where path like '/mnt/firstsd/Del/%'", &rows);
    ASSERT_EQ(1, rows.count());
    EXPECT_STREQ(paths[2], rows.get(0)->path);
}

TEST_F(NowPlaying, FolderPictureIsTheCoverOfItsSongs) {
    PlayingWorld& w = world;
    std::string png =
        audioFixture("blue.png", {"-f", "lavfi", "-i", "color=c=blue:s=300x300", "-frames:v", "1"});
    std::string flac = toneSong(0);
    std::vector<int> ids;
    for (const char* n : {"one.flac", "two.flac"}) {
        std::string device = std::string("/mnt/firstsd/Blue/") + n;
        std::string target = w.root.at(device);
        makeDirs(target.substr(0, target.rfind('/')));
        ASSERT_TRUE(copyFile(flac, target));
        // Both songs name the same cache file and the same folder picture, so they are expected to
        // show the same cover.
        ids.push_back(w.addSong(device, n, 3000, "/data/.album_img/blue", 0, 0, 1,
                                "/mnt/firstsd/Blue/folder.png"));
    }
    ASSERT_TRUE(copyFile(png, w.root.at("/mnt/firstsd/Blue/folder.png")));
    // A song without a cover closes the queue, to show that the blue picture does not stay on when
    // its folder is left.
    ids.push_back(songs().alpha);
    queue(ids, 0);
    auto blue = [&] {
        uint32_t p = pixel(240, 240);
        uint32_t outer[2] = {p & 0xFF, (p >> 16) & 0xFF};
        return ((p >> 8) & 0xFF) < 0x40 && std::max(outer[0], outer[1]) > 0xC0 &&
               std::min(outer[0], outer[1]) < 0x40;
    };
    uint32_t first = pixel(240, 240);
    EXPECT_TRUE(blue()) << std::hex << first;
    tapButton(view->mNextButton.get());
    EXPECT_EQ("two.flac", title());
    // The second song of the folder must show the very same pixel value as the first.
    EXPECT_EQ(first, pixel(240, 240));
    tapButton(view->mNextButton.get());
    EXPECT_EQ("Alpha", title());
    EXPECT_NE(first, pixel(240, 240));
}

namespace {

// Stands in for the now-playing screen as the cover's parent and keeps every command in order, so
// a gesture that sends two is noticed.
class CommandParent : public View {
public:
    CommandParent() : View(L"parent", nullptr, nullptr, STYLE_SCREEN, 1) {}
    int onCommand(int id, int code, View*) override {
        ids.push_back(id);
        codes.push_back(code);
        return 0;
    }
    std::vector<int> ids, codes;
};

}  // namespace

TEST_F(NowPlaying, CoverGesturesBecomeCommands) {
    CommandParent parent;
    Rect r(0, 0, 480, 480);
    CoverView cover(L"cover", &parent, &r, 0, 1);
    // The touches are meant for this parent and its cover, so it has to become the active screen
    // in place of the fixture's view.
    parent.setActive();
    idle();
    struct {
        int x0, x1, steps, id, code;
    } cases[] = {
        {100, 100, 1, 14, 0},    // tap
        {100, 220, 8, 4096, 2},  // 120 px to the right
        {300, 180, 8, 4096, 1},  // 120 px to the left
        {200, 260, 12, 14, 0},   // 60 px, slowly: a tap
        {200, 250, 1, 4096, 2},  // 50 px in one quick step: a fling to the right
    };
    // Speed counts as well as distance: 60 px in twelve moves of 5 is still a tap, while 50 px in
    // a single move is a fling. Command 4096 carries 2 for a movement to the right and 1 for one
    // to the left.
    for (auto& c : cases) {
        parent.ids.clear();
        parent.codes.clear();
        drag(c.x0, 300, c.x1, 300, c.steps);
        // Exactly one command per gesture: a swipe must not also be reported as the tap, 14.
        ASSERT_EQ(1u, parent.ids.size()) << c.x0 << "->" << c.x1;
        EXPECT_EQ(c.id, parent.ids[0]) << c.x0 << "->" << c.x1;
        EXPECT_EQ(c.code, parent.codes[0]) << c.x0 << "->" << c.x1;
    }
}

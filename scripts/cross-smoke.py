#!/usr/bin/env python3
"""The whole player of a cross build beside a reference build, on the same demo card.

Each build makes a demo root, scans its card, plays two songs of one signal gaplessly to
the WAV sink through its own headless tavro (driven by its own tavroctl), and quits. The
two streams must be byte for byte the same, and the same as ffmpeg's decoding of the two
files one after the other; the stores must be whole and hold the same library.

    scripts/cross-smoke.py --reference build-test --build build-arm --emulator qemu-arm-static
"""
import argparse
import os
import shutil
import sqlite3
import subprocess
import sys
import tempfile
import time

SONGS = ["Seamless I", "Seamless II"]
NOTES = {"system_language_id": 0, "system_backlight_off_time": -1, "system_gapless": 5000,
         "system_play_mode": 0}
STORES = ["data/tavro.db", "data/tavrosetting.db", "data/tavro/system.db", "data/tavro-ex.db"]


class Build:
    def __init__(self, name, folder, emulator, work):
        self.name = name
        self.folder = os.path.abspath(folder)
        self.runner = emulator.split() if emulator else []
        self.root = os.path.join(work, name, "root")
        self.log = os.path.join(work, name, "player.log")
        self.wav = os.path.join(work, name, "stream.wav")
        os.makedirs(os.path.dirname(self.root), exist_ok=True)

    def argv(self, program, *args):
        return self.runner + [os.path.join(self.folder, program)] + list(args)

    def run(self, program, *args, timeout=300):
        done = subprocess.run(self.argv(program, *args), stdin=subprocess.DEVNULL,
                              capture_output=True, text=True, timeout=timeout,
                              env=dict(os.environ, TAVRO_LOG_STDERR="0"))
        return done.returncode, done.stdout + done.stderr

    def ctl(self, *command):
        return self.run("tavroctl", "--root", self.root, *command, timeout=120)


def db(path):
    return sqlite3.connect(path, timeout=5)


def prepare(build):
    """A used player: the language chosen, gapless on, in order, the two songs queued."""
    with db(os.path.join(build.root, "data/tavro/system.db")) as notes:
        notes.execute("create table if not exists tavro(ID integer primary key autoincrement, "
                      "name char(32), content char(96))")
        for key, value in NOTES.items():
            notes.execute("insert into tavro values(NULL, ?, ?)", (key, str(value)))
    with db(os.path.join(build.root, "data/tavro.db")) as library:
        library.execute("update music set inplay=0")
        for place, title in enumerate(SONGS, 1):
            library.execute("update music set inplay=?, add_time=0 where title=?", (place, title))
        first = library.execute("select _id, md5 from music where title=?", (SONGS[0],)).fetchone()
    with db(os.path.join(build.root, "data/tavrosetting.db")) as settings:
        settings.execute("update settings set value=?, name=? where _id=7", first)


def wav_data(path):
    """The bytes of the data chunk written so far."""
    try:
        with open(path, "rb") as f:
            blob = f.read()
    except OSError:
        return b""
    at = blob.find(b"data", 12)
    return blob[at + 8:] if at >= 0 else b""


def decoded(build, title):
    with db(os.path.join(build.root, "data/tavro.db")) as library:
        path = library.execute("select path from music where title=?", (title,)).fetchone()[0]
    host = os.path.join(build.root, "cards/sd1", os.path.relpath(path, "/mnt/firstsd"))
    return subprocess.run(["ffmpeg", "-v", "error", "-nostdin", "-i", host, "-f", "s16le",
                           "-ac", "2", "-ar", "44100", "-"], capture_output=True,
                          check=True).stdout


def play(build, checks):
    rc, out = build.run("tavro-mkroot", "--out", build.root, "--demo", "--demo-seconds", "3")
    checks.expect(rc == 0, build.name + ": demo root", out)
    rc, out = build.run("tavro-scan", "--root", build.root, "--rescan", "/mnt/firstsd")
    checks.expect(rc == 0, build.name + ": the scan of the demo card", out)
    prepare(build)
    env = dict(os.environ, TAVRO_LOG=build.log, TAVRO_LOG_STDERR="0", TAVRO_AUDIO_PACE="1")
    for name in ("TAVRO_ROOT", "TAVRO_DISPLAY", "TAVRO_AUDIO", "DISPLAY", "WAYLAND_DISPLAY"):
        env.pop(name, None)
    player = subprocess.Popen(build.argv("tavro", "--root", build.root, "--display", "offscreen",
                                         "--audio", "wav:" + build.wav),
                              stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL, env=env)
    try:
        ready = False
        for _ in range(600):
            if player.poll() is not None:
                break
            if build.ctl("wait-idle", "20000")[0] == 0:
                ready = True
                break
            time.sleep(0.1)
        checks.expect(ready, build.name + ": the player answers its channel", read(build.log))
        checks.expect(build.ctl("key", "play", "tap")[0] == 0, build.name + ": play", "")
        want = len(decoded(build, SONGS[0])) + len(decoded(build, SONGS[1]))
        # Both songs, then nothing more: in order, the queue ends after the second.
        deadline = time.time() + 120
        size, still = -1, 0
        while time.time() < deadline and (size < want or still < 15):
            now = len(wav_data(build.wav))
            still = still + 1 if now == size else 0
            size = now
            time.sleep(0.1)
        checks.expect(size == want, "%s: the sink wrote both songs (%d of %d bytes)"
                      % (build.name, size, want), read(build.log)[-4000:])
        checks.expect("gaplessPlay sucess" in read(build.log),
                      build.name + ": the second song followed gaplessly", "")
        rc, out = build.ctl("quit")
        checks.expect(rc == 0, build.name + ": quit", out)
        try:
            status = player.wait(60)
        except subprocess.TimeoutExpired:
            status = None
        checks.expect(status == 0, "%s: the player ended cleanly (%s)" % (build.name, status),
                      read(build.log)[-4000:])
    finally:
        if player.poll() is None:
            player.kill()
            player.wait()


def read(path):
    try:
        with open(path, errors="replace") as f:
            return f.read()
    except OSError:
        return ""


# Facts of the root rather than of the build: each root's card was written at its own time,
# and the virtual board's serial for a card comes from its folder.
ROOT_COLUMNS = {"filetime"}


def root_free(names, row):
    kept = []
    for name, value in zip(names, row):
        if name in ROOT_COLUMNS:
            continue
        if name == "cardpath" and isinstance(value, bytes) and b"/" in value:
            value = value[value.index(b"/"):]
        kept.append(value)
    return tuple(kept)


def library(build):
    with db(os.path.join(build.root, "data/tavro.db")) as store:
        # Sort keys are collation bytes, not text.
        store.text_factory = bytes
        cursor = store.execute("select * from music order by path, cuestart")
        names = [d[0] for d in cursor.description]
        rows = [root_free(names, row) for row in cursor.fetchall()]
        store.text_factory = str
        queue = [r[0] for r in store.execute(
            "select title from music where inplay>0 order by inplay").fetchall()]
    return rows, queue


def check_stores(build, checks):
    for name in STORES:
        path = os.path.join(build.root, name)
        if not os.path.exists(path):
            continue
        with db(path) as store:
            verdict = store.execute("pragma integrity_check").fetchone()[0]
        checks.expect(verdict == "ok", "%s: %s is whole" % (build.name, name), verdict)
    rows, queue = library(build)
    checks.expect(queue == SONGS, build.name + ": the saved queue is the two songs", str(queue))


class Checks:
    def __init__(self):
        self.passed = 0
        self.failed = 0

    def expect(self, ok, what, detail):
        if ok:
            self.passed += 1
            print("ok     " + what)
        else:
            self.failed += 1
            print("FAILED " + what)
            if detail:
                print("    " + detail.strip().replace("\n", "\n    "))
        sys.stdout.flush()


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--reference", required=True, help="the build whose stream is right")
    parser.add_argument("--build", required=True, help="the cross build")
    parser.add_argument("--emulator", default="", help="what runs the cross build's programs")
    parser.add_argument("--keep", action="store_true", help="keep the roots and streams")
    args = parser.parse_args()
    work = tempfile.mkdtemp(prefix="tavro-cross-")
    checks = Checks()
    reference = Build("reference", args.reference, "", work)
    cross = Build("cross", args.build, args.emulator, work)
    try:
        for build in (reference, cross):
            play(build, checks)
            check_stores(build, checks)
        a, b = wav_data(reference.wav), wav_data(cross.wav)
        checks.expect(len(a) > 0 and a == b, "the two builds' streams are the same, byte for byte",
                      "%d and %d bytes" % (len(a), len(b)))
        joined = decoded(reference, SONGS[0]) + decoded(reference, SONGS[1])
        checks.expect(b == joined, "the stream is the two songs' samples without a gap", "")
        checks.expect(library(reference)[0] == library(cross)[0],
                      "the two libraries hold the same rows", "")
    except (subprocess.SubprocessError, OSError, sqlite3.Error, TypeError) as e:
        checks.expect(False, "the run went through", repr(e))
    finally:
        if args.keep:
            print("kept in " + work)
        else:
            shutil.rmtree(work, ignore_errors=True)
    print("smoke: %d passed, %d failed" % (checks.passed, checks.failed))
    return 0 if checks.failed == 0 else 1


if __name__ == "__main__":
    sys.exit(main())

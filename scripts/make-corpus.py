#!/usr/bin/env python3
"""Writes a card of distinct generated songs for the scan benchmark.

    make-corpus.py --out DIR --songs N [--jobs J]

The same N always gives the same files: names, tags and sounds come from a seeded plan,
and ffmpeg runs with its bit-exact flags. A smaller card is the start of a larger one.
Formats: FLAC 16/44.1 and 24/96, MP3 with ID3v2.3, ID3v2.4 and no tag, Ogg Vorbis, Opus
(in .ogg and .opus), FLAC in .oga, M4A with AAC and ALAC, M4B books of AAC with chapters,
FLAC in .mka, Opus in .webm, WAV, AIFF, WavPack, DSF and DFF (written here: ffmpeg has no
DSD muxers). Albums have folder pictures, embedded pictures (the same bytes in every song
of an album; a Matroska attachment in .mka), both or none; some span two discs, some have various artists,
one is a single file with a cue sheet; junk files sit between them. Most songs last a
second. DIR/.corpus-stamp records what was made, so a second run with the same N returns
at once.
"""

import argparse
import base64
import concurrent.futures
import hashlib
import os
import random
import shutil
import struct
import subprocess
import sys

SEED = 20261221
BITEXACT = ["-fflags", "+bitexact", "-flags:a", "+bitexact"]

# (kind, extension, weight): how often an album is of that kind.
KINDS = [
    ("flac16", "flac", 14), ("flac24", "flac", 5), ("mp3v23", "mp3", 12),
    ("mp3v24", "mp3", 12), ("mp3none", "mp3", 5), ("vorbis", "ogg", 8),
    ("opus", "ogg", 5), ("aac", "m4a", 10), ("alac", "m4a", 4), ("wav", "wav", 5),
    ("aiff", "aiff", 4), ("wavpack", "wv", 6), ("dsf", "dsf", 3), ("dff", "dff", 3),
    ("opusfile", "opus", 2), ("oggflac", "oga", 2), ("book", "m4b", 1), ("mka", "mka", 2),
    ("webm", "webm", 2),
]
# Kinds whose files can carry an embedded picture written by ffmpeg.
EMBEDS = {"flac16", "flac24", "mp3v23", "mp3v24", "aac", "alac", "book", "mka"}
# Kinds whose audio ffmpeg makes at 48 kHz (Opus knows no other rate here).
OPUS = {"opus", "opusfile", "webm"}
# A book's files carry two chapters each (ffmetadata as a data: URI, so no file is needed).
CHAPTERS = ";FFMETADATA1\n" + "".join(
    "[CHAPTER]\nTIMEBASE=1/1000\nSTART=%d\nEND=%d\ntitle=Chapter %d\n" % (a, b, n)
    for n, (a, b) in enumerate([(0, 400), (400, 1000)], 1))

ARTISTS = [
    "Sigur Rós", "Mötley Crüe", "Beyoncé", "Ólafur Arnalds", "Björk", "Les Négresses Vertes",
    "Кино", "Ария", "Земфира", "Μίκης Θεοδωράκης", "Χάρις Αλεξίου", "坂本龍一", "宇多田ヒカル",
    "久石譲", "周杰倫", "王菲", "아이유", "방탄소년단", "فيروز", "أم كلثوم", "עידן רייכל",
    "ธงไชย แมคอินไตย์", "The O'Jays", "Guns N' Roses", "AC;DC", "Simon & Garfunkel",
    "Nina Simone", "Miles Davis", "Ludwig van Beethoven", "Антонин Дворжак",
]
WORDS = {
    "latin": ["Night", "Café", "Über", "River", "Señor", "Don't", "Fjörd", "Light", "Rêve",
              "Blue", "Naïve", "Storm", "Año", "Heart", "Smörgås", "Road", "Déjà", "Gold"],
    "cyrillic": ["Звезда", "Ночь", "Город", "Песня", "Река", "Ветер", "Путь", "Солнце"],
    "greek": ["Νύχτα", "Θάλασσα", "Αγάπη", "Δρόμος", "Ήλιος", "Φως"],
    "cjk": ["夜", "東京", "雨", "花火", "青空", "風", "夢", "月光", "桜"],
    "hangul": ["사랑", "밤", "하늘", "바다", "꿈", "별"],
    "arabic": ["ليل", "قمر", "بحر", "حب"],
}
GENRES = ["Rock", "Jazz", "Classical", "Électronique", "Поп", "J-Pop", "K-Pop", "Hip-Hop",
          "Folk", "(12)", "Soundtrack", "World"]
JUNK = [("readme.txt", b"liner notes\n"), ("album.nfo", b"nfo\n"), ("rip.log", b"log\n"),
        ("desktop.ini", b"[.ShellClassInfo]\n"), ("Thumbs.db", b"\0" * 64),
        (".DS_Store", b"\0" * 32), ("._01.mp3", b"\0\5\26\7" + b"\0" * 60),
        ("checksums.sfv", b"01.flac 00000000\n")]


def words(rng, script, count):
    return " ".join(rng.choice(WORDS[script]) for _ in range(count))


def title(rng, n):
    script = rng.choice(list(WORDS))
    text = words(rng, script, rng.randint(1, 3))
    if n % 23 == 0:
        text += "; Part " + str(n % 5 + 1)
    if n % 31 == 0:
        text = text + " (" + words(rng, "latin", 1) + "'s Mix)"
    return text


def safe(text):
    return "".join("_" if c in '/\\:*?"<>|' else c for c in text)


class Plan:
    """The albums and files of a card of `songs` songs, decided before anything runs."""

    def __init__(self, songs):
        rng = random.Random(SEED)
        total = sum(w for _, _, w in KINDS)
        self.albums = []
        made = 0
        a = 0
        while made < songs:
            pick = rng.uniform(0, total)
            for kind, ext, weight in KINDS:
                pick -= weight
                if pick <= 0:
                    break
            if a == 3:
                kind, ext = "flac16", "flac"
            artist = rng.choice(ARTISTS)
            various = a % 7 == 5
            discs = 2 if a % 9 == 4 else 1
            album = {
                "index": a, "kind": kind, "ext": ext,
                "artist": "Various Artists" if various else artist,
                "title": title(rng, a) or "Album",
                "genre": rng.choice(GENRES), "year": str(1960 + a % 60),
                "cue": a == 3, "tracks": [],
                # 0 folder jpg, 1 folder png, 2 embedded, 3 embedded and folder, 4 none,
                # 5 an undecodable folder picture, 6 embedded picture over 1 MB.
                "cover": 6 if a % 97 == 6 else 5 if a % 29 == 5 else rng.choice(
                    [0, 0, 0, 0, 0, 0, 1, 2, 2, 2, 2, 2, 2, 3, 3, 3, 4, 4, 4, 4]),
                "picture_side": rng.choice([300, 500, 600, 800, 1000]),
            }
            if album["cover"] in (2, 3, 6) and kind not in EMBEDS:
                album["cover"] = 0
            folder = safe(album["artist"]) + "/" + safe(album["title"]) + " (" + album["year"] + ")"
            count = 1 if album["cue"] else rng.randint(6, 14)
            count = max(1, min(count, songs - made))
            for t in range(count):
                disc = 1 + (t * discs) // count
                number = t + 1 - (disc - 1) * ((count + discs - 1) // discs)
                track_artist = rng.choice(ARTISTS) if various else artist
                name = title(rng, made + t) or "Track"
                sub = folder + ("/CD%d" % disc if discs > 1 else "")
                file_name = "%02d - %s.%s" % (number, safe(name), ext)
                seconds = 180 if album["cue"] else (4 if (made + t) % 10 == 9 else 1)
                if kind in ("dsf", "dff"):
                    seconds = 1 if seconds > 1 else 0.5
                album["tracks"].append({
                    "path": sub + "/" + file_name, "title": name, "artist": track_artist,
                    "number": number, "count": count // discs, "disc": disc, "discs": discs,
                    "seconds": seconds, "song": made + t,
                    # Every song of the card sounds different.
                    "freq": 110 + (made + t) * 37 % 3000,
                })
            album["folder"] = folder
            made += count
            self.albums.append(album)
            a += 1
        self.junk_every = 40


def run(argv):
    result = subprocess.run(argv, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    if result.returncode != 0:
        sys.stderr.write("make-corpus: %s failed:\n%s\n" % (argv[0], result.stderr.decode(
            errors="replace")[-2000:]))
        return False
    return True


def picture_args(album, out):
    side = album["picture_side"]
    hue = album["index"] * 47 % 360
    box = album["index"] * 13 % (side // 2)
    source = ("testsrc2=s=%dx%d:d=1,hue=h=%d,drawbox=x=%d:y=%d:w=%d:h=%d:color=white@0.6:t=fill"
              % (side, side, hue, box, box, side // 4, side // 4))
    if out.endswith(".png") and album["cover"] == 6:
        # Over 1 MB: the scanner does not take it and falls back.
        source = "nullsrc=s=1100x1100:d=1,geq=random(1)*255:128:128"
    args = ["-f", "lavfi", "-i", source, "-frames:v", "1"]
    if out.endswith(".jpg"):
        args += ["-q:v", "3"]
    return args + BITEXACT + [out]


def make_pictures(album, base, work):
    """The album's folder picture and the picture its songs embed, as the plan says."""
    cover = album["cover"]
    folder = os.path.join(base, album["folder"])
    embed = None
    argv = ["ffmpeg", "-y", "-v", "error"]
    outputs = 0
    if cover in (0, 3):
        argv += picture_args(album, os.path.join(folder, "folder.jpg" if cover == 0 else "cover.jpg"))
        outputs += 1
    if cover == 1:
        argv += picture_args(album, os.path.join(folder, "folder.png"))
        outputs += 1
    if cover in (2, 3):
        embed = os.path.join(work, "embed-%d.jpg" % album["index"])
        argv += picture_args(album, embed)
        outputs += 1
    if cover == 6:
        embed = os.path.join(work, "embed-%d.png" % album["index"])
        argv += picture_args(album, embed)
        argv += picture_args(dict(album, cover=0), os.path.join(folder, "folder.jpg"))
        outputs += 2
    if cover == 5:
        with open(os.path.join(folder, "folder.jpg"), "wb") as f:
            f.write(b"\xff\xd8\xff\xe0 this is not a picture " * 8)
    if outputs and not run(argv):
        return None, False
    return embed, True


def codec_args(kind):
    return {
        "flac16": ["-c:a", "flac", "-sample_fmt", "s16", "-ar", "44100"],
        "flac24": ["-c:a", "flac", "-sample_fmt", "s32", "-bits_per_raw_sample", "24",
                   "-ar", "96000"],
        "mp3v23": ["-c:a", "libmp3lame", "-b:a", "128k", "-id3v2_version", "3"],
        "mp3v24": ["-c:a", "libmp3lame", "-q:a", "4", "-id3v2_version", "4"],
        "mp3none": ["-c:a", "libmp3lame", "-b:a", "96k", "-id3v2_version", "0",
                    "-write_id3v1", "0", "-map_metadata", "-1"],
        "vorbis": ["-c:a", "libvorbis", "-q:a", "2"],
        "opus": ["-c:a", "libopus", "-b:a", "64k"],
        "aac": ["-c:a", "aac", "-b:a", "96k"],
        "alac": ["-c:a", "alac", "-sample_fmt", "s16p"],
        "wav": ["-c:a", "pcm_s16le"],
        "aiff": ["-c:a", "pcm_s16be", "-write_id3v2", "1"],
        "wavpack": ["-c:a", "wavpack"],
        "opusfile": ["-c:a", "libopus", "-b:a", "48k"],
        "oggflac": ["-c:a", "flac", "-sample_fmt", "s16"],
        "book": ["-c:a", "aac", "-b:a", "64k"],
        "mka": ["-c:a", "flac", "-sample_fmt", "s16"],
        "webm": ["-c:a", "libopus", "-b:a", "96k"],
    }[kind]


def tag_args(album, track):
    if album["kind"] == "mp3none":
        return []
    tags = [("title", track["title"]), ("artist", track["artist"]),
            ("album", album["title"]), ("genre", album["genre"]), ("date", album["year"])]
    if track["song"] % 3:
        tags.append(("track", "%d/%d" % (track["number"], track["count"])))
    else:
        tags.append(("track", "%02d" % track["number"]))
    if track["discs"] > 1:
        tags.append(("disc", "%d/%d" % (track["disc"], track["discs"])))
    if album["artist"] == "Various Artists":
        tags.append(("album_artist", "Various Artists"))
    if album["kind"] == "wav":
        # RIFF INFO knows only a few fields.
        tags = [t for t in tags if t[0] in ("title", "artist", "album", "genre", "date", "track")]
    args = []
    for key, value in tags:
        args += ["-metadata", "%s=%s" % (key, value)]
    return args


def make_ffmpeg_album(album, base, embed):
    """One ffmpeg run writes every song of the album."""
    argv = ["ffmpeg", "-y", "-v", "error"]
    kind = album["kind"]
    for track in album["tracks"]:
        rate = 96000 if kind == "flac24" else 48000 if kind in OPUS else 44100
        # A tone of its own, so no two songs match.
        argv += ["-f", "lavfi", "-i", "sine=f=%d:r=%d:d=%s" % (track["freq"], rate,
                                                               track["seconds"])]
    extra = len(album["tracks"])
    pic = chapters = None
    if embed and kind != "mka":
        argv += ["-i", embed]
        pic = extra
        extra += 1
    if kind == "book":
        argv += ["-f", "ffmetadata", "-i",
                 "data:text/plain;base64," + base64.b64encode(CHAPTERS.encode()).decode()]
        chapters = extra
    for i, track in enumerate(album["tracks"]):
        argv += ["-map", "%d:a" % i]
        if pic is not None:
            argv += ["-map", "%d:v" % pic, "-c:v", "copy", "-disposition:v:0", "attached_pic"]
        if embed and kind == "mka":
            mime = "image/png" if embed.endswith(".png") else "image/jpeg"
            argv += ["-attach", embed, "-metadata:s:t", "mimetype=" + mime]
        if chapters is not None:
            argv += ["-map_chapters", str(chapters)]
        argv += ["-ac", "2"] + codec_args(kind) + tag_args(album, track) + BITEXACT
        if album["kind"] == "opus":
            argv += ["-f", "ogg"]
        argv.append(os.path.join(base, track["path"]))
    return run(argv)


def dsd_period(samples):
    """One period of a tone in 1-bit audio (first-order delta-sigma), `samples` bits long
    (a multiple of 8), packed most significant bit first."""
    import math
    acc = 0.0
    bits = []
    for i in range(samples * 4):  # three periods to settle, the fourth is kept
        x = 0.5 * math.sin(2 * math.pi * i / samples)
        bit = 1 if acc < x else 0
        acc += (1.0 if bit else -1.0) - x
        bits.append(bit)
    kept = bits[samples * 3:]
    return bytes(int("".join(map(str, kept[i:i + 8])), 2) for i in range(0, samples, 8))


_DSD_PERIODS = (dsd_period(2560), dsd_period(1920))  # 1102.5 Hz and 1470 Hz at 2.8224 MHz


def dsd_channels(track):
    """Two channels of the song's length; its number written into the first bytes makes
    every file differ."""
    n = int(2822400 * track["seconds"]) // 8
    channels = []
    for period in _DSD_PERIODS:
        data = bytearray((period * (n // len(period) + 1))[:n])
        data[0:8] = struct.pack(">Q", track["song"] * 2654435761 % (1 << 64))
        channels.append(bytes(data))
    return channels[0], channels[1]


_REVERSED = bytes(int("{:08b}".format(i)[::-1], 2) for i in range(256))


def reverse_bits(data):
    return data.translate(_REVERSED)


def id3v23(fields):
    """An ID3v2.3 tag of text frames in UTF-16 with a byte-order mark."""
    body = b""
    for frame, text in fields:
        payload = b"\x01" + "\ufeff".encode("utf-16-le") + text.encode("utf-16-le")
        body += frame.encode() + struct.pack(">I", len(payload)) + b"\0\0" + payload
    size = len(body)
    syncsafe = bytes([(size >> 21) & 127, (size >> 14) & 127, (size >> 7) & 127, size & 127])
    return b"ID3\x03\x00\x00" + syncsafe + body


def write_dsf(path, album, track):
    left, right = dsd_channels(track)
    left, right = reverse_bits(left), reverse_bits(right)  # DSF stores the first bit lowest
    block = 4096
    blocks = (len(left) + block - 1) // block
    data = bytearray()
    for b in range(blocks):
        for ch in (left, right):
            chunk = ch[b * block:(b + 1) * block]
            data += chunk + b"\0" * (block - len(chunk))
    tag = id3v23([("TIT2", track["title"]), ("TPE1", track["artist"]),
                  ("TALB", album["title"]), ("TCON", album["genre"]),
                  ("TRCK", "%d/%d" % (track["number"], track["count"]))])
    samples = len(left) * 8
    fmt = b"fmt " + struct.pack("<QIIIIIIQII", 52, 1, 0, 2, 2, 2822400, 1, samples, block, 0)
    data_chunk = b"data" + struct.pack("<Q", 12 + len(data)) + bytes(data)
    total = 28 + len(fmt) + len(data_chunk) + len(tag)
    head = b"DSD " + struct.pack("<QQQ", 28, total, 28 + len(fmt) + len(data_chunk))
    with open(path, "wb") as f:
        f.write(head + fmt + data_chunk + tag)


def iff_chunk(tag, body):
    pad = b"\0" if len(body) % 2 else b""
    return tag + struct.pack(">Q", len(body)) + body + pad


def write_dff(path, album, track):
    left, right = dsd_channels(track)
    interleaved = bytearray(len(left) * 2)
    interleaved[0::2] = left
    interleaved[1::2] = right
    prop = b"SND " + iff_chunk(b"FS  ", struct.pack(">I", 2822400))
    prop += iff_chunk(b"CHNL", struct.pack(">H", 2) + b"SLFTSRGT")
    name = b"not compressed"
    prop += iff_chunk(b"CMPR", b"DSD " + bytes([len(name)]) + name)

    def text(tag, value):
        raw = value.encode("utf-8")
        return iff_chunk(tag, struct.pack(">I", len(raw)) + raw)

    diin = text(b"DIAR", track["artist"]) + text(b"DITI", track["title"])
    body = b"DSD " + iff_chunk(b"FVER", struct.pack(">I", 0x01050000))
    body += iff_chunk(b"PROP", prop) + iff_chunk(b"DIIN", diin)
    body += iff_chunk(b"DSD ", bytes(interleaved))
    with open(path, "wb") as f:
        f.write(b"FRM8" + struct.pack(">Q", len(body)) + body)


CUE = ("REM GENRE Classical\r\nPERFORMER \"%s\"\r\nTITLE \"%s\"\r\nFILE \"%s\" WAVE\r\n")


def write_cue(base, album):
    track = album["tracks"][0]
    audio = os.path.basename(track["path"])
    text = CUE % (album["artist"], album["title"], audio)
    for i in range(6):
        text += "  TRACK %02d AUDIO\r\n    TITLE \"%s %d\"\r\n    PERFORMER \"%s\"\r\n" % (
            i + 1, track["title"], i + 1, album["artist"])
        text += "    INDEX 01 %02d:%02d:00\r\n" % (i * 30 // 60, i * 30 % 60)
    cue = os.path.join(base, os.path.splitext(track["path"])[0] + ".cue")
    with open(cue, "wb") as f:
        f.write(text.encode("utf-8"))


def make_album(album, base, work):
    for track in album["tracks"]:
        os.makedirs(os.path.dirname(os.path.join(base, track["path"])), exist_ok=True)
    embed, ok = make_pictures(album, base, work)
    if not ok:
        return False
    if album["kind"] in ("dsf", "dff"):
        for track in album["tracks"]:
            writer = write_dsf if album["kind"] == "dsf" else write_dff
            writer(os.path.join(base, track["path"]), album, track)
    elif not make_ffmpeg_album(album, base, embed):
        return False
    if album["cue"]:
        write_cue(base, album)
    if album["index"] % 40 == 17:
        make_junk(album, base)
    return True


def make_junk(album, base):
    """Files a real card carries: notes, system files, empty and broken audio."""
    folder = os.path.join(base, album["folder"])
    for name, data in JUNK:
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)
    with open(os.path.join(folder, "empty.mp3"), "wb"):
        pass
    with open(os.path.join(folder, "not audio.flac"), "wb") as f:
        f.write(b"This is a text file with an audio name.\n" * 20)
    first = os.path.join(base, album["tracks"][0]["path"])
    with open(first, "rb") as f:
        head = f.read(1500)
    with open(os.path.join(folder, "cut short." + album["ext"]), "wb") as f:
        f.write(head)
    hidden = os.path.join(folder, ".hidden")
    os.makedirs(hidden, exist_ok=True)
    shutil.copyfile(first, os.path.join(hidden, "skipped." + album["ext"]))


def plan_digest(songs):
    with open(os.path.abspath(__file__), "rb") as f:
        own = f.read()
    version = subprocess.run(["ffmpeg", "-version"], stdout=subprocess.PIPE).stdout.split(b"\n")[0]
    return hashlib.sha256(own + version + str(songs).encode()).hexdigest()


def main():
    parser = argparse.ArgumentParser(description="generated songs for the scan benchmark")
    parser.add_argument("--out", required=True)
    parser.add_argument("--songs", type=int, required=True)
    # ffmpeg waits more than it computes on these short inputs: run many at once.
    parser.add_argument("--jobs", type=int, default=4 * (os.cpu_count() or 4))
    args = parser.parse_args()
    stamp = os.path.join(args.out, ".corpus-stamp")
    digest = plan_digest(args.songs)
    try:
        with open(stamp) as f:
            if f.read().strip() == digest:
                return 0
    except OSError:
        pass
    if os.path.exists(args.out):
        shutil.rmtree(args.out)
    base = os.path.join(args.out, "card")
    work = os.path.join(args.out, "work")
    os.makedirs(base)
    os.makedirs(work)
    plan = Plan(args.songs)
    ok = True
    with concurrent.futures.ThreadPoolExecutor(max_workers=args.jobs) as pool:
        for done in pool.map(lambda a: make_album(a, base, work), plan.albums):
            ok = ok and done
    shutil.rmtree(work)
    if not ok:
        return 1
    with open(stamp, "w") as f:
        f.write(digest + "\n")
    songs = sum(len(a["tracks"]) for a in plan.albums)
    print("make-corpus: %d songs in %d albums under %s" % (songs, len(plan.albums), base))
    return 0


if __name__ == "__main__":
    sys.exit(main())

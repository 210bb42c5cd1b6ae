#!/usr/bin/env python3
"""Scans one card with two builds of tavro-scan and compares what they stored.

    compare-scans.py --old OLD/tavro-scan --new NEW/tavro-scan --card DIR [--work DIR]

Each build scans DIR (a host folder shown as /mnt/firstsd) into a root of its own, then
scans it again unchanged. After each pass the music tables must hold the same rows (every
column both stores have but _id, whose numbers follow the order the workers finish in) and
the cover caches the same files with the same bytes. Exit status 0 when everything matches.
"""

import argparse
import hashlib
import os
import shutil
import sqlite3
import subprocess
import sys
import tempfile

# The columns every build has, first: the rows are ordered by them.
COLUMNS = ("path,cuestart,name,name_key,title,title_key,artist,artist_key,album,album_key,"
           "genre,genre_key,track,img_path,coverimg_path,add_time,duration,inplay,times,iscue,"
           "md5,disc_num")


def make_root(work, name, card):
    root = os.path.join(work, name)
    os.makedirs(os.path.join(root, "mnt"))
    os.makedirs(os.path.join(root, "data"))
    os.symlink(os.path.abspath(card), os.path.join(root, "mnt", "firstsd"))
    return root


def scan(tool, root, rescan):
    argv = [tool, "--root", root] + (["--rescan"] if rescan else []) + ["/mnt/firstsd"]
    env = dict(os.environ, TAVRO_LOG_STDERR="0")
    done = subprocess.run(argv, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, env=env)
    if done.returncode != 0:
        sys.exit("compare-scans: %s failed" % " ".join(argv))
    return [line for line in done.stdout.decode(errors="replace").splitlines()
            if line.startswith("rows=")]


def store(root):
    return os.path.join(root, "data", "tavro.db")


def columns_of(root):
    db = sqlite3.connect(store(root))
    names = [row[1] for row in db.execute("pragma table_info(music)")]
    db.close()
    return names


def shared_columns(old, new):
    """COLUMNS, then the later columns both stores have, in the new store's order."""
    first = COLUMNS.split(",")
    have = set(columns_of(old))
    return first + [c for c in columns_of(new) if c in have and c != "_id" and c not in first]


def rows(root, names):
    db = sqlite3.connect(store(root))
    db.text_factory = bytes
    got = db.execute("select %s from music order by path, cuestart, md5" %
                     ",".join(names)).fetchall()
    db.close()
    return got


def covers(root):
    folder = os.path.join(root, "data", ".album_img")
    found = {}
    if os.path.isdir(folder):
        for name in sorted(os.listdir(folder)):
            with open(os.path.join(folder, name), "rb") as f:
                found[name] = hashlib.sha256(f.read()).hexdigest()
    return found


def compare(old, new, stage):
    problems = []
    names = shared_columns(old, new)
    a, b = rows(old, names), rows(new, names)
    if len(a) != len(b):
        problems.append("%s: %d rows against %d" % (stage, len(a), len(b)))
    for x, y in zip(a, b):
        if x != y:
            diff = [names[i] for i in range(len(names)) if x[i] != y[i]]
            problems.append("%s: %s differs in %s: %r / %r" % (
                stage, x[0].decode(errors="replace"), ",".join(diff),
                [x[names.index(d)] for d in diff], [y[names.index(d)] for d in diff]))
            if len(problems) > 20:
                break
    ca, cb = covers(old), covers(new)
    if set(ca) != set(cb):
        only_a = sorted(set(ca) - set(cb))
        only_b = sorted(set(cb) - set(ca))
        problems.append("%s: cover names differ: %d only old %s, %d only new %s" % (
            stage, len(only_a), only_a[:3], len(only_b), only_b[:3]))
    bad = [n for n in ca if n in cb and ca[n] != cb[n]]
    if bad:
        problems.append("%s: %d covers differ in content, e.g. %s" % (stage, len(bad), bad[:3]))
    print("%s: %d rows of %d columns, %d cover files compared, %s" % (
        stage, len(a), len(names), len(ca), "same" if not problems else "DIFFERENT"))
    return problems


def main():
    parser = argparse.ArgumentParser(description="compares the stores of two scanners")
    parser.add_argument("--old", required=True)
    parser.add_argument("--new", required=True)
    parser.add_argument("--card", required=True)
    parser.add_argument("--work")
    args = parser.parse_args()
    work = args.work or tempfile.mkdtemp(prefix="tavro-compare-")
    if os.path.exists(work) and os.listdir(work):
        shutil.rmtree(work)
        os.makedirs(work)
    roots = {name: make_root(work, name, args.card) for name in ("old", "new")}
    problems = []
    for stage, rescan in (("full scan", False), ("unchanged rescan", True)):
        for name, tool in (("old", args.old), ("new", args.new)):
            print("%s %s: %s" % (name, stage, " ".join(scan(tool, roots[name], rescan))))
        problems += compare(roots["old"], roots["new"], stage)
    for p in problems:
        print("  " + p)
    if not args.work:
        shutil.rmtree(work)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())

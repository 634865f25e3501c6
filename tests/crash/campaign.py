#!/usr/bin/env python3
"""Crash campaign: SIGKILLs real penlet-cli and penlet-server processes at random moments, restarts
them and checks that nothing acknowledged is lost, no SQLite file is damaged, the server holds no
duplicate and two devices converge.

Run it inside tests/support/with-secret-service (the devices keep their key in a Secret Service):

  with-secret-service campaign.py --server BIN --cli BIN [--short | --loops N] [--seed S] [--points a,b]

Kill points: push, server, pull, rename, migration, save (the editor's timed save, driven by
crash_typist). The seed is printed first; the same seed draws
the same kill delays (what a delay hits still depends on the machine's speed).
"""
import argparse
import os
import random
import shutil
import signal
import sqlite3
import subprocess
import sys
import tempfile
import time
import uuid
import zipfile

sys.dont_write_bytecode = True  # no __pycache__ beside the sources
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from checks import (Fault, acknowledged_present, converged, counts, integrity, listed,  # noqa: E402
                    server_rows, titles_unique)
from devices import Device, Result, Server  # noqa: E402

POINTS = ["push", "server", "pull", "rename", "migration", "save"]

# The typist never ends by itself: its kills are drawn from a fixed window of several saves.
TYPIST_WINDOW = 4.0

# Sizes of the work each point interrupts: the long form's, and the short form's run in CI.
LONG = {"push": 500, "server": 500, "pull": 5000, "rename": 1000, "migration": 5000}
SHORT = {"push": 40, "server": 40, "pull": 300, "rename": 200, "migration": 1000}


def count_rows(path):
    """Rows in a device's entries table (none before its layout exists)."""
    conn = sqlite3.connect(path, timeout=30)
    try:
        return conn.execute("SELECT COUNT(*) FROM entries").fetchone()[0]
    except sqlite3.OperationalError:
        return 0
    finally:
        conn.close()


def migration_state(path):
    """"untouched", "under way" (started, its version not yet stored) or "done"."""
    conn = sqlite3.connect(path, timeout=30)
    try:
        if not conn.execute("SELECT 1 FROM sqlite_master WHERE name = '_meta'").fetchone():
            return "untouched"
        done = conn.execute("SELECT 1 FROM _meta WHERE key = 'schema_version'").fetchone()
        return "done" if done else "under way"
    finally:
        conn.close()


def backtraces(binary, cores):
    """The stacks of a crashed process read from its core dump, when the system left one and gdb is here."""
    dumps = [os.path.join(cores, f) for f in os.listdir(cores) if f.startswith("core")]
    if not dumps:
        return "\n(no core dump left in %s)" % cores
    if not shutil.which("gdb"):
        return "\ncore dump kept: %s" % dumps[0]
    done = subprocess.run(["gdb", "-batch", "-ex", "thread apply all bt 25", binary, dumps[0]],
                          capture_output=True, text=True, timeout=300)
    return "\ncore dump %s:\n%s" % (dumps[0], done.stdout[-12000:])


class Campaign:
    def __init__(self, args):
        self.rng = random.Random(args.seed)
        self.sizes = SHORT if args.short else LONG
        self.loops = args.loops
        self.work = args.work
        self.server = Server(args.server, os.path.join(self.work, "server"))
        self.a = Device(args.cli, self.server, os.path.join(self.work, "device-a"))
        self.b = Device(args.cli, self.server, os.path.join(self.work, "device-b"))
        self.expected = {}  # id -> body of every entry device A acknowledged
        self.typist = args.typist
        self.imports = 0
        self.tally = {}

    # ---- set-up and helpers

    def set_up(self):
        self.server.start()
        email = "crash@example.org"
        self.a.sign_in(email)
        self.a.unlock(first_device=True)
        self.b.sign_in(email)
        self.b.unlock(first_device=False)
        self.a.must(["sync"])
        self.b.must(["sync"])

    def import_bodies(self, device, bodies):
        """Creates entries in one `import` run (exit 0 acknowledges them all); returns id -> body."""
        self.imports += 1
        path = os.path.join(self.work, "import-%d.zip" % self.imports)
        with zipfile.ZipFile(path, "w") as archive:
            for i, body in enumerate(bodies):
                archive.writestr("entry-%05d.md" % i, body)
        device.must(["import", path])
        os.remove(path)
        by_title = {title: entry_id for entry_id, title in listed(device).items()}
        made = {}
        for body in bodies:
            title = body.split("\n", 1)[0].lstrip("# ").strip()
            if title not in by_title:
                raise Fault("import acknowledged %r but it is not listed" % title)
            made[by_title[title]] = body
        return made

    def delay(self, window):
        return self.rng.uniform(0.02, 1.0) * window

    def count(self, point, run):
        entry = self.tally.setdefault(point, {"loops": 0, "killed": 0, "finished": 0, "mid": 0})
        entry["loops"] += 1
        entry["killed" if run.killed else "finished"] += 1
        entry["mid"] += run.mid_work

    def landed(self, ids):
        """How many of these entries the server's file holds."""
        rows = server_rows(self.server.database)
        return sum(1 for i in ids if i in rows)

    def expect_synced(self, device, where):
        c = counts(device)
        if c["conflicts"] or c["unsynced"]:
            raise Fault("%s after a clean sync: %d conflicts, %d unsynced" % (where, c["conflicts"], c["unsynced"]))

    def expect_on_server(self, where):
        integrity(self.server.database)
        rows = server_rows(self.server.database)
        missing = [i for i in self.expected if i not in rows]
        if missing:
            raise Fault("%s: the server lacks %d acknowledged entries, e.g. %s" % (where, len(missing), missing[:5]))

    def pushed_whole(self, where, edited):
        """After a clean sync of device A: the server holds every acknowledged entry, A lost none."""
        self.a.must(["sync"])
        self.expect_on_server(where)
        acknowledged_present(self.a, self.expected, where, self.rng, must_show=edited)
        self.expect_synced(self.a, where)

    def new_bodies(self, prefix, n, loop):
        return ["# %s-%d-%d\nwritten in loop %d, line %d\n" % (prefix, loop, i, loop, i) for i in range(n)]

    def edit_some(self, loop, n=3):
        """Replaces a few acknowledged bodies (same title, new text); returns their ids."""
        ids = self.rng.sample(sorted(self.expected), min(n, len(self.expected)))
        for entry_id in ids:
            title = self.expected[entry_id].split("\n", 1)[0]
            body = "%s\nreplaced in loop %d\n" % (title, loop)
            self.a.must(["replace", entry_id], body)
            self.expected[entry_id] = body
        return ids

    # ---- kill points

    def push(self, loop, window):
        """A push of many new entries and a few edits, device A killed mid-sync."""
        fresh = self.import_bodies(self.a, self.new_bodies("push", self.sizes["push"], loop))
        # One journal entry through `create`: exit 0 and the printed id acknowledge it.
        day = time.strftime("%Y-%m-%d", time.gmtime(1577880000 + loop * 86400))
        body = "# journal-%d\nthe day's entry\n" % loop
        fresh[self.a.must(["create", "journal", "--date", day], body).out.strip()] = body
        self.expected.update(fresh)
        edited = self.edit_some(loop)
        if window is None:
            run = self.a.must(["sync"])
        else:
            run = self.a.run_killed(["sync"], self.delay(window))
        integrity(self.a.database)
        run.mid_work = 0 < self.landed(fresh) < len(fresh)
        self.pushed_whole("push loop %d" % loop, edited)
        return run

    def server_crash(self, loop, window):
        """The server SIGKILLed while device A pushes to it, then restarted on the same file and port."""
        fresh = self.import_bodies(self.a, self.new_bodies("srv", self.sizes["server"], loop))
        self.expected.update(fresh)
        edited = self.edit_some(loop)
        if window is None:
            run = self.a.must(["sync"])
            self.server.crash()
        else:
            syncing = self.a.start(["sync"])
            started = time.monotonic()
            time.sleep(self.delay(window))
            mid_run = syncing.poll() is None
            self.server.crash()
            out, err = syncing.communicate(timeout=600)
            run = Result(syncing.returncode, out, err, killed=mid_run, seconds=time.monotonic() - started)
        integrity(self.server.database)
        run.mid_work = 0 < self.landed(fresh) < len(fresh)
        self.server.start()
        self.pushed_whole("server loop %d" % loop, edited)
        return run

    def pull(self, loop, window):
        """A pull of every row to an empty device B, killed mid-pull."""
        if loop == 0:
            short = self.sizes["pull"] - len(self.expected)
            if short > 0:
                self.expected.update(self.import_bodies(self.a, self.new_bodies("pull", short, 0)))
            self.a.must(["sync"])
        self.b.remove_database()
        if window is None:
            run = self.b.must(["sync"])
        else:
            run = self.b.run_killed(["sync"], self.delay(window))
        if os.path.exists(self.b.database):
            integrity(self.b.database)
            run.mid_work = 0 < count_rows(self.b.database) < len(self.expected)
        self.b.must(["sync"])
        where = "pull loop %d" % loop
        rows = acknowledged_present(self.b, self.expected, where, self.rng)
        titles_unique(rows, "device B")
        self.expect_synced(self.b, where)
        return run

    def rename(self, loop, window):
        """A tag rename over many entries on device A, killed mid-rename; it happens whole or not at all."""
        n = self.sizes["rename"]
        if loop == 0:
            bodies = ["# rename-%d\nline %d\n#crashtag-a\n" % (i, i) for i in range(n)]
            self.renamed = self.import_bodies(self.a, bodies)
            self.expected.update(self.renamed)
            self.tag = "crashtag-a"
        old = self.tag
        new = "crashtag-b" if old == "crashtag-a" else "crashtag-a"
        if window is None:
            run = self.a.must(["rename-tag", old, new])
        else:
            run = self.a.run_killed(["rename-tag", old, new], self.delay(window))
        integrity(self.a.database)
        with_old = len(listed(self.a, ["--tag", old]))
        with_new = len(listed(self.a, ["--tag", new]))
        where = "rename loop %d" % loop
        if run.code == 0 and not run.killed and with_old:
            raise Fault("%s: rename-tag exited 0 but %d entries still carry #%s" % (where, with_old, old))
        if sorted((with_old, with_new)) != [0, n]:
            raise Fault("%s: half a rename: %d entries carry #%s, %d carry #%s" % (where, with_old, old, with_new, new))
        if with_new == n:
            self.tag = new
            for entry_id in self.renamed:
                self.expected[entry_id] = self.expected[entry_id].replace("#" + old + "\n", "#" + new + "\n")
        acknowledged_present(self.a, {i: self.expected[i] for i in self.renamed}, where, self.rng)
        return run

    def migration(self, loop, window):
        """The first start over a layout-1 database (device B's folder), killed mid-migration."""
        n = self.sizes["migration"]
        self.b.remove_database()
        legacy = {}
        conn = sqlite3.connect(self.b.database)
        conn.execute("CREATE TABLE entries (id TEXT PRIMARY KEY, date TEXT NOT NULL UNIQUE, content TEXT NOT NULL, "
                     "created_at TEXT NOT NULL, updated_at TEXT NOT NULL, sync_status TEXT DEFAULT 'dirty')")
        day = time.mktime((2001, 1, 1, 12, 0, 0, 0, 0, -1))
        for i in range(n):
            entry_id = str(uuid.uuid4())
            date = time.strftime("%Y-%m-%d", time.localtime(day + i * 86400))
            legacy[entry_id] = "# legacy-%d-%d\nwritten on %s\n" % (loop, i, date)
            conn.execute("INSERT INTO entries VALUES (?, ?, ?, ?, ?, 'dirty')",
                         (entry_id, date, legacy[entry_id], date + "T08:00:00.000Z", date + "T09:00:00.000Z"))
        conn.commit()
        conn.close()
        if window is None:
            run = self.b.must(["list", "--json"])
        else:
            run = self.b.run_killed(["list", "--json"], self.delay(window))
        integrity(self.b.database)
        run.mid_work = migration_state(self.b.database) == "under way"
        where = "migration loop %d" % loop
        rows = acknowledged_present(self.b, legacy, where, self.rng)
        if len(rows) != n:
            raise Fault("%s: %d entries listed after the migration, %d before" % (where, len(rows), n))
        conn = sqlite3.connect(self.b.database)
        columns = [r[1] for r in conn.execute("PRAGMA table_info(entries)")]
        conn.close()
        if "content" in columns or "entry_type" not in columns:
            raise Fault("%s: the entries table is left half-migrated: %s" % (where, columns))
        return run

    def save(self, loop, window):
        """The editor's timed save on device A (crash_typist), killed between keys, saves and writes."""
        if loop == 0:
            self.typed = self.a.must(["create", "note"], "# typed\n").out.strip()
            self.typed_lines = 0
        cores = os.path.join(self.work, "cores")
        os.makedirs(cores, exist_ok=True)
        typing = self.a.start([self.typed], binary=self.typist, cores=cores)
        started = time.monotonic()
        time.sleep(self.delay(window))
        finished = typing.poll() is not None
        if not finished:
            os.kill(typing.pid, signal.SIGKILL)
        out, err = typing.communicate(timeout=60)
        if finished:
            raise Fault("crash_typist ended by itself: %r%s" % (Result(typing.returncode, out, err),
                                                                 backtraces(self.typist, cores)))
        saved = [int(line.split()[1]) for line in out.splitlines() if line.startswith("saved ")]
        acknowledged = max(saved + [self.typed_lines])
        integrity(self.a.database)
        mid_work = bool(saved)
        body = self.a.must(["show", self.typed]).out
        lines = body.count("\nline ")
        whole = "# typed\n" + "".join("line %d\n" % i for i in range(lines))
        where = "save loop %d" % loop
        if body != whole:
            raise Fault("%s: the typed entry is not a run of whole lines: %r" % (where, body[-300:]))
        if lines < acknowledged:
            raise Fault("%s: %d lines reported saved, %d stored" % (where, acknowledged, lines))
        self.typed_lines = lines
        self.expected[self.typed] = body
        run = Result(typing.returncode, out, err, killed=True, seconds=time.monotonic() - started)
        run.mid_work = mid_work
        return run

    # ---- the run

    def run_point(self, point):
        step = {"push": self.push, "server": self.server_crash, "pull": self.pull, "rename": self.rename,
                "migration": self.migration, "save": self.save}[point]
        window = TYPIST_WINDOW if point == "save" else None
        for loop in range(self.loops + (window is None)):
            # Loop 0 runs to the end: it measures the window the later kills are drawn from.
            run = step(loop, window)
            if window is None:
                window = max(run.seconds, 0.05)
            else:
                self.count(point, run)
            done = self.tally.get(point, {}).get("loops", 0)
            if done and done % 25 == 0 and done < self.loops:
                print("%-9s %3d of %d loops, no fault so far" % (point, done, self.loops), flush=True)
        if point == "migration":
            self.b.remove_database()  # device B's folder held a stand-in; it starts empty again

    def converge(self):
        for device in (self.a, self.b, self.a):
            device.must(["sync"])
        rows = converged(self.a, self.b, self.rng)
        titles_unique(rows, "devices")
        self.expect_on_server("final")
        for path in (self.a.database, self.b.database, self.server.database):
            integrity(path)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--server", required=True, help="the penlet-server binary")
    parser.add_argument("--cli", required=True, help="the penlet-cli binary")
    parser.add_argument("--typist", help="the crash_typist binary (the save point needs it)")
    parser.add_argument("--loops", type=int, default=None, help="kills per point (default 200, --short 3)")
    parser.add_argument("--seed", type=int, default=None)
    parser.add_argument("--points", default=",".join(POINTS))
    parser.add_argument("--short", action="store_true", help="small sizes and few loops, for CI")
    parser.add_argument("--work", default=None, help="keep the data folders here (default: a temporary folder)")
    args = parser.parse_args()
    if args.loops is None:
        args.loops = 3 if args.short else 200
    if args.seed is None:
        args.seed = random.SystemRandom().randrange(1 << 31)
    points = [p for p in args.points.split(",") if p]
    unknown = [p for p in points if p not in POINTS]
    if unknown:
        parser.error("unknown points %s; choose from %s" % (unknown, POINTS))
    if "save" in points and not args.typist:
        parser.error("the save point needs --typist")
    owned = args.work is None
    args.work = os.path.abspath(args.work or tempfile.mkdtemp(prefix="penlet-crash-"))
    print("crash campaign: seed %d, %d loops per point, points %s" % (args.seed, args.loops, ",".join(points)),
          flush=True)
    campaign = Campaign(args)
    status = 0
    point = "set-up"
    try:
        campaign.set_up()
        for point in points:
            started = time.monotonic()
            campaign.run_point(point)
            t = campaign.tally.get(point, {"loops": 0, "killed": 0, "finished": 0, "mid": 0})
            print("%-9s %3d loops: %3d killed mid-run (%3d with the work partly done), %3d finished first (%.1f s)"
                  % (point, t["loops"], t["killed"], t["mid"], t["finished"], time.monotonic() - started), flush=True)
        point = "convergence"
        campaign.converge()
        print("crash campaign: no fault found (%d acknowledged entries)" % len(campaign.expected))
    except Fault as fault:
        print("FAULT at %s: %s\nreproduce: %s --seed %d --loops %d --points %s%s" %
              (point, fault, sys.argv[0], args.seed, args.loops, ",".join(points), " --short" if args.short else ""))
        print("data folders kept in %s" % args.work)
        owned = False
        status = 1
    finally:
        campaign.server.stop()
        if owned:
            shutil.rmtree(args.work, ignore_errors=True)
    return status


if __name__ == "__main__":
    sys.exit(main())

"""What must hold after every crash and restart. Each check raises Fault with what it saw."""
import json
import random
import sqlite3


class Fault(AssertionError):
    pass


def integrity(path):
    """PRAGMA integrity_check on a SQLite file no process writes at the moment (WAL recovered)."""
    conn = sqlite3.connect(path, timeout=30)
    try:
        rows = [r[0] for r in conn.execute("PRAGMA integrity_check")]
    finally:
        conn.close()
    if rows != ["ok"]:
        raise Fault("integrity_check of %s: %s" % (path, "; ".join(rows[:10])))


def server_rows(path):
    """The server's entry rows by id; raises when one id is stored twice."""
    conn = sqlite3.connect(path, timeout=30)
    try:
        doubles = conn.execute("SELECT id, COUNT(*) FROM encrypted_entries GROUP BY id HAVING COUNT(*) > 1").fetchall()
        rows = {r[0]: r[1] for r in conn.execute("SELECT id, updated_at FROM encrypted_entries")}
    finally:
        conn.close()
    if doubles:
        raise Fault("server holds duplicate rows: %s" % doubles[:10])
    return rows


def listed(device, extra=()):
    """id -> title of the live entries, as penlet-cli lists them."""
    result = device.must(["list", "--json"] + list(extra))
    return {row["id"]: row["title"] for row in json.loads(result.out)}


def counts(device):
    return json.loads(device.must(["status", "--json"]).out)["counts"]


def titles_unique(rows, where):
    seen = {}
    for entry_id, title in rows.items():
        if title in seen:
            raise Fault("%s holds one entry twice: %s and %s are both %r" % (where, seen[title], entry_id, title))
        seen[title] = entry_id


def acknowledged_present(device, expected, where, rng, sample=5, must_show=()):
    """Every acknowledged entry is listed with its title; a sample of bodies reads back exactly."""
    rows = listed(device)
    missing = [i for i in expected if i not in rows]
    if missing:
        raise Fault("%s lost %d acknowledged entries, e.g. %s" % (where, len(missing), missing[:5]))
    for entry_id, body in expected.items():
        title = body.split("\n", 1)[0].lstrip("# ").strip()
        if rows[entry_id] != title:
            raise Fault("%s: entry %s has title %r, expected %r" % (where, entry_id, rows[entry_id], title))
    ids = sorted(expected)
    picked = set(rng.sample(ids, min(sample, len(ids)))) | set(must_show)
    for entry_id in sorted(picked):
        shown = device.must(["show", entry_id]).out
        if shown != expected[entry_id]:
            raise Fault("%s: entry %s reads %r, expected %r" % (where, entry_id, shown[:200], expected[entry_id][:200]))
    return rows


def converged(a, b, rng, sample=5):
    """Both devices list the same entries with the same titles and bodies, and no conflict is left."""
    rows_a, rows_b = listed(a), listed(b)
    if rows_a != rows_b:
        only_a = sorted(set(rows_a) - set(rows_b))
        only_b = sorted(set(rows_b) - set(rows_a))
        differ = sorted(i for i in set(rows_a) & set(rows_b) if rows_a[i] != rows_b[i])
        raise Fault("devices differ: only on A %s, only on B %s, other titles %s" % (only_a[:5], only_b[:5], differ[:5]))
    for device, name in ((a, "A"), (b, "B")):
        c = counts(device)
        if c["conflicts"] or c["unsynced"]:
            raise Fault("device %s after a clean sync: %d conflicts, %d unsynced" % (name, c["conflicts"], c["unsynced"]))
    for entry_id in rng.sample(sorted(rows_a), min(sample, len(rows_a))):
        if a.must(["show", entry_id]).out != b.must(["show", entry_id]).out:
            raise Fault("devices read entry %s differently" % entry_id)
    return rows_a

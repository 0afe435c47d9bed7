#!/usr/bin/env python3
"""`make bench`: our install and remove against the other ways to patch an archive.

On two generated game folders, one whose game-data archive is 20 MiB and
one whose archive is 3.9 GiB (sparse; smaller when the disk has no room
for it), it measures side by side:

  * our install and our remove through vlmskf-rus;
  * the same through the executable under Wine: the install with the
    folder as its argument, the remove from its window (Remove, then OK);
  * a full copy: every archive written anew with the new entries
    (tools/bench/full_copy.cpp, as repacking tools do);
  * an xdelta3 delta of the same change, applied to the archives.

Every run goes through tools/bench/measure.cpp, which reports wall time,
the kernel's per-process I/O accounting and the peak resident set. The
table gives medians and the ratios against our install and against the
minimum the formats allow, and is written to docs/benchmark.md.
"""

import argparse
import datetime
import hashlib
import os
import shutil
import statistics
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
MiB = 1 << 20
GiB = 1 << 30
ARCHIVES = ["data/GAME00000.pac", "data/SYSTEM00000.pac"]
GAME_DATA = ARCHIVES[0]
EXE = "VlmSkf_rus_dialogs_v2.2.exe"
OUR_RUNS_FACTOR = 3
# Room kept free beside the largest archive a route writes out in full.
DISK_MARGIN = 2 * GiB


def die(message):
    sys.exit("bench: " + message)


class Tools:
    def __init__(self, args):
        release = os.path.abspath(args.release)
        self.tool = os.path.abspath(os.path.join(args.dist, "vlmskf-rus"))
        self.exe = os.path.abspath(os.path.join(args.dist, EXE))
        self.make_game = os.path.join(release, "tools", "make_game")
        self.full_copy = os.path.join(release, "tools", "bench", "full_copy")
        self.measure = os.path.join(release, "tools", "bench", "measure")
        self.sets = os.path.join(release, "sets")
        self.clicker = os.path.abspath(os.path.join(args.win, "tools", "bench", "remove_clicker.exe"))
        self.xdelta3 = shutil.which("xdelta3")
        self.wine = "/usr/lib/wine/wine" if os.path.exists("/usr/lib/wine/wine") else shutil.which("wine")
        for path in [self.tool, self.exe, self.make_game, self.full_copy, self.measure, self.clicker]:
            if not os.path.exists(path):
                die(path + " is missing: run `make bench`, which builds it")
        if not self.xdelta3 or not self.wine:
            die("xdelta3 and wine are needed: run `make setup`")


# No run takes anywhere near this long; a window left waiting for a press does.
TIMEOUT_S = 600


def measure(tools, cwd, argv, env=None, timeout=TIMEOUT_S):
    """One run of argv in cwd; its cost as the kernel accounted it."""
    with tempfile.TemporaryDirectory() as tmp:
        out, err = os.path.join(tmp, "out"), os.path.join(tmp, "err")
        # Nothing an earlier step left to write back may land on this run.
        os.sync()
        done = subprocess.run([tools.measure, str(timeout), cwd, out, err] + argv, env=env,
                              capture_output=True, text=True)
        if done.returncode != 0:
            die("measure failed on %s: %s" % (argv, done.stderr))
        run = {k: int(v) for k, v in (item.split("=") for item in done.stdout.split())}
        if run["status"] != 0:
            with open(err, encoding="utf-8", errors="replace") as f:
                die("%s ended with %d: %s" % (" ".join(argv), run["status"], f.read()))
        return run


def combine(runs):
    """Several processes that make up one route: their costs added, the highest peak."""
    total = {k: sum(r[k] for r in runs) for k in runs[0]}
    total["maxrss_kb"] = max(r["maxrss_kb"] for r in runs)
    return total


def median_run(runs):
    return {k: statistics.median(r[k] for r in runs) for k in runs[0]}


def header_size(path):
    with open(path, "rb") as f:
        f.seek(12)
        return 20 + 288 * int.from_bytes(f.read(4), "little")


def fingerprint(path):
    """Length, header and last MiB: enough to tell the states of an archive apart."""
    h = hashlib.sha256()
    size = os.path.getsize(path)
    with open(path, "rb") as f:
        h.update(f.read(header_size(path)))
        f.seek(max(0, size - MiB))
        h.update(f.read())
    return size, h.hexdigest()


class Game:
    """A generated game folder whose game-data archive is `size` bytes, mostly a hole."""

    def __init__(self, tools, folder, size):
        self.tools, self.folder, self.size = tools, folder, size

    def path(self, archive):
        return os.path.join(self.folder, archive)

    def fresh(self):
        shutil.rmtree(self.folder, ignore_errors=True)
        subprocess.run([self.tools.make_game, self.folder], check=True)
        os.truncate(self.path(GAME_DATA), self.size)

    def state(self):
        return {a: fingerprint(self.path(a)) for a in ARCHIVES}

    def backups(self):
        return [a for a in ARCHIVES if os.path.exists(self.path(a) + ".jbak")]


class Wine:
    """A Wine session of our own (prefix, Xvfb, wineserver) for the executable's runs."""

    def __init__(self, state):
        self.state = state
        self.script = os.path.join(ROOT, "tests", "wine", "run-under-wine.sh")

    def __enter__(self):
        subprocess.run([self.script, "start", self.state], check=True)
        with open(os.path.join(self.state, "display")) as f:
            display = f.read().strip()
        self.env = dict(os.environ, WINEPREFIX=os.path.join(self.state, "prefix"), WINEARCH="win32",
                        WINEDEBUG="-all", WINEDLLOVERRIDES="mscoree,mshtml=", DISPLAY=":" + display,
                        LANG="ru_RU.UTF-8", LC_ALL="ru_RU.UTF-8")
        if os.path.isdir(os.path.join(self.state, "locale")):
            self.env["LOCPATH"] = os.path.join(self.state, "locale")
        return self

    def __exit__(self, *exc):
        subprocess.run([self.script, "stop", self.state], check=False)


def expect(condition, what):
    if not condition:
        die("unexpected state: " + what)


def bench_size(tools, wine, work, label, size, runs):
    game = Game(tools, os.path.join(work, "game"), size)
    game.fresh()
    original = game.state()
    headers = {a: header_size(game.path(a)) for a in ARCHIVES}
    parent, name = os.path.dirname(game.folder), os.path.basename(game.folder)
    results = {}

    def our_install():
        return measure(tools, parent, [tools.tool, "install", name])

    def our_remove():
        return measure(tools, parent, [tools.tool, "remove", name])

    # The installed state, which every route must reach.
    our_install()
    installed = game.state()
    appended = {a: installed[a][0] - original[a][0] for a in ARCHIVES}
    our_remove()
    expect(game.state() == original, "remove did not give back the original archives")

    print("bench: %s: vlmskf-rus" % label, flush=True)
    results["vlmskf-rus install"], results["vlmskf-rus remove"] = [], []
    # Runs of milliseconds scatter with the disk's flushes: more of them.
    for _ in range(OUR_RUNS_FACTOR * runs):
        results["vlmskf-rus install"].append(our_install())
        expect(game.state() == installed and game.backups() == ARCHIVES, "after vlmskf-rus install")
        results["vlmskf-rus remove"].append(our_remove())
        expect(game.state() == original and not game.backups(), "after vlmskf-rus remove")

    print("bench: %s: the executable under Wine" % label, flush=True)

    def exe_install():
        return measure(tools, parent, [tools.wine, tools.exe, name], wine.env)

    def exe_remove():
        clicker = subprocess.Popen([tools.wine, tools.clicker], env=wine.env)
        run = measure(tools, game.folder, [tools.wine, tools.exe], wine.env, timeout=60)
        expect(clicker.wait(timeout=60) == 0, "the clicker found no Remove button or no message")
        return run

    # The first runs of a program in a new prefix pay for Wine's set-up.
    for _ in range(2):
        exe_install()
        exe_remove()
    results["exe install (Wine)"], results["exe remove (Wine)"] = [], []
    for _ in range(runs):
        results["exe install (Wine)"].append(exe_install())
        expect(game.state() == installed and game.backups() == ARCHIVES, "after the executable's install")
        results["exe remove (Wine)"].append(exe_remove())
        expect(game.state() == original and not game.backups(), "after the executable's remove")

    print("bench: %s: full copy" % label, flush=True)
    results["full copy"] = []
    for _ in range(runs):
        game.fresh()
        results["full copy"].append(measure(tools, work, [tools.full_copy, game.folder, tools.sets]))
        expect(game.state() == installed, "after the full copy")

    print("bench: %s: xdelta3" % label, flush=True)
    deltas = os.path.join(work, "deltas")
    shutil.rmtree(deltas, ignore_errors=True)
    os.makedirs(deltas)
    game.fresh()
    for i, a in enumerate(ARCHIVES):
        subprocess.run(["cp", "--sparse=always", game.path(a), os.path.join(deltas, "%d.orig" % i)], check=True)
    our_install()
    encode = []
    for i, a in enumerate(ARCHIVES):
        encode.append(measure(tools, deltas, [tools.xdelta3, "-e", "-f", "-s", "%d.orig" % i,
                                              game.path(a), "%d.vcdiff" % i]))
        os.remove(os.path.join(deltas, "%d.orig" % i))
    delta_bytes = sum(os.path.getsize(os.path.join(deltas, "%d.vcdiff" % i)) for i in range(len(ARCHIVES)))
    results["xdelta3 apply"] = []
    for _ in range(runs):
        game.fresh()
        parts = []
        for i, a in enumerate(ARCHIVES):
            target = game.path(a)
            parts.append(measure(tools, deltas, [tools.xdelta3, "-d", "-f", "-s", target,
                                                 "%d.vcdiff" % i, target + ".new"]))
            # Our install and the full copy put their data on the disk before
            # they end; so must the delta route.
            parts.append(measure(tools, deltas, [shutil.which("sync"), target + ".new"]))
            os.replace(target + ".new", target)
        results["xdelta3 apply"].append(combine(parts))
        expect(game.state() == installed, "after applying the delta")
    shutil.rmtree(game.folder, ignore_errors=True)

    H = sum(headers.values())
    minimum_install = {"read": H, "written": sum(appended[a] + headers[a] + 12 + 2 * headers[a] for a in ARCHIVES)}
    minimum_remove = {"read": sum(12 + 3 * headers[a] for a in ARCHIVES), "written": H}
    return {
        "label": label, "size": size, "runs": runs, "results": {k: median_run(v) for k, v in results.items()},
        "spread": {k: (min(r["wall_ns"] for r in v), max(r["wall_ns"] for r in v)) for k, v in results.items()},
        "minimum_install": minimum_install, "minimum_remove": minimum_remove,
        "encode": combine(encode), "delta_bytes": delta_bytes, "headers": headers, "appended": appended,
    }


def machine():
    def run(argv):
        try:
            return subprocess.run(argv, capture_output=True, text=True).stdout.strip()
        except OSError:
            return ""

    cpu = dict(line.split(":", 1) for line in run(["lscpu"]).splitlines() if ":" in line)
    cpu = {k.strip(): v.strip() for k, v in cpu.items()}
    model = "%s (family %s, model %s)" % (cpu.get("Model name", "?"), cpu.get("CPU family", "?"),
                                         cpu.get("Model", "?"))
    with open("/proc/meminfo") as f:
        memory = int(f.readline().split()[1]) // (1 << 20)
    source, fstype = (run(["findmnt", "-no", "SOURCE,FSTYPE", "-T", ROOT]).split() + ["?", "?"])[:2]
    size = run(["lsblk", "-dno", "SIZE", source]) or "?"
    host = []
    if cpu.get("Hypervisor vendor"):
        host.append("a %s virtual machine" % cpu["Hypervisor vendor"])
    container = run(["systemd-detect-virt", "--container"])
    if container and container != "none":
        host.append("in a %s container" % container)
    return ("%s, %d cores, %d GiB RAM; disk %s (%s, %s); %s; Linux %s"
            % (model, os.cpu_count(), memory, source, size, fstype, " ".join(host) or "bare metal",
               os.uname().release))


def ms(ns):
    return "%.1f ms" % (ns / 1e6) if ns < 1e9 else "%.2f s" % (ns / 1e9)


def amount(n):
    if n >= GiB:
        return "%.2f GiB" % (n / GiB)
    if n >= MiB:
        return "%.1f MiB" % (n / MiB)
    return "%d" % n


def table(sizes):
    lines = [
        "| Archive | Route | Wall time | × ours | Read (rchar) | × min | Written (wchar) | × min "
        "| To disk (write_bytes) | Peak RSS |",
        "|---|---|---:|---:|---:|---:|---:|---:|---:|---:|",
    ]
    for s in sizes:
        for route, r in s["results"].items():
            job = "remove" if "remove" in route else "install"
            minimum = s["minimum_" + job]
            base = s["results"]["vlmskf-rus " + job]["wall_ns"]
            lines.append("| %s | %s | %s | %.1f | %s | %.3f | %s | %.3f | %s | %d KiB |" % (
                s["label"], route, ms(r["wall_ns"]), r["wall_ns"] / base, amount(r["rchar"]),
                r["rchar"] / minimum["read"], amount(r["wchar"]), r["wchar"] / minimum["written"],
                amount(r["write_bytes"]), r["maxrss_kb"]))
    return "\n".join(lines)


def targets(small, large):
    ours_small, ours_large = small["results"]["vlmskf-rus install"], large["results"]["vlmskf-rus install"]
    rows = []

    def row(what, value, ok):
        rows.append("| %s | %s | %s |" % (what, value, "met" if ok else "**missed**"))

    ratio = ours_large["wall_ns"] / ours_small["wall_ns"]
    spread = ["%s–%s" % tuple(ms(t) for t in s["spread"]["vlmskf-rus install"]) for s in (large, small)]
    row("our install on %s within 1.2× of %s" % (large["label"], small["label"]),
        "%.2f× (runs: %s against %s)" % (ratio, spread[0], spread[1]), ratio <= 1.2)
    worst = 0.0
    for s in (small, large):
        for route, minimum in (("vlmskf-rus install", s["minimum_install"]), ("vlmskf-rus remove", s["minimum_remove"])):
            r = s["results"][route]
            worst = max(worst, r["rchar"] / minimum["read"] - 1, r["wchar"] / minimum["written"] - 1)
    row("bytes read and written by vlmskf-rus within 1% of the minimum", "at most +%.2f%%" % (100 * worst),
        worst <= 0.01)
    grow = ours_large["maxrss_kb"] - ours_small["maxrss_kb"]
    row("peak memory that does not grow with the archive", "%d KiB → %d KiB" % (
        ours_small["maxrss_kb"], ours_large["maxrss_kb"]), abs(grow) <= 256)
    speed = large["results"]["xdelta3 apply"]["wall_ns"] / ours_large["wall_ns"]
    row("at least 100× faster than the delta route on %s" % large["label"], "%.0f×" % speed, speed >= 100)
    exe = large["results"]["xdelta3 apply"]["wall_ns"] / large["results"]["exe install (Wine)"]["wall_ns"]
    rows.append("| the same for the executable under Wine (Wine's start-up included) | %.0f× | for information |" % exe)
    return "| Target | Measured | |\n|---|---|---|\n" + "\n".join(rows)


def report(sizes, wanted_large, when):
    small, large = sizes
    lines = [
        "# Benchmark: our install against the other ways to patch an archive",
        "",
        "Written by `make bench` (`tools/bench/bench.py`) on %s; medians of %d runs (%d for vlmskf-rus)."
        % (when, small["runs"], OUR_RUNS_FACTOR * small["runs"]),
        "",
        "Machine: " + machine() + ".",
        "",
    ]
    if large["size"] < wanted_large:
        lines += ["The disk had no room for a %s archive: the large game uses the largest that fit, %s." % (
            amount(wanted_large), large["label"]), ""]
    lines += [
        table(sizes),
        "",
        targets(small, large),
        "",
        "## What the columns mean",
        "",
        "- Each game holds the game-data archive (20 + 288 × 520 bytes of table, then data; the large one is a "
        "sparse file) and the system-data archive (%d bytes of table); every route makes the same change to both: "
        "the %d bytes of the built-in sets 129 and 130 appended and the table pointed at them."
        % (small["headers"]["data/SYSTEM00000.pac"], sum(small["appended"].values())),
        "- Wall time: from the start of the process to its end, as the launcher `tools/bench/measure` "
        "sees it. × ours: against vlmskf-rus doing the same job on the same archive (its install for "
        "the installs, the full copy and the delta; its remove for the removes).",
        "- Read and Written: `rchar` and `wchar` of `/proc/<pid>/io`, the bytes the process passed through "
        "read and write calls (page cache included, pipes and sockets too). To disk: `write_bytes`, the pages of "
        "the page cache it dirtied, which the kernel then writes to the disk (every run starts after a "
        "`sync`, so none finds pages left dirty by another). Peak RSS: `ru_maxrss` of the child, from `wait4`.",
        "- × min: against the least the formats allow. An install must read each table (H bytes) and write "
        "the appended data and the new table to the archive and 12 + 2H bytes of backup: read ΣH = %s, written "
        "Σ(appended + H + 12 + 2H) = %s. A remove must read the backup and the table and write the old table "
        "back: read Σ(12 + 3H) = %s, written ΣH = %s. The full copy and the delta are set against the install's "
        "minimum." % (small["minimum_install"]["read"], small["minimum_install"]["written"],
                       small["minimum_remove"]["read"], small["minimum_remove"]["written"]),
        "- vlmskf-rus reads 8 bytes more than the minimum (it reads each table's entry count before the "
        "table), and the kernel counts the some 800 bytes of the program's own headers that it reads to "
        "start it; the remove writes its closing message (56 bytes) to standard error. The executable under "
        "Wine runs the same core and sends as much to the disk (write_bytes, counted in whole pages); the "
        "rest of what it reads and writes is Wine's.",
        "- The executable under Wine: Wine's own start-up (loading its libraries, talking to wineserver "
        "through a socket) is in every number. Its remove is the window's: the run starts the program in the "
        "game folder without an argument, and a small Win32 program (`tools/bench/remove_clicker.cpp`) "
        "presses Remove and then OK on the closing message, so the time includes opening the window.",
        "- Full copy: `tools/bench/full_copy.cpp` writes each archive anew (new table, the old data, the "
        "new entries) into a file beside it, flushes it and renames it over the old one; its result is byte "
        "for byte the archive our install leaves. It needs the archive's size again in free space, and keeps "
        "no way back but a second copy.",
        "- xdelta3 apply: `xdelta3 -d -s ARCHIVE DELTA ARCHIVE.new`, then `sync ARCHIVE.new` (our install "
        "and the full copy flush their data before they end), then a rename, for each archive. Making the "
        "deltas (`xdelta3 -e`, the translator's side, once) took %s and %s of peak memory for the large game; "
        "the deltas are %d bytes. "
        % (ms(large["encode"]["wall_ns"]), "%d KiB" % large["encode"]["maxrss_kb"], large["delta_bytes"]),
        "- vlmskf-rus's install time is that of its six flushes to the disk (backup, data and table of "
        "each archive): the archive's size does not enter it, and what scatter there is between runs is "
        "the disk's.",
        "- The page cache is warm: the runs follow each other without dropping it, so the data a route "
        "reads comes from memory and the holes of the sparse archive cost no disk reads; a cold cache "
        "would make the two copying routes slower still.",
        "",
    ]
    return "\n".join(lines)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--release", default=os.path.join(ROOT, "build", "release"))
    parser.add_argument("--win", default=os.path.join(ROOT, "build", "win32"))
    parser.add_argument("--dist", default=os.path.join(ROOT, "dist"))
    parser.add_argument("--work", default=os.path.join(ROOT, "build", "bench"))
    parser.add_argument("--runs", type=int, default=7)
    parser.add_argument("--out", default=os.path.join(ROOT, "docs", "benchmark.md"))
    args = parser.parse_args()
    tools = Tools(args)

    work = os.path.abspath(args.work)
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    wanted = int(3.9 * GiB)
    room = shutil.disk_usage(work).free - DISK_MARGIN
    large = min(wanted, room // MiB * MiB)
    if large < 64 * MiB:
        die("less than %s free in %s" % (amount(DISK_MARGIN + 64 * MiB), work))
    sizes = [("20 MiB", 20 * MiB), ("3.9 GiB" if large == wanted else amount(large), large)]

    when = datetime.datetime.now(datetime.timezone.utc).strftime("%Y-%m-%d %H:%M UTC")
    try:
        with Wine(os.path.join(work, "wine")) as wine:
            results = [bench_size(tools, wine, work, label, size, args.runs) for label, size in sizes]
    finally:
        shutil.rmtree(os.path.join(work, "game"), ignore_errors=True)
        shutil.rmtree(os.path.join(work, "deltas"), ignore_errors=True)
    text = report(results, wanted, when)
    os.makedirs(os.path.dirname(os.path.abspath(args.out)), exist_ok=True)
    with open(args.out, "w") as f:
        f.write(text)
    print(table(results))
    print()
    print(targets(*results))
    print("\nbench: written to " + os.path.relpath(args.out, ROOT))


if __name__ == "__main__":
    main()

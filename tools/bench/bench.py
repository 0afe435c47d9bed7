#!/usr/bin/env python3
"""`make bench`: our install and remove against the other ways to patch an archive.

On two generated game folders, one whose game-data archive is 20 MiB and
one whose archive is 3.9 GiB (sparse; smaller when the disk has no room
for it), it measures side by side:

  * our install and our remove through vlmskf-rus;
  * the limit: only the reads, writes and flushes an install cannot do
    without (tools/bench/limit_install.cpp);
  * the same through the executable under Wine: the install with the
    folder as its argument, the remove from its window (Remove, then OK),
    in a warm session and in a cold one, each beside a bare Win32 program
    that only starts (tools/bench/bare_start.cpp) and one that starts and
    does the least an install can do (tools/bench/bare_install.cpp);
  * a full copy: every archive written anew with the new entries
    (tools/bench/full_copy.cpp, as repacking tools do);
  * an xdelta3 delta of the same change, applied to the archives.

Then, against the limit, our install and remove on a game-data table of
200 000 entries with the sets' numbers right and with all of them stale
(and there the executable's install under Wine, for its peak memory),
and translations of real size (5 000 replacements, 100 MB) and larger
(1 000 replacements, 1 GB) that the set packer builds from generated
files. Last, the search for the game that
vlmskf-rus makes when given no folder, in a home whose Steam lists a
dozen libraries (tools/bench/store_search.cpp).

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
# The executable's share is the difference of two medians of Wine runs,
# each of which scatters by tens of milliseconds: more of them too.
WINE_RUNS_FACTOR = 3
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
        self.packset = os.path.join(release, "tools", "packset")
        self.full_copy = os.path.join(release, "tools", "bench", "full_copy")
        self.measure = os.path.join(release, "tools", "bench", "measure")
        self.limit = os.path.join(release, "tools", "bench", "limit_install")
        self.from_sets = os.path.join(release, "tools", "bench", "install_from_sets")
        self.search = os.path.join(release, "tools", "bench", "store_search")
        self.check = os.path.join(release, "tools", "bench", "check_archives")
        self.sets = os.path.join(release, "sets")
        self.clicker = os.path.abspath(os.path.join(args.win, "tools", "bench", "remove_clicker.exe"))
        self.bare = os.path.abspath(os.path.join(args.win, "tools", "bench", "bare_start.exe"))
        self.bare_install = os.path.abspath(os.path.join(args.win, "tools", "bench", "bare_install.exe"))
        self.xdelta3 = shutil.which("xdelta3")
        self.wine = "/usr/lib/wine/wine" if os.path.exists("/usr/lib/wine/wine") else shutil.which("wine")
        self.wineserver = shutil.which("wineserver") or "/usr/lib/wine/wineserver"
        for path in [self.tool, self.exe, self.make_game, self.packset, self.full_copy, self.measure,
                     self.limit, self.from_sets, self.search, self.check, self.clicker, self.bare,
                     self.bare_install]:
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

    def __init__(self, tools, folder, size=None, layout=()):
        self.tools, self.folder, self.size, self.layout = tools, folder, size, list(layout)

    def path(self, archive):
        return os.path.join(self.folder, archive)

    def fresh(self):
        shutil.rmtree(self.folder, ignore_errors=True)
        subprocess.run([self.tools.make_game, self.folder] + self.layout, check=True)
        if self.size:
            os.truncate(self.path(GAME_DATA), self.size)

    def state(self):
        return {a: fingerprint(self.path(a)) for a in ARCHIVES}

    def backups(self):
        return [a for a in ARCHIVES if os.path.exists(self.path(a) + ".jbak")]

    def backup_bytes(self):
        """The SHA-256 of each backup's bytes."""
        out = {}
        for a in self.backups():
            with open(self.path(a) + ".jbak", "rb") as f:
                out[a] = hashlib.file_digest(f, "sha256").hexdigest()
        return out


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

    def end_server(self, tools):
        """No wineserver left for the prefix: the next program starts a session of its own."""
        subprocess.run([tools.wineserver, "-k"], env=self.env, check=False, stderr=subprocess.DEVNULL)
        subprocess.run([tools.wineserver, "-w"], env=self.env, check=False)

    def keep_server(self, tools):
        """A persistent wineserver again, as the session began with."""
        subprocess.run([tools.wineserver, "-p"], env=self.env, check=True)

    def __exit__(self, *exc):
        # The server may be one that keep_server started, which the script does not know.
        subprocess.run([shutil.which("wineserver") or "wineserver", "-k"], env=self.env, check=False,
                       stderr=subprocess.DEVNULL)
        subprocess.run([self.script, "stop", self.state], check=False)


def expect(condition, what):
    if not condition:
        die("unexpected state: " + what)


def minimums(headers, appended):
    """The least the formats allow an install and a remove to read and write."""
    H = sum(headers.values())
    return ({"read": H, "written": sum(appended[a] + headers[a] + 52 + 2 * headers[a] for a in headers)},
            {"read": sum(52 + 3 * headers[a] for a in headers), "written": H})


def summary(label, runs, results, headers, appended, **extra):
    minimum_install, minimum_remove = minimums(headers, appended)
    return dict(extra, label=label, runs=runs, results={k: median_run(v) for k, v in results.items()},
                spread={k: (min(r["wall_ns"] for r in v), max(r["wall_ns"] for r in v)) for k, v in results.items()},
                walls={k: [r["wall_ns"] for r in v] for k, v in results.items()},
                minimum_install=minimum_install, minimum_remove=minimum_remove, headers=headers,
                appended=appended)


def ours_and_limit(tools, games, runs, installer, sets):
    """Our install and remove, and the limit program, on each game in turn.

    The games take turns run by run, so that what else the disk is doing meanwhile
    falls on all of them alike. Returns, for each game, its runs by route and its
    original and installed states."""
    def our(game, command):
        return measure(tools, os.path.dirname(game.folder), installer + [command, os.path.basename(game.folder)])

    out = []
    for game in games:
        original = game.state()
        # The installed state, which every route must reach, and the backups,
        # which the limit must write as ours does, digest and all.
        our(game, "install")
        installed = game.state()
        game.backups_written = game.backup_bytes()
        our(game, "remove")
        expect(game.state() == original, "remove did not give back the original archives")
        out.append(({"vlmskf-rus install": [], "vlmskf-rus remove": [], "limit install": []}, original, installed))
    # Runs of milliseconds scatter with the disk's flushes: more of them.
    for _ in range(OUR_RUNS_FACTOR * runs):
        for game, (results, original, installed) in zip(games, out):
            results["vlmskf-rus install"].append(our(game, "install"))
            expect(game.state() == installed and game.backups() == ARCHIVES, "after vlmskf-rus install")
            results["vlmskf-rus remove"].append(our(game, "remove"))
            expect(game.state() == original and not game.backups(), "after vlmskf-rus remove")
            # The limit writes the same amounts and a backup that our remove takes back.
            parent, name = os.path.dirname(game.folder), os.path.basename(game.folder)
            results["limit install"].append(measure(tools, parent, [tools.limit, name, sets]))
            # Where the set's numbers are stale, the limit points the records they name.
            expect("--moved" in game.layout or game.backup_bytes() == game.backups_written,
                   "the limit's backups are not ours")
            our(game, "remove")
            expect(game.state() == original and not game.backups(), "after the limit and vlmskf-rus remove")
    return out


def exe_routes(tools, wine, game, results, runs, cold, installed, original):
    parent, name = os.path.dirname(game.folder), os.path.basename(game.folder)

    def exe_install():
        return measure(tools, parent, [tools.wine, tools.exe, name], wine.env)

    def exe_remove():
        # Started with the program, so that in a cold session neither finds the other's server up.
        clicker = subprocess.Popen([tools.wine, tools.clicker], env=wine.env)
        run = measure(tools, game.folder, [tools.wine, tools.exe], wine.env, timeout=60)
        expect(clicker.wait(timeout=60) == 0, "the clicker found no Remove button or no message")
        return run

    def bare():
        return measure(tools, parent, [tools.wine, tools.bare], wine.env)

    def bare_install():
        # The sets as the Windows side names the folder: Wine's drive Z: is the root.
        run = measure(tools, parent, [tools.wine, tools.bare_install, name, "Z:" + tools.sets.replace("/", "\\")],
                      wine.env)
        expect(game.state() == installed and game.backups() == ARCHIVES, "after the bare program's install")
        subprocess.run([tools.tool, "remove", name], cwd=parent, check=True, capture_output=True)
        expect(game.state() == original and not game.backups(), "after removing the bare program's install")
        return run

    # The first runs of a program in a new prefix pay for Wine's set-up.
    for _ in range(2):
        exe_install()
        exe_remove()
        bare()
        bare_install()
    warm = ["exe install (Wine, warm)", "exe remove (Wine, warm)", "bare start (Wine, warm)",
            "bare install (Wine, warm)"]
    for route in warm:
        results[route] = []

    def exe_both():
        results[warm[0]].append(exe_install())
        expect(game.state() == installed and game.backups() == ARCHIVES, "after the executable's install")
        results[warm[1]].append(exe_remove())
        expect(game.state() == original and not game.backups(), "after the executable's remove")

    steps = [exe_both, lambda: results[warm[2]].append(bare()), lambda: results[warm[3]].append(bare_install())]
    for i in range(runs):
        # Each takes its turn first, so that none always runs after the same one.
        for step in steps[i % 3:] + steps[:i % 3]:
            step()
    if not cold:
        return
    print("bench: the executable under Wine, cold", flush=True)
    routes = ["exe install (Wine, cold)", "exe remove (Wine, cold)", "bare start (Wine, cold)",
              "bare install (Wine, cold)"]
    for route in routes:
        results[route] = []
    try:
        for _ in range(runs):
            for route, run in zip(routes, (exe_install, exe_remove, bare, bare_install)):
                wine.end_server(tools)
                results[route].append(run())
            expect(game.state() == original and not game.backups(), "after the executable's cold runs")
    finally:
        wine.end_server(tools)
        wine.keep_server(tools)


def exe_install_peaks(tools, wine, game, results, runs, installed, original):
    """The executable's install under Wine, warm, beside the bare program, for their peak memory."""
    parent, name = os.path.dirname(game.folder), os.path.basename(game.folder)

    def exe_install():
        run = measure(tools, parent, [tools.wine, tools.exe, name], wine.env)
        expect(game.state() == installed and game.backups() == ARCHIVES, "after the executable's install")
        subprocess.run([tools.tool, "remove", name], cwd=parent, check=True, capture_output=True)
        expect(game.state() == original and not game.backups(), "after removing the executable's install")
        return run

    def bare():
        return measure(tools, parent, [tools.wine, tools.bare], wine.env)

    for _ in range(2):
        exe_install()
        bare()
    results["exe install (Wine, warm)"], results["bare start (Wine, warm)"] = [], []
    for _ in range(runs):
        results["exe install (Wine, warm)"].append(exe_install())
        results["bare start (Wine, warm)"].append(bare())


def bench_size(tools, wine, work, label, size, runs, cold):
    game = Game(tools, os.path.join(work, "game"), size)
    game.fresh()
    headers = {a: header_size(game.path(a)) for a in ARCHIVES}

    print("bench: %s: vlmskf-rus and the limit" % label, flush=True)
    [(results, original, installed)] = ours_and_limit(tools, [game], runs, [tools.tool], tools.sets)
    appended = {a: installed[a][0] - original[a][0] for a in ARCHIVES}

    print("bench: %s: the executable under Wine" % label, flush=True)
    exe_routes(tools, wine, game, results, WINE_RUNS_FACTOR * runs, cold, installed, original)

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
    measure(tools, os.path.dirname(game.folder), [tools.tool, "install", os.path.basename(game.folder)])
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
    shutil.rmtree(deltas, ignore_errors=True)
    return summary(label, runs, results, headers, appended, size=size, encode=combine(encode),
                   delta_bytes=delta_bytes)


TABLE_ENTRIES = 200000
# Translations packed from generated files: (label, scripts, bytes in all);
# with the four system files, 5 000 and 1 000 replacements.
TRANSLATIONS = [("5 000 replacements, 100 MB", 4996, 100 * 1000 * 1000),
                ("1 000 replacements, 1 GB", 996, 1000 * 1000 * 1000)]
FONT_BYTES = 16 * 1000 * 1000


def entry_names(path):
    with open(path, "rb") as f:
        f.seek(12)
        count = int.from_bytes(f.read(4), "little")
        f.seek(20)
        table = f.read(288 * count)
    return [table[288 * i + 8:288 * i + 272].split(b"\0")[0].decode("cp1251") for i in range(count)]


def make_translation(tools, game, folder, scripts, total):
    """A translation of `total` bytes, packed by the set packer from generated files.

    Sets 129 and 130 replace `scripts` entries spread over the game-data table, and
    the string table and three large fonts of the system data; the other sets
    are the shipped ones."""
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(os.path.join(folder, "files"))
    sets = os.path.join(folder, "sets")
    os.makedirs(sets)
    names = {a: entry_names(game.path(a)) for a in ARCHIVES}
    step = len(names[GAME_DATA]) // scripts
    system = [names["data/SYSTEM00000.pac"].index(n) for n in
              ("database\\strevent.gstr", "window\\font\\advfont.ffu", "window\\font\\msgfont.ffu",
               "window\\font\\sysfont.ffu")]
    scripts_bytes = total - 3 * FONT_BYTES - 2 * 1000 * 1000
    sizes = {GAME_DATA: [scripts_bytes // scripts] * scripts,
             "data/SYSTEM00000.pac": [2 * 1000 * 1000] + [FONT_BYTES] * 3}
    sizes[GAME_DATA][-1] += scripts_bytes % scripts
    targets = {GAME_DATA: [i * step for i in range(scripts)], "data/SYSTEM00000.pac": system}
    for number, archive in ((129, GAME_DATA), (130, "data/SYSTEM00000.pac")):
        lines = []
        for k, (target, size) in enumerate(zip(targets[archive], sizes[archive])):
            source = "files/%d-%d.bin" % (number, k)
            with open(os.path.join(folder, source), "wb") as f:
                f.write(os.urandom(size))
            lines.append("%d\t%s\t%s\n" % (target, names[archive][target], source))
        listing = os.path.join(folder, "set%d.list" % number)
        with open(listing, "w", encoding="utf-8") as f:
            f.writelines(lines)
        subprocess.run([tools.packset, listing, os.path.join(sets, "set%d.bin" % number)], check=True)
    for number in range(131, 136):
        shutil.copy(os.path.join(tools.sets, "set%d.bin" % number), sets)
    shutil.rmtree(os.path.join(folder, "files"))
    return sets


def bench_tables(tools, work, cases, runs, wine=None, translation=None):
    """Our install and remove against the limit on games made by make_game with each
    case's layout, taking turns; with `wine`, the executable's install too (its sets
    are the built-in ones); with `translation` (scripts, bytes), a translation made
    by make_translation."""
    games = [Game(tools, os.path.join(work, "game-%d" % i), layout=layout) for i, (_, layout) in enumerate(cases)]
    for game in games:
        game.fresh()
    installer, sets = [tools.tool], tools.sets
    if translation:
        sets = make_translation(tools, games[0], os.path.join(work, "translation"), *translation)
        installer = [tools.from_sets, sets]
    print("bench: %s: vlmskf-rus and the limit" % ", ".join(label for label, _ in cases), flush=True)
    summaries = []
    for (label, _), game, (results, original, installed) in zip(
            cases, games, ours_and_limit(tools, games, runs, installer, sets)):
        headers = {a: header_size(game.path(a)) for a in ARCHIVES}
        appended = {a: installed[a][0] - original[a][0] for a in ARCHIVES}
        if wine:
            print("bench: %s: the executable under Wine" % label, flush=True)
            exe_install_peaks(tools, wine, game, results, runs, installed, original)
        summaries.append(summary(label, runs, results, headers, appended,
                                 scripts=translation[0] if translation else None))
        shutil.rmtree(game.folder, ignore_errors=True)
    shutil.rmtree(os.path.join(work, "translation"), ignore_errors=True)
    return summaries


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


def ratio_spread(case, route, base):
    """The lowest and highest of a route's runs against the base route's.

    Runs that took turns with the base's (as many of each) are set against the base's run of the same
    turn; the others, run apart, against the base's median."""
    walls, bases = case["walls"][route], case["walls"][base]
    if len(walls) == len(bases):
        ratios = [w / b for w, b in zip(walls, bases)]
    else:
        ratios = [w / case["results"][base]["wall_ns"] for w in walls]
    return min(ratios), max(ratios)


def ratio(case, route, base):
    """The ratio of the medians, and beside it the spread of the runs' own ratios."""
    low, high = ratio_spread(case, route, base)
    return "%.2f (%.2f–%.2f)" % (case["results"][route]["wall_ns"] / case["results"][base]["wall_ns"], low, high)


def table(cases):
    lines = [
        "| Case | Route | Wall time | × ours (runs) | × limit (runs) | Read (rchar) | × min | Written (wchar) | × min "
        "| To disk (write_bytes) | Peak RSS |",
        "|---|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|",
    ]
    for s in cases:
        for route, r in s["results"].items():
            job = "remove" if "remove" in route else "install"
            minimum = s["minimum_" + job]
            limit = ratio(s, route, "limit install") if job == "install" else ""
            lines.append("| %s | %s | %s | %s | %s | %s | %.3f | %s | %.3f | %s | %d KiB |" % (
                s["label"], route, ms(r["wall_ns"]), ratio(s, route, "vlmskf-rus " + job), limit,
                amount(r["rchar"]), r["rchar"] / minimum["read"], amount(r["wchar"]),
                r["wchar"] / minimum["written"], amount(r["write_bytes"]), r["maxrss_kb"]))
    return "\n".join(lines)


def memory_bound_kb(case):
    """H + 16 MiB, H being the largest table of the case's archives."""
    return (max(case["headers"].values()) + 16 * MiB) // 1024


# The targets whose miss fails `make bench`: the bounds the installer is
# built to keep. The others are told, met or missed, as information.
BOUNDS = []


def target_row(rows):
    """A function that adds a target's row to rows: what, the value measured, whether it is met, and
    whether its miss fails the run."""
    def row(what, value, ok, bound=False):
        rows.append("| %s | %s | %s |" % (what, value, "met" if ok else "**missed**"))
        if bound:
            BOUNDS.append((what, value, ok))
    return row


def exit_if_missed():
    """Names every bound missed on standard error, and then ends the run with status 1."""
    missed = [(what, value) for what, value, ok in BOUNDS if not ok]
    for what, value in missed:
        print("bench: TARGET MISSED: %s: %s" % (what, value), file=sys.stderr)
    if missed:
        sys.exit(1)

def bench_search(tools, work):
    """The search in a home whose Steam lists a dozen libraries; the page cache warm."""
    home = os.path.join(work, "search-home")
    shutil.rmtree(home, ignore_errors=True)
    done = subprocess.run([tools.search, home], capture_output=True, text=True)
    shutil.rmtree(home, ignore_errors=True)
    if done.returncode != 0:
        die("store_search failed: " + done.stderr)
    return {k: int(v) for k, v in (item.split("=") for item in done.stdout.split())}



# Open descriptors on the machine while the look before a change is timed:
# a desktop with a browser and an IDE has about as many.
MACHINE_DESCRIPTORS = 100_000
CHECK_RUNS = 101
# A program that holds up to that many descriptors (of /dev/null, which the
# look does not ask about), as many as its limit lets it, says how many,
# and holds them until its standard input ends.
HOLD_DESCRIPTORS = """
import os, resource, sys
n = int(sys.argv[1])
soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
try:
    resource.setrlimit(resource.RLIMIT_NOFILE, (n + 64, max(hard, n + 64)))
except (ValueError, OSError):
    resource.setrlimit(resource.RLIMIT_NOFILE, (hard, hard))
limit = resource.getrlimit(resource.RLIMIT_NOFILE)[0]
fds = [os.open("/dev/null", os.O_RDONLY) for _ in range(min(n, limit - 64))]
print(len(fds), flush=True)
sys.stdin.read()
"""


def open_descriptors():
    """Every process's open descriptors on the machine, as far as this user can count them."""
    count = 0
    for entry in os.listdir("/proc"):
        try:
            count += entry.isdigit() and len(os.listdir("/proc/%s/fd" % entry))
        except OSError:  # it ended meanwhile, or is not ours to look into
            pass
    return count


def startup_rows(results, session, row):
    """The executable's own start-up and work under Wine, against the bare programs': the bound row
    through `row`, the rows for information returned."""
    exe = results["exe install (Wine, %s)" % session]["wall_ns"]
    bare = results["bare start (Wine, %s)" % session]["wall_ns"]
    row("the executable's own share of its install at most 20 ms, %s session (its time minus the bare "
        "program's: its start-up and its work)" % session, "%s (%s against %s)" % (ms(exe - bare), ms(exe), ms(bare)),
        exe - bare <= 20e6)
    least = results["bare install (Wine, %s)" % session]["wall_ns"]
    return ["| of which the least install's reads, writes and flushes under Wine, %s session (the bare "
            "install's time minus the bare start's) | %s (%s against %s) | for information |" % (
                session, ms(least - bare), ms(least), ms(bare)),
            "| and the rest, the executable's start-up and work beyond them, %s session (its time minus the bare "
            "install's) | %s | for information |" % (session, ms(exe - least))]


def startup_only(tools, work, runs):
    """The executable's start-up rows alone, warm session, on the 20 MiB game: seconds, not the GiBs
    of the whole benchmark; nothing is written to docs/benchmark.md."""
    game = Game(tools, os.path.join(work, "game"), 20 * MiB)
    game.fresh()
    parent, name = os.path.dirname(game.folder), os.path.basename(game.folder)
    original = game.state()
    subprocess.run([tools.tool, "install", name], cwd=parent, check=True, capture_output=True)
    installed = game.state()
    subprocess.run([tools.tool, "remove", name], cwd=parent, check=True, capture_output=True)
    results = {}
    with Wine(os.path.join(work, "wine")) as wine:
        exe_routes(tools, wine, game, results, WINE_RUNS_FACTOR * runs, False, installed, original)
    shutil.rmtree(game.folder, ignore_errors=True)
    rows = []
    row = target_row(rows)
    # Alone, the start-up bound is what the run is for: its miss fails it.
    rows.extend(startup_rows({k: median_run(v) for k, v in results.items()}, "warm",
                             lambda what, value, ok: row(what, value, ok, bound=True)))
    return "| Target | Measured | |\n|---|---|---|\n" + "\n".join(rows)


def bench_check(tools, work):
    """The median time of the look before a change, with MACHINE_DESCRIPTORS more descriptors open."""
    game = Game(tools, os.path.join(work, "game"))
    game.fresh()
    holders = []
    try:
        held = 0
        while held < MACHINE_DESCRIPTORS:
            holders.append(subprocess.Popen([sys.executable, "-c", HOLD_DESCRIPTORS, str(MACHINE_DESCRIPTORS - held)],
                                            stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True))
            opened = int(holders[-1].stdout.readline() or 0)
            expect(opened > 0, "a holder of descriptors could open none")
            held += opened
        descriptors = open_descriptors()
        done = subprocess.run([tools.check, game.folder, str(CHECK_RUNS)], capture_output=True, text=True)
        if done.returncode != 0:
            die("check_archives failed: " + done.stderr)
        return {"check_ns": int(done.stdout), "descriptors": descriptors}
    finally:
        for holder in holders:
            holder.stdin.close()
            holder.wait()


def targets(small, large, right, stale, *translations):
    ours_small, ours_large = small["results"]["vlmskf-rus install"], large["results"]["vlmskf-rus install"]
    rows = []
    BOUNDS.clear()
    row = target_row(rows)

    everything = (small, large, right, stale) + translations
    worst = 0.0
    for s in everything:
        for route, minimum in (("vlmskf-rus install", s["minimum_install"]), ("vlmskf-rus remove", s["minimum_remove"])):
            r = s["results"][route]
            worst = max(worst, r["rchar"] / minimum["read"] - 1, r["wchar"] / minimum["written"] - 1)
    row("bytes read and written by vlmskf-rus within 1% of the minimum, in every case",
        "at most +%.2f%%" % (100 * worst), worst <= 0.01)

    ratios = [(s["label"], s["results"]["vlmskf-rus install"]["wall_ns"] / s["results"]["limit install"]["wall_ns"])
              for s in everything]
    within = all(r <= 1.2 for _, r in ratios)
    # What our install does beyond the limit that no flush or byte count
    # shows: on the small tables it is most of the difference.
    why = ("" if within else
           ". Beyond the limit, our install asks the kernel for a lease on each archive (%.0f µs each look,"
           " below), a check the limit does not make" % (small["check"]["check_ns"] / 1e3))
    row("our install within 1.2× of the limit program, in every case",
        "; ".join("%s %.2f×" % r for r in ratios) + why, within)

    # The checksum is most of an install's work on a large table; the limit
    # computes the same, with the same code, and writes the same backups.
    row("our install within 1.1× of the limit program at %d entries, both making the same checksum "
        "(their backups the same bytes)" % TABLE_ENTRIES,
        "; ".join("%s %.2f×" % (l, r) for l, r in ratios if l in (right["label"], stale["label"])),
        all(r <= 1.1 for l, r in ratios if l in (right["label"], stale["label"])))

    ratio = stale["results"]["vlmskf-rus install"]["wall_ns"] / right["results"]["vlmskf-rus install"]["wall_ns"]
    # The limit resolves nothing, so its own ratio is what the two folders differ by on the disk.
    limit = stale["results"]["limit install"]["wall_ns"] / right["results"]["limit install"]["wall_ns"]
    row("stale numbers within 1.2× of right numbers at 200 000 entries",
        "%.2f× (%s against %s; the limit program's: %.2f×)" % (
            ratio, ms(stale["results"]["vlmskf-rus install"]["wall_ns"]),
            ms(right["results"]["vlmskf-rus install"]["wall_ns"]), limit), ratio <= 1.2)

    for job in ("install", "remove"):
        peaks = [(s["label"], s["results"]["vlmskf-rus " + job]["maxrss_kb"], memory_bound_kb(s)) for s in everything]
        row("peak memory of the %s at most H + 16 MiB (H the largest table), in every case" % job,
            "; ".join("%s %.1f MiB against %.1f MiB" % (l, p / 1024, b / 1024) for l, p, b in peaks),
            all(p <= b for _, p, b in peaks), bound=True)
    # Under Wine a program holds Wine's own libraries and heaps: the bare
    # program's peak is what the executable's stands on.
    exe_peaks = [(s["label"], s["results"]["exe install (Wine, warm)"]["maxrss_kb"] -
                  s["results"]["bare start (Wine, warm)"]["maxrss_kb"], memory_bound_kb(s))
                 for s in everything if "exe install (Wine, warm)" in s["results"]]
    row("peak memory of the executable's install under Wine at most H + 16 MiB above the bare Win32 program's, "
        "in every case it runs (its sets are its own: not the translations)",
        "; ".join("%s %.1f MiB against %.1f MiB" % (l, p / 1024, b / 1024) for l, p, b in exe_peaks),
        all(p <= b for _, p, b in exe_peaks), bound=True)
    times = [(s["label"], s["results"]["vlmskf-rus remove"]["wall_ns"], s["results"]["vlmskf-rus install"]["wall_ns"],
              ratio_spread(s, "vlmskf-rus remove", "vlmskf-rus install")) for s in (right, stale)]
    row("remove time at most the install's at 200 000 entries",
        "; ".join("%s %s against %s, %.2f× (runs %.2f–%.2f)" % (l, ms(r), ms(i), r / i, lo, hi)
                  for l, r, i, (lo, hi) in times),
        all(r <= i for _, r, i, _ in times), bound=True)

    ratio = ours_large["wall_ns"] / ours_small["wall_ns"]
    spread = ["%s–%s" % tuple(ms(t) for t in s["spread"]["vlmskf-rus install"]) for s in (large, small)]
    row("install time flat: %s within 1.2× of %s" % (large["label"], small["label"]),
        "%.2f× (runs: %s against %s)" % (ratio, spread[0], spread[1]), ratio <= 1.2)
    grow = ours_large["maxrss_kb"] - ours_small["maxrss_kb"]
    row("peak memory flat from %s to %s" % (small["label"], large["label"]), "%d KiB → %d KiB" % (
        ours_small["maxrss_kb"], ours_large["maxrss_kb"]), abs(grow) <= 256)

    for session in ("warm", "cold"):
        rows.extend(startup_rows(small["results"], session, row))
    for session in ("warm", "cold"):
        exe = small["results"]["exe remove (Wine, %s)" % session]["wall_ns"]
        bare = small["results"]["bare start (Wine, %s)" % session]["wall_ns"]
        rows.append("| the same for its remove from the window, %s session (window, clicks and closing message "
                    "included) | %s (%s against %s) | for information |" % (session, ms(exe - bare), ms(exe), ms(bare)))

    search = small["search"]
    row("finding the game without a folder takes a few milliseconds: at most 10 ms with %d Steam libraries "
        "and %d games (median of %d searches, `tools/bench/store_search`)" % (
            search["libraries"], search["games"], search["runs"]),
        "%s (longest %s)" % (ms(search["median_ns"]), ms(search["max_ns"])), search["median_ns"] <= 10e6)

    speed = large["results"]["xdelta3 apply"]["wall_ns"] / ours_large["wall_ns"]
    check = small["check"]
    row("the look before a change (a write lease on each archive) at most 1 ms with %d open descriptors on "
        "the machine" % check["descriptors"], "%.0f µs" % (check["check_ns"] / 1e3), check["check_ns"] <= 1_000_000, bound=True)
    row("at least 100× faster than the delta route on %s" % large["label"], "%.0f×" % speed, speed >= 100)
    exe = large["results"]["xdelta3 apply"]["wall_ns"] / large["results"]["exe install (Wine, warm)"]["wall_ns"]
    rows.append("| the same for the executable under Wine (warm session, Wine's start-up included) | %.0f× "
                "| for information |" % exe)
    return "| Target | Measured | |\n|---|---|---|\n" + "\n".join(rows)


def report(cases, wanted_large, when):
    small, large, right, stale, *translations = cases
    lines = [
        "# Benchmark: our install against the other ways to patch an archive",
        "",
        "Written by `make bench` (`tools/bench/bench.py`) on %s; medians of %d runs (%d for vlmskf-rus and "
        "the limit, %d for the Wine rows)." % (when, small["runs"], OUR_RUNS_FACTOR * small["runs"],
                                             WINE_RUNS_FACTOR * small["runs"]),
        "",
        "Machine: " + machine() + ".",
        "",
    ]
    if large["size"] < wanted_large:
        lines += ["The disk had no room for a %s archive: the large game uses the largest that fit, %s." % (
            amount(wanted_large), large["label"]), ""]
    lines += [
        table(cases),
        "",
        targets(*cases),
        "",
        "## What the cases and columns mean",
        "",
        "- The 20 MiB and %s games hold the game-data archive (20 + 288 × 520 bytes of table, then data; the "
        "large one is a sparse file) and the system-data archive (%d bytes of table); every route makes the same "
        "change to both: the %d bytes of the built-in sets 129 and 130 appended and the table pointed at them."
        % (large["label"], small["headers"]["data/SYSTEM00000.pac"], sum(small["appended"].values())),
        "- %s: the game-data table holds %d entries (H = %s), the built-in sets' entries at the numbers they "
        "store. %s: the same table with those entries, and the system data's, moved to the end, as a game update "
        "moves them, so that every stored number is stale and each replacement is found by its name. In both "
        "the executable's install runs under Wine too (warm, after two runs), beside the bare start, for its peak "
        "memory; vlmskf-rus removes it."
        % (right["label"], TABLE_ENTRIES, amount(right["headers"][GAME_DATA]), stale["label"]),
        "- %s: the %d-entry game with translations packed by `packset` from generated files: %s (scripts "
        "spread over the game-data table; the string table and three fonts of %s each in the system data). "
        "Our install and remove here are `tools/bench/install_from_sets`: vlmskf-rus's own commands with the "
        "sets mapped from files, as an executable's image holds them, so that its peak RSS also counts the "
        "pages of the set that it wrote out."
        % ("; ".join(t["label"] for t in translations), TABLE_ENTRIES,
           "; ".join("%d replacements and %s appended (%d scripts)" % (
               t["scripts"] + 4, amount(sum(t["appended"].values())), t["scripts"]) for t in translations),
           amount(FONT_BYTES)),
        "- limit install: `tools/bench/limit_install.cpp`, the least an install can do: it reads each table, "
        "creates the backup and flushes its folder (as our install does, so that the new name survives a power "
        "cut), writes the backup with both headers and flushes it (the same bytes as ours: the same SHA-256 code, "
        "which takes the processor's SHA instructions where it has them), appends the set's data and flushes it, "
        "and writes the patched table and flushes it, taking the numbers stored in the set without looking at a "
        "name. It holds the set as our install does, mapped and let go as it goes: the heads read first, the data "
        "then written straight from the mapping, files under 1 MiB together in one `pwritev` of up to 1 MiB and "
        "each larger one by itself, the pages of each call let go after it. × limit: an install's time against "
        "it, in the same case and run.",
        "- Wall time: from the start of the process to its end, as the launcher `tools/bench/measure` "
        "sees it. × ours: against vlmskf-rus doing the same job on the same archive (its install for "
        "the installs, the full copy, the delta and the bare programs; its remove for the removes). Each "
        "ratio is that of the medians; in brackets the lowest and highest ratio of single runs: a run "
        "against the other route's run of the same turn where the two took turns (vlmskf-rus, the limit and "
        "the Wine rows of one session), otherwise against the other route's median (the full copy and the "
        "delta, run apart).",
        "- The bounds (their miss makes `make bench` say so and end with an error): the peak memory of an "
        "install and of a remove at most H + 16 MiB in every case, H being the case's largest table "
        "(what the program must hold to rewrite it); the same for the executable's install under Wine, above "
        "the bare program's peak, in every case it runs; and at 200 000 entries a remove no slower than an "
        "install.",
        "- Read and Written: `rchar` and `wchar` of `/proc/<pid>/io`, the bytes the process passed through "
        "read and write calls (page cache included, pipes and sockets too). To disk: `write_bytes`, the pages of "
        "the page cache it dirtied, which the kernel then writes to the disk (every run starts after a "
        "`sync`, so none finds pages left dirty by another). Peak RSS: `ru_maxrss` of the child, from `wait4`.",
        "- × min: against the least the formats allow. An install must read each table (H bytes) and write "
        "the appended data and the new table to the archive and 52 + 2H bytes of backup (its trailer included): "
        "for the 20 MiB game read ΣH = %s, written Σ(appended + H + 52 + 2H) = %s. A remove must read the backup "
        "and the table and write the old table back: read Σ(52 + 3H) = %s, written ΣH = %s. The full copy, the delta and the bare "
        "program are set against the install's minimum."
        % (small["minimum_install"]["read"], small["minimum_install"]["written"],
           small["minimum_remove"]["read"], small["minimum_remove"]["written"]),
        "- vlmskf-rus reads 8 bytes more than the minimum (it reads each table's entry count before the "
        "table), and the kernel counts the some 800 bytes of the program's own headers that it reads to "
        "start it; the remove writes its closing message (56 bytes) to standard error. The executable under "
        "Wine runs the same core and sends as much to the disk (write_bytes, counted in whole pages); the "
        "rest of what it reads and writes is Wine's.",
        "- The executable under Wine, warm: a session of our own with a persistent wineserver, after two "
        "runs of each program that pay for the prefix's set-up; these rows are what a player sees the second "
        "time, not the first. Cold: before each run the session's wineserver is ended, so the run starts it "
        "anew, and for the remove the window is the first of that session (the page cache stays warm). Wine's "
        "own start-up (loading its libraries, talking to wineserver through a socket) is in every number: "
        "bare start (`tools/bench/bare_start.cpp`) is a Win32 program of ours that only starts, loads the "
        "rich-edit library and ends, so the executable's time minus its time is the executable's own. Bare "
        "install (`tools/bench/bare_install.cpp`) starts as bare start does and then does what the limit "
        "program does but the folder flush, through the Win32 file calls, reading the two sets from their files: the part of the "
        "executable's own share that is the disk's and Wine's file calls, not our work. Another part of it is "
        "the common controls' library, which the start-up sets up before it looks at the command line, so "
        "that the unattended install pays for it too: loading it under Wine connects to the display, about "
        "11 ms of the warm share on this machine (a build without that step, set beside this one). The "
        "remove is the window's: the run starts the program in the game folder without an argument, and a "
        "small Win32 program (`tools/bench/remove_clicker.cpp`), started at the same moment, presses Remove "
        "and then OK on the closing message, so the time includes opening the window.",
        "- Full copy: `tools/bench/full_copy.cpp` writes each archive anew (new table, the old data, the "
        "new entries) into a file beside it, flushes it and renames it over the old one; its result is byte "
        "for byte the archive our install leaves. It needs the archive's size again in free space, and keeps "
        "no way back but a second copy.",
        "- xdelta3 apply: `xdelta3 -d -s ARCHIVE DELTA ARCHIVE.new`, then `sync ARCHIVE.new` (our install "
        "and the full copy flush their data before they end), then a rename, for each archive. Making the "
        "deltas (`xdelta3 -e`, the translator's side, once) took %s and %s of peak memory for the large game; "
        "the deltas are %d bytes. "
        % (ms(large["encode"]["wall_ns"]), "%d KiB" % large["encode"]["maxrss_kb"], large["delta_bytes"]),
        "- vlmskf-rus's install time on the small tables is that of its eight flushes to the disk (the folder "
        "once each backup is created, then backup, data and table of each archive) and of its look whether "
        "another program holds an archive (a write lease asked of the kernel for each), which the limit does "
        "not make: the archive's size does not enter it, and what scatter there is between runs is the disk's. "
        "The look is timed alone by tools/bench/check_archives.cpp, with %d descriptors more held open on the "
        "machine (of /dev/null), in its target row: it does not go through them." % MACHINE_DESCRIPTORS,
        "- The page cache is warm: the runs follow each other without dropping it, so the data a route "
        "reads comes from memory and the holes of the sparse archive cost no disk reads; a cold cache "
        "would make the two copying routes slower still.",
        "",
    ]
    return "\n".join(lines)


README_MARK = "([details](docs/benchmark.md)):"


def update_readme(cases):
    """The README's benchmark section: everything from its mark to the next heading."""
    path = os.path.join(ROOT, "README.md")
    with open(path, encoding="utf-8") as f:
        text = f.read()
    start = text.index(README_MARK) + len(README_MARK)
    end = text.find("\n## ", start)
    end = len(text) if end < 0 else end + 1
    section = "\n\nMachine: %s.\n\n%s\n\n%s\n\nThe rows marked warm are warm-session figures (a persistent " \
              "wineserver, after two runs of each program); the cold ones start with no wineserver.\n\n" % (
                  machine(), table(cases), targets(*cases))
    with open(path, "w", encoding="utf-8") as f:
        f.write(text[:start] + section + text[end:])


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--release", default=os.path.join(ROOT, "build", "release"))
    parser.add_argument("--win", default=os.path.join(ROOT, "build", "win32"))
    parser.add_argument("--dist", default=os.path.join(ROOT, "dist"))
    parser.add_argument("--work", default=os.path.join(ROOT, "build", "bench"))
    parser.add_argument("--runs", type=int, default=7)
    parser.add_argument("--out", default=os.path.join(ROOT, "docs", "benchmark.md"))
    parser.add_argument("--startup-only", action="store_true",
                        help="only the executable's start-up rows, on the small game, printed and not written")
    args = parser.parse_args()
    tools = Tools(args)

    work = os.path.abspath(args.work)
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    if args.startup_only:
        print(startup_only(tools, work, args.runs))
        exit_if_missed()
        return
    wanted = int(3.9 * GiB)
    room = shutil.disk_usage(work).free - DISK_MARGIN
    large = min(wanted, room // MiB * MiB)
    if large < 64 * MiB:
        die("less than %s free in %s" % (amount(DISK_MARGIN + 64 * MiB), work))
    sizes = [("20 MiB", 20 * MiB), ("3.9 GiB" if large == wanted else amount(large), large)]

    when = datetime.datetime.now(datetime.timezone.utc).strftime("%Y-%m-%d %H:%M UTC")
    entries = ["--entries", str(TABLE_ENTRIES)]
    try:
        with Wine(os.path.join(work, "wine")) as wine:
            # The cold rows once: the archive's size does not enter Wine's start-up.
            cases = [bench_size(tools, wine, work, label, size, args.runs, cold=(i == 0))
                     for i, (label, size) in enumerate(sizes)]
            # Right and stale numbers take turns, so that they compare in the same conditions.
            cases += bench_tables(tools, work, [("200 000 entries, right numbers", entries),
                                                ("200 000 entries, stale numbers", entries + ["--moved"])],
                                  args.runs, wine=wine)
        for label, scripts, total in TRANSLATIONS:
            cases += bench_tables(tools, work, [(label, entries)], args.runs, translation=(scripts, total))
        cases[0]["check"] = bench_check(tools, work)
        print("bench: the search for the game", flush=True)
        cases[0]["search"] = bench_search(tools, work)
    finally:
        for folder in ("game", "game-0", "game-1", "deltas", "translation"):
            shutil.rmtree(os.path.join(work, folder), ignore_errors=True)
    text = report(cases, wanted, when)
    os.makedirs(os.path.dirname(os.path.abspath(args.out)), exist_ok=True)
    with open(args.out, "w") as f:
        f.write(text)
    if os.path.abspath(args.out) == os.path.join(ROOT, "docs", "benchmark.md"):
        update_readme(cases)
    print(table(cases))
    print()
    print(targets(*cases))
    print("\nbench: written to " + os.path.relpath(args.out, ROOT))
    exit_if_missed()


if __name__ == "__main__":
    main()

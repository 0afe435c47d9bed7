#!/usr/bin/env python3
"""The executable under Wine and vlmskf-rus install into one game folder at
once, again and again, the tool started a little earlier or later each time:
exactly one of them installs, the other says "Уже запущено!" (or, when they
did not meet, that the translation is installed), and a remove then gives
every archive back.

usage: race_test.py RUN_UNDER_WINE STATE DRIVER_EXE PRODUCT_EXE VLMSKF_RUS MAKE_GAME
"""
import os
import random
import subprocess
import sys
import tempfile
import time

# Runs until each program has turned the other away this often, at most
# MAX_RUNS times.
MEETINGS = 2
MAX_RUNS = 150
ARCHIVES = ["data/GAME00000.pac", "data/SYSTEM00000.pac",
            "DLC/VSKFDLC000000006/VSKFDLC00000000600000.pac"]
BUSY = "Уже запущено!"
# The tool also stands back where a program of the user's has an archive
# open; at the very moment they meet, that may be the executable itself
# under Wine, which the folder lock turned away. Both then change nothing.
HELD = "открыт программой"
INSTALLED = "Похоже, что русификатор уже установлен."
# The tool holds a lease on every archive for its run, which makes Wine
# refuse the executable's open of the game data archive as a file in use
# before it reaches the folder lock: the executable then changes nothing
# and names the archive held, which is the tool turning it away.
HELD_BY_TOOL = "Не удалось открыть для записи файл data\\GAME00000.pac"


def windows(path):
    return "Z:" + path.replace("/", "\\")


def read(path):
    with open(path, "rb") as f:
        return f.read()


def main():
    run_under_wine, state, driver, product, tool, make_game = sys.argv[1:7]
    failures = []
    met = {"executable": 0, "tool": 0}
    # The tool starts after a delay that follows the moment the executable
    # takes the lock, which wanders by more than the lock is held: a tool
    # that came too early installed first, one that came too late found
    # the translation installed.
    aim = 0.3
    jitter = random.Random(10)
    with tempfile.TemporaryDirectory() as scratch:
        env = dict(os.environ, XDG_RUNTIME_DIR=scratch)
        run = 0
        stood_back = 0
        while run < MAX_RUNS and min(met.values()) < MEETINGS:
            run += 1
            delay = max(0.0, aim + jitter.uniform(-0.08, 0.08))
            game = os.path.join(scratch, "game%d" % run)
            subprocess.run([make_game, game, "--dlc6"], check=True)
            originals = {a: read(os.path.join(game, a)) for a in ARCHIVES}

            exe = subprocess.Popen(
                [run_under_wine, "--state", state, driver, windows(product), windows(scratch),
                 '"%s"' % windows(game)],
                stdout=subprocess.PIPE, text=True)
            time.sleep(delay)
            ours = subprocess.run([tool, "install", game], capture_output=True, text=True, env=env)
            theirs_out = exe.communicate()[0]
            theirs = exe.returncode

            outcome = "run %d, tool after %.3f s: executable %d %r, tool %d %r" % (
                run, delay, theirs, theirs_out.strip(), ours.returncode, ours.stderr.strip())
            print(outcome)
            codes = sorted([theirs, ours.returncode])
            if codes == [0, 4]:
                met["tool" if ours.returncode == 0 else "executable"] += 1
                loser = theirs_out if theirs == 4 else ours.stderr
                if BUSY not in loser:
                    failures.append(outcome + ": the loser did not say it is already running")
            elif theirs == 1 and ours.returncode == 0:
                met["tool"] += 1
                if HELD_BY_TOOL not in theirs_out or "Закройте игру" not in theirs_out:
                    failures.append(outcome + ": the executable did not name the archive held")
            elif theirs == 4 and ours.returncode == 1 and HELD in ours.stderr:
                stood_back += 1
                if BUSY not in theirs_out:
                    failures.append(outcome + ": the executable did not say it is already running")
                for a in ARCHIVES:
                    if read(os.path.join(game, a)) != originals[a]:
                        failures.append(outcome + ": both stood back, yet %s changed" % a)
                continue
            elif codes == [0, 2]:
                loser = theirs_out if theirs == 2 else ours.stderr
                if INSTALLED not in loser:
                    failures.append(outcome + ": the later one did not find the translation")
                aim += 0.02 if ours.returncode == 0 else -0.02
            else:
                failures.append(outcome + ": not exactly one install")

            for a in ARCHIVES:
                if len(read(os.path.join(game, a))) <= len(originals[a]):
                    failures.append(outcome + ": %s not translated" % a)
            removed = subprocess.run([tool, "remove", game], capture_output=True, text=True, env=env)
            if removed.returncode != 0:
                failures.append(outcome + ": remove failed: " + removed.stderr.strip())
            for a in ARCHIVES:
                if read(os.path.join(game, a)) != originals[a]:
                    failures.append(outcome + ": remove did not give back " + a)
                if os.path.exists(os.path.join(game, a + ".jbak")):
                    failures.append(outcome + ": a backup of %s was left" % a)

    # Standing back is safe, but it must stay the exception.
    if stood_back > run // 10:
        failures.append("both programs stood back in %d of %d runs" % (stood_back, run))
    if min(met.values()) < MEETINGS:
        failures.append("in %d runs the programs did not turn each other away %d times each" %
                        (run, MEETINGS))
    for f in failures:
        print("FAIL: " + f)
    print("%d runs; the executable won %d meetings, the tool %d" % (run, met["executable"], met["tool"]))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())

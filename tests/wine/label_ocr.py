#!/usr/bin/env python3
"""Runs the window tests of the controls' fonts in one locale and reads the
labels that they leave as pictures with text recognition (tesseract's
Russian model): each must read as the text it should show. A label drawn
as boxes reads as nothing like it.

usage: label_ocr.py RUN_UNDER_WINE STATE LANG WINDOW_TESTS_EXE
"""
import os
import shutil
import subprocess
import sys
import tempfile

from ocr import distance, windows


def letters(text):
    return "".join(c for c in text.lower() if c.isalpha())


def read(picture, scratch):
    # Scaled up: the recognition wants letters a good deal taller than 8 pixels.
    large = os.path.join(scratch, "large.png")
    subprocess.run(["convert", picture, "-colorspace", "gray", "-resize", "400%", large], check=True)
    done = subprocess.run(["tesseract", large, "-", "-l", "rus", "--psm", "7"],
                          capture_output=True, text=True, check=True,
                          env=dict(os.environ, OMP_THREAD_LIMIT="1"))
    return done.stdout.strip()


def capture(run_under_wine, state, lang, window_tests, scratch, name):
    """Runs the font tests, which leave their pictures in a folder of their
    own; returns whether they passed, the folder and its (name, text) lines."""
    pictures = os.path.join(scratch, name)
    os.mkdir(pictures)
    tests = subprocess.run(
        [run_under_wine, "--state", state, "--lang", lang, window_tests,
         "--gtest_filter=MainWindowFonts.*"],
        env=dict(os.environ, VLM_LABEL_PICTURES=windows(pictures)))
    listed = os.path.join(pictures, "labels.txt")
    entries = []
    if os.path.exists(listed):
        with open(listed, encoding="utf-8") as f:
            entries = [line.rstrip("\n").split("\t") for line in f if line.strip()]
    return tests.returncode == 0, pictures, entries


def reads_as(picture, text, scratch):
    seen = read(picture, scratch)
    want = letters(text)
    # A letter or two in ten may go wrong at these sizes.
    return distance(letters(seen), want) <= max(1, len(want) // 5), seen


def main():
    run_under_wine, state, lang, window_tests = sys.argv[1:5]
    for tool in ("convert", "tesseract"):
        if not shutil.which(tool):
            print("FAIL: %s not found (make setup)" % tool)
            return 1
    with tempfile.TemporaryDirectory() as scratch:
        passed, pictures, entries = capture(run_under_wine, state, lang, window_tests, scratch, "first")
        failures = [] if passed else ["the window tests failed"]
        if not entries:
            failures.append("the window tests left no pictures")
        misread = []
        for name, text in entries:
            ok, seen = reads_as(os.path.join(pictures, name + ".bmp"), text, scratch)
            print("%s %s: %r reads %r" % ("ok  " if ok else "miss", name, text, seen))
            if not ok:
                misread.append((name, text))
        # The recognition misreads a picture now and then: a label fails
        # only when a fresh capture of it reads wrong as well.
        if misread:
            _, again, _ = capture(run_under_wine, state, lang, window_tests, scratch, "again")
            for name, text in misread:
                picture = os.path.join(again, name + ".bmp")
                ok, seen = reads_as(picture, text, scratch) if os.path.exists(picture) else (False, "")
                print("%s %s again: %r reads %r" % ("ok  " if ok else "FAIL", name, text, seen))
                if not ok:
                    failures.append("%s reads %r, not %r" % (name, seen, text))
    for f in failures:
        print("FAIL: " + f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""Shows the installer's messages through its host (message_scenes.exe) at
96 and 144 DPI, with Wine's own shell dialog font and with one of Windows'
metrics, and reads each box's text back from the screen with text
recognition (tesseract, Russian and English models): the text must read
whole, to the last letter of every line. A reading that fails is taken
again, on a fresh picture read at another scale, before the case fails.

usage: message_ocr.py RUN_UNDER_WINE STATE LANG MESSAGE_SCENES_EXE
"""
import os
import shutil
import subprocess
import sys
import tempfile

from ocr import distance, windows

# KIND, TEXT: the messages as the executable words them, a path where it
# names a file; every kind of box it shows.
PATH = r"C:\Games\Velmoria Skyforge\data\GAME00000.pac"
CASES = [
    ("warning", "Файл бэкапа не соответствует файлу игры!"),
    ("warning", "Несжатые данные в архивах игры!"),
    ("warning", "Уже запущено!"),
    ("warning", "Неверный путь!"),
    ("warning", "Установка успешно завершена!"),
    ("warning", "Русификатор не установлен!"),
    ("warning", "Удаление успешно произведено!"),
    ("warning", "Русификатор не установлен: удалять нечего."),
    ("warning", "Похоже, что русификатор уже установлен.\n"
                "Воспользуйтесь кнопкой 'удалить', чтобы удалить его."),
    ("warning", "Русификатор не удалён, но ничего не потеряно: игра осталась как была.\n"
                "Запустите русификатор от имени администратора и нажмите «Удалить» ещё раз."),
    ("warning", "Не удалось открыть для записи файл " + PATH +
                ": нет прав на запись (папка игры защищена от записи, или файл только для чтения).\n"
                "Запустите русификатор от имени администратора (в Linux — от имени владельца папки игры)."),
    ("question", "У русификатора нет прав на запись в файлы игры в этой папке (так бывает, когда игра "
                 "установлена в Program Files).\n"
                 "Запустить русификатор снова от имени администратора? Windows попросит подтверждения."),
    ("stop", "Файл " + PATH + " занят другой программой. Закройте игру и её лаунчер и повторите."),
    ("stop", "Непредвиденная ошибка, и русификатор прервал работу. Повторите; если не поможет, "
             "проверьте целостность файлов игры."),
    ("retry", "Файл " + PATH + " занят другой программой.\nЗакройте игру и её лаунчер."),
]
LOOKS = [(fonts, dpi) for fonts in ("wine", "windows") for dpi in (96, 144)]
SCALES = (400, 300, 500)  # one per reading: a fresh picture, read afresh

# Letters that the two alphabets draw alike, read as one.
ALIKE = str.maketrans("aeopcyxkmtbhABEKMHOPCTXY", "аеорсухкмтьнАВЕКМНОРСТХУ")


def normal(text):
    """What a reading is judged on: no spaces, one case, one alphabet for
    look-alike letters, one kind of quote and dash."""
    text = text.translate(ALIKE).lower()
    for a, b in (("«", '"'), ("»", '"'), ("'", '"'), ("—", "-"), ("–", "-"), ("ё", "е")):
        text = text.replace(a, b)
    return "".join(c for c in text if not c.isspace())


def word_ends(text):
    """The last two characters of each piece of the text that a line may
    end with: every word, and a path up to each of its backslashes."""
    ends = set()
    for word in text.split():
        for piece in word.split("\\"):
            if normal(piece):
                ends.add(normal(piece)[-2:])
    return ends


def judge(reading, text):
    """None when the reading is the text whole; else why not. A box that
    cuts its text cuts the ends of its lines: each line read must end as
    a piece of the text ends, its last letter and what follows it there
    (a full stop or a comma more is the reader's)."""
    ends = word_ends(text)
    for line in reading.splitlines():
        words = [normal(word) for word in line.split() if normal(word)]
        if not words:
            continue
        last = words[-1]
        if last[-2:] not in ends and last.rstrip(".,")[-2:] not in ends:
            return "a line ends in %r, as no piece of the text does" % line.split()[-1]
    off = distance(normal(reading), normal(text))
    # A character in ten may be misread at these sizes (paths and Latin
    # words more); a cut line end is caught above, however the rest reads.
    if off > max(2, len(normal(text)) // 10):
        return "%d characters off" % off
    return None


def read(picture, scale, scratch):
    large = os.path.join(scratch, "large.png")
    subprocess.run(["convert", picture, "-colorspace", "gray", "-resize", "%d%%" % scale,
                    "-bordercolor", "white", "-border", "40", large], check=True)
    done = subprocess.run(["tesseract", large, "-", "-l", "rus+eng", "--psm", "6"],
                          capture_output=True, text=True, check=True,
                          env=dict(os.environ, OMP_THREAD_LIMIT="1"))
    return done.stdout.strip()


def wine(run_under_wine, state, *args):
    subprocess.run([run_under_wine, "--state", state] + list(args), check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


DESKTOP = r"HKCU\Control Panel\Desktop"
REPLACEMENTS = r"HKCU\Software\Wine\Fonts\Replacements"
SHELL_FONTS = ("MS Shell Dlg", "MS Shell Dlg 2", "Tahoma")


def set_look(run_under_wine, state, fonts, dpi):
    wine(run_under_wine, state, "reg", "add", DESKTOP, "/v", "LogPixels", "/t", "REG_DWORD",
         "/d", str(dpi), "/f")
    for name in SHELL_FONTS:
        if fonts == "windows":
            wine(run_under_wine, state, "reg", "add", REPLACEMENTS, "/v", name, "/t", "REG_SZ",
                 "/d", "DejaVu Sans Condensed", "/f")
        else:
            subprocess.run([run_under_wine, "--state", state, "reg", "delete", REPLACEMENTS,
                            "/v", name, "/f"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def clear_look(run_under_wine, state):
    set_look(run_under_wine, state, "wine", 96)
    subprocess.run([run_under_wine, "--state", state, "reg", "delete", DESKTOP, "/v", "LogPixels",
                    "/f"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def run_look(run_under_wine, state, lang, scenes, look, scratch, failures):
    fonts, dpi = look
    listed = os.path.join(scratch, "cases.txt")
    with open(listed, "w", encoding="utf-8", newline="\n") as f:
        for kind, text in CASES:
            f.write("%s\t%s\n" % (kind, text.replace("\n", "\\n")))
    display = ":" + open(os.path.join(state, "display")).read().strip()
    product = subprocess.Popen([run_under_wine, "--state", state, "--lang", lang, scenes,
                                windows(listed)],
                               stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
    picture = os.path.join(scratch, "box.png")
    for kind, text in CASES:
        line = product.stdout.readline().split()
        if not line or line[0] != "box":
            failures.append("%s fonts, %d DPI: no box for %r" % (fonts, dpi, text))
            break
        left, top, width, height = line[1:5]
        why = "never read"
        for scale in SCALES:
            subprocess.run(["import", "-display", display, "-window", "root", "-crop",
                            "%sx%s+%s+%s" % (width, height, left, top), "+repage", picture],
                           check=True)
            reading = read(picture, scale, scratch)
            why = judge(reading, text)
            if why is None:
                break
        name = "%s fonts, %d DPI, %s box" % (fonts, dpi, kind)
        print("%s %s: %r reads %r (%d off)" % ("ok  " if why is None else "FAIL", name, text, reading,
                                              distance(normal(reading), normal(text))))
        if why:
            failures.append("%s: %r reads %r: %s" % (name, text, reading, why))
        product.stdin.write("next\n")
        product.stdin.flush()
    product.stdin.close()
    if product.wait() != 0:
        failures.append("%s fonts, %d DPI: the scenes failed" % (fonts, dpi))


def main():
    run_under_wine, state, lang, scenes = sys.argv[1:5]
    for tool in ("convert", "import", "tesseract"):
        if not shutil.which(tool):
            print("FAIL: %s not found (make setup)" % tool)
            return 1
    failures = []
    with tempfile.TemporaryDirectory() as scratch:
        try:
            for look in LOOKS:
                set_look(run_under_wine, state, *look)
                run_look(run_under_wine, state, lang, scenes, look, scratch, failures)
        finally:
            clear_look(run_under_wine, state)
    for f in failures:
        print("FAIL: " + f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())

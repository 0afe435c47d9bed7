#!/usr/bin/env python3
"""make_release.py DIST README ZIP: packs the release a player downloads.

The zip holds one folder, VlmSkf_rus_dialogs_v2.2/, so that unpacking it
in the game folder, as players do, puts nothing among the game's files. In
it: the executable and vlmskf-rus from DIST, the players' read-me (README.txt, UTF-8 with CR LF endings and a byte-order mark, so
that every Notepad shows it right) and SHA256SUMS over those three. Its
bytes depend only on theirs: the entries are in a fixed order, every time
stamp is SOURCE_DATE_EPOCH (the commit's time; 1980-01-01 when unset) and
the permissions are fixed, so that anyone who builds the same commit gets
the same zip.
"""
import hashlib
import os
import sys
import time
import zipfile

EXE = "VlmSkf_rus_dialogs_v2.2.exe"
TOOL = "vlmskf-rus"
README = "README.txt"
SUMS = "SHA256SUMS"
TOP = EXE.removesuffix(".exe") + "/"  # the folder is named as the executable


def main() -> int:
    if len(sys.argv) != 4:
        print("usage: make_release.py DIST README ZIP", file=sys.stderr)
        return 2
    dist, readme, out = sys.argv[1:]

    # Zip time stamps start in 1980 and carry no zone: the commit's UTC time.
    epoch = max(int(os.environ.get("SOURCE_DATE_EPOCH", "0")), 315532800)
    stamp = time.gmtime(epoch)[:6]

    with open(readme, encoding="utf-8") as f:
        readme_text = f.read()
    files = {
        EXE: open(os.path.join(dist, EXE), "rb").read(),
        TOOL: open(os.path.join(dist, TOOL), "rb").read(),
        README: "\ufeff".encode() + readme_text.replace("\n", "\r\n").encode(),
    }
    # The format sha256sum -c reads, inside the folder.
    files[SUMS] = "".join(
        f"{hashlib.sha256(data).hexdigest()}  {name}\n" for name, data in sorted(files.items())
    ).encode()

    temporary = out + ".tmp"
    with zipfile.ZipFile(temporary, "w") as z:
        folder = zipfile.ZipInfo(TOP, date_time=stamp)
        folder.create_system = 3
        folder.external_attr = (0o40755 << 16) | 0x10  # a folder, for Unix and for Windows
        z.writestr(folder, b"")
        for name in sorted(files):
            info = zipfile.ZipInfo(TOP + name, date_time=stamp)
            info.create_system = 3  # Unix, so that the permissions below count
            info.external_attr = (0o100755 if name == TOOL else 0o100644) << 16
            info.compress_type = zipfile.ZIP_DEFLATED
            z.writestr(info, files[name], compresslevel=9)
    os.replace(temporary, out)
    digest = hashlib.sha256(open(out, "rb").read()).hexdigest()
    print(f"{digest}  {out}")
    return 0


if __name__ == "__main__":
    sys.exit(main())

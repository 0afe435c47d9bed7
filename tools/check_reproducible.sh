#!/usr/bin/env bash
# check_reproducible.sh [JOBS]: builds both products of `make dist` once
# more, from a copy of this tree in another folder, and checks that they
# and the release zip made of them are byte for byte those in dist/. So a
# player who builds the same commit can verify a download against it.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
jobs=${1:-4}
exe=VlmSkf_rus_dialogs_v2.2.exe

for f in "$repo/dist/$exe" "$repo/dist/vlmskf-rus"; do
  [ -f "$f" ] || { echo "check_reproducible: $f is missing (run make dist)" >&2; exit 1; }
done

other=$(mktemp -d "${TMPDIR:-/tmp}/vlmskf-rebuild.XXXXXX")
trap 'rm -rf "$other"' EXIT
# Another folder name for the tree and for each build, deeper than the first.
src=$other/another/copy/of/the/tree
mkdir -p "$src"
tar -C "$repo" --exclude=./build --exclude=./dist --exclude=./.git -cf - . | tar -C "$src" -xf -

# As `make dist` does: the Linux tool packs the sets, the executable embeds them.
cmake -S "$src" -B "$other/release" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$other/release" -j "$jobs" --target vlmskf-rus >/dev/null
cmake -S "$src" -B "$other/win32" -DCMAKE_TOOLCHAIN_FILE="$src/cmake/mingw-i686.cmake" \
  -DCMAKE_BUILD_TYPE=Release -DSETS_DIR="$other/release/sets" >/dev/null
cmake --build "$other/win32" -j "$jobs" --target vlmskf_rus >/dev/null
mkdir "$other/dist"
cp "$other/win32/ui/$exe" "$other/release/tools/vlmskf_rus/vlmskf-rus" "$other/dist/"

status=0
for name in "$exe" vlmskf-rus; do
  if cmp -s "$repo/dist/$name" "$other/dist/$name"; then
    echo "check_reproducible: $name: the same bytes"
  else
    echo "check_reproducible: $name differs from its rebuild in another folder (offset, bytes):" >&2
    cmp -l "$repo/dist/$name" "$other/dist/$name" | head -5 >&2 || true
    status=1
  fi
done

# The zip, made twice at different times from files of different ages.
export SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(git -C "$repo" log -1 --format=%ct 2>/dev/null || echo 0)}
python3 "$repo/tools/make_release.py" "$repo/dist" "$repo/res/players_readme.txt" "$other/first.zip" >/dev/null
touch -d '2001-02-03 04:05' "$other/dist/"*
sleep 1
python3 "$repo/tools/make_release.py" "$other/dist" "$src/res/players_readme.txt" "$other/second.zip" >/dev/null
if cmp -s "$other/first.zip" "$other/second.zip"; then
  echo "check_reproducible: the release zip: the same bytes"
else
  echo "check_reproducible: the release zip differs between two runs" >&2
  status=1
fi
# And what a player does with it: unpack it, which gives one folder and
# nothing beside it, and check the sums in that folder.
top=${exe%.exe}
python3 -m zipfile -e "$other/second.zip" "$other/unpacked"
[ "$(ls -A "$other/unpacked")" = "$top" ] ||
  { echo "check_reproducible: the release zip holds more than the folder $top/" >&2; status=1; }
(cd "$other/unpacked/$top" && sha256sum --quiet -c SHA256SUMS) || status=1
python3 -c 'import sys, zipfile; sys.exit(zipfile.ZipFile(sys.argv[1]).getinfo(sys.argv[2] + "/vlmskf-rus").external_attr >> 16 != 0o100755)' \
  "$other/second.zip" "$top" || { echo "check_reproducible: vlmskf-rus is not executable in the zip" >&2; status=1; }
exit "$status"

#!/usr/bin/env bash
# Photographs the installer's windows under Wine and Xvfb, for people to
# look at: PNG files in OUT (build/screenshots by default).
#
#   tools/screenshots.sh WIN32_BUILD [OUT]
#
# Each DPI and font set-up gets a Wine session of its own: every scene at
# 96 DPI with a shell dialog font of Windows' metrics, and the main and the
# credits window and four of the messages at 96, 120, 144 and 192 DPI with
# that font and with Wine's own stand-in, whose metrics are not Windows';
# and all of them again on a Japanese system, whose shell dialog font has no
# Cyrillic letters of its own.
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
win=$(cd "${1:?usage: screenshots.sh WIN32_BUILD [OUT]}" && pwd)
out=${2:-$repo/build/screenshots}
runner=$repo/tests/wine/run-under-wine.sh
product=$win/ui/VlmSkf_rus_dialogs_v2.2.exe
scenes=$win/tests/wine/screenshot_scenes.exe
for f in "$product" "$scenes"; do
  [ -f "$f" ] || { echo "screenshots: $f is missing (make win32)" >&2; exit 1; }
done
command -v import >/dev/null || { echo "screenshots: import not found (make setup)" >&2; exit 1; }

mkdir -p "$out"
work=$(mktemp -d)
sessions=()
cleanup() {
  for s in "${sessions[@]}"; do "$runner" stop "$s" || true; done
  rm -rf "$work"
}
trap cleanup EXIT

windows_path() { echo "Z:${1//\//\\}"; }

# shoot DPI FONTS SET [LANG]: one session at DPI with the fonts of FONTS
# (windows or wine), running the scenes of SET in the locale LANG (ru_RU by
# default).
shoot() {
  local dpi=$1 fonts=$2 set=$3 lang=${4:-ru_RU} state=$work/session-$1-$2-$3
  sessions+=("$state")
  "$runner" start "$state"
  {
    printf 'REGEDIT4\n\n[HKEY_CURRENT_USER\\Control Panel\\Desktop]\n"LogPixels"=dword:%08x\n' "$dpi"
    if [ "$fonts" = windows ]; then
      printf '\n[HKEY_CURRENT_USER\\Software\\Wine\\Fonts\\Replacements]\n'
      for name in "MS Shell Dlg" "MS Shell Dlg 2" "Tahoma"; do
        printf '"%s"="DejaVu Sans Condensed"\n' "$name"
      done
    fi
  } >"$work/look-$dpi-$fonts.reg"
  "$runner" --state "$state" reg import "$(windows_path "$work/look-$dpi-$fonts.reg")" >/dev/null 2>&1

  local display
  display=:$(cat "$state/display")
  coproc SCENES { "$runner" --state "$state" --lang "$lang.UTF-8" "$scenes" "$(windows_path "$product")" "$set" 2>>"$work/scenes.log"; }
  # Our own copies of the pipes: bash closes the coprocess's when it ends.
  local pid=$SCENES_PID from to
  exec {from}<&"${SCENES[0]}" {to}>&"${SCENES[1]}"
  local word name left top width height
  while read -r word name left top width height <&"$from"; do
    [ "$word" = end ] && break
    [ "$word" = shot ] || continue
    DISPLAY=$display import -window root -crop "${width}x${height}+${left}+${top}" +repage "$out/$name.png"
    echo "  $out/$name.png"
    echo taken >&"$to"
  done
  exec {from}<&- {to}>&-
  wait "$pid" || { cat "$work/scenes.log" >&2; echo "screenshots: the scenes failed" >&2; exit 1; }
  "$runner" stop "$state"
}

echo "screenshots:"
shoot 96 windows all
for fonts in windows wine; do
  for dpi in 96 120 144 192; do
    shoot "$dpi" "$fonts" "$fonts-${dpi}dpi"
  done
  for dpi in 96 144; do
    shoot "$dpi" "$fonts" "ja_JP-$fonts-${dpi}dpi" ja_JP
  done
done

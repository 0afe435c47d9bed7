#!/usr/bin/env bash
# Makes a sample game folder, installs the translation into it with the
# real executable under Wine (the folder as its only argument, as a player's
# script would), and shows what changed.
set -euo pipefail
cd "$(dirname "$0")/.."

exe=dist/VlmSkf_rus_dialogs_v2.2.exe
demo=build/demo
rm -rf "$demo"
mkdir -p "$demo"
build/native/tools/make_game "$demo/game" --dlc6
cp -a "$demo/game" "$demo/before"

folder=$(realpath "$demo/game")
windows_folder="Z:${folder//\//\\}"
echo "Installing into $windows_folder ..."
status=0
LANG=ru_RU.UTF-8 tests/wine/run-under-wine.sh "$exe" "$windows_folder" || status=$?
echo "Exit status: $status (0 installed, 1 failed, 2 already installed, 3 wrong path, 4 already running, 5 no rich-edit library)"
echo
python3 tools/pack_report.py "$demo/before" "$demo/game"
echo
echo "The sample game, left as the install made it: $demo/game"
echo "  (dist/vlmskf-rus status $demo/game; dist/vlmskf-rus remove $demo/game)"
echo "The same folder before the install: $demo/before"
exit "$status"

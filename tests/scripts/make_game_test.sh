#!/usr/bin/env bash
# make_game's help and its usage errors: an option is never taken for the
# folder to make.
set -euo pipefail
make_game=$1

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/here"
cd "$work/here"
fail() { echo "FAIL: $*" >&2; exit 1; }

usage='usage: make_game FOLDER [--dlc6] [--entries N] [--moved]'
status=0; "$make_game" --help >"$work/out" 2>"$work/err" || status=$?
[ "$status" = 0 ] || fail "--help: exit status $status, not 0"
[ "$(head -1 "$work/out")" = "$usage" ] || fail "--help does not print the usage on standard output"
[ ! -s "$work/err" ] || fail "--help wrote to standard error"

for args in "--bogus" "game --entries" "game other"; do
  status=0; "$make_game" $args >"$work/out" 2>"$work/err" || status=$?
  [ "$status" = 2 ] || fail "$args: exit status $status, not 2"
  [ "$(head -1 "$work/err")" = "$usage" ] || fail "$args: no usage on standard error"
done
[ -z "$(ls -A)" ] || fail "made $(ls -A) where it was only asked for help or misused"

"$make_game" game --dlc6 || fail "make_game game --dlc6 failed"
[ -f game/VelmoriaSkyforge.exe ] || fail "no game executable made"
echo "make_game: help and usage errors make nothing"

#!/usr/bin/env bash
# with-unix-files.sh COMMAND...: runs COMMAND with VLM_UNIX_FILES naming a
# fresh folder of the files that only Unix calls make (a named pipe, links),
# and removes it after. The folder is laid out as tests/contract/
# contract_host.h describes; beside it, for the end-to-end tests, game
# folders that still lack the game: link-backup/ with a link at the game
# data archive's backup to elsewhere/precious.txt, and pipe-archive/ with a
# pipe in place of the system data archive.
set -euo pipefail
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
mkdir -p "$root/game" "$root/elsewhere"
mkfifo "$root/game/pipe.pac"
printf precious >"$root/game/target.pac"
printf precious >"$root/elsewhere/precious.txt"
ln -s target.pac "$root/game/near.jbak"
ln -s target.pac "$root/game/doomed.jbak"
ln -s "$root/elsewhere/precious.txt" "$root/game/far.jbak"
mkdir -p "$root/link-backup/data" "$root/pipe-archive/data"
ln -s "$root/elsewhere/precious.txt" "$root/link-backup/data/GAME00000.pac.jbak"
mkfifo "$root/pipe-archive/data/SYSTEM00000.pac"
status=0
VLM_UNIX_FILES=$root/game "$@" || status=$?
exit $status

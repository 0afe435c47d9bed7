#!/usr/bin/env bash
# with-unix-files.sh COMMAND...: runs COMMAND with VLM_UNIX_FILES naming a
# fresh folder of the files that only Unix calls make (a named pipe, links),
# laid out as tests/contract/contract_host.h describes, and removes it after.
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
status=0
VLM_UNIX_FILES=$root/game "$@" || status=$?
exit $status

#!/usr/bin/env bash
# setup_test.sh SETUP: tools/setup.sh run by a user who is not root. With
# every package present it succeeds; with one missing it names the package
# and the commands that need root, and installs nothing.
set -euo pipefail

as_user=()
if [ "$(id -u)" = 0 ]; then as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups); fi
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
chmod 755 "$tmp"
# A copy the other user can reach, wherever the tree lies.
setup=$tmp/setup.sh
cp "$1" "$setup"
chmod 755 "$setup"
fail() { echo "setup_test: $*" >&2; exit 1; }

status=0
out=$(env HOME="$tmp" "${as_user[@]}" "$setup" 2>&1) || status=$?
[ "$status" = 0 ] || fail "with every package present: exit status $status, said: $out"
[ "$out" = "setup: all packages present" ] || fail "with every package present it said: $out"

# The same machine without xdelta3, and an apt-get that notes any call.
mkdir "$tmp/bin"
cat >"$tmp/bin/dpkg-query" <<'STUB'
#!/bin/sh
for last; do :; done
[ "$last" = xdelta3 ] && exit 1
exec /usr/bin/dpkg-query "$@"
STUB
printf '#!/bin/sh\ntouch "%s/apt-get-ran"\n' "$tmp" >"$tmp/bin/apt-get"
chmod 755 "$tmp/bin/dpkg-query" "$tmp/bin/apt-get"

status=0
out=$(env HOME="$tmp" PATH="$tmp/bin:$PATH" "${as_user[@]}" "$setup" 2>&1) || status=$?
expected="setup: missing packages: xdelta3
setup: installing them needs root: run sudo $setup, or as root:
setup:   apt-get update && apt-get install xdelta3"
[ "$status" = 1 ] || fail "with xdelta3 missing: exit status $status, said: $out"
[ "$out" = "$expected" ] || fail "with xdelta3 missing it said: $out"
[ ! -e "$tmp/apt-get-ran" ] || fail "with xdelta3 missing it ran apt-get without root"
echo "setup_test: passed"

#!/usr/bin/env bash
# Runs Windows test programs under Wine, in a prefix and an X display of
# their own, so that nothing depends on the user's ~/.wine or screen.
#
#   run-under-wine.sh start STATE     boot a session into the folder STATE
#   run-under-wine.sh stop STATE      end that session and remove it
#   run-under-wine.sh [--state STATE] [--lang LANG] PROGRAM.exe [ARGS...]
#
# The third form runs PROGRAM in the session STATE, or, without --state, in
# a session of its own made for this one run, and exits with the program's
# status. A session is a fresh 32-bit prefix, an Xvfb display, a persistent
# wineserver and a 4 MiB tmpfs for the full-disk tests (VLM_SMALL_DISK, a
# Unix path; unset when mounting is not allowed); booting it costs seconds,
# a run in it well under one, so a test run starts one session and shares
# it.
set -euo pipefail

die() { echo "run-under-wine: $*" >&2; exit 2; }

# Locales that Wine takes its code pages from; made here when the machine
# has not generated them, so that ru_RU really runs with code page 1251.
locales=(ru_RU en_US ja_JP zh_CN ko_KR)

session_env() {
  local state=$1
  export WINEPREFIX=$state/prefix
  export WINEARCH=win32
  export WINEDEBUG=-all
  export WINEDLLOVERRIDES="mscoree,mshtml="
  export DISPLAY=:$(cat "$state/display")
  [ -d "$state/locale" ] && export LOCPATH=$state/locale
  mountpoint -q "$state/small-disk" 2>/dev/null && export VLM_SMALL_DISK=$state/small-disk
  return 0
}

start() {
  local state=$1
  [ -e "$state/prefix" ] && stop "$state"
  mkdir -p "$state/prefix" "$state/locale"

  # LOCPATH hides the machine's own locales, so all of them are made.
  local l missing=
  for l in "${locales[@]}"; do
    locale -a 2>/dev/null | grep -qix "$l\.utf-\?8" || missing=yes
  done
  if [ -n "$missing" ]; then
    for l in "${locales[@]}"; do
      localedef -i "$l" -f UTF-8 "$state/locale/$l.UTF-8" >/dev/null 2>&1 &
    done
    wait
    for l in "${locales[@]}"; do
      [ -d "$state/locale/$l.UTF-8" ] ||
        echo "run-under-wine: cannot make $l.UTF-8; Wine falls back to code page 1252" >&2
    done
  fi
  rmdir "$state/locale" 2>/dev/null || true

  # A disk that tests can fill; without the right to mount, they skip.
  mkdir -p "$state/small-disk"
  mount -t tmpfs -o size=4m tmpfs "$state/small-disk" 2>/dev/null ||
    echo "run-under-wine: cannot mount a small disk; the full-disk tests are skipped" >&2

  # Xvfb picks a free display itself and writes its number to fd 3.
  : >"$state/display"
  setsid Xvfb -screen 0 1024x768x24 -nolisten tcp -displayfd 3 \
    3>"$state/display" </dev/null >"$state/xvfb.log" 2>&1 &
  echo $! >"$state/xvfb.pid"
  for _ in $(seq 100); do
    [ -s "$state/display" ] && break
    kill -0 "$(cat "$state/xvfb.pid")" 2>/dev/null || die "Xvfb did not start: $(cat "$state/xvfb.log")"
    sleep 0.1
  done
  [ -s "$state/display" ] || die "Xvfb gave no display"

  session_env "$state"
  setsid wineserver -f -p </dev/null >"$state/wineserver.log" 2>&1 &
  echo $! >"$state/wineserver.pid"
  wineboot -i >"$state/wineboot.log" 2>&1 || die "wineboot failed: $(cat "$state/wineboot.log")"

  # With no window manager Wine waits for one whenever a window hides;
  # a crashing program must not wait on a crash dialog either.
  cat >"$state/session.reg" <<'EOF'
REGEDIT4

[HKEY_CURRENT_USER\Software\Wine\X11 Driver]
"Managed"="N"

[HKEY_CURRENT_USER\Software\Wine\WineDbg]
"ShowCrashDialog"=dword:00000000
EOF
  wine reg import "$state/session.reg" >/dev/null 2>&1 || die "cannot import the session's registry keys"
}

# Ends the process whose pid the file holds, if it is still the program we
# started there and not a later process that got the same pid.
stop_pid() {
  local file=$1 program=$2 pid
  [ -f "$file" ] || return 0
  pid=$(cat "$file")
  if kill -0 "$pid" 2>/dev/null && tr '\0' ' ' <"/proc/$pid/cmdline" | grep -q "$program"; then
    kill "$pid" 2>/dev/null || true
    for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill -9 "$pid" 2>/dev/null || true
  fi
  rm -f "$file"
}

stop() {
  local state=$1
  if [ -f "$state/wineserver.pid" ] && kill -0 "$(cat "$state/wineserver.pid")" 2>/dev/null; then
    # Ends the programs of this prefix and its server, which we started.
    WINEPREFIX=$state/prefix wineserver -k 2>/dev/null || true
  fi
  stop_pid "$state/wineserver.pid" wineserver
  stop_pid "$state/xvfb.pid" Xvfb
  if mountpoint -q "$state/small-disk" 2>/dev/null; then
    umount "$state/small-disk" || umount -l "$state/small-disk"
  fi
  rm -rf "$state/prefix" "$state/locale" "$state/small-disk"
}

run() {
  local state=$1 lang=$2
  shift 2
  session_env "$state"
  local status=0
  LANG=$lang LC_ALL=$lang wine "$@" || status=$?
  return $status
}

case "${1:-}" in
  start) [ $# -eq 2 ] || die "usage: start STATE"; start "$2" ;;
  stop) [ $# -eq 2 ] || die "usage: stop STATE"; stop "$2" ;;
  *)
    state= lang=ru_RU.UTF-8
    while [ $# -gt 0 ]; do
      case $1 in
        --state) state=$2; shift 2 ;;
        --lang) lang=$2; shift 2 ;;
        *) break ;;
      esac
    done
    [ $# -ge 1 ] || die "usage: [--state STATE] [--lang LANG] PROGRAM.exe [ARGS...]"
    if [ -n "$state" ]; then
      [ -s "$state/display" ] || die "no session in $state: run 'start $state' first"
      run "$state" "$lang" "$@"
    else
      state=$(mktemp -d)
      trap 'stop "$state"; rm -rf "$state"' EXIT
      start "$state"
      status=0
      run "$state" "$lang" "$@" || status=$?
      exit $status
    fi
    ;;
esac

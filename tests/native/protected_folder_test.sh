#!/usr/bin/env bash
# A game folder the player may not write (a game under Program Files
# without administrator rights, or on Linux another user's folder): install
# and remove change nothing, say which file and what to do, and once the
# player has the rights the same commands work. A read-only disk is told
# apart (tests/tool/tool_test.cpp).
set -euo pipefail
make_game=$1
tool=$2

work=$(mktemp -d)
trap 'chmod -R u+w "$work"; rm -rf "$work"' EXIT
"$make_game" "$work/game" --dlc6
# A copy the other user may run, wherever the build lies.
cp "$tool" "$work/vlmskf-rus"
tool=$work/vlmskf-rus
cp -a "$work/game" "$work/original"
chmod -R a+rX,go-w "$work"

# As root, the player is another user; otherwise the folder is made
# read-only for its owner.
if [ "$(id -u)" = 0 ]; then
  player=(setpriv --reuid=65534 --regid=65534 --clear-groups env -u XDG_RUNTIME_DIR)
else
  player=()
fi
as_player() {
  [ "$(id -u)" = 0 ] || chmod -R a-w "$work/game"
  local status=0
  (cd "$work" && "${player[@]}" "$tool" "$@" game) >"$work/out" 2>"$work/err" || status=$?
  [ "$(id -u)" = 0 ] || chmod -R u+w "$work/game"
  return $status
}
fail() { echo "FAIL: $*" >&2; echo "--- stderr:" >&2; cat "$work/err" >&2; exit 1; }

expected_install='Не удалось открыть для записи файл data/GAME00000.pac: нет прав на запись (папка игры защищена от записи, или файл только для чтения).
Выполните команду от имени владельца папки игры.'
expected_remove="$expected_install
Русификатор не удалён, но ничего не потеряно: игра осталась как была.
Выполните vlmskf-rus remove ПАПКА ещё раз от имени владельца папки игры."

status=0; as_player install || status=$?
[ "$status" = 1 ] || fail "install as the player: exit status $status, not 1"
# What stopped it comes first; a closing line may follow.
[ "$(tr -d '\r' <"$work/err" | head -2)" = "$expected_install" ] || fail "install as the player does not say what stopped it"
diff -r "$work/original" "$work/game" >/dev/null || fail "install as the player changed the game"

(cd "$work" && "$tool" install game) || fail "install with the rights failed"
cp -a "$work/game" "$work/installed"
status=0; as_player remove || status=$?
[ "$status" = 6 ] || fail "remove as the player: exit status $status, not 6"
[ "$(tr -d '\r' <"$work/err" | head -4)" = "$expected_remove" ] || fail "remove as the player does not say what stopped it"
diff -r "$work/installed" "$work/game" >/dev/null || fail "remove as the player changed the game"

(cd "$work" && "$tool" remove game) >/dev/null 2>&1 || fail "remove with the rights failed"
diff -r "$work/original" "$work/game" >/dev/null || fail "the game is not its original after the remove"
echo "protected folder: install and remove changed nothing and said why; with the rights both went through"

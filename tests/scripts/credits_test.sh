#!/usr/bin/env bash
# credits_test.sh REPO: the credits picture follows res/credits.txt. As
# committed, the names redraw the committed picture; one edit and
# `make credits` (which `make dist` runs) draw the new names; names the
# picture cannot hold are refused with the reason.
set -euo pipefail
repo=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "credits_test: $*" >&2; exit 1; }
mkdir -p "$tmp/tools" "$tmp/res"
cp "$repo/Makefile" "$tmp/"
cp "$repo/tools/make_pictures.sh" "$tmp/tools/"
cp "$repo/res/credits.txt" "$repo/res/credits.bmp" "$repo/res/credits.drawn" "$tmp/res/"

cmp -s "$tmp/res/credits.txt" "$tmp/res/credits.drawn" ||
  fail "res/credits.drawn is not res/credits.txt: the committed picture was not drawn from these names"
"$tmp/tools/make_pictures.sh" --credits >/dev/null
cmp -s "$tmp/res/credits.bmp" "$repo/res/credits.bmp" ||
  fail "res/credits.txt does not draw the committed res/credits.bmp"

# Unchanged names: make credits leaves the picture alone.
touch -d '2001-01-01' "$tmp/res/credits.bmp"
make -s -C "$tmp" credits >/dev/null
[ "$(stat -c %Y "$tmp/res/credits.bmp")" = "$(date -d '2001-01-01' +%s)" ] ||
  fail "make credits redrew the picture although the names had not changed"

# One edit: the translator's name.
sed -i 's/^Перевод: .*/Перевод: Анна Петрова/' "$tmp/res/credits.txt"
make -s -C "$tmp" credits >/dev/null
cmp -s "$tmp/res/credits.bmp" "$repo/res/credits.bmp" && fail "make credits did not draw the new name"
cmp -s "$tmp/res/credits.txt" "$tmp/res/credits.drawn" || fail "make credits did not note the names it drew"

refused() { # LIST-TEXT EXPECTED-MESSAGE
  printf '%s' "$1" >"$tmp/res/credits.txt"
  cp "$tmp/res/credits.bmp" "$tmp/before.bmp"
  local status=0 out
  out=$("$tmp/tools/make_pictures.sh" --credits 2>&1) || status=$?
  [ "$status" = 1 ] || fail "exit status $status for: $1"
  [ "$out" = "$2" ] || fail "for: $1
it said: $out"
  cmp -s "$tmp/res/credits.bmp" "$tmp/before.bmp" || fail "a refused list changed the picture: $1"
}
list=$tmp/res/credits.txt
refused $'Перевод: А\nРедактура: Б\nШрифты: В\nТесты: Г\nУстановщик: Д\nСпасибо: Е\nЕщё: Ж\n' \
  "make_pictures: $list: 7 lines of \"role: name\"; the picture holds 1 to 6"
refused $'# только комментарий\n' "make_pictures: $list: 0 lines of \"role: name\"; the picture holds 1 to 6"
refused $'Перевод: Анна\nРедактура Борис\n' \
  "make_pictures: $list:2: expected \"role: name\", as in \"Перевод: Имя Фамилия\""
refused $'Перевод: Анна Петрова, Борис Сидоров, Вера Иванова\n' \
  "make_pictures: $list: \"Перевод: Анна Петрова, Борис Сидоров, Вера Иванова\" is too wide for the picture: shorten the role or the name"
echo "credits_test: passed"

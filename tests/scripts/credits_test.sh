#!/usr/bin/env bash
# credits_test.sh REPO: the credits picture follows res/credits.txt. As
# committed, the names redraw the committed picture; one edit and
# `make credits` (which `make dist` runs) draw the new names, as wide as
# the page holds, in a block centred between the rules; names the picture
# cannot hold are refused with the line and how much of it fits.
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

# The ink between the two rules (rows 138..383, columns 5..492: the gold
# borders are lighter than ink, the dark frame beyond them is not) as "TOP
# BOTTOM LEFT RIGHT": its first row's distance from the upper rule (row
# 136), its last row's from the lower one (row 384), and its first and last
# columns.
ink() {
  local box
  box=$(convert "$tmp/res/credits.bmp" -crop 488x246+5+138 +repage -colorspace Gray \
    -threshold 50% -negate -format %@ info:)
  [[ "$box" =~ ^([0-9]+)x([0-9]+)\+([0-9]+)\+([0-9]+)$ ]] || fail "no ink between the rules: $box"
  local w=${BASH_REMATCH[1]} h=${BASH_REMATCH[2]} x=${BASH_REMATCH[3]} y=${BASH_REMATCH[4]}
  echo "$((138 + y - 136)) $((384 - (138 + y + h - 1))) $((5 + x)) $((5 + x + w - 1))"
}

# Lists the picture holds: drawn, noted, every letter inside the inner
# border (columns 15 and 483), and the block as far from one rule as from
# the other (within a pixel, the rows rounding).
accepted() { # LIST-TEXT
  printf '%s' "$1" >"$tmp/res/credits.txt"
  rm -f "$tmp/res/credits.bmp"
  local out
  out=$(make -s -C "$tmp" credits 2>&1) || fail "refused: $1
it said: $out"
  cmp -s "$tmp/res/credits.txt" "$tmp/res/credits.drawn" || fail "not noted as drawn: $1"
  local top bottom left right
  read -r top bottom left right < <(ink)
  [ "$left" -gt 15 ] && [ "$right" -lt 483 ] || fail "ink from column $left to $right, over the border: $1"
  [ $((top - bottom)) -le 1 ] && [ $((bottom - top)) -le 1 ] ||
    fail "the block is $top rows below the upper rule and $bottom above the lower one: $1"
}
accepted $'Перевод: Александра Константинова\n'
accepted $'# две строки\nПеревод: Александра Константинова\nРедактура: Анна Ёлкина, Пётр Щукин\n'
accepted $'Перевод: Имя Фамилия\nРедактура: Имя Фамилия\nШрифты: Имя Фамилия\nТестирование: Имя Фамилия\nУстановщик: Имя Фамилия\n'
accepted "$(cat "$repo/res/credits.txt")"
# The widest line the page holds beside the widest role; a letter more is refused below.
accepted $'Благодарности: Анна Петрова, Борис Сидоров, В\nПеревод: Имя\n'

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
  "make_pictures: $list: строк «роль: имя»: 7, а картинка вмещает от 1 до 6"
refused $'# только комментарий\n' "make_pictures: $list: строк «роль: имя»: 0, а картинка вмещает от 1 до 6"
refused $'Перевод: Анна\nРедактура Борис\n' \
  "make_pictures: $list:2: нет двоеточия после роли: строка пишется «роль: имя», например «Перевод: Имя Фамилия»"
refused $'# авторы\nПеревод: Анна Петрова, Борис Сидоров, Вера Иванова\n' \
  "make_pictures: $list:2: строка «Перевод: Анна Петрова, Борис Сидоров, Вера Иванова» не помещается в картинку: из её 50 знаков помещаются первые 44, «Перевод: Анна Петрова, Борис Сидоров, Вера И»; сократите имя или роль"
refused $'Благодарности: Анна Петрова, Борис Сидоров, Ве\nПеревод: Имя\n' \
  "make_pictures: $list:1: строка «Благодарности: Анна Петрова, Борис Сидоров, Ве» не помещается в картинку: из её 46 знаков помещаются первые 45, «Благодарности: Анна Петрова, Борис Сидоров, В»; сократите имя или роль"
# The names start after the widest role, on whichever line it is.
refused $'Перевод: Анна Петрова, Борис Сидоров, Вера\n\nБлагодарности: Всем\n' \
  "make_pictures: $list:1: строка «Перевод: Анна Петрова, Борис Сидоров, Вера» не помещается в картинку: из её 42 знаков помещаются первые 39, «Перевод: Анна Петрова, Борис Сидоров, В»; имена начинаются после самой широкой роли, «Благодарности:» в строке 3: сократите имя или ту роль"
refused $'Переводческая группа и все остальные участники проекта и друзья: Анна\n' \
  "make_pictures: $list:1: строка «Переводческая группа и все остальные участники проекта и друзья: Анна» не помещается в картинку: из её 69 знаков помещаются первые 47, «Переводческая группа и все остальные участники»; сократите роль"
echo "credits_test: passed"

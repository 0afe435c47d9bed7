#!/usr/bin/env bash
# Draws the installer's pictures from scratch: res/background.bmp (main
# window, and res/background_2x.bmp at twice the size), res/credits.bmp
# (credits window, with the names in res/credits.txt) and res/app.ico
# (program icon). With --credits, only res/credits.bmp, as `make dist` does
# when res/credits.txt differs from res/credits.drawn, the copy of the
# names the picture was last drawn with.
# Needs ImageMagick's convert and the DejaVu fonts (tools/setup.sh installs
# both). Everything is drawn from fixed shapes and a fixed star list, so a
# rerun gives the same files.
set -euo pipefail
# The names are counted and cut by characters, whatever the caller's locale.
export LC_ALL=C.UTF-8

credits_only=false
case "${1:-}" in
  --credits) credits_only=true ;;
  "") ;;
  *) echo "usage: make_pictures.sh [--credits]" >&2; exit 2 ;;
esac

repo=$(cd "$(dirname "$0")/.." && pwd)
out=$repo/res
fonts=/usr/share/fonts/truetype/dejavu
serif_bold=$fonts/DejaVuSerif-Bold.ttf
serif_italic=$fonts/DejaVuSerif-Italic.ttf
sans=$fonts/DejaVuSans.ttf
sans_bold=$fonts/DejaVuSans-Bold.ttf

for f in "$serif_bold" "$serif_italic" "$sans" "$sans_bold"; do
  [ -r "$f" ] || { echo "make_pictures: missing font $f (run tools/setup.sh)" >&2; exit 1; }
done
command -v convert >/dev/null || { echo "make_pictures: convert not found (run tools/setup.sh)" >&2; exit 1; }

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# Resource bitmaps must be the old 24-bit uncompressed bottom-up kind that
# LoadBitmap reads everywhere: BMP3 with no alpha and no palette.
bmp24() { convert "$1" -type TrueColor -depth 8 -alpha off -compress None "BMP3:$2"; }

# Star field as "-draw" primitives, from a small linear congruential generator
# so that the sky is the same on every run.
stars() { # width height count seed
  awk -v w="$1" -v h="$2" -v n="$3" -v s="$4" 'BEGIN {
    for (i = 0; i < n; i++) {
      s = (s * 1103515245 + 12345) % 2147483648; x = s % w
      s = (s * 1103515245 + 12345) % 2147483648; y = s % h
      s = (s * 1103515245 + 12345) % 2147483648; a = 0.35 + (s % 60) / 100
      r = (i % 9 == 0) ? 1.1 : 0.6
      printf "fill rgba(255,250,235,%.2f) circle %d,%d %.1f,%d ", a, x, y, x + r, y
    }
  }'
}

# --- Main window, bitmap 130: 371 x 198, and 136: the same at 742 x 396 --
# Dusk sky over mountains in the upper part; the lower part, where the path
# box, its black caption (12,122)-(200,142) and the buttons lie, is a light
# panel. The shapes are given at 371 x 198 and drawn at scale S, so that the
# larger picture has its own sharp edges and text instead of enlarged ones.
# The ground at the foot, whose colour the window paints beyond the picture
# when it is enlarged, reaches the bottom corners.
subtitle='диалоги и сюжет · версия 2.2'
background() { # S OUT
  local S=$1 out_file=$2
  local W=$((371 * S)) H=$((198 * S)) at="scale $S,$S"
  convert -size ${W}x$((50 * S)) gradient:'#120c36-#3a2a78' "$tmp/sky1.png"
  convert -size ${W}x$((55 * S)) gradient:'#3a2a78-#c9707a' "$tmp/sky2.png"
  convert -size ${W}x$((93 * S)) gradient:'#c9707a-#f4bf86' "$tmp/sky3.png"
  convert "$tmp/sky1.png" "$tmp/sky2.png" "$tmp/sky3.png" -append "$tmp/sky.png"

  # Moon with a soft halo.
  convert -size ${W}x${H} xc:none -fill 'rgba(255,236,200,0.55)' \
    -draw "$at circle 345,24 345,44" -blur 0x$((8 * S)) "$tmp/halo.png"
  convert -size ${W}x${H} xc:none -fill '#fff3d6' -draw "$at circle 345,24 345,36" \
    -fill 'rgba(220,200,170,0.45)' -draw "$at circle 340,21 340,23.5" \
    -draw "$at circle 349,29 349,30.5" "$tmp/moon.png"

  convert "$tmp/sky.png" \
    -draw "$at $(stars 371 95 70 20240521)" \
    "$tmp/halo.png" -composite "$tmp/moon.png" -composite \
    -fill '#6a4a8e' -draw "$at polygon 0,104 24,92 46,98 78,82 100,90 126,80 150,92 178,86 206,98 234,88 260,96 292,80 320,92 346,86 371,94 371,198 0,198" \
    -fill '#3a2a66' -draw "$at polygon 0,112 30,100 58,106 94,94 122,104 160,98 196,108 234,96 268,106 304,98 338,108 371,102 371,198 0,198" \
    -fill '#2c2154' -draw "$at polygon 26,118 26,90 24,90 24,86 27,86 27,88 30,88 30,86 33,86 33,90 31,90 31,96 38,96 38,84 36,84 40,76 44,84 42,84 42,96 48,96 48,90 46,90 46,86 49,86 49,88 52,88 52,86 55,86 55,90 53,90 53,118 26,118" \
    -fill '#ffd98a' -draw "$at rectangle 39.5,87 40.5,89" -draw "$at rectangle 28,92 29,93" -draw "$at rectangle 50,93 51,94" \
    -fill '#221a46' -draw "$at polygon 0,118 44,108 90,113 140,105 188,112 240,106 292,114 336,107 371,112 371,198 0,198" \
    "$tmp/scene.png"

  # Title with a dark glow behind it so it reads on the sky.
  local title='Русификатор'
  local title_at=(-gravity North -font "$serif_bold" -pointsize $((34 * S)))
  local subtitle_at=(-gravity North -font "$sans" -pointsize $((13 * S)))
  convert -size ${W}x${H} xc:none -fill 'rgba(10,6,30,0.85)' -stroke 'rgba(10,6,30,0.85)' -strokewidth $((3 * S)) \
    "${title_at[@]}" -annotate +0+$((14 * S)) "$title" "${subtitle_at[@]}" -annotate +0+$((62 * S)) "$subtitle" \
    -blur 0x$((3 * S)) "$tmp/title_shadow.png"
  convert -size ${W}x${H} xc:none \
    "${title_at[@]}" -fill '#ffe6a8' -annotate +0+$((14 * S)) "$title" \
    "${subtitle_at[@]}" -fill '#efe4ff' -annotate +0+$((62 * S)) "$subtitle" \
    "$tmp/title.png"
  # A thin ornament line with a diamond between title and subtitle.
  convert -size ${W}x${H} xc:none -stroke 'rgba(255,230,168,0.8)' -strokewidth 1 \
    -draw "$at line 110,57.5 176,57.5" -draw "$at line 195,57.5 261,57.5" \
    -fill '#ffe6a8' -stroke none -draw "$at polygon 185.5,53 190,57.5 185.5,62 181,57.5" "$tmp/ornament.png"

  # The light panel under the controls: shadow, translucent white body, border.
  convert -size ${W}x${H} xc:none -fill 'rgba(0,0,0,0.45)' \
    -draw "$at roundrectangle 5,115 366,195 9,9" -blur 0x$((3 * S)) "$tmp/panel_shadow.png"
  convert -size ${W}x${H} gradient:'#fdfcff-#e4ddf3' \
    \( -size ${W}x${H} xc:black -fill 'gray(93%)' -draw "$at roundrectangle 4,112 366,193 9,9" \) \
    -alpha off -compose CopyOpacity -composite "$tmp/panel.png"
  convert -size ${W}x${H} xc:none -fill none -stroke 'rgba(120,96,170,0.55)' \
    -draw "$at roundrectangle 5.5,113.5 364.5,191.5 8,8" "$tmp/panel_line.png"

  convert "$tmp/scene.png" \
    "$tmp/title_shadow.png" -composite "$tmp/title.png" -composite "$tmp/ornament.png" -composite \
    "$tmp/panel_shadow.png" -composite "$tmp/panel.png" -composite "$tmp/panel_line.png" -composite \
    "$tmp/background.png"
  bmp24 "$tmp/background.png" "$out_file"
}
if ! $credits_only; then
  background 1 "$out/background.bmp"
  background 2 "$out/background_2x.bmp"
fi

# --- Credits window, bitmap 131: 500 x 464 ---------------------------------
# The window's thin border hides the picture's last column or two on the
# right and at the bottom, so the layout is centred on a 498 x 462 area and
# the rest is filled with the frame colour. The window has no title bar: a
# dark strip at the top stands in for one and carries the close mark over the
# close region (client x > 450, y < 20).
CW=498 CH=462
frame='#231a4a'
convert -size ${CW}x${CH} gradient:'#fbf3dd-#ead7ad' "$tmp/paper.png"
# Darker edges, as on old paper.
convert -size ${CW}x${CH} radial-gradient:'rgba(0,0,0,0)-rgba(90,60,20,0.2)' "$tmp/vignette.png"

convert "$tmp/paper.png" "$tmp/vignette.png" -composite \
  -fill "$frame" -draw "rectangle 0,0 $((CW - 1)),20" \
  -fill none -stroke "$frame" -strokewidth 3 -draw "rectangle 1.5,1.5 $((CW - 2)).5,$((CH - 2)).5" \
  -stroke '#b48a3c' -strokewidth 1 -draw "rectangle 10.5,30.5 $((CW - 11)).5,$((CH - 11)).5" \
  -stroke 'rgba(180,138,60,0.55)' -draw "rectangle 14.5,34.5 $((CW - 15)).5,$((CH - 15)).5" \
  -fill '#b48a3c' -stroke none \
  -draw 'polygon 10,24 16,30 10,36 4,30' -draw "polygon $((CW - 11)),24 $((CW - 5)),30 $((CW - 11)),36 $((CW - 17)),30" \
  -draw "polygon 10,$((CH - 17)) 16,$((CH - 11)) 10,$((CH - 5)) 4,$((CH - 11))" \
  -draw "polygon $((CW - 11)),$((CH - 17)) $((CW - 5)),$((CH - 11)) $((CW - 11)),$((CH - 5)) $((CW - 17)),$((CH - 11))" \
  "$tmp/credits_frame.png"

# Close mark: a framed box with an "×", x 461..484, y 2..17.
convert "$tmp/credits_frame.png" \
  -fill '#3d2f78' -stroke '#cfc3f0' -strokewidth 1 -draw 'roundrectangle 461.5,2.5 484.5,17.5 3,3' \
  -stroke '#ffffff' -strokewidth 1.8 -draw 'line 468,5.5 478,14.5' -draw 'line 478,5.5 468,14.5' \
  -stroke none -fill '#e8dcff' -font "$sans" -pointsize 11 -gravity NorthWest \
  -annotate +10+3 'Русификатор · авторы' \
  "$tmp/credits_bar.png"

# Heading, and the roles and names of res/credits.txt: "role: name" lines,
# at most six, between the two rules (y 136.5 and 384.5). The roles end at
# one column and the names start at the next; the block is centred both
# ways. What limits a line is the page's width at the font: the widest role,
# the gap and the widest name lie within 6 pixels of the inner border
# (x 21 to 477), as the old half-page layout kept them.
credits_list=$out/credits.txt
roles=() names=() lines=() numbers=()
number=0
while IFS= read -r line || [ -n "$line" ]; do
  number=$((number + 1))
  line=${line%$'\r'}
  case "$line" in ''|'#'*) continue ;; esac
  if [[ "$line" != *:* ]]; then
    echo "make_pictures: $credits_list:$number: нет двоеточия после роли: строка пишется «роль: имя», например «Перевод: Имя Фамилия»" >&2
    exit 1
  fi
  role=${line%%:*} name=${line#*:}
  name=${name#"${name%%[! ]*}"}
  roles+=("$role") names+=("$name") lines+=("$line") numbers+=("$number")
done <"$credits_list"
if [ ${#roles[@]} -lt 1 ] || [ ${#roles[@]} -gt 6 ]; then
  echo "make_pictures: $credits_list: строк «роль: имя»: ${#roles[@]}, а картинка вмещает от 1 до 6" >&2
  exit 1
fi
# An empty text takes no room (ImageMagick draws no label of it).
text_width() { if [ -z "$2" ]; then echo 0; else convert -font "$1" -pointsize 16 label:"$2" -format %w info:; fi; }
page_left=21 page_right=477 gap=16
role_widths=() name_widths=()
widest_role=0 widest_name=0 widest_role_at=0
for i in "${!roles[@]}"; do
  role_widths[i]=$(text_width "$sans" "${roles[$i]}:")
  name_widths[i]=$(text_width "$sans_bold" "${names[$i]}")
  if [ "${role_widths[$i]}" -gt "$widest_role" ]; then widest_role=${role_widths[$i]} widest_role_at=$i; fi
  [ "${name_widths[$i]}" -le "$widest_name" ] || widest_name=${name_widths[$i]}
done
# The most characters of TEXT, from its start, that FONT draws within WIDTH
# pixels; a text is never narrower than a part of it.
fitting() { # FONT TEXT WIDTH
  local low=0 high=${#2} middle
  while [ "$low" -lt "$high" ]; do
    middle=$(((low + high + 1) / 2))
    if [ "$middle" -gt 0 ] && [ "$(text_width "$1" "${2:0:middle}")" -le "$3" ]; then
      low=$middle
    else
      high=$((middle - 1))
    fi
  done
  echo "$low"
}
# A line that does not fit is told by its characters: how many of it, from
# its start, the picture holds, with the names starting after the widest role.
room=$((page_right - page_left - gap - widest_role))
too_wide=
if [ "$room" -lt 0 ]; then
  too_wide=$widest_role_at
else
  for i in "${!roles[@]}"; do
    if [ "${name_widths[$i]}" -gt "$room" ]; then too_wide=$i; break; fi
  done
fi
if [ -n "$too_wide" ]; then
  i=$too_wide
  line=${lines[$i]}
  if [ "$room" -lt 0 ]; then
    held=$(fitting "$sans" "${roles[$i]}:" $((page_right - page_left - gap)))
  else
    held=$((${#line} - ${#names[$i]} + $(fitting "$sans_bold" "${names[$i]}" "$room")))
  fi
  fits=${line:0:held}
  if [ "$room" -lt 0 ]; then
    fix="сократите роль"
  elif [ "$i" != "$widest_role_at" ]; then
    fix="имена начинаются после самой широкой роли, «${roles[$widest_role_at]}:» в строке ${numbers[$widest_role_at]}: сократите имя или ту роль"
  else
    fix="сократите имя или роль"
  fi
  echo "make_pictures: $credits_list:${numbers[$i]}: строка «$line» не помещается в картинку: из её ${#line} знаков помещаются первые $held, «${fits% }»; $fix" >&2
  exit 1
fi
mid=$((CW / 2))
text=(-gravity North -fill "$frame" -font "$serif_bold" -pointsize 26 -annotate +0+64 'Авторы русификатора'
      -fill '#7a5a2a' -font "$serif_italic" -pointsize 14 -annotate +0+104 "$subtitle")
# Each line's height is the font's (its ascent and descent), a line every 36
# pixels; the block's middle is the rules' (y 260.5).
line_height=$(convert -font "$sans_bold" -pointsize 16 label:'Ё' -format %h info:)
pitch=36
y=$(((521 - (${#roles[@]} - 1) * pitch - line_height) / 2))
role_end=$((mid - (widest_role + gap + widest_name) / 2 + widest_role))
for i in "${!roles[@]}"; do
  text+=(-gravity NorthEast -fill '#7a5a2a' -font "$sans" -pointsize 16
         -annotate "+$((CW - role_end))+$y" "${roles[$i]}:"
         -gravity NorthWest -fill '#1e1638' -font "$sans_bold" -pointsize 16
         -annotate "+$((role_end + gap))+$y" "${names[$i]}")
  y=$((y + pitch))
done
text+=(-gravity North -fill '#5a4326' -font "$serif_italic" -pointsize 15
       -annotate +0+402 'Спасибо, что играете с нами!')

convert "$tmp/credits_bar.png" "${text[@]}" \
  -stroke '#b48a3c' -strokewidth 1 -fill none \
  -draw "line $((mid - 120)),136.5 $((mid - 10)),136.5" -draw "line $((mid + 10)),136.5 $((mid + 120)),136.5" \
  -draw "line $((mid - 120)),384.5 $((mid - 10)),384.5" -draw "line $((mid + 10)),384.5 $((mid + 120)),384.5" \
  -stroke none -fill '#b48a3c' \
  -draw "polygon $mid,131 $((mid + 5)),136.5 $mid,142 $((mid - 5)),136.5" \
  -draw "polygon $mid,379 $((mid + 5)),384.5 $mid,390 $((mid - 5)),384.5" \
  -background "$frame" -gravity NorthWest -extent 500x464 \
  "$tmp/credits.png"
bmp24 "$tmp/credits.png" "$out/credits.bmp"
cp "$credits_list" "$out/credits.drawn"
if $credits_only; then
  echo "make_pictures: wrote res/credits.bmp with the names in res/credits.txt"
  exit 0
fi

# --- Icon group 128: 256, 128, 48, 32, 16, all 32-bit RGBA -----------------
# A gold "Р" on a night-blue rounded tile. 256 is the detailed drawing and
# 128 and 48 shrink it; 32 and 16 shrink a plainer one (tile to the edge, rim
# one pixel wide at 16, no shadow) that stays crisp that small.
tile_gradient=(-size 256x256 -define gradient:angle=135 gradient:'#6a52c4-#120c34')
convert "${tile_gradient[@]}" \
  \( -size 256x256 xc:black -fill white -draw 'roundrectangle 6,6 249,249 50,50' \) \
  -alpha off -compose CopyOpacity -composite -compose Over \
  -fill none -stroke '#e6b95e' -strokewidth 6 -draw 'roundrectangle 17,17 238,238 39,39' -stroke none \
  \( -size 256x256 xc:none -font "$serif_bold" -pointsize 200 -gravity Center -fill 'rgba(0,0,0,0.75)' \
     -annotate +6+10 'Р' -blur 0x6 \) -composite \
  -font "$serif_bold" -pointsize 200 -gravity Center -fill '#ffd27a' -stroke '#9a6a24' -strokewidth 3 \
  -annotate +0+4 'Р' -stroke none \
  -fill '#fff6d8' -draw 'polygon 200,40 206,58 224,64 206,70 200,88 194,70 176,64 194,58' \
  "PNG32:$tmp/icon_big.png"
convert "${tile_gradient[@]}" \
  \( -size 256x256 xc:black -fill white -draw 'roundrectangle 0,0 255,255 48,48' \) \
  -alpha off -compose CopyOpacity -composite -compose Over \
  -fill none -stroke '#e6b95e' -strokewidth 16 -draw 'roundrectangle 8,8 247,247 40,40' -stroke none \
  -font "$sans_bold" -pointsize 216 -gravity Center -fill '#ffd27a' -annotate +2+6 'Р' \
  "PNG32:$tmp/icon_small.png"

convert "$tmp/icon_big.png" "PNG32:$tmp/i256.png"
convert "$tmp/icon_big.png" -filter Lanczos -resize 128x128 "PNG32:$tmp/i128.png"
convert "$tmp/icon_big.png" -filter Lanczos -resize 48x48 "PNG32:$tmp/i48.png"
convert "$tmp/icon_small.png" -filter Lanczos -resize 32x32 "PNG32:$tmp/i32.png"
convert "$tmp/icon_small.png" -filter Lanczos -resize 16x16 "PNG32:$tmp/i16.png"
# ImageMagick stores the 256 entry as PNG and the others as 32-bit BMP; the
# PNG's time chunks are left out so that reruns give the same bytes.
convert -define png:exclude-chunks=date,time \
  "$tmp/i256.png" "$tmp/i128.png" "$tmp/i48.png" "$tmp/i32.png" "$tmp/i16.png" "$out/app.ico"

echo "make_pictures: wrote res/background.bmp res/background_2x.bmp res/credits.bmp res/app.ico"

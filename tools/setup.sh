#!/usr/bin/env bash
# Installs every Debian package the build and the tests need. Safe to run
# again, and as any user: when everything is there it only says so; only
# installing what is missing needs root.
set -euo pipefail

packages=(
  cmake make g++ clang libclang-rt-14-dev googletest libbenchmark-dev
  g++-mingw-w64-i686 mingw-w64-tools binutils-mingw-w64-i686
  wine wine32:i386 xvfb xdotool x11-utils imagemagick fonts-dejavu-core fonts-dejavu-extra
  xdelta3 python3 locales
  # The window tests read the labels back from the screen; the fallback
  # face has no Cyrillic, as the shell font of East Asian systems may not.
  tesseract-ocr tesseract-ocr-rus fonts-droid-fallback
  # The window tests make a file immutable (chattr) that root may not write.
  e2fsprogs
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "setup: all packages present"
  exit 0
fi

# wine32:i386 is only found once dpkg knows the architecture.
add_i386=false
dpkg --print-foreign-architectures | grep -qx i386 || add_i386=true

if [ "$(id -u)" != 0 ]; then
  echo "setup: missing packages: ${missing[*]}" >&2
  echo "setup: installing them needs root: run sudo $0, or as root:" >&2
  if $add_i386; then echo "setup:   dpkg --add-architecture i386" >&2; fi
  echo "setup:   apt-get update && apt-get install ${missing[*]}" >&2
  exit 1
fi

if $add_i386; then dpkg --add-architecture i386; fi
echo "setup: installing ${missing[*]}"
apt-get update -q
DEBIAN_FRONTEND=noninteractive apt-get install -y -q "${missing[@]}"

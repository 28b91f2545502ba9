#!/usr/bin/env bash
# Installs a build into a temporary DESTDIR and checks the layout docs/install.md promises.
# Usage: install_layout.sh BUILD_DIR PROGRAMS(comma-separated) PNG_ICONS(ON|OFF)
set -uo pipefail
build=$1
IFS=, read -r -a programs <<<"$2"
pngs=$3
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

if ! DESTDIR="$root" cmake --install "$build" --prefix /usr >"$root.log" 2>&1; then
  cat "$root.log"; rm -f "$root.log"
  echo "FAIL: cmake --install"; exit 1
fi
rm -f "$root.log"
prefix=$root/usr
program_dir=$prefix/lib/vornel

# Everything lands below the prefix.
outside=$(find "$root" -mindepth 1 -maxdepth 1 ! -name usr)
[ -z "$outside" ] || fail "installed outside the prefix: $outside"

# The programs sit in lib/vornel beside their files; bin/ holds relative links to them.
for program in "${programs[@]}"; do
  [ -x "$program_dir/$program" ] && [ ! -L "$program_dir/$program" ] || fail "$program_dir/$program is not an executable file"
  link=$prefix/bin/$program
  [ -L "$link" ] || { fail "$link is not a symbolic link"; continue; }
  [ "$(readlink "$link")" = "../lib/vornel/$program" ] || fail "$link points at $(readlink "$link")"
  [ "$(readlink -f "$link")" = "$(readlink -f "$program_dir/$program")" ] || fail "$link does not reach the program"
done
if [[ " ${programs[*]} " == *" vornel-cli "* ]]; then
  "$prefix/bin/vornel-cli" --help >/dev/null 2>&1 || fail "the installed vornel-cli does not run through its link"
fi

# Files the program finds beside itself.
head -c 12 "$program_dir/sounds/ring001.wav" 2>/dev/null | grep -q "WAVE" || fail "sounds/ring001.wav is not a WAV file"
for file in help/index.html help/formats.html help/help.css; do
  [ -s "$program_dir/$file" ] || fail "$file missing"
done

# Desktop integration.
desktop=$prefix/share/applications/vornel.desktop
metainfo=$prefix/share/metainfo/io.github.vornel.Vornel.metainfo.xml
icon=$prefix/share/icons/hicolor/scalable/apps/vornel.svg
for file in "$desktop" "$metainfo" "$icon"; do
  [ -s "$file" ] || fail "$file missing"
done
grep -qx "Exec=vornel %F" "$desktop" || fail "desktop entry does not start 'vornel %F'"
grep -qx "Icon=vornel" "$desktop" || fail "desktop entry names another icon"
grep -q "<launchable type=\"desktop-id\">vornel.desktop</launchable>" "$metainfo" || fail "metainfo launches another desktop entry"
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$desktop" || fail "desktop-file-validate"
else
  echo "note: desktop-file-validate not installed, entry not validated"
fi
if command -v appstreamcli >/dev/null; then
  appstreamcli validate --no-net "$metainfo" >/dev/null || { appstreamcli validate --no-net "$metainfo"; fail "appstreamcli validate"; }
else
  echo "note: appstreamcli not installed, metainfo not validated"
fi

# PNG renders of the icon for desktops that want bitmaps: the size in the folder name is the picture's.
if [ "$pngs" = ON ]; then
  for size in 16 24 32 48 64 128 256; do
    png=$prefix/share/icons/hicolor/${size}x${size}/apps/vornel.png
    [ -s "$png" ] || { fail "$png missing"; continue; }
    read -r width height < <(od -An -tu1 -j16 -N8 "$png" | awk '{print $1*16777216+$2*65536+$3*256+$4, $5*16777216+$6*65536+$7*256+$8}')
    [ "$width" = "$size" ] && [ "$height" = "$size" ] || fail "$png is ${width}x${height}"
  done
fi

if [ "$failures" -eq 0 ]; then
  echo "install layout: ${programs[*]:-no programs}, resources and desktop files in place"
fi
exit $((failures > 0))

#!/usr/bin/env bash
# Builds the .deb with CPack and checks its dependencies and contents.
# Usage: deb_package.sh BUILD_DIR PROGRAMS(comma-separated)
set -uo pipefail
build=$1
IFS=, read -r -a programs <<<"$2"
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

if ! command -v dpkg-deb >/dev/null; then
  echo "dpkg-deb not installed: nothing to check"
  exit 0
fi
if ! cpack -G DEB --config "$build/CPackConfig.cmake" -B "$out" >"$out/cpack.log" 2>&1; then
  cat "$out/cpack.log"
  echo "FAIL: cpack"; exit 1
fi
deb=$(find "$out" -maxdepth 1 -name 'vornel_*.deb' | head -1)
[ -n "$deb" ] || { echo "FAIL: no vornel_*.deb in $out"; ls "$out"; exit 1; }

# The run-time libraries are loaded with dlopen, so they must be named by hand; Qt comes from shlibdeps.
depends=$(dpkg-deb -f "$deb" Depends)
for package in libavcodec-extra59 libavformat59 libavfilter8 libavutil57 libswscale6 libswresample4 \
               libavdevice59 libsdl2-2.0-0 libqt6svg6 qt6-qpa-plugins; do
  [[ ", $depends," == *", $package"[\ ,]* ]] || fail "Depends lacks $package: $depends"
done
[[ "$(dpkg-deb -f "$deb" Recommends)" == *fonts-noto-cjk* ]] || fail "Recommends lacks fonts-noto-cjk"

contents=$(dpkg-deb -c "$deb")
for program in "${programs[@]}"; do
  grep -q "\./usr/bin/$program -> \.\./lib/vornel/$program$" <<<"$contents" || fail "no usr/bin/$program link"
  grep -q "\./usr/lib/vornel/$program$" <<<"$contents" || fail "no usr/lib/vornel/$program"
done
for path in usr/lib/vornel/sounds/ring001.wav usr/lib/vornel/help/index.html \
            usr/share/applications/vornel.desktop usr/share/metainfo/io.github.vornel.Vornel.metainfo.xml \
            usr/share/icons/hicolor/scalable/apps/vornel.svg; do
  grep -q "\./$path$" <<<"$contents" || fail "package lacks $path"
done

if [ "$failures" -eq 0 ]; then
  echo "package $(basename "$deb"): Depends: $depends"
fi
exit $((failures > 0))

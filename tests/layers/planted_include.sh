#!/usr/bin/env bash
# The layer order check on a copy of the real src/ with one include planted at a time (in a new file of the
# folder): an include against the order is reported with its file and line, one along it is not, and the
# untouched copy passes.
#   planted_include.sh CHECK_LAYERS SOURCE_ROOT
set -uo pipefail
check=$1
source=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# folder under src/ | include planted there | reported?
cases='
player/output|player/component/media_player.h|yes
player/playback|player/snapshot/snapshot.h|yes
player/types|player/output/video_sink.h|yes
player/component|player/snapshot/picture_writer.h|yes
media|player/types/player_types.h|yes
engine/records|engine/ffmpeg/options/ffmpeg_options.h|yes
engine/converter|player/component/media_player.h|yes
catalogue|engine/records/options_records.h|yes
base|media/av.h|yes
app|gui/main_window.h|yes
gui|cli/job_run.h|yes
player/component|player/output/video_sink.h|no
player/snapshot|player/component/media_player.h|no
engine/ffmpeg|engine/records/options_records.h|no
gui|player/playback/video_state.h|no
cli|app/form1.h|no
'

failed=0
run() {  # prints the check's findings of the order part
  "$check" --root "$tmp" --folders "" 2>/dev/null
}
copy() {
  rm -rf "$tmp/src"
  cp -r "$source/src" "$tmp/src"
}

copy
if ! out=$(run); then
  echo "FAIL: the untouched copy of src/ fails the check:"
  echo "$out"
  failed=1
fi

while IFS='|' read -r folder include reported; do
  [ -n "$folder" ] || continue
  file=$folder/planted_include.h
  mkdir -p "$tmp/src/$folder"
  printf '#pragma once\n#include "%s"\n' "$include" >"$tmp/src/$file"
  out=$(run)
  rc=$?
  if [ "$reported" = yes ]; then
    if [ $rc -eq 0 ] || ! grep -qF "src/$file:2: " <<<"$out" || ! grep -qF "includes $include" <<<"$out"; then
      echo "FAIL: src/$file including $include is not reported:"
      echo "$out"
      failed=1
    elif [ "$(grep -c 'includes' <<<"$out")" -ne 1 ]; then
      echo "FAIL: more than the planted include reported:"
      echo "$out"
      failed=1
    fi
  elif [ $rc -ne 0 ]; then
    echo "FAIL: src/$file including $include is reported, though the order allows it:"
    echo "$out"
    failed=1
  fi
  rm -f "$tmp/src/$file"
done <<<"$cases"

# A file in a folder the table does not know.
mkdir -p "$tmp/src/newlayer"
echo '#include "base/text.h"' >"$tmp/src/newlayer/thing.h"
if out=$(run) || ! grep -qF "src/newlayer/thing.h: in no layer" <<<"$out"; then
  echo "FAIL: a file outside every layer is not reported:"
  echo "$out"
  failed=1
fi

[ $failed -eq 0 ] && echo "planted includes: all reported as the layer order says"
exit $failed

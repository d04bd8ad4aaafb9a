#!/usr/bin/env bash
# Runs orvena-run as a user would and checks what it answers:
#   orvena_run_check.sh ORVENA_RUN PNG_PIXELS EXPECTED_EXIT [--png] [--pixel X,Y,RRGGBB ...] [PATTERN ...]
#                       [--none PATTERN ...] -- ARGUMENTS...
# Each PATTERN is a line (grep -x, extended) the standard output must hold,
# each --none PATTERN one it must not hold;
# with --png the frame written must be a PNG, and each --pixel names a pixel
# of that frame and its exact colour (read with PNG_PIXELS). Whatever road the
# run ends by, it leaves nothing behind in its temporary folder.
set -u
runner=$1 probe=$2 expected=$3
shift 3
want_png=0
patterns=()
absent=()
pixels=()
while [ $# -gt 0 ] && [ "$1" != "--" ]; do
  if [ "$1" = "--png" ]; then want_png=1
  elif [ "$1" = "--pixel" ]; then want_png=1; pixels+=("$2"); shift
  elif [ "$1" = "--none" ]; then absent+=("$2"); shift
  else patterns+=("$1"); fi
  shift
done
shift
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
arguments=("$@")
[ $want_png = 1 ] && arguments+=(--png "$work/frame.png")
mkdir "$work/tmp"
TMPDIR="$work/tmp" "$runner" "${arguments[@]}" >"$work/out" 2>"$work/err"
status=$?
failed=0
if [ $status != "$expected" ]; then echo "exit code $status, expected $expected"; failed=1; fi
for pattern in "${patterns[@]}"; do
  grep -Eqx -- "$pattern" "$work/out" || { echo "no line matching: $pattern"; failed=1; }
done
for pattern in "${absent[@]}"; do
  grep -Eqx -- "$pattern" "$work/out" && { echo "a line matches: $pattern"; failed=1; }
done
if [ $want_png = 1 ] && ! head -c 8 "$work/frame.png" 2>/dev/null | od -An -tx1 | grep -q "89 50 4e 47"; then
  echo "no PNG frame written"; failed=1
fi
left=$(ls -A "$work/tmp")
[ -n "$left" ] && { echo "left behind in the temporary folder: $left"; failed=1; }
for pixel in "${pixels[@]}"; do
  at=${pixel%,*} colour=${pixel##*,}
  seen=$("$probe" "$work/frame.png" "$at" 2>/dev/null)
  [ "$seen" = "$at $colour" ] || { echo "pixel $at: '${seen#* }', expected $colour"; failed=1; }
done
if [ $failed = 1 ]; then echo "--- output"; grep -E "^(MESSAGE|ROOM):" "$work/out"; tail -5 "$work/err"; fi
exit $failed

#!/usr/bin/env bash
# orvena-run's frame log, which the fuzzers time a run by: a line for every
# frame the application ran, numbered from 1 without a gap, each with the
# seconds since the run began, never fewer than the line before; the run
# room's 4 frames among them, after the editor room's.
#   orvena_run_frame_log.sh ORVENA_RUN PROGRAM
set -u
runner=$1 program=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$runner" "$program" --frames 4 --frame-log "$work/frames" >"$work/out" 2>"$work/err"
status=$?
[ $status = 0 ] || { echo "exit code $status"; tail -5 "$work/err"; exit 1; }
grep -qx 'ROOM: main_room' "$work/out" || { echo "the run did not reach its room"; cat "$work/out"; exit 1; }
awk 'BEGIN { last = 0 }
     NF != 2 || $1 != NR || $2 + 0 < last || $2 !~ /^[0-9]+\.[0-9][0-9][0-9]$/ { print "line " NR ": " $0; bad = 1 }
     { last = $2 + 0 }
     END { if (NR < 5) { print NR " lines: fewer than the frames run"; bad = 1 }; exit bad }' \
  "$work/frames"

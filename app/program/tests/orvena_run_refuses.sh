#!/usr/bin/env bash
# orvena-run given something that is no program: a device that never ends, a
# pipe nobody writes to, a folder, and a file over the size bound (the
# default one and one set on the command line). Each is refused at once with
# its message and exit code 2; none starts a run. So is a walk form that is
# none, on the command line or in ORVENA_WALK, with the usage line.
#   orvena_run_refuses.sh ORVENA_RUN
set -u
runner=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkfifo "$work/pipe"
mkdir "$work/folder"
# Sparse: the bound is seen without writing 16 MB.
truncate -s $((16 * 1024 * 1024 + 1)) "$work/large.txt"
printf 'INIZIA\nCICLO CONTINUO\n' >"$work/small.txt"
failed=0
check() {  # MESSAGE ARGUMENTS...
  local message=$1
  shift
  # A run that waits for ever, or reads for ever, is ended by the bound here.
  timeout 120 "$runner" "$@" --frames 2 >"$work/out" 2>"$work/err"
  local status=$?
  if [ $status != 2 ]; then echo "$*: exit code $status, expected 2"; failed=1; fi
  grep -Fqx -- "orvena-run: $message" "$work/err" || { echo "$*: no line 'orvena-run: $message'"; tail -3 "$work/err"; failed=1; }
  if grep -q '^ROOM:' "$work/out"; then echo "$*: a run was started"; failed=1; fi
}
check "/dev/zero is not a regular file" /dev/zero
check "$work/pipe is not a regular file" "$work/pipe"
check "$work/folder is not a regular file" "$work/folder"
check "$work/large.txt is larger than 16777216 bytes" "$work/large.txt"
check "$work/small.txt is larger than 10 bytes" "$work/small.txt" --max-size 10
usage() {  # WHAT COMMAND...
  local what=$1
  shift
  timeout 120 "$@" --frames 2 >"$work/out" 2>"$work/err"
  local status=$?
  if [ $status != 2 ]; then echo "$what: exit code $status, expected 2"; failed=1; fi
  grep -q '^usage: orvena-run PROGRAM.txt .*--walk reference|compiled' "$work/err" ||
    { echo "$what: no usage line"; tail -3 "$work/err"; failed=1; }
  if grep -q '^ROOM:' "$work/out"; then echo "$what: a run was started"; failed=1; fi
}
usage "--walk bogus" "$runner" "$work/small.txt" --walk bogus
usage "ORVENA_WALK=bogus" env ORVENA_WALK=bogus "$runner" "$work/small.txt"
usage "ORVENA_WALK=bogus --walk compiled" env ORVENA_WALK=bogus "$runner" "$work/small.txt" --walk compiled
exit $failed

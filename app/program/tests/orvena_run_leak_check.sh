#!/usr/bin/env bash
# In a leak-checking build, a block orvena-run leaves behind is found however
# the run ends: a run that ends well, one an error box ends (whose own status
# is the checker's usual one) and one a quit signal ends. Each run is asked
# to leave one block ("ORVENA_LEAK_PROBE") and must end with the checker's
# status and its report:
#   orvena_run_leak_check.sh ORVENA_RUN PROGRAMS_FOLDER
set -u
runner=$1 programs=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
expect_leak() {  # what, status, error file
  if [ "$2" != 23 ] || ! grep -q 'LeakSanitizer: detected memory leaks' "$3"; then
    echo "$1: status $2; the checker's status 23 and its report were wanted"; failed=1
  fi
}
export ORVENA_LEAK_PROBE=1
"$runner" "$programs/empty_sections.txt" --frames 2 >"$work/out" 2>"$work/err"
expect_leak "a run that ends well" $? "$work/err"
"$runner" "$programs/division_by_zero.txt" --frames 3 >"$work/out" 2>"$work/err"
expect_leak "a run an error box ends" $? "$work/err"
"$runner" "$programs/empty_sections.txt" --frames 1000000 >"$work/out" 2>"$work/err" &
child=$!
for _ in $(seq 600); do
  grep -q 'Entering main loop' "$work/err" && break
  sleep 0.1
done
kill -TERM $child
wait $child
expect_leak "a run a quit signal ends" $? "$work/err"
exit $failed

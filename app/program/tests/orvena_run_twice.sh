#!/usr/bin/env bash
# Runs one program in two orvena-run processes, one after the other, and
# compares the MESSAGE lines they print:
#   orvena_run_twice.sh ORVENA_RUN same|different -- ARGUMENTS...
set -u
runner=$1 want=$2
shift 3
first=$("$runner" "$@" 2>/dev/null | grep '^MESSAGE:')
second=$("$runner" "$@" 2>/dev/null | grep '^MESSAGE:')
if [ -z "$first" ]; then echo "no MESSAGE line"; exit 1; fi
if [ "$want" = same ] && [ "$first" != "$second" ]; then echo "runs differ: $first / $second"; exit 1; fi
if [ "$want" = different ] && [ "$first" = "$second" ]; then echo "runs agree: $first"; exit 1; fi
exit 0

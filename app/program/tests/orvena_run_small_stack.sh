#!/usr/bin/env bash
# orvena-run on a stack of 1 MB, an eighth of the usual: an expression nested
# or chained deeper than that stack takes ends the run with the evaluator's
# Italian report and the return to the editor, never with a signal, in the
# plain build and under the sanitizers (whose frames are several times
# larger); one nested a hundred deep is still worked out.
#   orvena_run_small_stack.sh CHECK...   (orvena_run_check.sh's command, up to its expected exit code)
set -u
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# COUNT copies of TEXT.
repeat() { local text=$1 count=$2 out=""; for ((k = 0; k < count; ++k)); do out+=$text; done; printf '%s' "$out"; }
# A program that shows x = EXPRESSION.
program() { printf 'INIZIA\nx = %s\ndebug x\nCICLO CONTINUO\n' "$1" >"$work/$2.txt"; }
program "$(repeat '(1 + ' 3000)1$(repeat ')' 3000)" nested
# 3,000 groups run out of the small stack half again as deep as needed; each
# level copies the rest of the text, and at 4,000 a loaded machine could
# spend the frame's ten seconds before the report.
program "(1 + 1)$(repeat ' + (1 + 1)' 2999)" groups
program "$(repeat '(1 + ' 100)1$(repeat ')' 100)" hundred
too_long="MESSAGE: 1 - L'espressione è troppo lunga o ha troppe parentesi: dividila in più istruzioni, salvando i risultati parziali in variabili"
ulimit -s 1024
failed=0
"$@" 1 "$too_long" "ROOM: Editor" -- "$work/nested.txt" --frames 3 || { echo "(nested 3,000 deep)"; failed=1; }
"$@" 1 "$too_long" "ROOM: Editor" -- "$work/groups.txt" --frames 3 || { echo "(3,000 groups)"; failed=1; }
"$@" 0 "MESSAGE: 101" "ROOM: main_room" -- "$work/hundred.txt" --frames 3 || { echo "(nested 100 deep)"; failed=1; }
exit $failed

#!/usr/bin/env bash
# orvena-run --walk-stats: one line `walk: compiled N, text M` on the
# standard error as the run ends, none without the option. A loop's
# statements count in N on the compiled walk and in none on the reference
# walk; and the loop bodies below send nothing to the text walk: run with
# twice the passes (twice the frames for a loop section), N grows and M
# stays where it was.
#   orvena_run_walk_stats.sh ORVENA_RUN BENCH_PROGRAMS KITS
set -u
runner=$1 bench=$2 kits=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
fail() { echo "$*"; failed=1; }

# The counts of one run, "N M", or the reason there are none; on the compiled
# walk unless the arguments choose (a build may default to the reference).
counts() {  # ARGUMENTS...
  "$runner" --walk compiled "$@" --walk-stats >"$work/out" 2>"$work/err"
  local status=$? lines
  [ $status = 0 ] || { echo "exit code $status"; return 1; }
  lines=$(grep -c '^walk:' "$work/err")
  [ "$lines" = 1 ] || { echo "$lines walk lines"; return 1; }
  grep -Ex 'walk: compiled [0-9]+, text [0-9]+' "$work/err" >/dev/null || { grep '^walk:' "$work/err"; return 1; }
  sed -nE 's/^walk: compiled ([0-9]+), text ([0-9]+)$/\1 \2/p' "$work/err"
}

# A program whose first loop runs PASSES times.
with_passes() {  # PROGRAM PASSES OUT
  awk -v p="$2" '!done && /^ripeti/ { sub(/[0-9]+/, p); done = 1 } { print }' "$1" >"$3"
}

# The line's shape, and what each walk counts for a loop of 50 passes.
with_passes "$bench/count.txt" 50 "$work/count.txt"
"$runner" "$work/count.txt" >/dev/null 2>"$work/err"
grep -q '^walk:' "$work/err" && fail "a walk line without --walk-stats"
if got=$(counts "$work/count.txt"); then
  read -r n m <<<"$got"
  [ "$n" -ge 50 ] || fail "count, compiled walk: compiled $n, fewer than the loop's 50 statements"
else fail "count, compiled walk: $got"; fi
if got=$(counts "$work/count.txt" --walk reference); then
  read -r n m <<<"$got"
  [ "$n" = 0 ] || fail "count, reference walk: compiled $n"
  [ "$m" -ge 50 ] || fail "count, reference walk: text $m, fewer than the loop's 50 evaluations"
else fail "count, reference walk: $got"; fi

# The bodies held with nothing for the text walk: the commands' arguments
# among them (draw's circles, table's cell writes, the kits' drawings and
# drawn texts), nested's outer body, its inner loop's count read from the
# compiled program at every outer pass, conditions of every shape, the
# steps, a lone loop count as an argument, quoted texts assigned, the named
# values (the mouse's place, a key's state) and elements' code, which their
# elements share. What an element's creation evaluates (its start section's
# values, made as it is created) is counted once for each element made.
same_text() {  # NAME ARGUMENTS-A -- ARGUMENTS-B
  local name=$1 a=() b=()
  shift
  while [ "$1" != "--" ]; do a+=("$1"); shift; done
  shift
  b=("$@")
  local first second
  first=$(counts "${a[@]}") || { fail "$name: $first"; return; }
  second=$(counts "${b[@]}") || { fail "$name: $second"; return; }
  read -r n1 m1 <<<"$first"
  read -r n2 m2 <<<"$second"
  [ "$n2" -gt "$n1" ] || fail "$name: compiled $n1 then $n2, not more statements run"
  [ "$m2" = "$m1" ] || fail "$name: text $m1 then $m2, the body sent $((m2 - m1)) evaluations to the text walk"
}
for case in count assign4 if if4m while halve text_if cell_sum fractions4 repeat_sum grow call draw table \
  append10k append20k append40k appendend10k appendend20k appendend40k nested cond_mixed cond_brackets cond_brackets2 \
  step assign_step table_rw nested_text_if; do
  with_passes "$bench/$case.txt" 100 "$work/a.txt"
  with_passes "$bench/$case.txt" 200 "$work/b.txt"
  same_text "$case" "$work/a.txt" -- "$work/b.txt"
done
same_text "element, its elements' code" "$bench/element.txt" --frames 10 -- "$bench/element.txt" --frames 20
same_text "element_if, its elements' code" "$bench/element_if.txt" --frames 10 -- "$bench/element_if.txt" --frames 20
# Its elements are made once: what its frames add is held.
same_text "element_base, its frames" "$bench/element_base.txt" --frames 10 -- "$bench/element_base.txt" --frames 20
for kit in gioco_direzioni fra_martino area_rettangolo colore_hsv colore_rgb crittografia frazioni operatori_logici \
  effetto_pulsante goniometro grafica_con_finche grafico trova_giorno \
  gioco_automobile gioco_click_tempo gioco_foglie gioco_inseguimento; do
  same_text "$kit, its loop section" "$kits/$kit.txt" --frames 20 -- "$kits/$kit.txt" --frames 40
done
exit $failed

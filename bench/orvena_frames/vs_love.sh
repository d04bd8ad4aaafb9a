#!/usr/bin/env bash
# ORVENA's run room against LÖVE drawing the same moving circles, unpaced,
# run by turns (ORVENA, LÖVE, ORVENA, ...) on the same two cores with the
# same number of software-rasteriser threads, so a drift of the machine's
# speed moves both. Prints each pair and the median of the pairs' ratios.
#
#   bench/orvena_frames/vs_love.sh [runs] [circle counts...]    (from the repository)
#   bench/orvena_frames/vs_love.sh [runs] elements
#
# "elements" runs the 1,000 small elements (the frames bench's scene 8)
# against love-elements/, 300 frames each.
#
# ORVENA_BENCH_BUILD names the build folder (build by default);
# ORVENA_BENCH_CPUS the cores (0,1); LOVE_MODE=plain runs LÖVE without the
# run room's grid under the circles.
set -euo pipefail
cd "$(dirname "$0")/../.."
runs=${1:-5}
shift || true
counts=("$@")
[ ${#counts[@]} -gt 0 ] || counts=(1 1000)
build=${ORVENA_BENCH_BUILD:-build}
cpus=${ORVENA_BENCH_CPUS:-0,1}
frames=60
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy LP_NUM_THREADS=2 ORVENA_FRAMES_PACED=0
program=$(mktemp)
trap 'rm -f "$program"' EXIT

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
frame_ms() { grep -o '[0-9.]* ms a frame' | head -1 | cut -d' ' -f1; }

for n in "${counts[@]}"; do
    if [ "$n" = elements ]; then
        ours=() theirs=() ratios=()
        for ((i = 0; i < runs; ++i)); do
            a=$(ORVENA_FRAMES_SCENE=8 taskset -c "$cpus" "$build/orvena_frames_bench" 300 | frame_ms)
            b=$(IMAGE=gamedata/sprites/spr_esemplare.png FRAMES=300 taskset -c "$cpus" love bench/orvena_frames/love-elements 2>/dev/null | frame_ms)
            ours+=("$a") theirs+=("$b")
            ratios+=("$(awk -v a="$a" -v b="$b" 'BEGIN { printf "%.3f", a / b }')")
            echo "1,000 elements, pair $((i + 1)): ORVENA $a ms, LÖVE $b ms a frame ($(awk -v a="$a" -v b="$b" 'BEGIN { printf "%.2f", a / b }')x)"
        done
        echo "1,000 elements: medians ORVENA $(printf '%s\n' "${ours[@]}" | median) ms, LÖVE $(printf '%s\n' "${theirs[@]}" | median) ms;" \
            "median ratio $(printf '%s\n' "${ratios[@]}" | median)x; load $(cut -d' ' -f1 /proc/loadavg)"
        continue
    fi
    printf 'INIZIA\nt = 0\nCICLO CONTINUO\nt = t + 1\nripeti per %d volte allora\n' "$n" >"$program"
    printf 'disegna cerchio --> (X: 300 + t) (Y: 350) (RAGGIO: 10) (COLORE: rosso)\n.\n' >>"$program"
    ours=() theirs=() ratios=()
    for ((i = 0; i < runs; ++i)); do
        a=$(ORVENA_FRAMES_PROGRAM=$program taskset -c "$cpus" "$build/orvena_frames_bench" $frames | frame_ms)
        b=$(taskset -c "$cpus" love bench/orvena_frames/love-circles "$n" $frames ${LOVE_MODE:-} 2>/dev/null | frame_ms)
        ours+=("$a") theirs+=("$b")
        ratios+=("$(awk -v a="$a" -v b="$b" 'BEGIN { printf "%.3f", a / b }')")
        echo "$n circles, pair $((i + 1)): ORVENA $a ms, LÖVE $b ms a frame ($(awk -v a="$a" -v b="$b" 'BEGIN { printf "%.2f", a / b }')x)"
    done
    echo "$n circles: medians ORVENA $(printf '%s\n' "${ours[@]}" | median) ms, LÖVE $(printf '%s\n' "${theirs[@]}" | median) ms;" \
        "median ratio $(printf '%s\n' "${ratios[@]}" | median)x; load $(cut -d' ' -f1 /proc/loadavg)"
done

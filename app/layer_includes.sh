#!/usr/bin/env bash
# Fails, naming the lines, when a layer of the app includes a header of a
# layer above it. The layers from the bottom: base, widgets, interpreter,
# runhost, editor; the program above them all. A layer's tests may use
# anything.
# Usage: layer_includes.sh <app folder>
set -euo pipefail
cd "$1"
layers=(base widgets interpreter runhost editor program)
status=0
for ((i = 0; i < ${#layers[@]}; ++i)); do
  higher=("${layers[@]:i+1}")
  [ ${#higher[@]} -eq 0 ] && continue
  pattern="#include \"app/($(IFS='|'; echo "${higher[*]}"))/"
  if found=$(grep -rnE "$pattern" "${layers[i]}" --include='*.cpp' --include='*.h' --include='*.def' --exclude-dir=tests); then
    echo "${layers[i]} includes a higher layer:"
    echo "$found"
    status=1
  fi
done
exit $status

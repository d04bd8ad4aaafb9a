#!/usr/bin/env bash
# Fails, naming the lines, when a layer of the app includes a header of a
# layer above it, or a header of the runtime or the platform by a road the
# app does not take there. The layers from the bottom: base, widgets,
# interpreter, runhost, editor; the program above them all. A layer's tests
# may use anything.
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

# The roads from the app into the runtime and the platform (docs/ARCHITECTURE.md,
# "How the app reaches the runtime"): a header (a pattern) and the app files
# that may include it (a pattern of their paths under app/).
roads=(
  # The script glue, as compiled scripts use it: values, arrays, instances,
  # texts, stack traces, errors, variables by slot, builtins by name.
  'runtime/core/(stack_trace|array|instance|value|object|value_print|chash|compare|convert|error_report|member_cells|string_set|operators)\.h .*'
  'runtime/script/[a-z_]+\.h .*'
  # The library's routines the builtins themselves are made of, so the
  # language's texts, numbers and dates come out as the builtins' do.
  'runtime/lib/(string_ops|utf8|math_ops|date_time)\.h .*'
  # The file sandbox, which every file the app reads or writes goes through.
  'runtime/io/(load_save|ini_builtins|file_builtins)\.h .*'
  'platform/file_lock\.h editor/crash_copy\.cpp'
  # The drawing family's fast paths: shapes, sprites and texts drawn into
  # the vertex batch without a builtin call each.
  'runtime/(draw/(draw_state|draw_fast|shapes)|font/text_draw)\.h interpreter/families/drawing/.*'
  # The frame's typed keys and presses, which the text box and the editor
  # read in the order they came, and which the box drops when its screen
  # comes back after another's.
  'runtime/input/io_state\.h (widgets/text_box_step|editor/(editor_rest|hint_search))\.cpp'
  # The editor's rest: whether the frame it would draw changed anything.
  'runtime/(draw/room_renderer|world/(room|run_state))\.h editor/(editor_rest|code_box_slides)\.cpp'
  'platform/gpu\.h editor/editor_rest\.cpp'
  # The statement walk's guard: the clock, the batch and the window's queue
  # a long walk keeps alive; the evaluator's stack left.
  'runtime/(core/timing|gfx/vertex_batch|world/run_state)\.h interpreter/statements_walk_guard\.cpp'
  'platform/(quit_signal|window)\.h interpreter/statements_walk_guard\.cpp'
  'platform/quit_signal\.h editor/slides\.cpp'
  'runtime/core/native_stack\.h interpreter/statements_evaluator\.cpp'
  # The code box's redraw of the rows a key changed: the scissor that cuts
  # its drawing to their band, which no builtin sets.
  'runtime/gfx/display\.h widgets/text_box_draw\.cpp'
  # Single lookups with no builtin: an object's record by index, the names
  # of the keys, the native functions declared, a block the file layer made.
  'runtime/world/game_object\.h interpreter/families/elements/element_commands\.cpp'
  'runtime/input/input_builtins\.h interpreter/variants/name_resolver\.cpp'
  'runtime/ext/external_functions\.h interpreter/families/external/.*'
  'runtime/core/memory_manager\.h editor/run_button\.cpp'
  # The programs and the run driver stand on the whole runtime.
  '(runtime|platform)/.* program/.*'
)
while IFS= read -r line; do
  file=${line%%:*}
  header=$(sed -E 's/.*#include "([^"]+)".*/\1/' <<<"$line")
  allowed=0
  for road in "${roads[@]}"; do
    if [[ $header =~ ^${road%% *}$ && $file =~ ^${road#* }$ ]]; then
      allowed=1
      break
    fi
  done
  if [ $allowed -eq 0 ]; then
    echo "no road of the app into the runtime takes this include (add one, or call the builtin):"
    echo "$line"
    status=1
  fi
done < <(grep -rnE '#include "(runtime|platform)/' . --include='*.cpp' --include='*.h' --include='*.def' --exclude-dir=tests |
  sed 's|^\./||')
exit $status

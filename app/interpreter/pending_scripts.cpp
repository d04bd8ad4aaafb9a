// Scripts of the interpreter whose bodies are still being written. Each
// answers undefined and changes nothing until its body, in the file of its
// own area, replaces its line here; the scripts call one another directly,
// so every listed script needs a definition to link.
#include "app/compiled_code.h"

#define PENDING_SCRIPT(fn) \
    RValue& fn(CInstance*, CInstance*, RValue& result, int, RValue**) { return result; }

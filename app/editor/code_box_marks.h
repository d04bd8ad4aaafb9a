// The marks the code box draws with its coloured lines: bracket pairs at the
// cursor and the overlays of each drawn line (handed to the text box as its
// editor-mode hooks, see app/widgets/code_box_hooks.h).
#pragma once

#include <string>

#include "app/widgets/code_box_hooks.h"

class CInstance;

// The bracket at the cursor and its partner boxed, when line `zc` is the
// cursor's line; drawn before the line's markup.
void Ed_BracketHighlight(CInstance* self, const CodeBoxLines& lines, int zc, CInstance* editor);

// The text selected in any text box (the last one with a selection).
std::u32string Ed_SelectedText(CInstance* self);

// Arrow and debug markers and the outlines of `selected` over line `zc`,
// whose plain text is `plain` and whose markup was just drawn.
void Ed_LineOverlays(CInstance* self, const std::u32string& plain, const std::string& markup, int zc,
                     const std::u32string& selected);

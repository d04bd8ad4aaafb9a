// The hint bar along the bottom of the editor: the usage template of the
// command before the cursor, the arrow or argument label under the pointer
// highlighted and explained in a balloon, and a click that inserts it.
#pragma once

#include <string>

class CInstance;

// The step's work while the pointer is over the bar: finds `sel`, marks it
// in `suggerimento`, describes it and inserts it on a click. A pointer on no
// label ends only this work; the rest of the step goes on.
void Ed_HintBarStep(CInstance* self, CInstance* other);

// The label with its highlighting markup.
std::string Ed_HighlightLabel(const std::string& sel);

// The bar, the balloon and the highlight, drawn at the end of the frame.
void Ed_DrawHintBar(CInstance* self);

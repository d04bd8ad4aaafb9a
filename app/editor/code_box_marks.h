// The marks the code box draws with its coloured lines: bracket pairs at the
// cursor and the overlays of each drawn line.
#pragma once

#include <string>
#include <vector>

class CInstance;

// The lines of a redraw: `drawn` is the laid-out text, `tdc`[k] line k from
// 1 (every line after the first begins with the line feed before it);
// entry 0 and every entry past the last line are empty.
struct CodeBoxLines {
    std::u32string drawn;
    std::vector<std::u32string> tdc;
    std::u32string empty;
    const std::u32string& At(double k) const {
        return k >= 0 && k < double(tdc.size()) ? tdc[size_t(k)] : empty;
    }
};

// The bracket at the cursor and its partner boxed, when line `zc` is the
// cursor's line; drawn before the line's markup.
void Tb_BracketHighlight(CInstance* self, const CodeBoxLines& lines, int zc, CInstance* editor);

// The text selected in any text box (the last one with a selection).
std::u32string Tb_SelectedText(CInstance* self);

// Arrow and debug markers and the outlines of `selected` over line `zc`,
// whose plain text is `plain` and whose markup was just drawn.
void Tb_LineOverlays(CInstance* self, const std::u32string& plain, const std::string& markup, int zc,
                     const std::u32string& selected);

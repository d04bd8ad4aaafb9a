// The editor's code box is a text box in editor mode. What editor mode adds
// to the widget (the scan of the names the program defines, the syntax
// colouring of a line, the bracket and selection marks, Enter on a full
// page, the slides that take the box's text and the program around it that
// an undo state keeps) belongs to the editor, which
// lies above the widgets: it hands its functions over when the app's layers
// are wired, and the box reaches them through the calls below. Before that
// they do nothing.
#pragma once

#include <memory>
#include <string>
#include <vector>

class CInstance;
struct TbStep;

// The whole program around the code box's text, as an undo state keeps it
// beside that text: what the editor holds apart from the box (its slides,
// their count, the one shown). The box never looks inside.
using TbProgram = std::shared_ptr<const void>;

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

struct TbCodeBoxHooks {
    void (*textChanged)(CInstance* self);
    void (*codeScan)(CInstance* self, CInstance* other, CInstance* editor);
    void (*forgetCodeScan)(CInstance* self);
    bool (*editorEnter)(TbStep& s);
    bool (*editorPageNearlyFull)(const TbStep& s);
    bool (*editorOverflow)(TbStep& s);
    void (*colourLine)(CInstance* self);
    void (*bracketHighlight)(CInstance* self, const CodeBoxLines& lines, int zc, CInstance* editor);
    std::u32string (*selectedText)(CInstance* self);
    void (*lineOverlays)(CInstance* self, const std::u32string& plain, const std::string& markup, int zc,
                         const std::u32string& selected);
    TbProgram (*program)(CInstance* self);
    void (*restoreProgram)(CInstance* self, const TbProgram& kept);
};
void Tb_SetCodeBoxHooks(const TbCodeBoxHooks& hooks);

// The box's `text` was just written by an edit or a text it took: the
// editor takes it into its copy and its slides, there and nowhere else.
void Tb_CodeBoxTextChanged(CInstance* self);

// The syntax colouring of `ctext`, the box's line `zc`, into markup in place.
void Tb_ColourCodeLine(CInstance* self);

// The bracket at the cursor and its partner boxed, when line `zc` is the
// cursor's line; drawn before the line's markup.
void Tb_BracketHighlight(CInstance* self, const CodeBoxLines& lines, int zc, CInstance* editor);

// The text selected in any text box (the last one with a selection).
std::u32string Tb_SelectedText(CInstance* self);

// Arrow and debug markers and the outlines of `selected` over line `zc`,
// whose plain text is `plain` and whose markup was just drawn.
void Tb_LineOverlays(CInstance* self, const std::u32string& plain, const std::string& markup, int zc,
                     const std::u32string& selected);

// The program around the box as it stands, for an undo state; null for a box
// that is not the editor's code box.
TbProgram Tb_CodeBoxProgram(CInstance* self);
// Puts a program Tb_CodeBoxProgram gave back around the box, where the one
// there now is another (the slides, their tabs, the slide shown); the box's
// own text and cursor are the caller's to restore. Null puts nothing back.
void Tb_RestoreCodeBoxProgram(CInstance* self, const TbProgram& kept);

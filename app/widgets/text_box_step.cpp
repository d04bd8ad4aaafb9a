// The input engine: the step event of `obj_input_text`. Once a step it turns
// the keyboard, the mouse and the clipboard into at most one action, applies
// it to the text, lays the text out again, keeps the undo history and the
// selection, and runs the cursor's blink. Keys repeat on the runtime's clock
// (`delta_time`): once when pressed, again after 0.38 s, then every 26 ms, at
// most once a step.
//
// A step acts on every key pressed and every character typed since the last
// one, in the order they came (the input layer keeps that order): a key
// pressed and released within a frame acts, two Enters make two lines, and
// a letter typed before an Enter stays on the line before it. Each of them
// is one action, with its own undo record; text put into `keyboard_string`
// by other means goes first.
//
// The editor room runs the editor variant, the run and dialog rooms the
// program variant; elsewhere a widget does nothing. In the editor an Enter in
// a full code box first passes lines on to the next slide, and any other edit
// that leaves the box past a slide passes what is past it on whole; and every
// edit's text, once written, is handed to the editor's slides.
//
// A left press is the box's only when nothing in front of it claimed it
// (Tb_ClaimPress), and it drags only while the box sees it held at every
// step from its own press on.
#include <algorithm>
#include <cmath>
#include <iterator>
#include <map>
#include <vector>

#include "app/base/app_event.h"
#include "app/compiled_code.h"
#include "app/widgets/code_box_hooks.h"
#include "app/widgets/text_box.h"
#include "app/widgets/text_box_step.h"
#include "app/base/game_indices.h"
#include "app/base/runhost_glue.h"
#include "runtime/core/stack_trace.h"
#include "runtime/input/io_state.h"

namespace {

constexpr double kFirstRepeat = 380000;
constexpr double kNextRepeat = 26000;
// The toolbar's undo button in the editor room.
constexpr double kUndoButtonLeft = 960, kUndoButtonRight = 995, kUndoButtonTop = 5, kUndoButtonBottom = 40;
constexpr int kUndoStatesKeptByEditor = 2;

bool HasSelection(const TbStep& s) { return s.selectionEnabled && !Tb_Is(Rh_Get(s.self, g_var_selection_start), 0); }

std::u32string Selected(const TbStep& s) {
    const double a = Rh_Real(s.self, g_var_selection_start_ordered), b = Rh_Real(s.self, g_var_selection_end_ordered);
    if (a < 1 || b <= a) return {};
    return s.text.substr(size_t(a) - 1, size_t(b - a));
}

std::u32string Without(std::u32string text, char32_t dropped) {
    std::u32string kept;
    for (char32_t c : text)
        if (c != dropped) kept.push_back(c);
    return kept;
}

// The last key that went down in this frame; 0 when none did.
int LastPressedKey() {
    int key = 0;
    for (int i = 0; i < g_IOFrameOrder.count; ++i)
        if (g_IOFrameOrder.entries[i].kind == IOInputKind::Key) key = g_IOFrameOrder.entries[i].value;
    return key;
}

// The held key repeats from the last press of the frame; that press is read
// from the frame's order, since a key tapped within the frame is no longer
// `keyboard_key` by the step.
void KeyRepeat(TbStep& s) {
    CInstance* w = s.self;
    Rh_Set(w, g_var_key_pressed, RValue(0));
    if (Rh_True(Rh_Call(s.self, s.other, g_fn_keyboard_check_pressed, {RValue(kKeyAny)})) || LastPressedKey() != 0) {
        Rh_Set(w, g_var_key_pressed_timer, RValue(kFirstRepeat));
        const int pressed = LastPressedKey();
        Rh_Set(w, g_var_key_down, pressed != 0 ? RValue(pressed) : Rh_GetBuiltin(w, g_var_keyboard_key));
        Rh_Set(w, g_var_key_pressed, Rh_Get(w, g_var_key_down));
        return;
    }
    const double timer = Rh_Real(w, g_var_key_pressed_timer) - Rh_Number(Rh_GetBuiltin(w, g_var_delta_time));
    Rh_Set(w, g_var_key_pressed_timer, RValue(timer));
    if (timer <= 0) {
        Rh_Set(w, g_var_key_pressed_timer, RValue(kNextRepeat));
        if (Rh_True(Rh_Call(s.self, s.other, g_fn_keyboard_check, {Rh_Get(w, g_var_key_down)}))) Rh_Set(w, g_var_key_pressed, Rh_Get(w, g_var_key_down));
    }
}

// The mouse in the box's own coordinates: turned back by the widget's angle
// and divided by its scales (the program variant), or simply relative to its
// position in the room (the editor).
void BoxMouse(TbStep& s) {
    CInstance* w = s.self;
    const double x = Rh_Number(Rh_GetBuiltin(w, g_var_x)), y = Rh_Number(Rh_GetBuiltin(w, g_var_y));
    if (s.editor) {
        s.boxX = Rh_Number(Rh_GetBuiltin(w, g_var_mouse_x)) - x;
        s.boxY = Rh_Number(Rh_GetBuiltin(w, g_var_mouse_y)) - y;
        return;
    }
    double dx = Rh_Number(Rh_Call(w, s.other, g_fn_window_mouse_get_x)) - x;
    double dy = Rh_Number(Rh_Call(w, s.other, g_fn_window_mouse_get_y)) - y;
    const double angle = Rh_Number(Rh_GetBuiltin(w, g_var_image_angle));
    if (angle != 0) {
        // Single precision, as the widget has always turned it.
        const float a = float(angle * M_PI / 180), fx = float(dx), fy = float(dy);
        const float turnedX = -fy * std::sin(a) + fx * std::cos(a);
        const float turnedY = fy * std::cos(a) + fx * std::sin(a);
        dx = turnedX, dy = turnedY;
    }
    const double sx = Rh_Number(Rh_GetBuiltin(w, g_var_image_xscale)), sy = Rh_Number(Rh_GetBuiltin(w, g_var_image_yscale));
    s.boxX = sx == 0 ? 0 : dx / sx;
    s.boxY = sy == 0 ? 0 : dy / sy;
}

// Copy puts the selection on the clipboard; the program variant keeps it in
// `clipboard_local` where the system has no clipboard of its own.
void Copy(TbStep& s) {
    const RValue selected = Tb_Text(Selected(s));
    if (s.editor || Tb_Is(Rh_GetBuiltin(s.self, g_var_os_type), 0))
        Rh_Call(s.self, s.other, g_fn_clipboard_set_text, {selected});
    else
        Rh_SetGlobal(g_var_clipboard_local, selected);
}

bool Paste(TbStep& s) {
    CInstance* w = s.self;
    const bool localText = Rh_String(Rh_GetGlobal(g_var_clipboard_local)) != "";
    const double device = Rh_Number(Rh_GetBuiltin(w, s.editor ? g_var_os_device : g_var_os_type));
    if (!((device != 0 && localText) || Rh_True(Rh_Call(s.self, s.other, g_fn_clipboard_has_text, {})))) return false;
    const bool system = s.editor || Tb_Is(Rh_GetBuiltin(w, g_var_os_type), 0);
    std::u32string pasted = Tb_Decode(
        Rh_String(system ? Rh_Call(w, s.other, g_fn_clipboard_get_text) : Rh_GetGlobal(g_var_clipboard_local)));
    pasted = Without(pasted, U'\r');
    if (!s.multiline) pasted = Without(pasted, U'\n');
    s.insert = pasted;
    s.action = kActionPasted;
    return true;
}

// The undo history: the two lists of the widget's variables, and beside
// them, kept here by widget id, the program each state puts back with its
// text (entry i beside entry i; null for the text alone, as in every box but
// the editor's). The lists change only through the calls below, which keep
// the programs in step; lists found of another length (changed by other
// means) take no program back.
std::map<int64_t, std::vector<TbProgram>>& HistoryPrograms() {
    static auto* programs = new std::map<int64_t, std::vector<TbProgram>>;
    return *programs;
}

int64_t WidgetId(CInstance* w) { return int64_t(Rh_Number(Rh_GetBuiltin(w, g_var_id))); }

double HistorySize(CInstance* w) {
    return Rh_Number(Rh_Call(w, w, g_fn_ds_list_size, {Rh_Get(w, g_var_undo_redo_text_list)}));
}

// The programs beside a widget's states, made when `make` and there are
// none (a widget whose states keep no program keeps no entry here).
std::vector<TbProgram>* ProgramsOf(CInstance* w, bool make) {
    auto found = HistoryPrograms().find(WidgetId(w));
    if (found == HistoryPrograms().end()) {
        if (!make) return nullptr;
        found = HistoryPrograms().emplace(WidgetId(w), std::vector<TbProgram>()).first;
    }
    const size_t size = size_t(std::max(0.0, HistorySize(w)));
    if (found->second.size() != size) found->second.assign(size, nullptr);
    return &found->second;
}

void HistoryAdd(CInstance* w, const RValue& text, double cursor, const TbProgram& program) {
    std::vector<TbProgram>* programs = ProgramsOf(w, program != nullptr);
    Rh_Call(w, w, g_fn_ds_list_add, {Rh_Get(w, g_var_undo_redo_text_list), text});
    Rh_Call(w, w, g_fn_ds_list_add, {Rh_Get(w, g_var_undo_redo_cursor_position_list), RValue(cursor)});
    if (programs) programs->push_back(program);
}

// A state no undo reaches, so it keeps no program.
void HistoryInsertFirst(CInstance* w, const RValue& text, const RValue& cursor) {
    std::vector<TbProgram>* programs = ProgramsOf(w, false);
    Rh_Call(w, w, g_fn_ds_list_insert, {Rh_Get(w, g_var_undo_redo_text_list), RValue(0), text});
    Rh_Call(w, w, g_fn_ds_list_insert, {Rh_Get(w, g_var_undo_redo_cursor_position_list), RValue(0), cursor});
    if (programs) programs->insert(programs->begin(), nullptr);
}

void HistoryDelete(CInstance* w, double index) {
    std::vector<TbProgram>* programs = ProgramsOf(w, false);
    Rh_Call(w, w, g_fn_ds_list_delete, {Rh_Get(w, g_var_undo_redo_text_list), RValue(index)});
    Rh_Call(w, w, g_fn_ds_list_delete, {Rh_Get(w, g_var_undo_redo_cursor_position_list), RValue(index)});
    if (programs && index >= 0 && index < double(programs->size())) programs->erase(programs->begin() + long(index));
}

TbProgram HistoryProgram(CInstance* w, double index) {
    const std::vector<TbProgram>* programs = ProgramsOf(w, false);
    return programs && index >= 0 && index < double(programs->size()) ? (*programs)[size_t(index)] : nullptr;
}

// A state restored puts its program back first; the program it leaves goes
// with the state the first undo records for a redo.
void Restore(TbStep& s, double position) {
    CInstance* w = s.self;
    if (s.editor) {
        s.program = Tb_CodeBoxProgram(w);
        Tb_RestoreCodeBoxProgram(w, HistoryProgram(w, position));
    }
    Rh_Set(w, g_var_undo_redo_position, RValue(position));
    s.text = Tb_Decode(Rh_String(Rh_Call(w, s.other, g_fn_ds_list_find_value, {Rh_Get(w, g_var_undo_redo_text_list), RValue(position)})));
    s.cursor = Rh_Number(Rh_Call(w, s.other, g_fn_ds_list_find_value, {Rh_Get(w, g_var_undo_redo_cursor_position_list), RValue(position)}));
    if (s.selectionEnabled) Rh_Set(w, g_var_selection_start, RValue(0));
    s.visibleChange = true;
    s.action = kActionUndoRedo;
}

bool UndoRedo(TbStep& s) {
    CInstance* w = s.self;
    if (Tb_Is(Rh_Get(w, g_var_max_undo_redo_states), 0)) return false;
    const bool pressed = s.pass == TbPass::kMouse && TbPress_New(s);
    bool entered = s.ctrl;
    if (s.editor && !entered && pressed) {
        const double mx = Rh_Number(Rh_GetBuiltin(w, g_var_mouse_x)), my = Rh_Number(Rh_GetBuiltin(w, g_var_mouse_y));
        entered = mx > kUndoButtonLeft && mx < kUndoButtonRight && my > kUndoButtonTop && my < kUndoButtonBottom;
    }
    if (!entered) return false;
    const double position = Rh_Real(w, g_var_undo_redo_position);
    const double size = Rh_Number(Rh_Call(w, s.other, g_fn_ds_list_size, {Rh_Get(w, g_var_undo_redo_text_list)}));
    if (((s.shift && s.key == kKeyZ) || s.key == kKeyY) && position < size - 1) {
        Restore(s, position + 1);
        return true;
    }
    const bool undoAsked = !s.shift && (s.key == kKeyZ || (s.editor && pressed));
    if (undoAsked && position > (s.editor ? kUndoStatesKeptByEditor : 0)) {
        Restore(s, position - 1);
        return true;
    }
    return false;
}

// Delete and Backspace without a selection; with Ctrl they take a word, and
// never a line break.
bool DeleteForward(TbStep& s) {
    if (s.cursor > s.Length()) return false;
    double e = s.cursor;
    if (s.ctrl) {
        while (e <= s.Length()) {
            if (s.At(e) == U'\n' || s.At(e + 1) == U'\n') break;
            if (!Tb_IsWordCharacter(s.At(e)) && Tb_IsWordCharacter(s.At(e + 1))) break;
            e += 1;
        }
    }
    const double count = std::min(e, s.Length()) - s.cursor + 1;
    s.text.erase(size_t(s.cursor) - 1, size_t(count));
    s.visibleChange = true;
    s.action = kActionDeleted;
    return true;
}

bool DeleteBackward(TbStep& s) {
    if (s.cursor <= 1) return false;
    double start = s.cursor - 1;
    if (s.ctrl) {
        while (start > 1) {
            if (s.At(start) == U'\n' || s.At(start - 1) == U'\n') break;
            if (Tb_IsWordCharacter(s.At(start)) && !Tb_IsWordCharacter(s.At(start - 1))) break;
            start -= 1;
        }
    }
    s.text.erase(size_t(start) - 1, size_t(s.cursor - start));
    s.cursor = start;
    s.action = kActionDeleted;
    return true;
}

void Dispatch(TbStep& s) {
    CInstance* w = s.self;
    const int key = s.key;
    if (s.pass == TbPass::kTyped) {
        s.insert = Without(s.typed, char32_t(127));
        if (!s.insert.empty()) s.action = kActionTyped;
        return;
    }
    if (HasSelection(s) && s.ctrl && (key == kKeyC || key == kKeyX)) {
        Copy(s);
        if (key == kKeyX) {
            s.action = kActionCut;
            return;
        }
    }
    if (key == kKeyTab && s.editor) {
        s.insert = U"    ";
        s.action = kActionTabOrEnter;
        return;
    }
    if (UndoRedo(s)) return;
    if (s.selectionEnabled && s.ctrl && key == kKeyA) {
        Rh_Set(w, g_var_selection_start, RValue(1));
        s.cursor = s.Length() + 1;
        s.selectionSet = true;
        s.action = kActionCursorMoved;
        return;
    }
    const bool mouse = s.pass == TbPass::kMouse;
    const bool pressed = mouse && TbPress_New(s);
    if (pressed) {
        Rh_Set(w, g_var_mouse_press_taken, RValue(true));
        Rh_Set(w, g_var_mouse_press_watched, RValue(double(g_IOFrame.ioFrameCount)));
    }
    // Only a press this box took drags: a button still held from a press on
    // something else (a palette item above the box, a screen's button before
    // the room came back) would move the cursor and select.
    const bool dragged = mouse && s.selectionEnabled && Tb_Flag(w, g_var_mouse_press_taken) &&
                         Rh_True(Rh_Call(s.self, s.other, g_fn_mouse_check_button, {RValue(1)})) &&
                         (s.boxX != Rh_Real(w, g_var_m_x_previous) || s.boxY != Rh_Real(w, g_var_m_y_previous));
    const bool verticalKey =
        s.multiline && (key == kKeyUp || key == kKeyDown || key == kKeyPageUp || key == kKeyPageDown);
    if (pressed || dragged || verticalKey) {
        TbCursor_Place(s);
        Rh_Set(w, g_var_m_x_previous, RValue(s.boxX));
        Rh_Set(w, g_var_m_y_previous, RValue(s.boxY));
        s.action = kActionCursorMoved;
        return;
    }
    if (Tb_Flag(w, g_var_clipboard_pasting_enabled) && s.ctrl && key == kKeyV && Paste(s)) return;
    if (s.multiline && key == kKeyEnter) {
        // A full code box passes its overflow to the next slide first; when
        // it shows that slide the line break has nowhere to go.
        if (s.editor && Tb_EditorEnter(s)) {
            s.action = kActionTabOrEnter;
            return;
        }
        s.insert = s.editor && s.cursor == 1 ? U" \n" : U"\n";
        s.action = kActionTabOrEnter;
        return;
    }
    if (key == kKeyDelete) {
        if (HasSelection(s)) {
            s.action = kActionDeleted;
            return;
        }
        if (DeleteForward(s)) return;
    }
    if (key == kKeyBackspace) {
        if (HasSelection(s)) {
            s.action = kActionDeleted;
            return;
        }
        if (DeleteBackward(s)) return;
    }
    if (key == kKeyHome || key == kKeyEnd || key == kKeyRight || key == kKeyLeft) {
        TbCursor_Move(s);
        s.action = kActionCursorMoved;
        return;
    }
    // Anything else types: the characters are passes of their own.
}

// A replaced selection goes first, then the new text, then whatever passes
// the length limit: the newest characters are the ones refused.
void ApplyEdit(TbStep& s) {
    CInstance* w = s.self;
    if (HasSelection(s)) {
        const double a = Rh_Real(w, g_var_selection_start_ordered), b = Rh_Real(w, g_var_selection_end_ordered);
        if (a >= 1 && b > a) s.text.erase(size_t(a) - 1, size_t(b - a));
        s.cursor = a;
        Rh_Set(w, g_var_selection_start, RValue(0));
        s.visibleChange = true;
    }
    if (!s.insert.empty()) {
        const size_t at = size_t(std::clamp(s.cursor, 1.0, s.Length() + 1)) - 1;
        s.text.insert(at, s.insert);
        s.cursor = double(at + 1) + double(s.insert.size());
    }
    const RValue maxLength = Rh_Get(w, g_var_max_length);
    if (!Tb_Is(maxLength, -1) && s.Length() > Rh_Number(maxLength)) {
        const double excess = s.Length() - Rh_Number(maxLength);
        s.cursor = std::max(1.0, s.cursor - excess);
        s.text.erase(size_t(s.cursor) - 1, size_t(excess));
    }
}

// The editor never undoes into its first states: a state it must reach is
// brought past them by padding the history in front until the position is
// `reach`. What pads it is never shown.
void PadEditorHistory(TbStep& s, double reach) {
    CInstance* w = s.self;
    const RValue texts = Rh_Get(w, g_var_undo_redo_text_list);
    const RValue cursors = Rh_Get(w, g_var_undo_redo_cursor_position_list);
    const bool empty = HistorySize(w) < 1;
    const RValue padText = empty ? Tb_Text(s.text) : Rh_Call(w, s.other, g_fn_ds_list_find_value, {texts, RValue(0)});
    const RValue padCursor = empty ? RValue(s.cursor) : Rh_Call(w, s.other, g_fn_ds_list_find_value, {cursors, RValue(0)});
    for (double position = Rh_Real(w, g_var_undo_redo_position); position < reach; position += 1) {
        HistoryInsertFirst(w, padText, padCursor);
        Rh_Set(w, g_var_undo_redo_position, RValue(position + 1));
    }
}

// A text that arrives whole (work given back after a crash, an opened
// project) would stand among the first states and no undo could bring it
// back after the next edit, so it comes after them.
void KeepArrivedTextUndoable(TbStep& s) {
    if (!s.editor || s.text.empty() || Tb_Is(Rh_Get(s.self, g_var_max_undo_redo_states), 0)) return;
    PadEditorHistory(s, kUndoStatesKeptByEditor);
}

// The undo history records the text as it was before a run of actions of one
// kind, so the run undoes in one go. An edit of the whole program is a step
// of its own: it always records the text and the program it found, and the
// action after it records again.
void RecordUndo(TbStep& s) {
    CInstance* w = s.self;
    const RValue limit = Rh_Get(w, g_var_max_undo_redo_states);
    const int previousAction = int(Rh_Real(w, g_var_action_previous));
    if (Tb_Is(limit, 0)) return;
    if (previousAction == kActionArrivalOwed && s.action == kActionSetFromOutside) {
        Rh_Set(w, g_var_action_previous, RValue(kActionNone));
        return;
    }
    const double cursorBefore = Rh_Real(w, g_var_cursor_position_previous);
    if (!s.wholeProgram) {
        if (s.action == previousAction) return;
        if (s.action == kActionCursorMoved && s.cursor == cursorBefore) return;
        if (s.action == kActionTransformed) return;
    }
    const bool afterUndo = !s.wholeProgram &&
                           ((s.action == kActionCursorMoved && previousAction == kActionUndoRedo) ||
                            (s.action == kActionUndoRedo && previousAction == kActionCursorMoved));
    if (!afterUndo) {
        double position = Rh_Real(w, g_var_undo_redo_position);
        if (s.action == kActionUndoRedo) {
            position -= 1;
        } else {
            for (double last = HistorySize(w) - 1; last >= 0 && last + 1 != position; last -= 1) HistoryDelete(w, last);
        }
        const TbProgram program = !s.editor ? nullptr : s.program ? s.program : Tb_CodeBoxProgram(w);
        HistoryAdd(w, Tb_Text(s.before), cursorBefore, program);
        if (!Tb_Is(limit, -1)) {
            while (HistorySize(w) > Rh_Number(limit)) {
                HistoryDelete(w, 0);
                position -= 1;
            }
        }
        Rh_Set(w, g_var_undo_redo_position, RValue(position + 1));
        // Even the first edit of an empty box, when it reaches other slides.
        if (s.wholeProgram && s.editor) PadEditorHistory(s, kUndoStatesKeptByEditor + 1);
    }
    int recorded = s.action;
    if (s.wholeProgram)
        recorded = Rh_Get(w, g_var_text_change_from_outside).Kind() == VALUE_STRING ? kActionArrivalOwed : kActionNone;
    Rh_Set(w, g_var_action_previous, RValue(recorded));
}

void EditorTail(TbStep& s) {
    CInstance* w = s.self;
    std::u32string drawn = Tb_Get32(w, g_var_text_draw);
    if (!drawn.empty() && drawn[0] == U'\n') {
        drawn[0] = U' ';
        Rh_Set(w, g_var_text_draw, Tb_Text(drawn));
    }
    const double pulse = Rh_Real(w, g_var_u_alpha);
    if (pulse > 1 || pulse < 0) Rh_Set(w, g_var_u_up, RValue(Tb_Is(Rh_Get(w, g_var_u_up), 1) ? 0 : 1));
    Rh_Set(w, g_var_u_alpha, RValue(pulse + (Tb_Is(Rh_Get(w, g_var_u_up), 1) ? -0.1 : 0.1)));
}


// A character of the frame's order typed onto `text` as the input layer keeps
// the string: a Backspace's takes the last one back, other controls none.
void TypeInto(std::u32string& text, int value) {
    if (value == 8) {
        if (!text.empty()) text.pop_back();
    } else if (value >= 32) {
        text.push_back(char32_t(value));
    }
}

// The step's passes, in the order the user made them: text already waiting
// in `keyboard_string` first, then the frame's keys, its typed characters
// (runs of them joined) and its first left press, which is also where a
// drag is followed; without a press that pass comes first. A held key's
// repeat comes last. When `keyboard_string` no longer ends with what the
// frame typed (another widget took it, a program set it), the string is
// typed as it is and the frame's characters are left out, so nothing is
// typed twice. A step after one that took the frame's input takes only
// what waits in the string.
std::vector<TbStepPass> Passes(CInstance* self, int repeatKey, bool ctrl, bool shift, bool frameTaken) {
    const std::u32string waiting = Tb_Decode(Rh_String(Rh_GetBuiltin(self, g_var_keyboard_string)));
    if (frameTaken) {
        std::vector<TbStepPass> passes;
        if (!waiting.empty()) passes.push_back({TbPass::kTyped, 0, false, false, waiting});
        passes.push_back({TbPass::kMouse, 0, ctrl, shift, {}});
        return passes;
    }
    const IOInputOrder& order = g_IOFrameOrder;
    std::u32string framed;  // what the frame added to the string, as the input layer keeps it
    bool frameKeys = false, framePress = false;
    for (int i = 0; i < order.count; ++i) {
        const IOInputEntry& e = order.entries[i];
        if (e.kind == IOInputKind::Key) frameKeys = true;
        if (e.kind == IOInputKind::MousePress && e.value == 1) framePress = true;
        if (e.kind == IOInputKind::Character) TypeInto(framed, e.value);
    }
    const bool ordered = waiting.size() >= framed.size() &&
                         waiting.compare(waiting.size() - framed.size(), framed.size(), framed) == 0;
    std::vector<TbStepPass> passes;
    auto typed = [&](std::u32string text) {
        if (!text.empty()) passes.push_back({TbPass::kTyped, 0, false, false, std::move(text)});
    };
    typed(ordered ? waiting.substr(0, waiting.size() - framed.size()) : waiting);
    if (!framePress) passes.push_back({TbPass::kMouse, 0, ctrl, shift, {}});
    std::u32string run;
    bool pressSeen = false;
    for (int i = 0; i < order.count; ++i) {
        const IOInputEntry& e = order.entries[i];
        if (e.kind == IOInputKind::Character) {
            // A Backspace's character is its key's business.
            if (ordered && e.value >= 32) run.push_back(char32_t(e.value));
            continue;
        }
        if (e.kind == IOInputKind::MousePress && (e.value != 1 || pressSeen)) continue;
        typed(std::move(run));
        run.clear();
        if (e.kind == IOInputKind::Key) {
            passes.push_back({TbPass::kKey, e.value, (e.modifiers & IO_ORDER_CONTROL) != 0,
                              (e.modifiers & IO_ORDER_SHIFT) != 0, {}});
        } else {
            pressSeen = true;
            passes.push_back({TbPass::kMouse, 0, ctrl, shift, {}});
        }
    }
    typed(std::move(run));
    if (!frameKeys && repeatKey != 0) passes.push_back({TbPass::kKey, repeatKey, ctrl, shift, {}});
    return passes;
}

// Passes that came after one that has the text replaced at the next step (an
// Enter that moves lines to the next page), or after the step's first edit
// on a nearly full page: they act at the next step, before its own. Kept by widget id, so a widget made anew at the same
// address never inherits them.
struct TbDeferred {
    int hold = 0;  // steps to let go by first, for the page's lines to be drawn again
    std::vector<TbStepPass> passes;
};
std::map<int64_t, TbDeferred>& Deferred() {
    static std::map<int64_t, TbDeferred> passes;
    return passes;
}

// The box and the input frame whose keys, characters and press a step took
// last. A box switched on within a frame (a press into the code, an item's
// insert) runs a step at once, which takes what the frame gathered after the
// press; its own step later in that frame must not act on it again. One box
// has the keyboard at a time, so one record does.
struct TbFrameTaken {
    int64_t box = -1;
    int32_t frame = -1;
};
TbFrameTaken g_frameTaken;

// One action of the step, from the outside change or one pass.
void Act(TbStep& s) {
    CInstance* self = s.self;
    if (s.action != kActionNone) {
        const bool edits = s.action != kActionCursorMoved && s.action != kActionTransformed;
        if (edits) ApplyEdit(s);
        // Enter passes its own lines on, before its line break goes in; a
        // state undone or redone was a text the box held, within a slide.
        if (s.editor && s.multiline && edits && s.action != kActionTabOrEnter && s.action != kActionUndoRedo &&
            Tb_EditorOverflow(s))
            s.visibleChange = true;
        if (s.action != kActionCursorMoved) {
            TbLines_Build(s);
        } else {
            TbLines_CursorLine(s);
        }
        TbLines_Measure(s);
        RecordUndo(s);
        TbSelection_Update(s);
        if (s.cursor != Rh_Real(self, g_var_cursor_position_previous)) {
            s.visibleChange = true;
            Rh_Set(self, g_var_cursor_position_previous, RValue(s.cursor));
        }
        if (s.multiline && s.cursor < 0) s.cursor = -s.cursor + 1;
        Rh_Set(self, g_var_update_surfaces, RValue(true));
        Rh_Set(self, g_var_text, Tb_Text(s.text));
        Rh_Set(self, g_var_cursor_position, RValue(s.cursor));
        if (s.editor && edits) Tb_CodeBoxTextChanged(self);
    }
}

}  // namespace

void Tb_Step(CInstance* self, CInstance* other) {
    const double room = Rh_Number(Rh_GetBuiltin(self, g_var_room));
    TbStep base;
    base.self = self;
    base.other = other;
    base.editor = room == kRoomEditor;
    if (!base.editor && room != kRoomMain && room != kRoomDialog) return;
    base.multiline = Tb_Flag(self, g_var_multiline);
    base.selectionEnabled = Tb_Flag(self, g_var_selection_enabled);
    const bool enabled = Tb_Flag(self, g_var_enabled);
    const int64_t id = int64_t(Rh_Number(Rh_GetBuiltin(self, g_var_id)));
    base.frameTaken = g_frameTaken.box == id && g_frameTaken.frame == g_IOFrame.ioFrameCount;
    // The box's press stays its own while it sees it held at every step. A
    // step missed (the room was left behind) lets go of it: the button held
    // now may have gone down anywhere meanwhile. (Written only while a press
    // is held, so an idle box changes nothing the editor's rest compares.)
    if (Tb_Flag(self, g_var_mouse_press_taken)) {
        const double frame = double(g_IOFrame.ioFrameCount);
        if (!enabled || !Rh_True(Rh_Call(self, other, g_fn_mouse_check_button, {RValue(1)})) ||
            Rh_Real(self, g_var_mouse_press_watched) < frame - 1)
            Rh_Set(self, g_var_mouse_press_taken, RValue(false));
        else
            Rh_Set(self, g_var_mouse_press_watched, RValue(frame));
    }
    if (enabled) {
        KeyRepeat(base);
        BoxMouse(base);
    }
    Rh_Call(self, other, g_fn_draw_set_font, {Rh_Get(self, g_var_font)});
    const bool ctrl = Rh_True(Rh_Call(self, other, g_fn_keyboard_check, {RValue(kKeyControl)}));
    const bool shift = Rh_True(Rh_Call(self, other, g_fn_keyboard_check, {RValue(kKeyShift)}));
    // A fresh step's values for each action, the widget's state read again.
    auto fresh = [&](const TbStepPass& pass) {
        TbStep s = base;
        s.text = Tb_Get32(self, g_var_text);
        s.cursor = Rh_Real(self, g_var_cursor_position);
        if (!Tb_Is(Rh_Get(self, g_var_max_undo_redo_states), 0)) s.before = s.text;
        s.pass = pass.kind;
        s.key = pass.key;
        s.ctrl = pass.ctrl;
        s.shift = pass.shift;
        s.typed = pass.typed;
        return s;
    };
    bool visibleChange = false, acted = false;

    TbStep s = fresh({TbPass::kKey, int(Rh_Real(self, g_var_key_pressed)), ctrl, shift, {}});
    const RValue fromOutside = Rh_Get(self, g_var_text_change_from_outside);
    if (fromOutside.Kind() == VALUE_STRING) {
        s.text = Tb_Decode(Rh_String(fromOutside));
        Rh_Set(self, g_var_text_change_from_outside, RValue(false));
        if (Tb_Is(Rh_Get(self, g_var_cursor_special), 0)) s.cursor = s.Length() + 1;
        Rh_Set(self, g_var_cursor_special, RValue(0));
        if (s.selectionEnabled) Rh_Set(self, g_var_selection_start, RValue(0));
        s.visibleChange = true;
        s.action = kActionSetFromOutside;
    } else if (Tb_Flag(self, g_var_transformation_was_changed)) {
        Rh_Set(self, g_var_transformation_was_changed, RValue(false));
        s.action = kActionTransformed;
    }
    if (s.action != kActionNone) {
        Act(s);
        if (s.action == kActionSetFromOutside) KeepArrivedTextUndoable(s);
        visibleChange = s.visibleChange;
        acted = true;
    }
    TbDeferred waiting;
    if (auto found = Deferred().find(id); found != Deferred().end()) {
        waiting = std::move(found->second);
        Deferred().erase(found);
    }
    if (enabled) {
        // Input that came in the frame of an outside change is not lost to it.
        std::vector<TbStepPass> passes =
            Passes(self, int(Rh_Real(self, g_var_key_pressed)), ctrl, shift, base.frameTaken);
        g_frameTaken = {id, g_IOFrame.ioFrameCount};
        passes.insert(passes.begin(), std::make_move_iterator(waiting.passes.begin()),
                      std::make_move_iterator(waiting.passes.end()));
        bool edited = false;
        auto defer = [&](size_t from, int hold) {
            TbDeferred& later = Deferred()[id];
            later.hold = hold;
            later.passes.assign(std::make_move_iterator(passes.begin() + long(from)),
                                std::make_move_iterator(passes.end()));
        };
        if (waiting.hold > 0) {
            defer(0, waiting.hold - 1);
            passes.clear();
        }
        for (size_t i = 0; i < passes.size(); ++i) {
            TbStep p = fresh(passes[i]);
            if (edited && base.editor && base.multiline && Tb_EditorPageNearlyFull(p)) {
                defer(i, 1);
                break;
            }
            Dispatch(p);
            Act(p);
            visibleChange = visibleChange || p.visibleChange;
            acted = acted || p.action != kActionNone;
            edited = edited || (p.action != kActionNone && p.action != kActionCursorMoved);
            const bool replaced = Rh_Get(self, g_var_text_change_from_outside).Kind() == VALUE_STRING;
            if (replaced && i + 1 < passes.size()) {
                defer(i + 1, 2);
                break;
            }
        }
    }
    // Every character waiting was typed by one of the passes.
    if (acted || enabled) Rh_SetBuiltin(self, g_var_keyboard_string, Rh_Text(""));

    if (Tb_Flag(self, g_var_enabled)) {
        Rh_Set(self, g_var_enabled_step, RValue(Rh_Real(self, g_var_enabled_step) + 1));
        const double time = Rh_Real(self, g_var_cursor_time);
        const double timer = Rh_Real(self, g_var_cursor_timer) - Rh_Number(Rh_GetBuiltin(self, g_var_delta_time));
        Rh_Set(self, g_var_cursor_timer, RValue(timer <= -time || visibleChange ? time : timer));
    }
    if (base.editor) EditorTail(base);
}

void Tb_ForgetUndoHistory(CInstance* self) {
    Rh_Call(self, self, g_fn_ds_list_clear, {Rh_Get(self, g_var_undo_redo_text_list)});
    Rh_Call(self, self, g_fn_ds_list_clear, {Rh_Get(self, g_var_undo_redo_cursor_position_list)});
    Rh_Set(self, g_var_undo_redo_position, RValue(0));
    HistoryPrograms().erase(WidgetId(self));
}

namespace {
// The input frame whose left press something in front of the boxes took.
int32_t g_claimedPressFrame = -1;
}  // namespace

void Tb_ClaimPress() { g_claimedPressFrame = g_IOFrame.ioFrameCount; }

bool Tb_PressClaimed() { return g_claimedPressFrame == g_IOFrame.ioFrameCount; }

bool TbPress_New(const TbStep& s) {
    return !s.frameTaken && !Tb_PressClaimed() &&
           Rh_True(Rh_Call(s.self, s.other, g_fn_mouse_check_button_pressed, {RValue(1)}));
}

APP_EVENT(kxl_Object_obj_input_text_Step_0) {
    ArrayOwnerScope owner;
    Tb_Step(self, other);
}

void Tb_ForgetPendingInput(CInstance* box) {
    IO_DropPendingInput();
    if (!box) return;
    Rh_Set(box, g_var_key_pressed, RValue(0));
    Rh_Set(box, g_var_key_pressed_timer, RValue(-1));
    Rh_Set(box, g_var_key_down, RValue(-1));
}

std::u32string Tb_TypedAfterFramePress() {
    const IOInputOrder& order = g_IOFrameOrder;
    std::u32string typed;
    bool pressed = false;
    for (int i = 0; i < order.count; ++i) {
        const IOInputEntry& e = order.entries[i];
        if (e.kind == IOInputKind::MousePress && e.value == 1) pressed = true;
        if (pressed && e.kind == IOInputKind::Character) TypeInto(typed, e.value);
    }
    return typed;
}

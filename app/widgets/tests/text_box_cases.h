// Cases of keys on a text box, run one after another in one run: each case
// gives a box its text and cursor from outside (with `cursor_special`, which
// keeps the cursor where the case put it), taps its keys, each with its
// modifiers held around it in frames of their own, and reads the text, the
// cursor, the selection and the clipboard back.
#pragma once

#include "app/compiled_code.h"
#include "app/widgets/tests/text_box_run_support.h"

namespace text_box_test {

struct Tap {
    SDL_Scancode key;
    bool ctrl = false, shift = false;
    const char* typed = nullptr;  // typed text instead of a key
};
inline Tap K(SDL_Scancode key) { return {key}; }
inline Tap Ctrl(SDL_Scancode key) { return {key, true}; }
inline Tap Shift(SDL_Scancode key) { return {key, false, true}; }
inline Tap Typed(const char* text) { return {SDL_SCANCODE_UNKNOWN, false, false, text}; }

struct Case {
    const char* what;
    bool multiline;
    const char* text;
    double cursor;
    std::vector<Tap> taps;
    const char* expectText;
    double expectCursor;
    double selectionStart = 0, selectionEnd = 0;  // ordered; 0, 0: none
    const char* clipboard = nullptr;        // the clipboard's text before the keys
    const char* expectClipboard = nullptr;  // and after them
    bool pasting = true;                    // `clipboard_pasting_enabled`
};

constexpr SDL_Scancode kDel = SDL_SCANCODE_DELETE, kBack = SDL_SCANCODE_BACKSPACE, kLeft = SDL_SCANCODE_LEFT,
                       kRight = SDL_SCANCODE_RIGHT, kHome = SDL_SCANCODE_HOME, kEnd = SDL_SCANCODE_END,
                       kUp = SDL_SCANCODE_UP, kDown = SDL_SCANCODE_DOWN;

struct Seen {
    std::string text;
    double cursor = 0, selectionStart = 0, start = 0, end = 0;
    std::string clipboard;
};

inline void RunCases(TextBoxRun& run, std::vector<Case> cases) {
    std::map<int, std::function<void()>> at;
    RValue single, multi;
    std::vector<Seen> seen(cases.size());
    at[0] = [&] {
        single = TextBoxRun::SingleLine();
        multi = TextBoxRun::MultiLine();
    };
    int f = 2;
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        at[f] = [&, i] {
            const Case& k = cases[i];
            const RValue& w = k.multiline ? multi : single;
            TextBoxRun::Enable(w);
            Rh_Set(Rh_InstanceOf(w), g_var_cursor_special, RValue(1));
            Rh_Set(Rh_InstanceOf(w), g_var_cursor_position, RValue(k.cursor));
            TextBoxRun::SetText(w, k.text);
            Rh_Set(Rh_InstanceOf(w), g_var_clipboard_pasting_enabled, RValue(k.pasting));
            if (k.clipboard) Rh_Call(nullptr, nullptr, g_fn_clipboard_set_text, {Rh_Text(k.clipboard)});
        };
        f += 2;
        for (const Tap& t : c.taps) {
            if (t.typed) {
                at[f] = [t] { TextBoxRun::Type(t.typed); };
                f += 2;
                continue;
            }
            at[f] = [t] {
                if (t.ctrl) TextBoxRun::Key(SDL_SCANCODE_LCTRL, true);
                if (t.shift) TextBoxRun::Key(SDL_SCANCODE_LSHIFT, true);
            };
            at[f + 1] = [t] { TextBoxRun::Key(t.key, true); };
            at[f + 2] = [t] { TextBoxRun::Key(t.key, false); };
            at[f + 3] = [t] {
                if (t.ctrl) TextBoxRun::Key(SDL_SCANCODE_LCTRL, false);
                if (t.shift) TextBoxRun::Key(SDL_SCANCODE_LSHIFT, false);
            };
            f += 4;
        }
        at[f] = [&, i] {
            const RValue& w = cases[i].multiline ? multi : single;
            Seen& s = seen[i];
            s.text = TextBoxRun::TextOf(w);
            s.cursor = TextBoxRun::Var(w, g_var_cursor_position);
            s.selectionStart = TextBoxRun::Var(w, g_var_selection_start);
            s.start = TextBoxRun::Var(w, g_var_selection_start_ordered);
            s.end = TextBoxRun::Var(w, g_var_selection_end_ordered);
            s.clipboard = Rh_String(Rh_Call(nullptr, nullptr, g_fn_clipboard_get_text));
        };
        f += 1;
    }
    run.Play(f + 1, at);
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        const Seen& s = seen[i];
        SCOPED_TRACE(c.what);
        EXPECT_EQ(s.text, c.expectText);
        EXPECT_EQ(s.cursor, c.expectCursor);
        if (c.selectionStart == 0) {
            EXPECT_EQ(s.selectionStart, 0) << "no selection";
        } else {
            EXPECT_NE(s.selectionStart, 0) << "a selection";
            EXPECT_EQ(s.start, c.selectionStart);
            EXPECT_EQ(s.end, c.selectionEnd);
        }
        if (c.expectClipboard) {
            EXPECT_EQ(s.clipboard, c.expectClipboard);
        }
    }
}


}  // namespace text_box_test

// Key and mouse state phrases, note, sound and font names and the loop
// marker: each multi-word name the language offers becomes one token, a
// built-in sound becomes the index of its asset.
#include <array>
#include <cstddef>
#include <string>
#include <vector>

#include "app/interpreter/key_names.h"
#include "app/interpreter/note_and_constant_names.h"
#include "app/interpreter/tokenizer.h"
#include "app/interpreter/tokenizer_text.h"

namespace {

constexpr TokRule kWheel[] = {
    {"rotella_del_mouse in su", "rotella_del_mouse_in_su"},
    {"rotella_del_mouse in giu", "rotella_del_mouse_in_giu"},
    {"rotella_del_mouse in giù", "rotella_del_mouse_in_giu"},
};

// The spoken sharps and flats, joined in the order of their list.
constexpr size_t kJoinedNotes = [] {
    size_t count = 0;
    for (const NoteName& note : kNoteNames) count += note.joined;
    return count;
}();
constexpr std::array<TokRule, kJoinedNotes> kNoteJoins = [] {
    std::array<TokRule, kJoinedNotes> rules{};
    size_t k = 0;
    for (const NoteName& note : kNoteNames)
        if (note.joined) rules[k++] = {note.spoken, note.name};
    return rules;
}();

// The find texts of the built-in sounds; the asset is the find text with
// each space written "_".
constexpr const char* kBuiltInSounds[] = {
    "suono beep1", "suono beep2", "suono beep3",  "suono bau",    "suono miao",
    "suono squit", "suono hiho",  "suono hiii",   "suono driiin", "suono quack",
    "suono ok",    "suono errore", "suono muu",   "suono huahah", "suono nota piano",
};

constexpr TokRule kFontNames[] = {
    {"global.font", "global.font.ttf"},
    {"Verdana", "Verdana.ttf"},
    {"Times _new Roman", "Times_new_Roman.ttf"},
    {"Tahoma", "Tahoma.ttf"},
    {"Comic Sans", "Comic_Sans.ttf"},
    {"Brush Script", "Brush_Script.ttf"},
    {"Old English Text", "Old_English_Text.ttf"},
    {"Chiller", "Chiller.ttf"},
    {"Stencil", "Stencil.ttf"},
    {"Gigi", "Gigi.ttf"},
    {"Bauhaus 93", "Bauhaus_93.ttf"},
};

constexpr TokRule kLoopMarker[] = {
    {"CICLO CONTINUO", "CICLO_CONTINUO "},
};

// The 144 key and button rules, expanded once from their two lists: state
// forms outer, keys inner, "tasto " + key + " " + state.
struct KeyStateRules {
    std::vector<std::string> texts;
    std::vector<TokRule> rules;
    KeyStateRules() {
        for (const KeyStateName& state : kKeyStateNames)
            for (const KeyName& key : kKeyNames)
                for (std::string_view spoken : {key.spoken, key.alsoSpoken}) {
                    if (spoken.empty()) continue;
                    texts.push_back(std::string("tasto ").append(spoken).append(" ").append(state.spoken));
                    texts.push_back(std::string("tasto_").append(key.name).append("_").append(state.name));
                }
        for (size_t k = 0; k < texts.size(); k += 2) rules.push_back({texts[k], texts[k + 1]});
    }
};

}  // namespace

std::span<const TokRule> Tokenizer_KeyStateRules() {
    static const KeyStateRules table;
    return table.rules;
}

void Tokenizer_KeyStates(std::string& message) {
    Tok_ApplyRules(message, Tokenizer_KeyStateRules());
    Tok_ApplyRules(message, kWheel);
}

void Tokenizer_NotesSoundsFonts(std::string& message,
                                const std::function<std::string(const std::string&)>& soundIndexText) {
    Tok_ApplyRules(message, kNoteJoins);
    for (const char* sound : kBuiltInSounds) {
        std::string asset = sound;
        for (char& c : asset)
            if (c == ' ') c = '_';
        std::string replacement = soundIndexText ? soundIndexText(asset) : "-1";
        Tok_ReplaceFirst(replacement, "ref sound", "");
        Tok_ReplaceAll(message, sound, replacement);
    }
    Tok_ApplyRules(message, kFontNames);
    Tok_ApplyRules(message, kLoopMarker);
}

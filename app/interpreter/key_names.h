// The keys and mouse buttons a program names in its state phrases ("tasto
// invio è premuto"), with the states it asks of them. One list for all who
// read them: the tokenizer's joins, an expression's operands and the name
// resolver of texts.
#pragma once

#include <string_view>

// A key's name, as a token holds it between "tasto_" and its state, and the
// code the input builtins take: a Windows virtual-key code, or for a mouse
// button 1 left, 2 right, 3 middle.
struct KeyName {
    std::string_view name;
    std::string_view spoken;  // as a program writes it after "tasto "
    // A second way to write it, or empty: "freccia giù" with its accent is
    // joined into the same name as "freccia giu".
    std::string_view alsoSpoken;
    int code;
    bool mouse;
};

// In the order the tokenizer joins them.
inline constexpr KeyName kKeyNames[] = {
    {"invio", "invio", "", 13, false},
    {"barra_spaziatrice", "barra spaziatrice", "", 32, false},
    {"ctrl", "ctrl", "", 17, false},
    {"alt", "alt", "", 18, false},
    {"freccia_su", "freccia su", "", 38, false},
    {"freccia_giu", "freccia giu", "freccia giù", 40, false},
    {"freccia_destra", "freccia destra", "", 39, false},
    {"freccia_sinistra", "freccia sinistra", "", 37, false},
    {"1", "1", "", '1', false}, {"2", "2", "", '2', false}, {"3", "3", "", '3', false},
    {"4", "4", "", '4', false}, {"5", "5", "", '5', false}, {"6", "6", "", '6', false},
    {"7", "7", "", '7', false}, {"8", "8", "", '8', false}, {"9", "9", "", '9', false},
    {"0", "0", "", '0', false},
    {"Q", "Q", "", 'Q', false}, {"W", "W", "", 'W', false}, {"E", "E", "", 'E', false},
    {"R", "R", "", 'R', false}, {"T", "T", "", 'T', false}, {"Y", "Y", "", 'Y', false},
    {"U", "U", "", 'U', false}, {"I", "I", "", 'I', false}, {"O", "O", "", 'O', false},
    {"P", "P", "", 'P', false}, {"A", "A", "", 'A', false}, {"S", "S", "", 'S', false},
    {"D", "D", "", 'D', false}, {"F", "F", "", 'F', false}, {"G", "G", "", 'G', false},
    {"H", "H", "", 'H', false}, {"J", "J", "", 'J', false}, {"K", "K", "", 'K', false},
    {"L", "L", "", 'L', false}, {"Z", "Z", "", 'Z', false}, {"X", "X", "", 'X', false},
    {"C", "C", "", 'C', false}, {"V", "V", "", 'V', false}, {"B", "B", "", 'B', false},
    {"N", "N", "", 'N', false}, {"M", "M", "", 'M', false},
    {"sinistro_del_mouse", "sinistro_del_mouse", "", 1, true},
    {"destro_del_mouse", "destro_del_mouse", "", 2, true},
    {"centrale_del_mouse", "centrale_del_mouse", "", 3, true},
};

// The three states: held, pressed in this step, released in this step. A
// state's name follows the key's in a token: "tasto_invio_e_premuto".
struct KeyStateName {
    enum State { Held, Pressed, Released };
    std::string_view name;
    std::string_view spoken;  // as a program writes it after the key
    State state;
};

inline constexpr KeyStateName kKeyStateNames[] = {
    {"e_premuto", "è premuto", KeyStateName::Held},
    {"e_stato_premuto", "è stato premuto", KeyStateName::Pressed},
    {"e_stato_rilasciato", "è stato rilasciato", KeyStateName::Released},
};

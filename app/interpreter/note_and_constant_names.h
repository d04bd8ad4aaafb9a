// The language's names for notes, mathematical constants and fractions, and
// the text each stands for. One list for all who read them: the tokenizer's
// joins and fold, an expression's operands, the name resolver of texts, and
// the editor's piano.
#pragma once

#include <string_view>

// A note's value is the ratio of its frequency in whole hertz (131, 139, 147,
// 156, 165, 175, 185, 196, 208, 220, 233, 247 for the twelve steps from Do)
// to Do's, with at most 16 significant digits. A sharp and the flat of the
// step above are one key and share its value; there is no sharp of Mi or Si
// and no flat of Fa or Do.
struct NoteName {
    enum Step { Natural, Sharp, Flat };
    std::string_view name;    // as a token holds it
    std::string_view spoken;  // as a program writes it and the piano labels its key
    std::string_view ratio;
    Step step;
    // The tokenizer joins the spoken form into the name. "Sol bemolle" it
    // leaves apart, so written out it reads as the note "Sol" and the word
    // "bemolle"; only the joined form names the flat.
    bool joined;
};

inline constexpr NoteName kNoteNames[] = {
    {"Do", "Do", "1", NoteName::Natural, false},
    {"Do_diesis", "Do diesis", "1.061068702290076", NoteName::Sharp, true},
    {"Re_bemolle", "Re bemolle", "1.061068702290076", NoteName::Flat, true},
    {"Re", "Re", "1.122137404580153", NoteName::Natural, false},
    {"Re_diesis", "Re diesis", "1.190839694656489", NoteName::Sharp, true},
    {"Mi_bemolle", "Mi bemolle", "1.190839694656489", NoteName::Flat, true},
    {"Mi", "Mi", "1.259541984732824", NoteName::Natural, false},
    {"Fa", "Fa", "1.33587786259542", NoteName::Natural, false},
    {"Fa_diesis", "Fa diesis", "1.412213740458015", NoteName::Sharp, true},
    {"Sol_bemolle", "Sol bemolle", "1.412213740458015", NoteName::Flat, false},
    {"Sol", "Sol", "1.49618320610687", NoteName::Natural, false},
    {"Sol_diesis", "Sol diesis", "1.587786259541985", NoteName::Sharp, true},
    {"La_bemolle", "La bemolle", "1.587786259541985", NoteName::Flat, true},
    {"La", "La", "1.679389312977099", NoteName::Natural, false},
    {"La_diesis", "La diesis", "1.778625954198473", NoteName::Sharp, true},
    {"Si_bemolle", "Si bemolle", "1.778625954198473", NoteName::Flat, true},
    {"Si", "Si", "1.885496183206107", NoteName::Natural, false},
};

// The constants cut after at most ten decimals (never rounded up, so
// "Pi_greco" ends in 5), and the fractions; "un_nono" has nine.
struct ConstantName {
    std::string_view name;
    std::string_view value;
    // An expression's operand knows the name too. "mezza" and "mezzo" are
    // words of the tokenizer's fold alone: as an operand they are unknown
    // names and give "0", like every word the operands do not know.
    bool operand;
};

inline constexpr ConstantName kConstantNames[] = {
    {"Pi_greco", "3.1415926535", true},
    {"numero_di_Nepero", "2.7182818284", true},
    {"sezione_aurea", "1.6180339887", true},
    {"un_mezzo", "0.5", true},
    {"mezza", "0.5", false},
    {"mezzo", "0.5", false},
    {"un_terzo", "0.3333333333", true},
    {"un_quarto", "0.25", true},
    {"un_quinto", "0.2", true},
    {"un_sesto", "0.1666666666", true},
    {"un_settimo", "0.1428571428", true},
    {"un_ottavo", "0.125", true},
    {"un_nono", "0.111111111", true},
    {"un_decimo", "0.1", true},
    {"tre_quarti", "0.75", true},
    {"due_terzi", "0.6666666666", true},
};

// The hint table and the label descriptions, walked row by row.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/editor/argument_labels.h"
#include "app/editor/hint_bar.h"
#include "app/editor/hint_table.h"

namespace {

// What a user types for a row: the template's call, from after its "= "
// (the variable a value goes into) up to its arrow.
std::string Typed(const std::string& usage) {
    // A template without an arrow, such as "nome_variabile = ottieni data attuale", makes find
    // return npos, and substr then keeps the whole string.
    std::string call = usage.substr(0, usage.find("-->"));
    const size_t assign = call.find("= ");
    // The arguments are already cut off, so only an "= " in front of the call can match.
    // "nome_variabile = ottieni colore rgb --> (ROSSO:)" becomes "ottieni colore rgb ", and the
    // return adds a second blank before the arrow.
    if (assign != std::string::npos) call = call.substr(assign + 2);
    return call + " --> ";
}

// Feeds each row's own call back into the lookup and collects the phrases that come back with
// another template or none, so a failure lists them all at once. Templates are compared by text,
// so a row also passes when a different row with the same template answers.
TEST(HintTable, EveryRowsCallGivesItsTemplateButThoseAnEarlierRowOrAMisspellingTakes) {
    const std::vector<HintRow> rows = Hint_Rows();
    // Pins the table's size: adding or removing a row means changing this number too.
    ASSERT_EQ(rows.size(), 175u);
    std::vector<std::string> answeredElsewhere;
    for (const HintRow& row : rows) {
        // A null answer has to be caught before the std::string is built, since constructing one
        // from a null pointer is undefined.
        const char* usage = Hint_Template(Typed(row.usage));
        if (!usage || std::string(usage) != row.usage) answeredElsewhere.push_back(row.phrase);
    }
    // Its template spells the call joined ("importa_tabella"), so what it
    // shows is not what is typed; the typed call still finds its row.
    EXPECT_EQ(answeredElsewhere, (std::vector<std::string>{"importa tabella"}));
}

struct LookupCase {
    const char* text;
    const char* usage;  // null: no hint
};

// Several texts contain another row's phrase: "disegna cerchio multicolore" begins with "disegna
// cerchio", and "suona audio dinamico" with "suona". The pairs hold the lookup to the longer
// phrase when it is typed and to the shorter one otherwise.
TEST(HintTable, BranchesGroupsAndTheConditionalRowChooseTheTemplate) {
    const LookupCase cases[] = {
        {" ottieni colore rgb --> ", "nome_variabile = ottieni colore rgb --> (ROSSO:) (VERDE:) (BLU:)"},
        {"disegna cerchio multicolore --> (X: 10", "disegna cerchio multicolore --> (X:) (Y:) (RAGGIO:) (COLORE 1:) (COLORE 2:) (TRASPARENZA:) (SOLO CONTORNO:)"},
        {"disegna cerchio --> ", "disegna cerchio --> (X:) (Y:) (RAGGIO:) (COLORE:) (TRASPARENZA:) (SOLO CONTORNO:)"},
        {"suona melodia --> ", "suona melodia --> (NOTE: Do-Re-Mi- - -) (SUONO:) (BPM:) (RIPETI MELODIA:) (VOLUME:)"},
        {"suona audio dinamico --> ", "suona audio dinamico --> (NOME:) (SUONO:) (INTONAZIONE:) (VOLUME:) (X:) (Y:) (Z:) (RIPETI SUONO:) (POSIZIONE TRACCIA:)"},
        {"suona --> ", "suona --> (SUONO:) (RIPETI SUONO:) (INTONAZIONE:) (VOLUME:)"},
        {" ottieni data attuale come testo", "nome_variabile = ottieni data attuale come testo"},
        {" ottieni data attuale", "nome_variabile = ottieni data attuale"},
        {"crea casella di testo multilinea --> ", "crea casella di testo multilinea --> (NOME:) (ETICHETTA: \" \") (X:) (Y:) (COLORE:) (TESTO:) (LARGHEZZA:) (ALTEZZA:)"},
        {"crea casella di testo --> ", "crea casella di testo--> (NOME:) (ETICHETTA: \" \") (X:) (Y:) (COLORE:) (TESTO: \" \") (LARGHEZZA:)"},
        {" ottieni la media tra --> ", "nome_variabile = ottieni la media tra --> (VALORE 1:) (VALORE 2:) (VALORE 3:) (VALORE 4:) (VALORE 5:) (VALORE 6:) (VALORE 7:) (VALORE 8:)"},
        {"importa tabella --> ", "importa_tabella --> (NOME:) (PERCORSO:)"},
        // A phrase with another case is no phrase.
        {"Disegna cerchio --> ", nullptr},
        // "ottieni" anywhere sends the whole stretch to the value functions.
        {"ottieni\ndisegna cerchio --> ", nullptr},
        // A group is entered only by its key: no "disegna", no drawing row.
        {"cerchio --> ", nullptr},
        {"", nullptr},
    };
    for (const LookupCase& c : cases) {
        SCOPED_TRACE(c.text);
        const char* usage = Hint_Template(c.text);
        // Null is tested on its own so that the failure message can show the template that was
        // wrongly found; the message is only built when the check fails.
        if (!c.usage) {
            EXPECT_EQ(usage, nullptr) << usage;
        } else {
            // An ASSERT leaves the whole test, so the cases after a missing template are not run.
            ASSERT_NE(usage, nullptr);
            EXPECT_STREQ(usage, c.usage);
        }
    }
}

// The same typed text can answer differently here: "suona audio dinamico" has a row of its own in
// the default table but gets the plain "suona" template from the older one, while "disegna arco"
// gets nothing.
TEST(HintTable, TheOlderTableLacksTheLaterRowsAndItsSuonaTakesEverySuona) {
    const LookupCase cases[] = {
        {"suona audio dinamico --> ", "suona --> (SUONO:) (RIPETI SUONO:) (INTONAZIONE:) (VOLUME:)"},
        {"disegna cerchio multicolore --> ", "disegna cerchio --> (X:) (Y:) (RAGGIO:) (COLORE:) (TRASPARENZA:) (SOLO CONTORNO:)"},
        {" ottieni differenza colori --> ", nullptr},
        {"disegna arco --> ", nullptr},
        {"imposta pausa --> ", nullptr},
        {" ottieni colore rgb --> ", "nome_variabile = ottieni colore rgb --> (ROSSO:) (VERDE:) (BLU:)"},
    };
    for (const LookupCase& c : cases) {
        SCOPED_TRACE(c.text);
        const char* usage = Hint_Template(c.text, HintTable::Older);
        if (!c.usage) {
            EXPECT_EQ(usage, nullptr) << usage;
        } else {
            ASSERT_NE(usage, nullptr);
            EXPECT_STREQ(usage, c.usage);
        }
    }
}

// Each label is looked up inside a made-up hint that contains it, and must give the description it
// is listed with. The labels whose answer follows other rules are checked by hand after the loop.
TEST(ArgumentLabels, EveryLabelHasItsOwnDescriptionAndTheThreeSpecialTestsHold) {
    const auto rows = Hint_Labels();
    ASSERT_EQ(rows.size(), 166u);
    for (const auto& [label, description] : rows) {
        SCOPED_TRACE(label);
        const std::string hint = std::string("disegna --> ") + label;
        // This label's description depends on the hint around it, so no single listed text fits;
        // the grid and text style hints below cover both answers.
        if (std::string(label) == "(DIMENSIONE:)") continue;
        EXPECT_STREQ(Hint_Describe(label, hint), description);
    }
    const std::string grid = "imposta griglia --> (VISIBILE:) (COLORE SFONDO:) (COLORE LINEE:) (DIMENSIONE:)";
    const std::string style = "nome_variabile = ottieni stile testo --> (CARATTERE:) (DIMENSIONE:)";
    EXPECT_STREQ(Hint_Describe("(DIMENSIONE:)", grid), "La dimensione in pixel del lato dei quadratini che compongono la griglia");
    EXPECT_STREQ(Hint_Describe("(DIMENSIONE:)", style), "La dimensione in pixel dell'altezza dei caratteri tipografici del testo");
    const std::string text =
        "Il testo utilizzato dalla funzione. Il testo deve essere racchiuso tra le virgoeltte \" \" oppure può essere una "
        "variabile che contiene del testo";
    // Three spellings of the text label share one description. Because text is a std::string,
    // EXPECT_EQ compares characters here and not addresses.
    for (const char* sel : {"(TESTO:)", "(TESTO: \" \")", "(TESTO:\"scrivi qui il testo da disegnare\")"})
        EXPECT_EQ(Hint_Describe(sel, "x"), text) << sel;
    // A number after the name makes it another label, so matching on the beginning "(TESTO" alone
    // would be too wide.
    EXPECT_STRNE(Hint_Describe("(TESTO 1:)", "x"), text.c_str());
    // Labels match exactly: a filled-in value, an extra blank, lower case or an empty selection
    // gives kNoDescription, not null.
    for (const char* none : {"(X: 300)", "(ANNO: )", "(DIMENSIONE: )", "(x:)", ""}) EXPECT_STREQ(Hint_Describe(none, "x"), kNoDescription) << none;
}

// Each part gets its own colour tag, the brackets return to 0, and the string ends on c_white so
// that text drawn after it is not tinted. Without a quoted value the 16744833 stretch is left out,
// as "(X:)" shows.
TEST(ArgumentLabels, TheHighlightColoursNameColonAndQuotedValue) {
    EXPECT_EQ(Ed_HighlightLabel("(X:)"), "[$=0]([$=31192]X[$=16711935]:[$=0])[$=c_white]");
    EXPECT_EQ(Ed_HighlightLabel("(TESTO: \" \")"),
              "[$=0]([$=31192]TESTO[$=16711935]:[$=0] [$=16744833]\" \"[$=0])[$=c_white]");
}

}  // namespace

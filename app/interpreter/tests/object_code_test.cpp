// Object blocks cut from the program and the object code front end: block
// texts in, the controller's tables and an element's tokens out.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/interpreter/colour_words.h"
#include "app/interpreter/object_code.h"
#include "app/interpreter/prerun_checks.h"
#include "app/interpreter/tokenizer.h"

namespace {

using Tokens = std::vector<std::string>;

// The words of a text as the source tokenizer cuts them.
Tokens Words(const std::string& text) { return Tokenizer_PreTokens(text, true); }

// ---- block tables ------------------------------------------------------------------------------

TEST(ObjectBlocks, EachBlockIsRecordedAndItsTextLeavesTheProgram) {
    std::string message = "INIZIA#palla esegue_al_suo_interno_questo_codice  {  #x = 1# se y  {  z } #}  #w#";
    const ObjectBlocks blocks = ObjectBlocks_Extract(message, Words(message));
    ASSERT_EQ(blocks.totOgg, 2);
    EXPECT_EQ(blocks.ogg[1], "palla ");
    // Nested braces stay; only the brace that balances the opening one ends
    // the block, and the last block's " se " starts a line.
    EXPECT_EQ(blocks.contenutoOgg[1], "  #x = 1##se y  {  z } #");
    EXPECT_EQ(message, "INIZIA#palla esegue_al_suo_interno_questo_codice  {}  #w#");
    EXPECT_EQ(blocks.ogg[2], "not_set");
    EXPECT_EQ(blocks.ogg[99], "not_set");
    EXPECT_EQ(blocks.contenutoOgg[99], "");
}

TEST(ObjectBlocks, CountingRemovalAndMarkingFollowTheBlocksOrder) {
    struct Case {
        std::string message;
        int totOgg;
        Tokens names, texts;
        std::string after;
    } cases[] = {
        // No block: nothing changes.
        {"INIZIA#x = 1#", 1, {}, {}, "INIZIA#x = 1#"},
        // A phrase among the first two words is not a block.
        {"a esegue_al_suo_interno_questo_codice  {  x }  #", 1, {}, {}, "a esegue_al_suo_interno_questo_codice  {  x }  #"},
        // The same text earlier in the program is the one removed; two blocks
        // of identical text take the first and then the next occurrence. Only
        // the block found last has its " se " marked.
        {"INIZIA#  x se  #a esegue_al_suo_interno_questo_codice  {  x se  } b esegue_al_suo_interno_questo_codice  {  x se  } ",
         3,
         {"a ", "b "},
         {"  x se  ", "  x#se  "},
         "INIZIA##a esegue_al_suo_interno_questo_codice  {} b esegue_al_suo_interno_questo_codice  {  x se  } "},
        // Braces that never balance: the block keeps what follows, to the end.
        {"INIZIA#c esegue_al_suo_interno_questo_codice  {  y {  z", 2, {"c "}, {"  y {  z"},
         "INIZIA#c esegue_al_suo_interno_questo_codice  {"},
    };
    for (const Case& c : cases) {
        std::string message = c.message;
        const ObjectBlocks blocks = ObjectBlocks_Extract(message, Words(message));
        EXPECT_EQ(blocks.totOgg, c.totOgg) << c.message;
        for (size_t f = 0; f < c.names.size(); ++f) {
            EXPECT_EQ(blocks.ogg[f + 1], c.names[f]) << c.message;
            EXPECT_EQ(blocks.contenutoOgg[f + 1], c.texts[f]) << c.message;
        }
        EXPECT_EQ(message, c.after) << c.message;
    }
}

TEST(ObjectBlocks, MoreThanNinetyNineBlocksAllGetSlots) {
    std::string message = "INIZIA#";
    for (int k = 0; k < 120; ++k)
        message += "o" + std::to_string(k) + " esegue_al_suo_interno_questo_codice  {  x = " + std::to_string(k) + " } #";
    const ObjectBlocks blocks = ObjectBlocks_Extract(message, Words(message));
    ASSERT_EQ(blocks.totOgg, 121);
    EXPECT_EQ(blocks.ogg[120], "o119 ");
    EXPECT_EQ(blocks.contenutoOgg[120], "  x = 119 ");
}

// ---- colour words ------------------------------------------------------------------------------

TEST(ColourWords, WholeWordsOnly) {
    struct Case {
        const char* word;
        const char* number;  // null: no colour
    } cases[] = {
        {"nero", "0"},         {"bianco", "16777215"}, {"rosso", "255"},         {"verde", "65280"},
        {"verde_scuro", "32768"}, {"verde_acqua", "8421376"}, {"verde_oliva", "32896"}, {"arancione", "4235519"},
        {"malva", "16756960"}, {"rosso_vermiglione", "3424995"},
        {"Rosso", nullptr},    {"rosso ", nullptr},    {"verdeacqua", nullptr},  {"", nullptr},
    };
    for (const Case& c : cases) {
        const char* number = ColourWord_Number(c.word);
        if (c.number)
            EXPECT_STREQ(number, c.number) << c.word;
        else
            EXPECT_EQ(number, nullptr) << c.word;
    }
}

// ---- the object code front end ------------------------------------------------------------------

const std::vector<std::string> kKeywords = {"X", "RAGGIO", "TESTO", "disegna cerchio", "scrivi testo",
                                            "muovi verso il basso", "imposta colore"};
const std::vector<std::string> kExternal = {"mia_funz"};

ObjectCodeTokens Tokenize(const std::string& text, int* divisions = nullptr) {
    return ObjectCode_Tokenize(text, kKeywords, kExternal, [divisions] {
        if (divisions) ++*divisions;
    });
}

TEST(ObjectCodeTokenizer, BlockTextsGiveTheTokensTheirElementsRun) {
    struct Case {
        std::string text;
        Tokens tokens;
    } cases[] = {
        // Keywords join; the first token (the space after the block's brace)
        // is left out; an empty label reads 0.
        {" #disegna cerchio --> (X: 5 RAGGIO:  )#", {"disegna_cerchio", "-->", "(X:", "5", "RAGGIO:", "0", ")"}},
        {" #disegna cerchio --> (X:   )#", {"disegna_cerchio", "-->", "(X:", "0", ")"}},
        // A label written with spaces inside its bracket is pulled tight.
        {" #disegna cerchio --> ( RAGGIO : 5 )#", {"disegna_cerchio", "-->", "(RAGGIO:", "5", ")"}},
        // A keyword of three words joins fully in the text.
        {" #muovi verso il basso#", {"muovi_verso_il_basso"}},
        // A literal (sealed, as the source tokenizer hands it over) that
        // spells a keyword keeps its spelling.
        {" #x = \"" + Tok_Sealed("imposta colore") + "\"#", {"x", "=", "\"imposta colore\""}},
        // Conditions compare, a value command takes "f=", truth and colour
        // words and constants become numbers, "allora" opens a block.
        {" #se x = 5 allora#y = vero#}#", {"se", "x", "==", "5", "{", "y", "=", "1", "}"}},
        {" #x = ottieni_numero_casuale#", {"x", "f=", "ottieni_numero_casuale"}},
        {" #c = blu#d = verde_scuro#p = Pi_greco * un_nono#", {"c", "=", "16711680", "d", "=", "32768", "p", "=",
                                                               "3.1415926535*0.111111111"}},
        {" #a = al_centro#", {"a", "=", "\"al centro\""}},
        // Operators close up; percent divides by 100; comparisons space out.
        {" #x = a + b * 2#p = 50%#se x >= 3 allora#}#", {"x", "=", "a+b*2", "p", "=", "50/100", "se", "x", ">=", "3",
                                                          "{", "}"}},
        // A literal keeps its spaces and shows its embedded expression tight.
        {" #scrivi testo --> (TESTO: \"a§space§<x * 2>§space§b\")#",
         {"scrivi_testo", "-->", "(TESTO:", "\"a <x*2> b\"", ")"}},
        {" #scrivi testo --> (TESTO: \"" + Tok_Sealed("a <x * 2> (b) = c, allora.") + "\")#",
         {"scrivi_testo", "-->", "(TESTO:", "\"a  < x*2 >  (b) = c, allora.\"", ")"}},
        // An imported external function written with spaces is one word.
        {" #mia funz#", {"mia_funz"}},
        // A user function's quoted name of two words joins its later mentions
        // in the code; the name itself is a literal, and stays as typed.
        {" #definisci_funzione \"" + Tok_Sealed("due parole") + "\" #due parole#",
         {"definisci_funzione", "\"due parole\"", "due_parole"}},
        // A protected point comes back.
        {" #x = 1/dot_safe/5#", {"x", "=", "1.5"}},
        // Nothing but separators.
        {"", {}},
        {" # # ", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(Tokenize(c.text).tokens, c.tokens) << c.text;
}

TEST(ObjectCodeTokenizer, SectionsParticlesAndWrittenDivisionsByZero) {
    int divisions = 0;
    ObjectCodeTokens code = Tokenize(" #x = 1#CICLO_CONTINUO #y = z/0#w = 3/05#v = 1/0.5#g = ottieni_particella#",
                                     &divisions);
    EXPECT_EQ(divisions, 2);  // once per offending token; the pass goes on
    ASSERT_TRUE(code.disegna);
    EXPECT_EQ(*code.disegna, 3);
    EXPECT_FALSE(code.inizia);
    EXPECT_TRUE(code.particles);
    EXPECT_EQ(code.tokens.back(), "ottieni_particella");
    EXPECT_FALSE(Tokenize(" #x = 1#").particles);
}

// A whole program through the source tokenizer: the element of each block
// gets the tokens of its own block.
TEST(ObjectCodeTokenizer, BlocksOfAProgramTokenizeApart) {
    ObjectBlocks blocks;
    TokenizerHandOffs handOffs;
    handOffs.objectBlocks = [&](std::string& message, std::vector<std::string>& words) {
        blocks = ObjectBlocks_Extract(message, words);
    };
    TokenizerResult run = Tokenizer_Run(
        "INIZIA#palla esegue al suo interno questo codice {#se x > 3 allora#colore = rosso#.#}#"
        "muro esegue al suo interno questo codice {#disegna cerchio (X: 10 RAGGIO: 5)#}#CICLO CONTINUO#",
        handOffs);
    ASSERT_EQ(blocks.totOgg, 3);
    EXPECT_EQ(blocks.ogg[1], "palla ");
    EXPECT_EQ(blocks.ogg[2], "muro ");
    const std::vector<std::string> keywords(Tokenizer_Keywords().begin(), Tokenizer_Keywords().end());
    auto tokens = [&](int f) { return ObjectCode_Tokenize(blocks.contenutoOgg[size_t(f)], keywords, {}, {}).tokens; };
    EXPECT_EQ(tokens(1), (Tokens{"se", "x", ">", "3", "{", "colore", "=", "255", "}"}));
    EXPECT_EQ(tokens(2), (Tokens{"disegna_cerchio", "-->", "(X:", "10", "RAGGIO:", "5", ")"}));
    // The program keeps each block's name, phrase and braces only.
    const Tokens program(run.tok.begin() + 13, run.tok.end());
    EXPECT_EQ(program, (Tokens{"palla", "esegue_al_suo_interno_questo_codice", "{", "}", "muro",
                               "esegue_al_suo_interno_questo_codice", "{", "}", "CICLO_CONTINUO", "", "FINE"}));
}

// A block whose closing brace is missing: the run button's check refuses
// the program; run all the same, the block takes the rest of the program,
// its section word included, and the element's tokenizer reports the
// division by zero written in it.
TEST(ObjectCodeTokenizer, AnUnclosedBlockIsRefusedBeforeARunAndOtherwiseTakesTheRestOfTheProgram) {
    const std::string program =
        "INIZIA\npalla esegue al suo interno questo codice {\nx = y/0\nse x > 1 allora\nx = 2\n"
        "CICLO CONTINUO\ndisegna cerchio (X: 10 RAGGIO: 5)\n";
    std::string original = program;
    const PreRunVerdict verdict = PreRun_Check(program + "filler ", original, true);
    ASSERT_EQ(verdict.messages.size(), 1u);
    EXPECT_EQ(verdict.messages[0].rfind("ERRORE: una parentesi graffa non è stata chiusa", 0), 0u);
    EXPECT_TRUE(verdict.refused);

    std::string lines = program;
    for (char& c : lines)
        if (c == '\n') c = '#';
    ObjectBlocks blocks;
    TokenizerHandOffs handOffs;
    handOffs.objectBlocks = [&](std::string& message, std::vector<std::string>& words) {
        blocks = ObjectBlocks_Extract(message, words);
    };
    TokenizerResult run = Tokenizer_Run(lines, handOffs);
    ASSERT_EQ(blocks.totOgg, 2);
    EXPECT_EQ(Tokens(run.tok.begin() + 13, run.tok.end()),
              (Tokens{"palla", "esegue_al_suo_interno_questo_codice", "{", "", "FINE"}));
    const std::vector<std::string> keywords(Tokenizer_Keywords().begin(), Tokenizer_Keywords().end());
    int divisions = 0;
    ObjectCodeTokens code = ObjectCode_Tokenize(blocks.contenutoOgg[1], keywords, {}, [&] { ++divisions; });
    EXPECT_EQ(code.tokens, (Tokens{"x", "=", "y/0", "se", "x", ">", "1", "{", "x", "=", "2", "CICLO_CONTINUO",
                                   "disegna_cerchio", "-->", "(X:", "10", "RAGGIO:", "5", ")"}));
    EXPECT_EQ(divisions, 1);
    ASSERT_TRUE(code.disegna);
    EXPECT_EQ(*code.disegna, 11);
}

}  // namespace

// The rule passes between the comments and the final split, each on the
// working-text samples its behaviour turns on: text in, text out.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/interpreter/tokenizer.h"
#include "app/interpreter/tokenizer_text.h"
#include "app/interpreter/tests/text_pass_support.h"

namespace {

using Tokens = std::vector<std::string>;

using text_pass::ExpectPass;
using text_pass::TextCase;

// A literal as the protection leaves it: its quotes, its content sealed.
std::string Sealed(const std::string& typed) { return "\"" + Tok_Sealed(typed) + "\""; }

// The marks that are acted on first are "(a capo)" and "[a capo]", which become
// "/carriage_return/", the tab, which goes, and "$#", which joins two lines. A plain "#" between
// the quotes is sealed as typed and does not end the literal.
TEST(TokenizerRules, LiteralsAreSealedWhereTheyStand) {
    // The two lengths stand on either side of the scan's reach: 998 characters between the quotes
    // are sealed, which makes 1000 with the quotes, and 999 are not.
    const std::string longest(998, 'a'), tooLong(999, 'a');
    ExpectPass(Tokenizer_SealLiterals,
               {
                   {"disegna testo (TESTO: \"Ciao, mondo!\")#",
                    "disegna testo (TESTO: " + Sealed("Ciao, mondo!") + ")#"},
                   // A part's possessive is sealed with the rest: the literal's
                   // final form joins it.
                   {"\"Il punteggio è <punti della palla>\"", Sealed("Il punteggio è <punti della palla>")},
                   {"\"a,b\" x della palla, 3,5#", Sealed("a,b") + " x della palla, 3,5#"},
                   // The line marks act inside a literal before it is sealed.
                   {"\"a (a capo)\tb [a capo]c $#d\"#", Sealed("a /carriage_return/b /carriage_return/c d") + "#"},
                   {"\"a b\" \"a b\"#", Sealed("a b") + " " + Sealed("a b") + "#"},
                   {"debug \"casa\"#b = \"gatto della casa\"#",
                    "debug " + Sealed("casa") + "#b = " + Sealed("gatto della casa") + "#"},
                   {"\"riga1#riga2\"#", Sealed("riga1#riga2") + "#"},
                   // A comment's quotes are the comment's, paired or not; a
                   // comment mark inside a literal is text.
                   {"// un \"esempio#x = \"a // b /* c\"#/* \"d */ \"e\"#",
                    "// un \"esempio#x = " + Sealed("a // b /* c") + "#/* \"d */ " + Sealed("e") + "#"},
                   // What the comment pass leaves of a comment longer than
                   // its cap is text again, literals and all.
                   {"/*" + tooLong + tooLong + "\"x y\"#", "/*" + tooLong + tooLong + Sealed("x y") + "#"},
                   // An unclosed literal is left as written, and so is one
                   // longer than the scan reaches.
                   {"\"a b#", "\"a b#"},
                   {"\"" + longest + "\"#", Sealed(longest) + "#"},
                   {"\"" + tooLong + "\"#", "\"" + tooLong + "\"#"},
                   {"\"è ù\" x#", Sealed("è ù") + " x#"},
                   {"x = \"\" y = \"a b\"#", "x = \"\" y = " + Sealed("a b") + "#"},
               });
    // This pass works on what the sealing leaves open. A comma between digits becomes a decimal
    // dot, and one before a label closes an argument and opens the next, so "(X: 1, Y: 2)" gives
    // "(X: 1)(Y: 2)". The comma and the "della" inside a sealed literal are out of its reach, as
    // the last row shows.
    ExpectPass(Tokenizer_MarksAndCommas,
               {
                   {"x = 3,5#", "x = 3.5#"},
                   {"(X: 1, Y: 2)#", "(X: 1)(Y: 2)#"},
                   {"x della palla#", "x_del_palla#"},
                   {"a (a capo) b\tc#", "a /carriage_return/ bc#"},
                   {Sealed("a, b della c") + "#", Sealed("a, b della c") + "#"},
               });
}

TEST(TokenizerRules, GroupingBrackets) {
    // A round bracket that opens an argument label stays round, while one that groups terms turns
    // square. In "(X: (3+4)*2)" the outer pair belongs to X and the inner one becomes "[3+4]", so
    // the two kinds can be told apart by their character.
    ExpectPass(Tokenizer_GroupingBrackets,
               {
                   {"disegna cerchio (X: (3+4)*2)(Y: 5)#", "disegna cerchio (X: [3+4]*2)(Y: 5)#"},
                   {"x = (3+4)*2#", "x = [3+4]*2#"},
                   {"se (a > 1) o (b < 2) allora#", "se [a > 1] o [b < 2] allora#"},
                   {"disegna cerchio (X: 10)#se (a > 1) allora#", "disegna cerchio (X: 10)#se [a > 1) allora#"},
                   {"x = 1#se (a > 1) allora#", "x = 1#se [a > 1] allora#"},
                   {"disegna cerchio (X: 1) o (Y: 2)#", "disegna cerchio (X: 1]o (Y: 2)#"},
                   {"a o o b#", "a@#o o b#"},
                   {")(x)#", "](x]#"},
               });
}

TEST(TokenizerRules, PhraseJoinsAndProperties) {
    // A property written in capitals gets a "|" in front and goes to lower case, and a number in
    // it loses its blank: "TIMER 2 del nave" gives "|timer2_del_nave". In lower case the words are
    // just joined. The long vector phrase becomes "ottieni_cxv", which the final token pass opens
    // out again. Runs of blanks are not fully squeezed, five leaving two and six leaving one, so
    // code after this cannot count on single blanks.
    ExpectPass(Tokenizer_PhraseJoins,
               {
                   {"X del nave", "|x_del_nave"},
                   {"TIMER 2 del nave", "|timer2_del_nave"},
                   {"SCALA ASSE X del nave", "|scala_asse_x_del_nave"},
                   {"x del mouse", "x_del_mouse"},
                   {"X del mouse", "|x_del_mouse"},
                   {"velocita del nave", "velocita_del_nave"},
                   {"IMMAGINE del nave", "IMMAGINE_del_nave"},
                   {"nome del esemplare", "nome dell'esemplare"},
                   {"finché COLORE INIZIALE", "finche COLORE INIZiale"},
                   {"ottieni la componente x del vettore dato angolo e lunghezza", "ottieni_cxv"},
                   {"x se y", "x se y"},
                   {"a     b", "a  b"},
                   {"a      b", "a b"},
               });
}

TEST(TokenizerRules, BlockClosingByFullStop) {
    // A full stop closes a block and becomes "}", unless a digit stands on either side of it:
    // "3.5", ".5" and the "1." at the end of a line keep theirs. Three stops in a row close three
    // blocks. A stop that is the first or last character of the text stays, having a neighbour on
    // one side alone. "§punto§" becomes a real stop and not a brace.
    ExpectPass(Tokenizer_CloseBlocksByFullStop,
               {
                   {"x = 3.5", "x = 3.5"},
                   {"(X: .5)", "(X: .5)"},
                   {"a.5 5.a", "a.5 5.a"},
                   {"disegna cerchio --> (X: 10).#", "disegna cerchio --> (X: 10)}#"},
                   {"aumenta x di 1.#", "aumenta x di 1.#"},
                   {"xa...b", "xa}}}b"},
                   {".a.", ".a."},
                   {"\"fine§punto§\"#", "\"fine.\"#"},
                   {"è.ù", "è}ù"},
               });
}

TEST(TokenizerRules, SpacingBracesAndTheArrow) {
    // The arrow goes between a command and its first argument where the user left it out. One
    // already written loses the blanks around it, as other operators do; the word comparisons put
    // them back. A line end between two arguments goes when the next bracket follows directly, but
    // stays, without its blank, when a blank stands between them.
    ExpectPass(Tokenizer_Spacing,
               {
                   {"disegna cerchio (X: 10) (Y: 20)", "disegna cerchio --> (X: 10) (Y: 20)"},
                   {"(X: 10)(Y: 20)", "(X: 10) (Y: 20)"},
                   {"(X: 10)#(Y: 20)", "(X: 10) (Y: 20)"},
                   {"(X: 10)# (Y: 20)", "(X: 10)#(Y: 20)"},
                   {"disegna cerchio ( X: 10 )", "disegna cerchio --> (X: 10)"},
                   {"disegna cerchio --> (X: 10)", "disegna cerchio-->(X: 10)"},
                   {"x = - 5", "x =-5"},
                   {"a * b / c", "a*b/c"},
                   {"se x > 3 allora", "se x > 3  { "},
                   {"(X: 10)}", "(X: 10)  } "},
                   {"colore sfondo = 1", "colore_sfondo = 1"},
               });
}

TEST(TokenizerRules, KeyAndMouseStates) {
    // The joined name has no accents, so "giù" and "giu" lead to the same one. The match is by
    // exact spelling of both key and verb: a lower-case key letter, or "e" typed for "è", leaves
    // the phrase as it was.
    ExpectPass(Tokenizer_KeyStates,
               {
                   {"tasto invio è premuto", "tasto_invio_e_premuto"},
                   {"tasto freccia giù è premuto", "tasto_freccia_giu_e_premuto"},
                   {"tasto freccia giu è premuto", "tasto_freccia_giu_e_premuto"},
                   {"tasto A è premuto", "tasto_A_e_premuto"},
                   {"tasto invio è stato premuto", "tasto_invio_e_stato_premuto"},
                   {"tasto centrale_del_mouse è stato rilasciato", "tasto_centrale_del_mouse_e_stato_rilasciato"},
                   {"rotella_del_mouse in giù", "rotella_del_mouse_in_giu"},
                   {"tasto a è premuto", "tasto a è premuto"},
                   {"tasto A e premuto", "tasto A e premuto"},
               });
    // The number of rules is fixed here, so adding or dropping a key or a state has to change this
    // figure too.
    EXPECT_EQ(Tokenizer_KeyStateRules().size(), 144u);
}

TEST(TokenizerRules, NotesSoundsFontsAndTheLoopMarker) {
    // Stands for the asset lookup. The pass asks with the joined name, "suono_bau", and cuts "ref
    // sound" from the answer. What is left is " 4", which after the blank of the text gives the
    // two blanks in the first row. The answer "-1" goes in unchanged.
    auto sounds = [](const std::string& asset) -> std::string { return asset == "suono_bau" ? "ref sound 4" : "-1"; };
    const TextCase cases[] = {
        {"suona (SUONO: suono bau)", "suona (SUONO:  4)"},
        {"suona (SUONO: suono miao)", "suona (SUONO: -1)"},
        {"Do diesis Si bemolle Sol bemolle", "Do_diesis Si_bemolle Sol bemolle"},
        {"Verdana Times _new Roman Arial", "Verdana.ttf Times_new_Roman.ttf Arial"},
        {"CICLO CONTINUO#", "CICLO_CONTINUO #"},
    };
    // The pass takes the lookup as a second argument while the table runner hands over just the
    // text, so the lambda binds it.
    ExpectPass([&](std::string& text) { Tokenizer_NotesSoundsFonts(text, sounds); }, cases);
}

TEST(TokenizerRules, WordComparisonsAndClickStates) {
    // Word forms become operators, and "è maggiore o uguale a" gives "> =", still in two parts:
    // the expression spacing is where split operators are joined. The arrow gets its blanks back,
    // and a closing bracket gets one before it, so that the later split at blanks finds them as
    // pieces. The state "è cliccato" becomes the value 1 and leaves a "non" before it in place.
    ExpectPass(Tokenizer_WordComparisons,
               {
                   {"totale al centrocampo", "totale al_centrocampo"},
                   {"disegna cerchio-->(X:5)", "disegna cerchio -->  (X: 5 )"},
                   {"x>=5", "x  >=  5"},
                   {"x!=5", "x! = 5"},
                   {"x=5", "x = 5"},
                   {"X :5", "X: 5"},
                   {"se pulsante non è cliccato", "se pulsante non 1"},
                   {"se x è maggiore o uguale a 5", "se x > = 5"},
                   {"x<>y", "x <  > y"},
                   {"ottieni risultato controllo se elemento è stato cliccato",
                    "ottieni_risultato_controllo_se_elemento_è_stato_cliccato"},
               });
}

TEST(TokenizerRules, TheKeywordTableJoinsCommandsAndLabels) {
    // A hard check, because the lines below read entries up to 479 and a shorter table would be
    // read past its end.
    ASSERT_EQ(Tokenizer_Keywords().size(), 480u);
    EXPECT_STREQ(Tokenizer_Keywords()[0], "X");
    // Entries are checked by position as well as by text, so a keyword put in the middle of the
    // table shifts these and fails the test. A new one at the end changes just the size.
    EXPECT_STREQ(Tokenizer_Keywords()[476], "importa funzione esterna");
    EXPECT_STREQ(Tokenizer_Keywords()[477], "mostra messaggio");
    EXPECT_STREQ(Tokenizer_Keywords()[479], "interrompi tutti i suoni");
    EXPECT_STREQ(Tokenizer_Keywords()[422], "distruggi elementi che si trovano in quest’area rettangolare");

    struct Case {
        std::string in, out;
    } cases[] = {
        {"disegna cerchio multicolore --> (X: 5 )", "disegna_cerchio_multicolore --> (X: 5 )"},
        {"( X 1: 5 )", "(X_1: 5 )"},
        {"( COLORE SFONDO: 3 )", "(COLORE_SFONDO: 3 )"},
        {"interrompi suono --> (SUONO: suono_bau )", "interrompi_suono --> (SUONO: suono_bau )"},
        {"interrompi tutti i suoni", "interrompi_tutti_i_suoni"},
        {"( X : 4 )", "(X:  4 )"},
        {"( SCALA ASSE X: 2 )", "(SCALA_ASSE_X: 2 )"},
        {"( VARIABILE CHE CONTROLLA: v )", "( VARIABILE_CHE_CONTROLLA: v )"},
        {"(  X: 4 )", "(  X: 4 )"},
        // A literal that spells a command is sealed, and keeps its spelling.
        {Sealed("disegna cerchio"), Sealed("disegna cerchio")},
        {Sealed("disegna cerchio multicolore"), Sealed("disegna cerchio multicolore")},
        {"ciascun terzo", "ciascun_terzo"},
        {"sovrascrivi su questo file", "sovrascrivi_su_questo_file"},
        {"mostra messaggio --> (TESTO: 3 )", "mostra_messaggio --> (TESTO: 3 )"},
    };
    for (const Case& c : cases) {
        std::string text = c.in;
        // The call does two things: it joins the phrases in the text and returns the keyword table
        // in the form that its entries have after the joins.
        std::vector<std::string> table = Tokenizer_ApplyKeywords(text);
        EXPECT_EQ(text, c.out) << c.in;
        // These two entries are the same after each row, including rows that mention neither
        // phrase, so the returned table does not depend on the text.
        EXPECT_EQ(table[2], "X_1");
        // The entry is joined up to "disegna_cerchio" and keeps its second blank, although the
        // text itself gets the full "disegna_cerchio_multicolore". Code that looks up the joined
        // name in this table will not find it here.
        EXPECT_EQ(table[191], "disegna_cerchio multicolore");
    }
    // The phrase is looked for with its blanks, and a joined or placeholder form does not count.
    // The question therefore has to be put to the text before the keywords are joined in it.
    EXPECT_TRUE(Tokenizer_UsesParticles("p = ottieni particella"));
    EXPECT_TRUE(Tokenizer_UsesParticles("ottieni generatore di particelle"));
    EXPECT_FALSE(Tokenizer_UsesParticles("\"ottieni§space§particella\" ottieni_particella"));
}

TEST(TokenizerRules, ContinuationLinesAndAssignmentSpacing) {
    // A line that starts with a blank continues the one before: its "#" goes and a blank stays, so
    // "x#   y" gives "x y", while "x#y" remains two lines. A line of blanks alone disappears in
    // the same way. This is what lets a command have its arrow and arguments on the next line.
    ExpectPass(Tokenizer_ContinuationLines,
               {
                   {"x#   y", "x y"},
                   {"x# y", "x y"},
                   {"x#y", "x#y"},
                   {"x #  y", "x  y"},
                   {"disegna_cerchio# -->  (X:  5 )#", "disegna_cerchio -->  (X:  5 )#"},
                   {"prev#   #next", "prev #next"},
                   {"area = 5", "area  = 5"},
                   {"b = 5", "b = 5"},
                   {"b=5", "b  =5"},
                   {"con questa funzione ottieni risultato", "con_questa_funzione_ottieni risultato"},
               });
}

TEST(TokenizerRules, ArgumentClausesAndNumberDots) {
    // The clause is put between quotes up to its line end, which makes it one piece for the scans
    // that keep quoted text together. That works as long as no other quote stands inside, hence
    // the sealing of a default's own quotes.
    ExpectPass(Tokenizer_ArgumentClauses,
               {
                   {"definisci_funzione somma argomenti x y#", "definisci_funzione somma argomenti \" x y \"#"},
                   {"x argomenti a argomenti b#", "x argomenti \" a argomenti \" b \" \"#"},
                   {"argomenti xy", "argomenti \" x \"y"},
                   // A default written as a text keeps its quotes, sealed,
                   // inside the clause's two.
                   {"argomenti (T: " + Sealed("a b") + ") (U: \"\")#",
                    "argomenti \" (T: " + Tok_Sealed("\"a b\"") + ") (U: " + Tok_Sealed("\"\"") + ") \"#"},
               });
    // The dot of a number is swapped for a placeholder until the functions and objects are done. A
    // digit used by one match cannot start the next with the same digits: "1.1.1" gets one
    // placeholder, as its middle 1 is taken, while "1.2.3" gets two, one from "1.2" and one from
    // "2.3".
    ExpectPass(Tokenizer_NumberDots, {
                                         {"3.14", "3/dot_safe/14"},
                                         {"0.5 9.5 2.9 19.95", "0/dot_safe/5 9.5 2.9 19.95"},
                                         {"1.1.1", "1/dot_safe/1.1"},
                                         {"1.2.3", "1/dot_safe/2/dot_safe/3"},
                                         {"3.x", "3.x"},
                                     });
}

TEST(TokenizerRules, PreTokenScansKeepEveryCharacter) {
    // Joining the pieces gives the input back, blanks and line ends included. The blank stays at
    // the end of its piece, and the empty last piece is the one begun after the closing "#". The
    // flag decides whether ";" ends a piece. A quote holds its text together when it opens a
    // piece, and without a partner it holds the rest of the text.
    struct Case {
        std::string in;
        bool semicolon;
        Tokens out;
    } cases[] = {
        {"a b#", true, {"a ", "b#", ""}},
        {"x  y#", true, {"x ", " ", "y#", ""}},
        {"{#x;y }#", true, {"{", "#", "x;", "y ", "}", "#", ""}},
        {"{#x;y }#", false, {"{", "#", "x;y ", "}", "#", ""}},
        {"f \"a b\" g#", true, {"f ", "\"a b\"", " ", "g#", ""}},
        {"ab\"c d\"#", true, {"ab\"c ", "d\"#", ""}},
        {"\"\"#", true, {"\"\"", "#", ""}},
        {"x \"abc def#", true, {"x ", "\"abc def#"}},
    };
    for (const Case& c : cases) EXPECT_EQ(Tokenizer_PreTokens(c.in, c.semicolon), c.out) << c.in;
}

TEST(TokenizerRules, UserFunctionNamesJoinAndTheHandOffsSeeTheText) {
    const std::string name = Sealed("mia funzione");
    std::string text = "definisci_funzione " + name + " x#mia funzione#" + name + "#1/dot_safe/5#";
    std::vector<std::string> seen;
    TokenizerHandOffs handOffs;
    handOffs.userFunctions = [&](std::string& message, std::vector<std::string>& preTokens) {
        // A copy is taken because the same text is changed further on: at this moment the number
        // still has its "/dot_safe/", and by the end of the pass it reads 1.5.
        seen.push_back(message);
        EXPECT_FALSE(preTokens.empty());
    };
    handOffs.externalFunctions = [](std::string&, std::vector<std::string>&) {
        return std::vector<std::string>{"leggi_sensore"};
    };
    // The text added here comes out as written, with its blank, although the external functions
    // returned the joined name "leggi_sensore". The joining of names does not reach what this
    // hand-off appends.
    handOffs.objectBlocks = [&](std::string& message, std::vector<std::string>&) { message += "leggi sensore#"; };
    Tokenizer_FunctionsAndObjects(text, handOffs);
    // Exactly one call is expected, and the check has to stop the test on failure since the next
    // one reads the first entry.
    ASSERT_EQ(seen.size(), 1u);
    // The code's mention joins; the quoted name, and a literal that says it,
    // stay as typed.
    EXPECT_EQ(seen[0], "definisci_funzione " + name + " x#mia_funzione#" + name + "#1/dot_safe/5#");
    EXPECT_EQ(text, "definisci_funzione " + name + " x#mia_funzione#" + name + "#1.5#leggi sensore#");
}

TEST(TokenizerRules, MainSplitAndFolding) {
    std::string text = "INIZIA x = 5#";
    // Slot 0 is empty and the tokens start at 1. The first piece, still with its blank, is put at
    // the end, and the folding and rejoining below take arrays of this shape.
    EXPECT_EQ(Tokenizer_MainSplit(text), (Tokens{"", "x", "=", "5", "INIZIA "}));
    std::string empty = "INIZIA (COLORE:   )#k ]o_esclusivamente #";
    // An argument with nothing after its label gets the value "0", so that a label is followed by
    // a value. A square bracket is split from the word that follows it.
    EXPECT_EQ(Tokenizer_MainSplit(empty), (Tokens{"", "(COLORE:", "0", ")", "k", "]", "o_esclusivamente", "INIZIA "}));
    std::string literal = "INIZIA k \"a, b;{c}\" m#a/carriage_return/b \"a/carriage_return/b\" ";
    // Outside a literal the "/carriage_return/" mark is removed and its neighbours close up,
    // giving "ab". Inside one it is part of the text and stays, as do the commas and braces.
    EXPECT_EQ(Tokenizer_MainSplit(literal),
              (Tokens{"", "k", "\"a, b;{c}\"", "m", "ab", "\"a/carriage_return/b\"", "INIZIA "}));

    // A token is replaced in its place, so the array keeps its length. An "=" becomes "==" two
    // places after "se", but not further on, as after "a + b", and becomes "f=" before a token
    // that starts a function call. Colours become numbers with red in the lowest byte: "rosso" is
    // 255 and "oro" is 255 + 256 * 215 = 55295. Notes become factors relative to "Do", which is 1.
    struct Case {
        Tokens in, out;
    } cases[] = {
        {{"", "a", "b", "se", "x", "=", "5", "z"}, {"", "a", "b", "se", "x", "==", "5", "z"}},
        {{"", "a", "se", "a", "+", "b", "=", "3", "z"}, {"", "a", "se", "a", "+", "b", "=", "3", "z"}},
        {{"", "a", "b", "se", "x", "=", "ottieni_colore_rgb", "z"}, {"", "a", "b", "se", "x", "==", "ottieni_colore_rgb", "z"}},
        {{"", "x", "=", "ottieni", "x", "=", "ottien", "z"}, {"", "x", "f=", "ottieni", "x", "=", "ottien", "z"}},
        {{"", "(Y", "(y", "(1", "(X:5", "(X:", "z"}, {"", "(Y:", "(y", "(1", "(X:5:", "(X:", "z"}},
        {{"", "vero", "nullo", "Vero", "[vero", "falso]", "[vero]", "z"}, {"", "1", "0", "Vero", "[1", "0]", "1]", "z"}},
        {{"", "al_centro", "rosso", "bianco", "oro", "azzurro", "z"},
         {"", "\"al centro\"", "255", "16777215", "55295", "16744192", "z"}},
        {{"", "Do", "La", "Re_bemolle", "Fa", "Pi_greco", "un_nono", "mezza", "mezzo", "Sol_bemolle", "z"},
         {"", "1", "1.679389312977099", "1.061068702290076", "1.33587786259542", "3.1415926535", "0.111111111", "0.5",
          "0.5", "1.412213740458015", "z"}},
        {{"", "ciao/carriage_return/", "\"riga/carriage_return/due\"", "z"}, {"", "ciao", "\"riga/carriage_return/due\"", "z"}},
    };
    for (const Case& c : cases) {
        Tokens tok = c.in;
        Tokenizer_FoldTokens(tok);
        EXPECT_EQ(tok, c.out);
    }
}

TEST(TokenizerRules, RejoinAndExpressionSpacing) {
    // The last token is left out, here the "INIZIA " that the main split moved there, and "INIZIA
    // #" is put in front because the rest does not contain that word.
    EXPECT_EQ(Tokenizer_Rejoin({"", "x", "=", "5", "INIZIA "}), "INIZIA #x = 5 ");
    EXPECT_EQ(Tokenizer_Rejoin({""}), "INIZIA #");
    EXPECT_EQ(Tokenizer_Rejoin({"", "INIZIA", "-->#", "(", "X:", "CICLO_CONTINUO", "y", "z"}),
              "INIZIA -->## (X: CICLO_CONTINUO # y ");
    // "INIZIALE" contains "INIZIA", which is enough for nothing to be put in front. The last
    // token, "z", is dropped here as well.
    EXPECT_EQ(Tokenizer_Rejoin({"", "INIZIALE", "CICLO_CONTINUO", "CICLO_CONTINUO", "z"}),
              "INIZIALE CICLO_CONTINUO CICLO_CONTINUO ");

    // Operators that earlier steps left in parts are joined here: "> ==" gives ">=" and "! ="
    // gives "!=", each with blanks around it so that the next split sees one token. Plain
    // arithmetic goes the other way and loses its blanks, which keeps "10+5" in one piece. A
    // percent sign becomes a division by 100.
    ExpectPass(Tokenizer_ExpressionSpacing,
               {
                   {"x [1] y [2] ", "x[1] y [2] "},
                   {"x > == 3", "x  >=  3"},
                   {"a ! = b", "a   !=  b"},
                   {"[ a ] [ X ] ", "[a][ X ] "},
                   {")x )X", ") x )X"},
                   {"( 1 + 2 ) * 3 ", "( 1+2 ]* 3 "},
                   {"10 + 5 %", "10+5 /100"},
                   {"\"per[\"", "\"per [\""},
               });

    // Entries have the form that applying the keywords returns, half-joined ones included.
    // "SCALA_ASSE X" still has a blank, so it does not match the label "SCALA_ASSE_X" in the text
    // and that row stays as it is. For the others the match is exact: two blanks after the bracket
    // and one after the colon, so three blanks or a value right after the colon change nothing.
    std::vector<std::string> table = {"RAGGIO", "X_1", "SCALA_ASSE X"};
    const TextCase cases[] = {
        {"(  RAGGIO: 10 )", "(RAGGIO: 10 )"},
        {"(   RAGGIO: 10 )", "(   RAGGIO: 10 )"},
        {"(  RAGGIO:10 )", "(  RAGGIO:10 )"},
        {"(  X_1: 5 )", "(X_1: 5 )"},
        {"(  SCALA_ASSE_X: 2 )", "(  SCALA_ASSE_X: 2 )"},
        {"[a ]/[b] 2/(3)", "[a]/[b] 2/[3)"},
    };
    ExpectPass([&](std::string& text) { Tokenizer_TightenLabels(text, table); }, cases);
}

}  // namespace

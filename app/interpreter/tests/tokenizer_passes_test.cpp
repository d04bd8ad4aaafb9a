// The tokenizer's passes on small texts: each table row is a program text (or
// working text, or token array) in and what the pass leaves out.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "app/interpreter/object_code.h"
#include "app/interpreter/prerun_checks.h"
#include "app/interpreter/tokenizer.h"
#include "app/interpreter/user_functions.h"
#include "app/interpreter/tokenizer_text.h"
#include "app/interpreter/tests/text_pass_support.h"

namespace {

using Tokens = std::vector<std::string>;
using text_pass::ExpectPass;
using text_pass::TextCase;

// ---- text operations ---------------------------------------------------------------------------

TEST(TokenizerText, PositionsCountCharactersNotBytes) {
    // The text is 8 characters but 10 bytes, since "é" and "è" take two bytes in UTF-8. Tok_Pos
    // takes the sought text first and counts from 1, so "è" is at 8, where a byte count would say
    // 9.
    EXPECT_EQ(Tok_Length("perché è"), 8);
    EXPECT_EQ(Tok_Pos("è", "perché è"), 8);
    EXPECT_EQ(Tok_CharAt("perché", 6), "é");
    // Index 0 reads the first character, as index 1 would, while an index past the end gives an
    // empty string: "perché" has six characters, so 7 is already outside.
    EXPECT_EQ(Tok_CharAt("perché", 0), "p");
    EXPECT_EQ(Tok_CharAt("perché", 7), "");
    // The result is the code point, not a byte of it. The two ways of being outside differ: one
    // past the end gives 0, two past it gives -1, so a caller testing for 0 alone misses the
    // second.
    EXPECT_EQ(Tok_OrdAt("é", 1), 0xE9);
    EXPECT_EQ(Tok_OrdAt("é", 2), 0);
    EXPECT_EQ(Tok_OrdAt("é", 3), -1);
    std::string text = "àb";
    // The new text goes before the character at the given position, so "§" at 2 lands between "à"
    // and "b".
    Tok_Insert(text, "§", 2);
    EXPECT_EQ(text, "à§b");
    // The second number is a count, not an end position. Five characters are asked for and two are
    // left from position 2 on, so the deletion stops at the end of the text.
    Tok_Delete(text, 2, 5);
    EXPECT_EQ(text, "à");
}

TEST(TokenizerText, ReplaceAllNeverSearchesWhatItPutInAndCountsOverlaps) {
    std::string text = "aaa";
    // The replacement contains what is searched for, so a scan that went back over its own output
    // would not end. Each of the three letters is doubled once, which gives six.
    Tok_ReplaceAll(text, "a", "aa");
    EXPECT_EQ(text, "aaaaaa");
    // The sought text comes first here too. "aa" starts at positions 1 and 2 of "aaa", and both
    // count although they share the middle letter.
    EXPECT_EQ(Tok_Count("aa", "aaa"), 2);
    std::string first = "x x x";
    Tok_ReplaceFirst(first, "x", "y");
    EXPECT_EQ(first, "y x x");
    // The index counts the pieces between separators from 0: a blank, then forme, then a blank.
    // Index 1 is therefore what stands between the first pair of quotes.
    EXPECT_EQ(Tok_Extract(" \"forme\" ", "\"", 1), "forme");
}

// Sealed bytes come back as they were, and a sealed text holds no character
// the passes could name: no byte below 128, no "§", no accented letter.
TEST(TokenizerText, ASealedTextGivesBackEveryByteAndShowsNoneOfThem) {
    // Bytes 1 to 255 in a row are not valid UTF-8, so sealing has to work byte by byte and cannot
    // lean on whole characters. Zero is left out of the range.
    std::string every;
    for (int b = 1; b < 256; ++b) every += char(b);
    const std::string sealed = Tok_Sealed(every);
    EXPECT_EQ(Tok_Unsealed(sealed), every);
    EXPECT_TRUE(Tok_HasSealed(sealed));
    // The plain string holds each byte from 0x80 up and still does not count as sealed, so a high
    // byte alone is not taken as the sign of a seal.
    EXPECT_FALSE(Tok_HasSealed(every));
    // The cast matters where char is signed: a byte such as 0x80 would then compare as a negative
    // number and fail the test.
    for (char c : sealed) EXPECT_GE((unsigned char)c, 0x80);
    for (const char* named : {"§", "è", "é", "à", "ò", "ù", "ì", "\xE2\x80\x99"})
        EXPECT_EQ(sealed.find(named), std::string::npos) << named;
    EXPECT_EQ(Tok_Unsealed("a" + Tok_Sealed("b c") + "d"), "ab cd");
    // The callback runs once for each sealed stretch, gets the typed text by reference, and what
    // it leaves there goes into the result. The text around the stretches passes through as it is.
    EXPECT_EQ(Tok_UnsealedEach("<" + Tok_Sealed("x") + ">" + Tok_Sealed("yz"),
                               [](std::string& typed) { typed = "[" + typed + "]"; }),
              "<[x]>[yz]");
    // Quotes are paired from left to right and the content between a pair is sealed, the quotes
    // staying readable. An empty pair gets no seal, and the last quote, which has no partner, is
    // left with the text after it.
    EXPECT_EQ(Tok_SealedQuotes("a \"b c\" = \"\" \"d"), "a \"" + Tok_Sealed("b c") + "\" = \"\" \"d");
}

// ---- first normalisation -----------------------------------------------------------------------

// The header as it goes in: its literal sealed, as every literal is by then.
const std::string kHeader = Tok_SealedQuotes(kTokDefaultWindowHeader);

// The window header goes in after the sixth character, whatever that is. With "INIZIA" in front it
// lands right after the word; with "#INIZIA" it lands before the last "A". A text without "CICLO
// CONTINUO" first gets "CICLO_CONTINUO #" in front, so the header then splits that marker after
// "CICLO_". The joined spelling typed by the user does not count as the section.
TEST(TokenizerFirstNormalisation, SectionsAndHeaderGoInWhereTheTextSays) {
    const TextCase cases[] = {
        {"", "INIZIA" + kHeader + " #CICLO_CONTINUO #"},
        {"INIZIA#CICLO CONTINUO#", "INIZIA" + kHeader + "#CICLO CONTINUO#"},
        {"INIZIA#x#", "CICLO_" + kHeader + "CONTINUO #INIZIA#x#"},
        {"#INIZIA#CICLO CONTINUO#", "#INIZI" + kHeader + "A#CICLO CONTINUO#"},
        {"INIZIA#CICLO_CONTINUO#", "CICLO_" + kHeader + "CONTINUO #INIZIA#CICLO_CONTINUO#"},
        {"INIZIA#CICLO CONTINUO#a {#b { #c {  #", "INIZIA" + kHeader + "#CICLO CONTINUO#a { ##b { ##c {  #"},
        {"INIZIA#CICLO CONTINUO#sé stesso definisci funzione#",
         "INIZIA" + kHeader + "#CICLO CONTINUO#se_stesso definisci_funzione#"},
        // A sealed literal is no section header and keeps its phrases.
        {"INIZIA#x = \"" + Tok_Sealed("CICLO CONTINUO sé stesso {#") + "\"#",
         "CICLO_" + kHeader + "CONTINUO #INIZIA#x = \"" + Tok_Sealed("CICLO CONTINUO sé stesso {#") + "\"#"},
    };
    ExpectPass(Tokenizer_FirstNormalisation, cases);
}

TEST(TokenizerFirstNormalisation, TheResetEstimateCountsCharactersLinesAndFunctions) {
    // "INIZIA", the header and " #CICLO_CONTINUO #": 6 + 93 + 18 characters
    // and two line ends.
    std::string text = "";
    // The pass changes the text in place and returns the estimate, so the length checked next is
    // that of the normalised text, header included.
    int n = Tokenizer_FirstNormalisation(text);
    EXPECT_EQ(Tok_Length(text), 117);
    // The terms are a base of 1, the characters divided by 1.5 (117 gives 78) and 10 for each of
    // the two line ends.
    EXPECT_EQ(n, 1 + 78 + 20);
    std::string withFunction = "INIZIA#CICLO CONTINUO#definisci funzione#";
    int m = Tokenizer_FirstNormalisation(withFunction);
    // Three line ends give 30 and the one function definition adds 100. A whole number divided by
    // 1.5 ends in 0, a third or two thirds, so nearbyint meets no tie and the rounding mode for
    // halves does not matter.
    EXPECT_EQ(m, 1 + int(std::nearbyint(Tok_Length(withFunction) / 1.5)) + 30 + 100);
}

// ---- comments ----------------------------------------------------------------------------------

TEST(TokenizerComments, LineJoinsThenLineCommentsThenBlockComments) {
    const TextCase cases[] = {
        {"x = 1 // note#y = 2#", "x = 1 #y = 2#"},
        {"a /* one#two */ b#", "a  b#"},
        {"a /*/ b#", "a  b#"},
        {"scrivi \"1//2\"#x#", "scrivi \"1#x#"},
        {"/* a // b */ z#q */ w#", " w#"},
        {"a $#b$ c#", "a b$ c#"},
        {"nessun commento#", "nessun commento#"},
        {"// tutto#x#", "#x#"},
        {"é//è#ò#", "é#ò#"},
    };
    ExpectPass(Tokenizer_RemoveComments, cases);
}

TEST(TokenizerComments, ALongCommentLosesAtMostItsCapAtOnce) {
    // At most 1000 characters go with a line comment, its two slashes included: 998 of the 1200
    // letters are removed and 202 stay as text.
    std::string text = "x//" + std::string(1200, 'c') + "#y#";
    Tokenizer_RemoveComments(text);
    EXPECT_EQ(text, "x" + std::string(202, 'c') + "#y#");
    std::string block = "/*" + std::string(1100, 'c');
    Tokenizer_RemoveComments(block);
    EXPECT_EQ(block, std::string(100, 'c'));
}

// ---- final split -------------------------------------------------------------------------------

TEST(TokenizerFinalSplit, PiecesAreCleanedSqueezedAndTheFirstMovesToTheEnd) {
    // Pieces end at a blank, so one with no blank after it is lost, as "ultima" is. A quote holds
    // blanks and separators together when it opens the piece, but not in the middle: x"a b" breaks
    // in two. An opening quote without a partner loses the rest of the text. The first piece moves
    // to the end and "INIZIA" takes its place in front.
    struct Case {
        std::string in;
        Tokens out;
    } cases[] = {
        {"disegna_cerchio { x = 1 ; } ", {"INIZIA", "{", "x", "=", "1", "}", "disegna_cerchio"}},
        {"INIZIA \"a;b{c}\" x ", {"INIZIA", "\"a;b{c}\"", "x", "INIZIA"}},
        {"INIZIA x\"a b\" ", {"INIZIA", "x\"a", "b\"", "INIZIA"}},
        {"INIZIA x,y #y : allora \"a,b\" ", {"INIZIA", "xy", "y", "{", "\"a,b\"", "INIZIA"}},
        {"INIZIA \"aperto ", {"INIZIA", "INIZIA"}},
        {"INIZIA ultima", {"INIZIA", "INIZIA"}},
        {"   ", {"INIZIA"}},
        {"", {"INIZIA"}},
    };
    for (const Case& c : cases) EXPECT_EQ(Tokenizer_FinalSplit(c.in), c.out) << c.in;
}

// ---- final token pass --------------------------------------------------------------------------

TokenSections Pass(Tokens& tok, int* divisions = nullptr) {
    // The pass calls the lambda for a division by zero it finds. The count is added to and not
    // reset here, so the caller starts it at 0; a null pointer means the calls are ignored.
    return Tokenizer_FinalTokenPass(tok, [divisions] {
        if (divisions) ++*divisions;
    });
}

TEST(TokenizerFinalTokenPass, TokensTakeTheFormTheDispatcherRuns) {
    // A token that is used up becomes an empty string and is not removed, so the indices after it
    // hold. In these rows the result is one token longer than the input, by the "FINE" added at
    // the end. The closing "INIZIA" that the final split leaves is blanked in the same way, even
    // when it is the only token.
    struct Case {
        Tokens in, out;
    } cases[] = {
        // "=" two tokens after a condition word compares; from index 3 on only.
        {{"INIZIA", "a", "se", "x", "=", "5", "INIZIA"}, {"INIZIA", "a", "se", "x", "==", "5", "", "FINE"}},
        {{"se", "x", "=", "5", "INIZIA"}, {"se", "x", "=", "5", "", "FINE"}},
        {{"INIZIA", "ripeti", "finche", "a", "=", "b", "INIZIA"},
         {"INIZIA", "ripeti", "finche", "a", "==", "b", "", "FINE"}},
        {{"INIZIA", "k", "x", "=", "5", "INIZIA"}, {"INIZIA", "k", "x", "=", "5", "", "FINE"}},
        // The stray ")" of an assignment closes its grouping bracket.
        {{"INIZIA", "k", "x", "=", "[a+b", ")", "INIZIA"}, {"INIZIA", "k", "x", "=", "[a+b]", "", "", "FINE"}},
        // Word normalisation, literals included.
        {{"INIZIA", "xallora", "allora_allora", "\"aumenta\"", "ottieni_cxvottieni_cxv", "INIZIA"},
         {"INIZIA", "allora", "allora_allora", "aumenta",
          "ottieni_la_componente_x_del_vettore_dato_angolo_e_lunghezza", "", "FINE"}},
        // A first token other than "INIZIA" keeps its place before "FINE".
        {{"INIZIA", "x", "primo"}, {"INIZIA", "x", "primo", "FINE"}},
        {{"INIZIA", "INIZIA"}, {"INIZIA", "", "FINE"}},
        {{"INIZIA"}, {"", "FINE"}},
    };
    for (const Case& c : cases) {
        Tokens tok = c.in;
        Pass(tok);
        EXPECT_EQ(tok, c.out) << c.in.size();
    }
}

TEST(TokenizerFinalTokenPass, SectionIndicesAreTheLastBelowTheEnd) {
    // The array has seven tokens, indices 0 to 6. The last "INIZIA", at 6, is the end token and
    // does not count as a section, so the start is the one at 3. totaleTok is 7, the index "FINE"
    // gets once it is added.
    Tokens tok = {"INIZIA", "x", "CICLO_CONTINUO", "INIZIA", "y", "CICLO_CONTINUO", "INIZIA"};
    TokenSections sections = Pass(tok);
    EXPECT_EQ(sections.inizia, 3);
    EXPECT_EQ(sections.disegna, 5);
    EXPECT_EQ(sections.totaleTok, 7);

    Tokens noLoop = {"INIZIA", "x", "INIZIA"};
    EXPECT_FALSE(Pass(noLoop).disegna.has_value());
    // The single token is the end token itself, so no start section is found. With two of them, as
    // below, the one at index 0 is the start.
    Tokens empty = {"INIZIA"};
    TokenSections none = Pass(empty);
    EXPECT_EQ(none.totaleTok, 1);
    EXPECT_FALSE(none.inizia.has_value());
    Tokens onlyStart = {"INIZIA", "INIZIA"};
    EXPECT_EQ(Pass(onlyStart).inizia, 0);
}

TEST(TokenizerFinalTokenPass, AWrittenDivisionByZeroIsReportedOncePerToken) {
    // The check goes by the written text and not by a computed value: "/0" counts unless a dot
    // follows the zero, so "y/0.0" is not reported. A quoted token is not examined.
    struct Case {
        const char* token;
        int divisions;
    } cases[] = {{"y/0", 1}, {"y/05", 1}, {"y/0.5", 0}, {"y/0.0", 0}, {"\"1/0\"", 0}, {"y/2", 0}};
    for (const Case& c : cases) {
        Tokens tok = {"INIZIA", c.token, "INIZIA"};
        int divisions = 0;
        Pass(tok, &divisions);
        EXPECT_EQ(divisions, c.divisions) << c.token;
    }
    Tokens two = {"INIZIA", "a/0", "b/0", "INIZIA"};
    int divisions = 0;
    Pass(two, &divisions);
    EXPECT_EQ(divisions, 2);
}

// ---- literal finishing -------------------------------------------------------------------------

TEST(TokenizerLiteral, EmbeddedExpressionsAndPlaceholdersTakeTheirFinalForm) {
    // "§space§" stands for a blank in the text of a literal, but between "<" and its ">" it
    // becomes an underscore, so that the expression reads as one name. A "<" without its ">" opens
    // no expression, and the placeholder after it is dropped. Square brackets go back to round
    // ones, and " } " goes back to the full stop it was made from.
    const TextCase cases[] = {
        {"\"x§space§vale§space§<x§space§del§space§cerchio>\"", "\"x vale <x_del_cerchio>\""},
        {"\"<a>+<b>\"", "\"<a> + <b>\""},
        {"\"[1]\"", "\"(1)\""},
        {"\"foto } png\"", "\"foto.png\""},
        {"\"50/percentuale_safe/del§space§prezzo\"", "\"50% del prezzo\""},
        {"\"riga1#riga2\"", "\"riga1/carriage_return/riga2\""},
        {"\"§uguale_safe§§apri_tonda§§chiudi_tonda§§hash§§punto_esclamativo§\"", "\"=()#!\""},
        {"\"<x§space§dell'auto>\"", "\"<x_del_auto>\""},
        {"\"a<b§space§c\"", "\"a<bc\""},
        {"\"è<à>ù\"", "\"è<à>ù\""},
    };
    ExpectPass(Tokenizer_FinishLiteral, cases);
}

// ---- the whole sequence ------------------------------------------------------------------------

TEST(TokenizerRun, SmallProgramsGiveTheirTokenArrays) {
    // The header comes to twelve tokens. With "INIZIA" at 0 they fill indices 1 to 12, which puts
    // the loop marker at 13 in the programs with no start code, and at 16 once "x = 5" adds three
    // tokens.
    const Tokens header = {"colore_sfondo", "=", "-1", "altezza_finestra", "=", "700", "larghezza_finestra",
                           "=", "1000", "nome_finestra", "=", "\"Orvena\""};
    auto withHeader = [&](Tokens rest) {
        Tokens tok = {"INIZIA"};
        tok.insert(tok.end(), header.begin(), header.end());
        tok.insert(tok.end(), rest.begin(), rest.end());
        return tok;
    };
    // An index of -1 stands for a section that was not found. The last row has "INIZIA" at both 0
    // and 13, and the later one is the start. In the row with RAGGIO the comma between digits is a
    // decimal mark, giving 3.5, while the comma before the label separates two arguments.
    struct Case {
        std::string program;
        Tokens out;
        int inizia, disegna;
    } cases[] = {
        // An empty program is the window settings alone.
        {"", withHeader({"CICLO_CONTINUO", "", "FINE"}), 0, 13},
        {"INIZIA#CICLO CONTINUO#", withHeader({"CICLO_CONTINUO", "", "FINE"}), 0, 13},
        {"INIZIA#x = 5 // nota#CICLO CONTINUO#se x > 3 allora#aumenta x di 1.#}#",
         withHeader({"x", "=", "5", "CICLO_CONTINUO", "se", "x", ">", "3", "{", "aumenta", "x", "di", "1.", "}", "",
                     "FINE"}),
         0, 16},
        {"INIZIA#CICLO CONTINUO#disegna cerchio (X: 1, RAGGIO: 3,5)#",
         withHeader({"CICLO_CONTINUO", "disegna_cerchio", "-->", "(X:", "1", ")", "(RAGGIO:", "3.5", ")", "",
                     "FINE"}),
         0, 13},
        // Without "CICLO CONTINUO" the loop marker put in front takes the
        // header inside it: its first half is lost and the start section runs on.
        {"INIZIA#", {"INIZIA", "=", "-1", "altezza_finestra", "=", "700", "larghezza_finestra", "=", "1000",
                     "nome_finestra", "=", "\"Orvena\"", "CONTINUO", "INIZIA", "colore_sfondo", "FINE"},
         13, -1},
    };
    for (const Case& c : cases) {
        // The hand-offs are left empty here, so the run has to work without them.
        TokenizerResult run = Tokenizer_Run(c.program, TokenizerHandOffs{});
        EXPECT_EQ(run.tok, c.out) << c.program;
        EXPECT_EQ(run.sections.inizia.value_or(-1), c.inizia) << c.program;
        EXPECT_EQ(run.sections.disegna.value_or(-1), c.disegna) << c.program;
    }
}

TEST(TokenizerRun, APlaceholderTypedByTheUserComesBackInsideALiteral) {
    // "§hash§" is also the form that literal finishing turns into "#", so a user who types it gets
    // the character and not the placeholder.
    TokenizerResult run = Tokenizer_Run("INIZIA#CICLO CONTINUO#scrivi \"a §hash§ b\" #", TokenizerHandOffs{});
    EXPECT_NE(std::find(run.tok.begin(), run.tok.end(), "\"a # b\""), run.tok.end());
}

// The colons of a literal are the user's text, not argument labels: none
// gets the blank that a label's colon gets.
TEST(TokenizerRun, ALiteralKeepsItsColonsAsWritten) {
    TokenizerResult run =
        Tokenizer_Run("INIZIA#CICLO CONTINUO#disegna testo (TESTO: \"punti: 5, ore 12:30 e a : b\")#",
                      TokenizerHandOffs{});
    EXPECT_NE(std::find(run.tok.begin(), run.tok.end(), "\"punti: 5, ore 12:30 e a : b\""), run.tok.end())
        << ::testing::PrintToString(run.tok);
}

// An argument keeps one token whatever it holds: the values typed with
// blanks between them in one token (so the next label is still a label), a
// literal with the operator or the fill's "|" that follows it, and a label
// of two words no command has as one label.
TEST(TokenizerRun, AnArgumentIsOneTokenBetweenItsLabelAndItsBracket) {
    const struct {
        const char* line;
        Tokens tokens;
    } cases[] = {
        {"disegna cerchio --> (RAGGIO: 50 30) (COLORE: 255)",
         {"disegna_cerchio", "-->", "(RAGGIO:", "50 30", ")", "(COLORE:", "255", ")"}},
        {"riempi tabella --> (COLONNA 1: \"a\"|\"b\"|) (COLONNA 2: \"ciao mondo\"|)",
         {"riempi_tabella", "-->", "(COLONNA_1:", "\"a\"|\"b\"|", ")", "(COLONNA_2:", "\"ciao mondo\"|", ")"}},
        {"disegna testo --> (TESTO: \"punti (a)\" + p) (X: 5)",
         {"disegna_testo", "-->", "(TESTO:", "\"punti (a)\"+p", ")", "(X:", "5", ")"}},
        {"x = \"q\" + \"a\"", {"x", "=", "\"q\"+\"a\""}},
        {"x = ottieni la radice quadrata di --> (VALORE 9: 4) (VALORE: 16)",
         {"x", "f=", "ottieni_la_radice_quadrata_di", "-->", "(VALORE_9:", "4", ")", "(VALORE:", "16", ")"}},
    };
    for (const auto& c : cases) {
        TokenizerResult run = Tokenizer_Run(std::string("INIZIA#CICLO CONTINUO#") + c.line + "#", TokenizerHandOffs{});
        const auto loop = std::find(run.tok.begin(), run.tok.end(), "CICLO_CONTINUO");
        // The lines below step past the marker, which is undefined when it was not found, so the
        // test stops here in that case.
        ASSERT_NE(loop, run.tok.end()) << c.line;
        // The slice is cut to the shorter of the expected tokens and those left after the marker.
        // A result that is too short then fails the comparison, where a fixed length would read
        // past the end of the array.
        EXPECT_EQ(Tokens(loop + 1, loop + 1 + std::ptrdiff_t(std::min(c.tokens.size(), size_t(run.tok.end() - loop - 1)))),
                  c.tokens)
            << c.line;
    }
}

// Random and mutated programs: every pass ends, and the array keeps its
// contract whatever the text; so do the user-function expansion, the object
// blocks and their own tokenizing, and the pre-run checks.
void RunEveryPass(const std::string& program) {
    TokenizerHandOffs handOffs{[] {}, {}, {}, {}, {}};
    // Kept outside the hand-off so that the blocks it extracts during the run can be checked and
    // tokenized after it.
    ObjectBlocks blocks;
    handOffs.userFunctions = [](std::string& message, std::vector<std::string>& words) {
        UserFunctions_Expand(message, words);
    };
    handOffs.objectBlocks = [&](std::string& message, std::vector<std::string>& words) {
        blocks = ObjectBlocks_Extract(message, words);
    };
    TokenizerResult run = Tokenizer_Run(program, handOffs);
    // The shortest array is the blanked end token and "FINE". The check comes first because back()
    // on an empty array is undefined. A failed ASSERT leaves this helper alone, and the caller's
    // loop goes on with its next program.
    ASSERT_GE(run.tok.size(), 2u) << program;
    EXPECT_EQ(run.tok.back(), "FINE") << program;
    EXPECT_EQ(run.sections.totaleTok, int(run.tok.size()) - 1) << program;
    // With two tokens the first is the blanked one, an empty string, so the rule about "INIZIA"
    // starts at three.
    if (run.tok.size() > 2) {
        EXPECT_EQ(run.tok[0], "INIZIA") << program;
    }
    // Blocks are numbered from 1 and totOgg is one past the last, so 1 means there are none. The
    // two size checks after it keep the loop below inside contenutoOgg.
    ASSERT_GE(blocks.totOgg, 1) << program;
    ASSERT_EQ(blocks.ogg.size(), blocks.contenutoOgg.size()) << program;
    ASSERT_GE(int(blocks.ogg.size()), blocks.totOgg) << program;
    const std::vector<std::string> externals = {"f_x"};
    for (int f = 1; f < blocks.totOgg; ++f)
        ObjectCode_Tokenize(blocks.contenutoOgg[size_t(f)], run.keywords, externals, [] {});
    // The whole program is also run as if it were the code of an object. The result is dropped:
    // what counts is that the call ends on this text too.
    ObjectCode_Tokenize(program, run.keywords, externals, [] {});
    std::string original = program;
    PreRun_Check(program + "filler ", original, false);
}

TEST(TokenizerRun, AnyTextEndsWithTheArrayContract) {
    // The pieces mix marks that open something without closing it, half-joined phrases,
    // placeholders, and the bytes 0xff and 0xc3, which are not valid UTF-8 when they stand alone.
    const std::vector<std::string> pieces = {"INIZIA", "CICLO CONTINUO", "CICLO_CONTINUO", "#", " ", "\"", "<", ">",
                                             "/", "*", "//", "/*", "*/", "$", "{", "}", "(", ")", "[", "]", ";",
                                             ",", ":", "=", "se", "allora", "/0", "x", "1", "è", "§", "\xff",
                                             "\xc3", "includi", "§hash§", "aumenta", "finche", "ottieni_cxv",
                                             "definisci funzione ", "\"f\" ", "f", "f --> (A: 1)", "argomenti ",
                                             "(A: 2)", "< \"A\" >", "'", "con questa funzione ottieni ", "blu",
                                             " esegue al suo interno questo codice ", "ogg", ".", "ripeti per ",
                                             " volte", "internet/", "\n", "f_x", "f x"};
    // The seed is fixed and the C++ standard defines the sequence of mt19937. Plain remainders are
    // used in place of a distribution, whose results may differ between libraries, so a failing
    // program comes back on the next run.
    std::mt19937 random(12345);
    for (int round = 0; round < 400; ++round) {
        std::string program;
        int length = int(random() % 60);
        for (int k = 0; k < length; ++k) program += pieces[random() % pieces.size()];
        RunEveryPass(program);
    }
    // Mutations of a program that uses every construct: characters dropped,
    // doubled or swapped for a separator.
    const std::string sample =
        "INIZIA#definisci funzione \"area\" {#argomenti (B: 1) (H: 2)#a = <\"B\"> * <\"H\">#"
        "con questa funzione ottieni a#}#x = ottieni area --> (B: 3)#palla esegue al suo interno questo codice {#"
        "se x > 3 allora#colore = rosso#.#}#CICLO CONTINUO#ripeti per 2 volte#scrivi testo (TESTO: \"a <x>\").#";
    const std::string separators = " #{}\"()<>:;.";
    for (int round = 0; round < 300; ++round) {
        std::string program = sample;
        // One to four edits are made. The sample is far longer than that, so the text cannot
        // become empty and the remainder by its size stays defined. It is plain ASCII, so an edit
        // of one byte is an edit of one character.
        for (int edits = 1 + int(random() % 4); edits > 0; --edits) {
            size_t at = random() % program.size();
            switch (random() % 3) {
                case 0: program.erase(at, 1); break;
                case 1: program.insert(at, 1, program[at]); break;
                default: program[at] = separators[random() % separators.size()]; break;
            }
        }
        RunEveryPass(program);
    }
}

}  // namespace

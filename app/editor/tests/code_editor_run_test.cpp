// Syntax colouring run as the editor runs it: the program goes to the Editor
// room, a code box made there by `input_text_create` (whose create event
// makes the per-line states and the empty name lists) is self, `ctext` and
// `zc` are set, and `code_editor` is called through the compiled-code table.
#include <cmath>
#include <cstring>
#include <functional>
#include <algorithm>
#include <map>
#include <random>

#include "app/compiled_code.h"
#include "app/editor/editor_screen.h"
#include "app/editor/code_editor.h"
#include "app/widgets/tests/text_box_run_support.h"
#include "runtime/world/run_state.h"

namespace text_box_test {
namespace {

// The cases put this in front of the lines that follow a first line, because the line text handed
// to the script carries its own leading line feed.
constexpr const char* LF = "\n";
constexpr const char* Q = "\"";

// The script's entry in the compiled-code table, found by its name.
PFUNC_COMPILED_SCRIPT CodeEditorEntry() {
    // The table is scanned from the start and the first entry with the exact name wins. With no
    // such entry the result is null, and InEditor asserts on that before any body runs, so Colour
    // calls the pointer without a check of its own.
    const CompiledCodeInfo* code = App_CompiledCode();
    for (int i = 0; i < code->entryCount; ++i)
        if (std::strcmp(code->entries[i].name, "kxl_Script_code_editor") == 0)
            return code->entries[i].function;
    return nullptr;
}

// The code box in the Editor room, and the calls the draw event makes.
struct CodeBox {
    // A borrowed pointer: InEditor fills it from the room's controller and nothing here destroys
    // the instance.
    CInstance* box = nullptr;

    // Overwrites entries 0 to 39 of both arrays, which covers every line number used here (the
    // longest program has seven lines) and the entry after it, which colouring a line can also
    // write. A test with more than 39 lines needs a larger bound.
    void SetStateArrays(double value) const {
        for (int k = 0; k < 40; ++k) {
            Rh_Set(box, g_var_multiline_string, RValue(value), k);
            Rh_Set(box, g_var_multiline_comment, RValue(value), k);
        }
    }
    // Stores the names from index 0 and then their number. A shorter list does not erase the tail
    // of a longer one, so the total is what ends the list; an empty vector writes only a total of
    // 0.
    void Names(const NameIdRecord& list, const NameIdRecord& total,
               const std::vector<std::string>& names) const {
        for (size_t k = 0; k < names.size(); ++k) Rh_Set(box, list, Rh_Text(names[k]), int(k));
        Rh_Set(box, total, RValue(double(names.size())));
    }
    // The text goes in and the markup comes out through the same variable, ctext, so the script's
    // own result is ignored. The outcome also depends on the state arrays that earlier lines left,
    // so lines of one program must be passed in rising order of zc.
    std::string Colour(const std::string& line, int zc) const {
        Rh_Set(box, g_var_ctext, Rh_Text(line));
        Rh_Set(box, g_var_zc, RValue(zc));
        RValue result;
        // The box is passed as both self and other, with no arguments: the script takes its input
        // from the instance variables set just above.
        CodeEditorEntry()(box, box, result, 0, nullptr);
        return Rh_String(Rh_Get(box, g_var_ctext));
    }
    double String(int line) const { return Rh_Real(box, g_var_multiline_string, line); }
    double Comment(int line) const { return Rh_Real(box, g_var_multiline_comment, line); }
};

// The test framework builds a new fixture object for each test, so every test that calls InEditor
// starts the program afresh; within one InEditor call, all cases share a single box and must reset
// what they change.
class CodeEditorRun : public TextBoxRun {
public:
    // Runs the program, sends it to the Editor room and, once there, makes a
    // multi-line code box and hands it to `body`.
    void InEditor(std::function<void(CodeBox&)> body) {
        // Makes the frame callback run the body once, though later frames still call it. It is
        // also read after the run, so a program that never reaches the room fails instead of
        // passing with nothing checked.
        bool done = false;
        Run(kProgram, 12, [&](int frame) {
            // The room change is only requested here and takes effect after the current step,
            // which is why the callback returns early until the current room index matches.
            if (frame == 1) Rh_Call(nullptr, nullptr, g_fn_room_goto, {RValue(double(kRoomEditor))});
            if (done || g_CurrentRoomIndex != kRoomEditor) return;
            // Set before the assertions below, so a failed one is reported once and not again on
            // every later frame.
            done = true;
            CodeBox code;
            // The room's one text box: the editor's code box, whose arrays the
            // colouring reads through its object.
            CInstance* editor = Ed_Controller();
            // A fatal assertion inside this lambda leaves only the lambda. The test that called
            // InEditor carries on after it, so code there that needs results from the body must
            // check that they exist.
            ASSERT_NE(editor, nullptr);
            code.box = Rh_InstanceOf(Rh_Get(editor, g_var_box));
            ASSERT_NE(code.box, nullptr);
            ASSERT_NE(CodeEditorEntry(), nullptr);
            // The start-up binder publishes the script under its name.
            EXPECT_TRUE(Rh_True(Rh_Call(nullptr, nullptr, g_fn_is_method, {Rh_GetGlobal(g_var_code_editor)})));
            // The box wrapper is a local of this callback, so a body must not keep the reference;
            // results are copied out to variables of the test.
            body(code);
        });
        EXPECT_TRUE(done) << "the Editor room was reached";
    }
};

// One case: lines coloured in order from line 1, their markups, and the
// per-line states the last line leaves.
struct Case {
    // Shown through SCOPED_TRACE with each failure, and the quickest way to find a failing row in
    // the table.
    const char* name;
    // Runs in parallel with the markups: line k is compared with markup k, so the two lists must
    // have the same length.
    std::vector<std::string> lines;
    std::vector<std::string> markups;
    std::vector<std::pair<int, double>> strings = {};   // multiline_string[i]
    std::vector<std::pair<int, double>> comments = {};  // multiline_comment[i]
    // Fills the list of user function names; the list of external ones is empty in every case.
    std::vector<std::string> functions = {};
    // Line number given to the first element of lines. Cases that test a single later line set it
    // to 2 and begin their text with a line feed.
    int firstLine = 1;
};

// LF and Q are pointers, not literals, so they cannot be joined to neighbouring text by placing
// them side by side; this does the joining at run time.
std::string S(std::initializer_list<std::string> parts) {
    std::string s;
    for (const std::string& p : parts) s += p;
    return s;
}

// The markups are compared byte for byte, so doubled tags count even where they would draw the
// same. They record what the rules really give: matching is by text and not by whole word, so
// "loro" has its last three letters coloured, and "debugger" is coloured only up to "debug".
const std::vector<Case>& Cases() {
    // Built on the first call and then shared, so the rows must stay independent of one another
    // and of the order in which they stand.
    static const std::vector<Case> cases = {
        // The entry: names, the closing marker, comment lines, line starts.
        {"blanks before a closing marker",
         {S({LF, "x */ y"})},
         {"  [$=41984]*/[$=0] y"},
         {},
         {{2, 2}},
         {},
         2},
        {"a line that begins with the closing marker",
         {S({LF, "*/ e"})},
         {"[$=41984][$=41984]*/[$=0][$=0] e"},
         {},
         {{2, 2}},
         {},
         2},
        {"a comment line", {S({LF, "//nota"})}, {S({LF, "[$=41984]"})}, {}, {}, {}, 2},
        {"a first line that begins with //", {"//nota"}, {""}},
        {"a first line with three slashes", {"///nota"}, {"[$=41984]"}},
        {"a user function", {"saluta"}, {"[$=255]saluta[$=0]"}, {}, {}, {"saluta"}},
        {"a name inside another, closing tags removed",
         {"qq ab"},
         {"qq [$=255]a[$=255]b"},
         {},
         {},
         {"ab", "b"}},
        {"a name inside another, opening tags removed", {"qq ab"}, {"qq a[$=0]b[$=0]"}, {}, {}, {"ab", "a"}},
        {"an ordinary second line", {S({LF, "qq qq"})}, {S({"[$=0]", LF, "[$=0]qq qq"})}, {}, {}, {}, 2},
        {"an empty first line", {""}, {""}},
        {"lines of one and two characters", {"/", S({LF, "/"})}, {"/", S({"[$=0]", LF, "[$=0]/"})}},
        {"two slashes on a first line", {"//"}, {""}},
        // Connectives and command phrases.
        {"a leading se", {"se x"}, {"[$=16711935]se [$=0]x"}},
        {"a leading se and a second one", {"se a se b"}, {"[$=16711935]se [$=0]a[$=16711935] se [$=0]b"}},
        {"se at character 12 behind accented letters",
         {"\xC3\xA0\xC3\xA0\xC3\xA0\xC3\xA0\xC3\xA0\xC3\xA0\xC3\xA0\xC3\xA0\xC3\xA0\xC3\xA0\xC3\xA0se x"},
         {"\xC3\xA0\xC3\xA0\xC3\xA0\xC3\xA0\xC3\xA0\xC3\xA0\xC3\xA0\xC3\xA0\xC3\xA0\xC3\xA0\xC3\xA0[$="
          "16711935]se [$="
          "0]x"}},
        {"se at character 11 is left alone",
         {"\xC3\xA0\xC3\xA0\xC3\xA0\xC3\xA0\xC3\xA0\xC3\xA0\xC3\xA0\xC3\xA0\xC3\xA0\xC3\xA0se x"},
         {"\xC3\xA0\xC3\xA0\xC3\xA0\xC3\xA0\xC3\xA0\xC3\xA0\xC3\xA0\xC3\xA0\xC3\xA0\xC3\xA0se x"}},
        {"se at character 13 is left alone",
         {"\xC3\xA0\xC3\xA0\xC3\xA0\xC3\xA0\xC3\xA0\xC3\xA0\xC3\xA0\xC3\xA0\xC3\xA0\xC3\xA0\xC3\xA0\xC3\xA0se"
          " x"},
         {"\xC3\xA0\xC3\xA0\xC3\xA0\xC3\xA0\xC3\xA0\xC3\xA0\xC3\xA0\xC3\xA0\xC3\xA0\xC3\xA0\xC3\xA0\xC3\xA0se"
          " x"}},
        {"se non", {"se non x"}, {"[$=16711935]se [$=16711935]non [$=0]x"}},
        {"non before se", {"a non se b"}, {"a[$=16711935] non[$=16711935] se [$=0]b"}},
        {"the block phrase leaves the rest magenta",
         {"x esegue al suo interno questo codice y"},
         {"x[$=16711935] esegue al suo interno questo codice[$=16711935] y"}},
        {"a multicolour phrase",
         {"disegna cerchio multicolore"},
         {"[$=255][$=255]disegna cerchio multicolore[$=0]"}},
        {"intero inside a phrase",
         {"ottieni un valore intero compreso tra questi"},
         {"[$=255]ottieni un valore intero compreso tra questi[$=0]"}},
        {"riprendi a suonare",
         {"riprendi a suonare questo suono"},
         {"[$=255]riprendi a suonare questo suono[$=0]"}},
        {"crea classe di tasti behind two blanks",
         {"  crea classe di tasti"},
         {"  [$=255]crea class[$=255]e d[$=255]i tasti[$=0]"}},
        // The five phrases that the command rules leave split, repaired later.
        {"crea classe di tasti", {"crea classe di tasti"}, {"[$=255]crea classe di tasti[$=0]"}},
        {"imposta schermo intero", {"imposta schermo intero"}, {"[$=255]imposta schermo intero[$=0]"}},
        {"sta suonando",
         {"ottieni risultato controllo se sta suonando"},
         {"[$=255]ottieni risultato controllo se sta suonando[$=0]"}},
        {"suono in pausa",
         {"ottieni risultato controllo se questo suono \xC3\xA8 in pausa"},
         {"[$=255]ottieni risultato controllo se questo suono \xC3\xA8 in pausa[$=0]"}},
        {"posizione traccia del suono",
         {"ottieni posizione attuale traccia del suono"},
         {"[$=255]ottieni posizione attuale traccia del suono[$=0]"}},
        {"lunghezza traccia del suono",
         {"ottieni lunghezza traccia del suono"},
         {"[$=255]ottieni lunghezza traccia del suono[$=0]"}},
        // Constants and conditions.
        {"a phrase that goes on with a digit", {"timer 10"}, {"[$=16711680]timer 1[$=0]0"}},
        {"oro inside loro", {"loro"}, {"l[$=16711680]oro[$=0]"}},
        {"a note with an accidental", {"Do diesis"}, {"[$=16711680]Do diesis[$=0]"}},
        {"a two-word colour", {"verde scuro"}, {"[$=16711680]verde scuro[$=0]"}},
        {"un mezzo", {"un mezzo"}, {"[$=16711680]un [$=16711680]mezzo[$=0][$=0]"}},
        {"non \xC3\xA8 cliccato", {"non \xC3\xA8 cliccato"}, {"non [$=16711680]\xC3\xA8 cliccato[$=0]"}},
        {"a key with a wrapped capital",
         {"tasto X \xC3\xA8 stato premuto"},
         {"[$=16711680]tasto X \xC3\xA8 stato premuto[$=0]"}},
        {"x del mouse", {"x del mouse"}, {"[$=16711680]x del mouse[$=0]"}},
        {"x del mouse with its se wrapped", {"a x del mouse "}, {"a [$=16711680]x del mouse[$=0] "}},
        // Argument labels, section words, connectives, debug.
        {"a label triple", {"(X 1: 10)"}, {"([$=31192]X 1[$=0][$=16711935]:[$=0] 10)"}},
        {"RAGGIO", {"(RAGGIO: 50)"}, {"([$=31192]RAGGIO[$=0][$=16711935]:[$=0] 50)"}},
        {"INIZIA", {"INIZIA"}, {"[$=16711680]INIZIA[$=0]"}},
        {"CICLO CONTINUO", {"CICLO CONTINUO"}, {"[$=16711680]CICLO CONTINUO[$=0]"}},
        {"COLORE INIZIALE", {"COLORE INIZIALE"}, {"[$=31192]COLORE INIZIALE[$=0]"}},
        {"COLORE BORDO", {"COLORE BORDO"}, {"[$=31192]COLORE B[$=0]ORDO"}},
        {"COLONNA 1", {"COLONNA 1"}, {"[$=31192][$=31192]COLONNA 1[$=0]"}},
        {"RIGA", {"RIGA"}, {"[$=31192][$=31192]RIGA[$=0][$=0]"}},
        {"DATA 1", {"DATA 1"}, {"[$=31192]DATA 1[$=0]"}},
        {"ALTEZZA", {"ALTEZZA"}, {"[$=31192]ALTEZZA[$=0]"}},
        {"VELOCITA ANIMAZIONE",
         {"VELOCITA ANIMAZIONE"},
         {"[$=31192][$=31192]VELOCITA[$=0][$=0] [$=31192]ANIMAZIONE[$=0]"}},
        {"NUOVO VALORE", {"NUOVO VALORE"}, {"[$=31192]NUOVO [$=31192]VALORE[$=0][$=0]"}},
        {"ORARIO", {"ORARIO"}, {"[$=31192]ORA[$=0]RIO"}},
        {"e before a magenta connective", {"a e non b"}, {"a[$=16711935] e[$=16711935] non [$=0]b"}},
        {"aumenta",
         {"aumenta x di 1."},
         {"[$=16711935]aumenta[$=0] x[$=16711935] di [$=0]1[$=16711935].[$=0]"}},
        {"a decimal point", {"3.5"}, {"3[$=16711935].[$=0]5"}},
        {"global.font", {"global.font"}, {"[$=16711680]global[$=16711935].[$=0]font[$=0]"}},
        {"debug", {"debug"}, {"[$=65535][$=mark(c_red, 0.5)]debug[$=0]"}},
        {"debugger", {"debugger"}, {"[$=65535][$=mark(c_red, 0.5)]debug[$=0]ger"}},
        {"DEBUG and Debug", {"DEBUG Debug"}, {"DEBUG Debug"}},
        {"nothing to colour", {"x = 1"}, {"x = 1"}},
        // String literals on one line.
        {"a literal",
         {S({"x ", Q, "ab", Q, " y"})},
         {S({"x [$=16744833][$=16744833]", Q, "ab", Q, "[$=0] y"})}},
        {"angles in a literal",
         {S({"qq ", Q, "a<b>c", Q, " zz"})},
         {S({"qq [$=16744833][$=16744833]", Q, "a[$=8388736]<b>[$=16744833]c", Q, "[$=0] zz"})}},
        {"two literals",
         {S({Q, "qq", Q, " rr ", Q, "ss", Q})},
         {S({"[$=16744833][$=16744833]", Q, "qq", Q, "[$=0] rr [$=16744833]", Q, "ss", Q, "[$=0]"})}},
        {"a name inside a literal loses its red",
         {S({"saluta ", Q, "saluta", Q})},
         {S({"[$=255]saluta[$=0] [$=16744833][$=16744833]", Q, "saluta", Q, "[$=0]"})},
         {},
         {},
         {"saluta"}},
        {"the arrow inside a literal",
         {S({"qq ", Q, "a -->b", Q, " zz"})},
         {S({"qq [$=16744833][$=16744833]", Q, "a -->[$=16744833]b", Q, "[$=0] zz"})}},
        // Literals across lines.
        {"a literal over three lines",
         {S({"qq ", Q, "bb"}), S({LF, "cc"}), S({LF, "dd", Q, " qq"})},
         {S({"qq [$=16744833]", Q, "bb"}), "[$=16744833]cc",
          S({"[$=16744833]dd[$=16744833]", Q, "[$=0] qq"})},
         {{1, 1}, {2, 1}, {3, 0}}},
        {"an odd number of double quotes opens a literal",
         {S({"qq ", Q, "a", Q, " b ", Q, "c"})},
         {S({"qq [$=16744833]", Q, "a", Q, " b ", Q, "c"})},
         {{1, 1}}},
        {"two double quotes inside an open literal",
         {S({"qq ", Q, "bb"}), S({LF, "cc ", Q, "b", Q, " dd"})},
         {S({"qq [$=16744833]", Q, "bb"}),
          S({"[$=0]", LF, "[$=0]cc [$=16744833][$=16744833]", Q, "b", Q, "[$=0] dd"})},
         {{1, 1}, {2, 0}}},
        {"a line that begins with a double quote", {S({Q, "qq"})}, {S({"[$=16744833]", Q, "qq"})}, {{1, 1}}},
        // Comments.
        {"a line comment", {"qq // zz"}, {"qq "}},
        {"// inside a literal",
         {S({"q ", Q, "a // b", Q, " r"})},
         {S({"q [$=16744833][$=16744833]", Q, "a "})}},
        {"/* inside a literal",
         {S({"qq ", Q, "a /* b", Q, " cc"}), S({LF, "dd"})},
         {S({"qq [$=16744833][$=16744833]", Q, "a [$=41984]"}), S({"[$=0]", LF, "[$=0]dd"})},
         {},
         {{2, 1}, {3, 0}}},
        {"a literal opened after a line comment",
         {S({"qq // ", Q, "zz"}), S({LF, "zz"})},
         {"qq ", "[$=16744833]zz"},
         {{1, 1}, {2, 1}}},
        {"a block comment over four lines",
         {"qq /* zz", S({LF, "cc"}), S({LF, "dd */ qq"}), S({LF, "ee"})},
         {"qq [$=41984]", S({"[$=0]", LF, "[$=0]cc"}), "   [$=41984]*/[$=0] qq", S({"[$=0]", LF, "[$=0]ee"})},
         {},
         {{2, 1}, {3, 2}, {4, 0}, {5, 0}}},
        {"the closing marker at a line's start",
         {"qq", S({LF, "*/ cc"})},
         {"qq", "[$=41984][$=41984]*/[$=0][$=0] cc"},
         {},
         {{2, 2}, {3, 0}}},
        {"a closing marker inside a literal",
         {S({"qq ", Q, "a*/b", Q, " cc"})},
         {S({"     [$=41984]*/[$=0]b[$=16744833]", Q, " cc"})},
         {{1, 1}},
         {{1, 2}, {2, 0}}},
    };
    return cases;
}

// Checks the exact markup of every row and, after the row's last line, the states it lists.
TEST_F(CodeEditorRun, EveryExampleLineGivesItsMarkupAndStates) {
    InEditor([](CodeBox& code) {
        for (const Case& c : Cases()) {
            SCOPED_TRACE(c.name);
            // Without this a literal or comment left open by one row would colour the first lines
            // of the next.
            code.SetStateArrays(0);
            code.Names(g_var_funzione_ctext, g_var_tot_funz_ctext, c.functions);
            code.Names(g_var_funzione_esterna_ctext, g_var_tot_funz_ext_ctext, {});
            // Each line is coloured even after a mismatch, because later lines depend on the
            // states of earlier ones. The number in the message counts from 1 within the row and
            // is not zc when firstLine is 2.
            for (size_t k = 0; k < c.lines.size(); ++k)
                EXPECT_EQ(code.Colour(c.lines[k], c.firstLine + int(k)), c.markups[k]) << "line " << k + 1;
            // The states are read only after all lines are coloured, since a later line can still
            // change an entry that an earlier one wrote.
            for (auto [line, value] : c.strings)
                EXPECT_EQ(code.String(line), value) << "multiline_string " << line;
            for (auto [line, value] : c.comments)
                EXPECT_EQ(code.Comment(line), value) << "multiline_comment " << line;
        }
        code.Names(g_var_funzione_ctext, g_var_tot_funz_ctext, {});
    });
}

// The visible text of markup: every tag (from "[$=" to the next "]") removed.
std::string Visible(const std::string& markup) {
    // Copies bytes until a tag opens and then jumps past its closing bracket. A lone "[" is
    // ordinary text and is kept, while a tag that is never closed drops the rest of the string.
    std::string out;
    for (size_t k = 0; k < markup.size();) {
        // The comparison is cut to the bytes that remain, so a "[" at the very end simply does not
        // match.
        if (markup.compare(k, 3, "[$=") == 0) {
            const size_t close = markup.find(']', k);
            k = close == std::string::npos ? markup.size() : close + 1;
        } else {
            out += markup[k++];
        }
    }
    return out;
}

// The colour each visible byte is drawn in: a tag of digits sets it, the
// mark tag sets none.
std::vector<int> Colours(const std::string& markup) {
    // Holds one entry per byte, not per character: an accented letter of two bytes adds two equal
    // entries. Text before the first tag counts as colour 0.
    std::vector<int> colours;
    int colour = 0;
    for (size_t k = 0; k < markup.size();) {
        if (markup.compare(k, 3, "[$=") == 0) {
            const size_t close = markup.find(']', k);
            const std::string value = markup.substr(k + 3, close - k - 3);
            // The digits test keeps stoi away from values it would throw on, such as the mark tag.
            // For "debug" in the table that leaves the 65535 of the tag before it in force for all
            // five letters.
            if (!value.empty() && value.find_first_not_of("0123456789") == std::string::npos)
                colour = std::stoi(value);
            k = close + 1;
        } else {
            colours.push_back(colour);
            ++k;
        }
    }
    return colours;
}

// Reads the rule table directly, without starting the program.
TEST(CodeEditorRules, StepsRunInOrderAndKeepTheVisibleText) {
    const auto rules = CodeEditor_KeywordRules();
    // The exact size is deliberate bookkeeping: adding or removing a rule must be reflected here.
    // The check is fatal, so the loop below runs only over a table of the expected length.
    ASSERT_EQ(rules.size(), 782u);
    for (size_t k = 0; k < rules.size(); ++k) {
        // Steps are numbered without gaps from 20, which makes the last one 801. A rule inserted
        // in the middle shifts all later steps, and the step numbers written in
        // EveryCommandPhraseShowsRed must then move with it.
        EXPECT_EQ(rules[k].step, 20 + int(k));
        // Both sides are stripped because rules may search for tags that earlier rules inserted. A
        // rule may therefore add, move or drop tags but must not alter the text, which is what
        // TagsRemovedGiveTheLineBack relies on.
        EXPECT_EQ(Visible(std::string(rules[k].find)), Visible(std::string(rules[k].replace)))
            << "step " << rules[k].step;
    }
}

// Every command phrase of the connective and command rules (steps 20-230),
// typed alone on a line, comes out with its text and drawn red all through,
// but for the words the rules leave in another colour on purpose.
TEST_F(CodeEditorRun, EveryCommandPhraseShowsRed) {
    // Step 85 leaves the last word "di" magenta. The others find their
    // phrase only where its "se " was the line's first and stood at character
    // 1 or 12, which at the start of a line it does not, and no later rule
    // joins them.
    const std::map<int, std::string> otherColour = {
        {85, "di"},    {86, "base"},  {87, "base"}, {88, "base"},
        {154, "mese"}, {155, "mese"}, {166, "se"},  {191, "se"},
    };
    InEditor([&](CodeBox& code) {
        code.SetStateArrays(0);
        // Counted so that a changed filter or table cannot leave the loop with almost nothing to
        // test.
        int phrases = 0;
        for (const CodeEditorRule& rule : CodeEditor_KeywordRules()) {
            // Keeps the rules up to step 230 whose replacement contains a red tag; connective
            // rules in the same range that use other colours are passed over.
            if (rule.step > 230 || rule.replace.find("[$=255]") == std::string_view::npos) continue;
            const std::string phrase = Visible(std::string(rule.replace));
            SCOPED_TRACE("step " + std::to_string(rule.step) + ": " + phrase);
            ++phrases;
            const std::string markup = code.Colour(phrase, 1);
            EXPECT_EQ(Visible(markup), phrase);
            const std::vector<int> colours = Colours(markup);
            const bool allRed = std::all_of(colours.begin(), colours.end(), [](int c) { return c == 255; });
            // Works in both directions: an unlisted phrase must be wholly red, and a listed one
            // must not be. If a rule change turns a listed phrase fully red, its entry has to
            // leave the map.
            EXPECT_EQ(allRed, !otherColour.count(rule.step)) << markup;
        }
        // Steps 20 to 230 are 211 rules, so this asks that the great majority of them were tried.
        EXPECT_GT(phrases, 190);
    });
}

// A program coloured line by line, in order, as one redraw does: a literal
// and a block comment run across lines.
TEST_F(CodeEditorRun, LinesColouredInOrderCarryLiteralsAndComments) {
    const std::vector<std::string> lines = {
        S({"disegna cerchio (RAGGIO: 5) --> ", Q, "uno <a>"}),
        S({LF, "due --> tre"}),
        S({LF, "fine", Q, " e vero"}),
        S({LF, "/* nota"}),
        S({LF, "dentro"}),
        S({LF, "fine */ INIZIA"}),
        S({LF, "vero // no"}),
    };
    const std::vector<std::string> markups = {
        S({"[$=255]disegna cerchio[$=0] ([$=31192]RAGGIO[$=0][$=16711935]:[$=0] 5) [$=255]-->[$=0] "
           "[$=16744833]",
           Q, "uno [$=8388736]<a>[$=16744833]"}),
        "[$=16744833]due --> tre",
        S({"[$=16744833]fine[$=16744833]", Q, "[$=0][$=16711935] e [$=0][$=16711680]vero[$=0]"}),
        S({"[$=0]", LF, "[$=0][$=41984]"}),
        S({"[$=0]", LF, "[$=0]dentro"}),
        "     [$=41984]*/[$=0] [$=16711680]INIZIA[$=0]",
        S({"[$=0]", LF, "[$=0][$=16711680]vero[$=0] "}),
    };
    const std::vector<double> strings = {1, 1, 0, 0, 0, 0, 0};
    const std::vector<double> comments = {0, 0, 0, 0, 1, 2, 0};
    InEditor([&](CodeBox& code) {
        code.SetStateArrays(0);
        std::vector<std::string> got;
        // All lines are coloured before anything is compared, so the states below are those at the
        // end of a whole pass.
        for (size_t k = 0; k < lines.size(); ++k) got.push_back(code.Colour(lines[k], int(k) + 1));
        for (size_t k = 0; k < lines.size(); ++k) {
            EXPECT_EQ(got[k], markups[k]) << "line " << k + 1;
            EXPECT_EQ(code.String(int(k) + 1), strings[k]) << "multiline_string " << k + 1;
            EXPECT_EQ(code.Comment(int(k) + 1), comments[k]) << "multiline_comment " << k + 1;
        }
    });
}

// Random lines made of the rules' own texts, quotes, angles and arrows, in
// order over lines: removing every tag gives each line back. Comment markers
// and carriage returns, which the colouring cuts or blanks on purpose, are not
// drawn; line feeds, which a literal across lines removes, are compared out.
TEST_F(CodeEditorRun, TagsRemovedGiveTheLineBack) {
    // Begins with short pieces that open and close literals, angles and arrows, so that the rule
    // texts added below land both inside and outside them.
    std::vector<std::string> pieces = {" ", "x", "\"", "<", ">", "-->", "1", "\xC3\xA8", ".", ":"};
    for (const CodeEditorRule& rule : CodeEditor_KeywordRules()) {
        const std::string text = Visible(std::string(rule.find));
        if (text.find_first_of("/*\r\n") == std::string::npos) pieces.push_back(text);
    }
    // A fixed seed, and plain remainders instead of a library distribution, give the same lines on
    // every run and platform, so a failure can be repeated from its program and line number.
    std::mt19937 random(41);
    InEditor([&](CodeBox& code) {
        for (int program = 0; program < 60; ++program) {
            // A random line may hold an odd number of quotes, and the open literal must not reach
            // into the next program.
            code.SetStateArrays(0);
            for (int zc = 1; zc <= 6; ++zc) {
                std::string line = zc > 1 ? LF : "";
                // Gives 1 to 6 pieces. The blank after a piece is added about half the time, so
                // pieces also run together and form matches across their joins.
                const int count = 1 + int(random() % 6);
                for (int k = 0; k < count; ++k) {
                    line += pieces[random() % pieces.size()];
                    if (random() % 2) line += " ";
                }
                std::string expected = line, got = Visible(code.Colour(line, zc));
                // A line that continues a literal comes back without its line feed and an ordinary
                // one keeps it, so line feeds are taken out of both sides before comparing.
                std::erase(expected, '\n');
                std::erase(got, '\n');
                EXPECT_EQ(got, expected) << "line " << zc << " of program " << program << ": " << line;
            }
        }
    });
}

// A coloured line drawn as the code box draws it, over white: red under the
// command phrase and the arrow, orange under the label, light blue inside
// the literal.
TEST_F(CodeEditorRun, ColouredLineDrawsInItsColours) {
    // Size of the surface, and the point on it where the text is drawn; the spans start from the
    // same left edge.
    constexpr int kW = 700, kH = 40, kX0 = 5, kY0 = 10;
    const std::string line = S({"disegna cerchio (RAGGIO: 5) --> ", Q, "ciao", Q});
    std::vector<uint32_t> pixels;
    std::string markup;
    std::map<std::string, std::pair<double, double>> spans;  // visible piece -> [from, to) in pixels
    InEditor([&](CodeBox& code) {
        code.SetStateArrays(0);
        markup = code.Colour(line, 1);
        CInstance* box = code.box;
        // Must come before any width is measured, or the spans would belong to another font than
        // the drawn text.
        Rh_Call(box, box, g_fn_draw_set_font, {RValue(kFont)});
        auto width = [&](const std::string& text) {
            return Rh_Number(Rh_Call(box, box, g_fn_string_width, {Rh_Text(text)}));
        };
        // Records where a piece lies by measuring the plain text before it and then that text with
        // the piece added. The first argument must hold everything visible to the left, without
        // tags.
        auto span = [&](const std::string& before, const std::string& piece) {
            spans[piece] = {kX0 + width(before), kX0 + width(before + piece)};
        };
        span("", "disegna cerchio");
        span("disegna cerchio (", "RAGGIO");
        span("disegna cerchio (RAGGIO: 5) ", "-->");
        // The opening quote is part of the text before, so the span covers the letters of the
        // literal alone.
        span(S({"disegna cerchio (RAGGIO: 5) --> ", Q}), "ciao");
        const RValue surface = Rh_Call(box, box, g_fn_surface_create, {RValue(kW), RValue(kH)});
        Rh_Call(box, box, g_fn_surface_set_target, {surface});
        Rh_Call(box, box, g_fn_draw_clear, {RValue(0xFFFFFF)});
        // Text that escaped the markup's colours would come out in this one, which the checks on
        // the red pieces count as kGreen and require to be absent.
        Rh_Call(box, box, g_fn_draw_set_colour, {RValue(32768)});
        RValue result;
        // These stay in named variables because the argument array holds their addresses. The
        // leading tag starts the text in colour 0, so the uncoloured parts do not take the draw
        // colour set above.
        RValue x(kX0), y(kY0), text = Rh_Text("[$=0]" + markup), scale(1);
        RValue* args[] = {&x, &y, &text, &scale};
        kxl_Script_draw_text_custom(box, box, result, 4, args);
        // Drawing has to leave the surface before its pixels are read and before it is freed.
        Rh_Call(box, box, g_fn_surface_reset_target);
        // Copies the picture row by row, so pixel (px, py) is at py * kW + px and can still be
        // read after the surface is gone.
        for (int py = 0; py < kH; ++py)
            for (int px = 0; px < kW; ++px)
                pixels.push_back(uint32_t(
                    Rh_Number(Rh_Call(box, box, g_fn_surface_getpixel, {surface, RValue(px), RValue(py)}))));
        Rh_Call(box, box, g_fn_surface_free, {surface});
    });
    // Fatal because the counts below index into the pixels: had the body stopped early, the vector
    // would be short or empty.
    ASSERT_EQ(pixels.size(), size_t(kW) * kH);
    auto count = [&](const std::string& piece, uint32_t colour) {
        // The piece must be spelled exactly as it was in span. An unknown one gets an empty range
        // and a count of 0, which would satisfy the checks that expect none.
        const auto [from, to] = spans[piece];
        int n = 0;
        // Takes only columns that lie wholly inside the span, so a neighbour's edge is not
        // counted: a span from 12.4 to 20.8 gives columns 13 to 19.
        for (int py = 0; py < kH; ++py)
            for (int px = int(std::ceil(from)); px < int(to); ++px)
                if (NearColour(pixels[size_t(py) * kW + size_t(px)], colour, 60)) ++n;
        return n;
    };
    // The first three are the numbers used in the tags, and the last is the draw colour set before
    // drawing.
    constexpr uint32_t kRed = 255, kOrangeLabel = 31192, kLightBlueText = 16744833, kGreen = 32768;
    for (const char* piece : {"disegna cerchio", "-->"}) {
        SCOPED_TRACE(piece);
        // Asks for more than a few pixels, so a stray match is not enough; the next check rules
        // out the other colours in the same span.
        EXPECT_GT(count(piece, kRed), 5) << markup;
        EXPECT_EQ(count(piece, kOrangeLabel) + count(piece, kLightBlueText) + count(piece, kGreen), 0);
    }
    EXPECT_GT(count("RAGGIO", kOrangeLabel), 5) << markup;
    EXPECT_EQ(count("RAGGIO", kRed) + count("RAGGIO", kLightBlueText), 0);
    EXPECT_GT(count("ciao", kLightBlueText), 5) << markup;
    EXPECT_EQ(count("ciao", kRed) + count("ciao", kOrangeLabel), 0);
}

}  // namespace
}  // namespace text_box_test

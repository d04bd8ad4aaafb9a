// What a student writes between double quotes is the text the program holds,
// shows, compares and draws, character for character, whatever words, marks
// or phrases of the language it spells: a table of every keyword, phrase,
// operator and punctuation mark the tokenizer's passes and the evaluator
// know, each written inside a literal of one program run on the
// application's own game data.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "app/editor/palette_tables.h"
#include "app/interpreter/note_and_constant_names.h"
#include "app/interpreter/tokenizer.h"
#include "app/runhost/tests/elements_run_support.h"
#include "app/runhost/tests/wait_only_clock.h"
#include "platform/gpu.h"

namespace {

using namespace elements_run;

// Written out where no table of the passes lists them; the tables that do
// are read whole below.
const char* const kWrittenOut[] = {
    // Texts whose words the final token pass once took for the whole token,
    // or which stopped the run; the second follows the first, as the run
    // that ended in the runtime's own error box had them.
    "Premi su per aumentare la velocità", "aumenta il volume", "x = 5", "diminuisci", "finche dura",
    "E allora?", "prima --> dopo", "(uno) e (due)", "ottieni_cxv", "ottieni_cyv", "allora", "aumenta",
    "finche", "finché",
    // Conditions, logic words and truth words.
    "se", "e", "o", "non", "non so", "ciao e", "a o b", "o esclusivamente", "o_esclusivamente", "x", "n",
    "vero", "falso", "intero", "intera", "niente", "nullo", "[vero]", "[falso]", "se x = 5 allora",
    "è uguale a", "è maggiore di", "è minore di", "è maggiore o uguale a", "è minore o uguale a",
    "è diverso da", "è stato cliccato", "è cliccato", "al centro", "a destra", "a sinistra", "in alto",
    "in basso",
    // Sections, definitions and statements the first passes look for.
    "INIZIA", "CICLO CONTINUO", "CICLO_CONTINUO", "FINE", "includi libreria", "definisci funzione",
    "definisci costante", "argomenti (A: 1)", "esegue al suo interno questo codice",
    "con questa funzione ottieni", "sé stesso", "INIZIALE", "ripeti per 3 volte", "ripeti finche", "{#",
    "a {", "} b",
    // Possessives, property forms and joined names.
    "della", "dello", "dell'albero", "del", "il gatto della casa", "x della palla", "x del mouse",
    "y del mouse", "X del cerchio", "SCALA ASSE X del cerchio", "TIMER 1 del gatto", "larghezza finestra",
    "altezza finestra", "colore sfondo", "colore griglia", "dimensione griglia", "nome finestra", "x casuale",
    "y casuale", "angolo casuale", "colore casuale", "nome dell'esemplare",
    // Sounds and fonts.
    "suono beep1", "suono nota piano", "suono errore", "Verdana", "Comic Sans", "Times _new Roman",
    "global.font", "Bauhaus 93", "Verdana.ttf",
    // Operators and the argument arrow.
    "a = b", "a == b", "a != b", "a >= b", "a <= b", "a > b", "a>b", "a<b", "x < 5", "a ! = b",
    "a + b - c * d / e ^ f", "a+b", "--x", "-5", "2*-3", "1/0", "x/0", "y/0.5", "-->", "a-->b", "a -- > b",
    "disegna cerchio(X: 1)", "a(", "e(", "scrivi(", "]o o_esclusivamente", ":  )", "(COLORE:   )",
    // Punctuation and comments.
    "a // b", "/* a */", "a /* b", "http://www.esempio.it/a?b=1", "a, b", "a,b", "3,5", "3.5", "3.14",
    "1.2.3", "9.5", "12:30", "punti: 10", "a : b", "a; b", "(X: 10)", "(X: 1, Y: 2)", ")(", "[a] e [b]",
    "{a} e {b}", "a{b", "}", "{", "a.", ". a", "a . b", "fine.", "100%", "50% del prezzo", "%del", "ciao!",
    "davvero?!", "l'albero", "dell'acqua", "#", "a#b", "# titolo", "$", "a $", "€ 5", "£", "è ù à ò ì é",
    "perché città", "  due spazi  ", " a ", "foto.png", "foto } png", "a } txt", "la \u2019 tipografica",
    // The marks the passes once used inside literals, typed by the student.
    "§space§ §punto§ /dot_safe/ /virgola_safe/ /percentuale_safe/", "§uguale_safe§ §apri_tonda§ §due_punti§",
    "/str_safe §itnemogra§ @#o /d_e_l_l_a/",
};

// A text that cannot stand as it is inside a literal: a quote ends it, a
// line break or tab, "(a capo)" and "[a capo]" are the language's own line
// marks there, a part between "<" and ">" is evaluated, and the marks of a
// line break, a "#" and a cipher's text are the interpreter's own.
bool StandsInALiteral(const std::string& text) {
    if (text.empty()) return false;
    for (const char* mark :
         {"\"", "\r", "\n", "\t", "(a capo)", "[a capo]", "§CRIPTO§", "§hash§", "/carriage_return/"})
        if (text.find(mark) != std::string::npos) return false;
    const size_t open = text.find('<');
    return open == std::string::npos || text.find('>', open) == std::string::npos;
}

std::vector<std::string> TextsThePassesKnow() {
    std::vector<std::string> texts(std::begin(kWrittenOut), std::end(kWrittenOut));
    for (const char* keyword : Tokenizer_Keywords()) texts.emplace_back(keyword);
    for (const TokRule& rule : Tokenizer_KeyStateRules()) texts.emplace_back(rule.find);
    for (const NoteName& note : kNoteNames) texts.emplace_back(note.spoken);
    for (const ConstantName& constant : kConstantNames) texts.emplace_back(constant.name);
    for (int c = 0; c < palette::kColourCount; ++c) texts.emplace_back(palette::ColourAt(c).text);
    // Every phrase the palette writes, its quotes made apostrophes and its
    // lines one.
    for (int category = 0; category < palette::kFunctionCategoryCount; ++category)
        for (const char* name : palette::Category(category).names)
            texts.push_back(palette::CallTemplate(name));
    for (int k = 0; k < palette::kConstructCount; ++k) texts.push_back(palette::ConstructTemplate(k));
    std::vector<std::string> kept;
    std::set<std::string> seen;
    for (std::string text : texts) {
        std::replace(text.begin(), text.end(), '"', '\'');
        std::replace(text.begin(), text.end(), '\r', ' ');
        std::replace(text.begin(), text.end(), '\n', ' ');
        if (StandsInALiteral(text) && seen.insert(text).second) kept.push_back(text);
    }
    return kept;
}

// A text that differs from it where the old passes made texts alike: without
// its blanks, or with one more character.
std::string Another(const std::string& text) {
    std::string other;
    for (char c : text)
        if (c != ' ') other += c;
    return other != text && !other.empty() ? other : text + "_";
}

std::string Quoted(const std::string& text) {
    return "\"" + text + "\"";
}

// The entry of the program's table that holds `name`.
int EntryOf(const std::string& name) {
    CInstance* controller = Controller();
    if (!controller) return -1;
    const int size = int(Rh_Real(controller, g_var_vari_size));
    for (int v = 0; v < size; ++v)
        if (Rh_String(Rh_Get(controller, g_var_vari, v)) == name) return v;
    return -1;
}

constexpr int kWidth = 1000, kHeight = 700;
// Each frame draws this many texts, each once from its literal and once from
// a variable the test fills with the typed text, one band below.
constexpr int kRowsAFrame = 10;
constexpr int kRowHeight = 60, kBand = 30;
constexpr int kLineCharacters = 100;

std::vector<uint8_t> ReadFrame() {
    std::vector<uint8_t> frame(size_t(kWidth) * kHeight * 4);
    if (!PlatGpu_ReadWindowPixels(0, 0, kWidth, kHeight, frame.data())) frame.clear();
    return frame;
}

// The rows of the band from y, as bytes.
std::string Band(const std::vector<uint8_t>& frame, int y) {
    const size_t row = size_t(kWidth) * 4;
    return std::string(reinterpret_cast<const char*>(frame.data()) + size_t(y) * row, size_t(kBand) * row);
}

bool HasInk(const std::string& band) {
    for (size_t k = 0; k + 3 < band.size(); k += 4)
        if (uint8_t(band[k]) < 128) return true;
    return false;
}

class TextsAsTypedRun : public ElementsRun {
protected:
    TextsAsTypedRun() : ElementsRun("texts_as_typed_run") {}
};

// Each text of the table, written in a literal: the variable it is stored in
// holds it exactly, between its quotes; a condition finds it equal to the
// same literal and unequal to one without its blanks; debug shows it
// exactly; and drawn from its literal it covers the very pixels it covers
// drawn from a variable that holds the typed text.
TEST_F(TextsAsTypedRun, EveryWordAndMarkThePassesKnowIsStoredComparedShownAndDrawnAsTyped) {
    const std::vector<std::string> texts = TextsThePassesKnow();
    ASSERT_GT(texts.size(), 900u);
    // A text longer than a line of the window goes on in the band below: only
    // the texts a line holds are drawn.
    std::vector<std::string> lines;
    for (const std::string& text : texts)
        if (Tok_Length(text) <= kLineCharacters) lines.push_back(text);
    ASSERT_GT(lines.size(), 900u);
    const int batches = int((lines.size() + kRowsAFrame - 1) / kRowsAFrame);
    // The start and first frame set a thousand variables: slow enough on a
    // sanitizer build or a loaded machine for the slow-frame warning, which
    // would draw over the first texts.
    WaitOnlyClock clock;

    std::string program = "INIZIA\ncolore sfondo = bianco\ngiro = 0\n";
    for (int r = 0; r < kRowsAFrame; ++r) program += "v" + std::to_string(r) + " = 0\n";
    for (size_t k = 0; k < texts.size(); ++k) {
        const std::string n = std::to_string(k), literal = Quoted(texts[k]);
        program += "t" + n + " = " + literal + "\nu" + n + " = 0\nw" + n + " = 0\n";
        program += "se t" + n + " = " + literal + " allora\nu" + n + " = 1\n.\n";
        program += "se t" + n + " = " + Quoted(Another(texts[k])) + " allora\nw" + n + " = 1\n.\n";
        program += "debug " + literal + "\n";
    }
    program += "CICLO CONTINUO\naumenta giro di 1\n";
    for (int b = 0; b < batches; ++b) {
        program += "se giro = " + std::to_string(b + 2) + " allora\n";
        for (int r = 0; r < kRowsAFrame && size_t(b * kRowsAFrame + r) < lines.size(); ++r) {
            const std::string y = std::to_string(10 + r * kRowHeight);
            program += "disegna testo --> (X: 10) (Y: " + y +
                       ") (TESTO: " + Quoted(lines[size_t(b * kRowsAFrame + r)]) + ")\n";
            program += "disegna testo --> (X: 10) (Y: " + std::to_string(10 + r * kRowHeight + kBand) +
                       ") (TESTO: v" + std::to_string(r) + ")\n";
        }
        program += ".\n";
    }

    std::vector<std::string> differentlyDrawn, blank;
    std::set<int> drawn;
    std::map<std::string, std::string> stored;
    const ProgramRunResult result = Run(program, batches + 10, [&](int) {
        const std::string counter = ProgramValue("giro");
        if (counter == "(none)") return;
        // The loop's first pass draws nothing, so the variables are filled
        // before any batch is drawn. The frame on screen drew batch `done`
        // (from 1); the next draws done + 1.
        const int done = int(std::stod(counter)) - 1;
        if (done >= 1 && done <= batches && drawn.insert(done).second) {
            const std::vector<uint8_t> frame = ReadFrame();
            ASSERT_FALSE(frame.empty());
            for (int r = 0; r < kRowsAFrame; ++r) {
                const size_t k = size_t((done - 1) * kRowsAFrame + r);
                if (k >= lines.size()) break;
                const int y = 10 + r * kRowHeight;
                const std::string fromLiteral = Band(frame, y), fromVariable = Band(frame, y + kBand);
                if (fromLiteral != fromVariable) differentlyDrawn.push_back(lines[k]);
                if (!HasInk(fromVariable) && lines[k].find_first_not_of(' ') != std::string::npos)
                    blank.push_back(lines[k]);
            }
        }
        CInstance* controller = Controller();
        for (int r = 0; r < kRowsAFrame && controller; ++r) {
            const size_t k = size_t(done * kRowsAFrame + r);
            const int entry = EntryOf("v" + std::to_string(r));
            if (k < lines.size() && entry >= 0)
                Rh_Set(controller, g_var_val, Rh_Text(Quoted(lines[k])), entry);
        }
        if (done == batches)
            for (size_t k = 0; k < texts.size(); ++k)
                for (const char* name : {"t", "u", "w"})
                    stored[name + std::to_string(k)] = ProgramValue(name + std::to_string(k));
    });
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.messages, texts);
    EXPECT_EQ(int(drawn.size()), batches);
    EXPECT_EQ(differentlyDrawn, std::vector<std::string>{});
    EXPECT_EQ(blank, std::vector<std::string>{});
    ASSERT_FALSE(stored.empty());
    for (size_t k = 0; k < texts.size(); ++k) {
        const std::string n = std::to_string(k);
        EXPECT_EQ(stored["t" + n], Quoted(texts[k])) << texts[k];
        EXPECT_EQ(stored["u" + n], "1") << "equal to its literal: " << texts[k];
        EXPECT_EQ(stored["w" + n], "0") << "equal to " << Another(texts[k]) << ": " << texts[k];
    }
}

// An element's code is cut from the program with its literals sealed, and
// its own token passes give them back as typed.
TEST_F(TextsAsTypedRun, AnElementsCodeKeepsItsTextsAsTyped) {
    const std::string text = "allora (a), b; c: d = e. disegna cerchio --> (X: 1) aumenta il {volume}";
    const ProgramRunResult result =
        Run("INIZIA\ncrea un esemplare --> (NOME: n1) (OGGETTO: nemico)\n"
            "nemico esegue al suo interno questo codice {\ndebug \"" +
                text + "\"\n}\nCICLO CONTINUO\n",
            3);
    EXPECT_EQ(result.exitCode, 0);
    // The element runs its code on each of its frames.
    ASSERT_FALSE(result.messages.empty());
    EXPECT_EQ(result.messages, std::vector<std::string>(result.messages.size(), text));
}

// A condition compares a text exactly as it reads, whatever words, blanks
// or braces it holds, and a text's braces open or close no block or loop.
TEST_F(TextsAsTypedRun, ConditionsBlocksAndLoopsReadATextAsAValue) {
    std::map<std::string, std::string> values;
    const ProgramRunResult result = Run(
        "INIZIA\n"
        "t = \"non so\"\nu = \"ciao e\"\na = 0\nb = 0\nc = 0\nd = 0\n"
        "se t = \"non so\" allora\na = 1\n.\n"
        "se u = \"ciaoe\" allora\nb = 1\n.\n"
        "se u = \"a{b}\" o t = \"}\" allora\nc = 1\n.\n"
        "se \"a{b\" = \"a{b\" e u = \"ciao e\" allora\nd = 1\ndebug \"dentro {\"\n.\n"
        "i = 0\n"
        "ripeti finche i > 2 allora\ndebug \"giro }\"\naumenta i di 1\n.\n"
        "ripeti per 2 volte {\ndebug \"per {\"\n}\n"
        "debug \"fine\"\n"
        "CICLO CONTINUO\n",
        4, [&](int frames) {
            if (frames != 3) return;
            for (const char* name : {"a", "b", "c", "d"}) values[name] = ProgramValue(name);
        });
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.messages, (std::vector<std::string>{"dentro {", "giro }", "per {", "per {", "fine"}));
    EXPECT_EQ(values, (std::map<std::string, std::string>{{"a", "1"}, {"b", "0"}, {"c", "0"}, {"d", "1"}}));
}

// The parts between "<" and ">" are filled in with their values; the text
// around them, its brackets, marks and blanks, stays as typed, and so does a
// "<" or ">" that closes no part.
TEST_F(TextsAsTypedRun, PartsAreFilledInAndTheTextAroundThemStaysAsTyped) {
    const struct {
        const char* literal;
        const char* shown;
    } cases[] = {
        {"A<x>B", "A5B"},
        {"A <x> B", "A 5 B"},
        {"(a) <(x+1)*(x+2)> [b] {c}", "(a) 42 [b] {c}"},
        {"<x>+<x>=<x*2>", "5+5=10"},
        {"<x><x>", "55"},
        {"Ciao <nome>, (ciao)!", "Ciao Anna, (ciao)!"},
        {"<a + b> volte", "3 volte"},
        {"a>b e c<d", "a>b e c<d"},
        {"prima --> <x>", "prima --> 5"},
        {"tot: <x/2>%", "tot: 2.50%"},
    };
    std::string program = "INIZIA\nx = 5\na = 1\nb = 2\nnome = \"Anna\"\n";
    std::vector<std::string> shown;
    for (const auto& c : cases) {
        program += "debug \"" + std::string(c.literal) + "\"\n";
        shown.emplace_back(c.shown);
    }
    program += "t = \"" + std::string(cases[2].literal) + "\"\ndebug t\nCICLO CONTINUO\n";
    shown.emplace_back(cases[2].shown);
    const ProgramRunResult result = Run(program, 3);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.messages, shown);
}

}  // namespace

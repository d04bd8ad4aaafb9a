// Every phrase the palette inserts is a statement some command family takes:
// each construct and each function item's call template (or bare name), its
// empty labels filled with sample values, goes into one program that runs
// on the application's game data; the dispatcher lists every statement no
// family took, and that list must stay empty, as must the boxes that tell
// the student of such a statement. So too every usage the editor's hint
// shows; and every label a template or a hint writes is one its command
// reads.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "app/editor/hint_table.h"
#include "app/editor/palette_tables.h"
#include "app/interpreter/untaken_statements.h"
#include "app/runhost/tests/elements_run_support.h"

namespace {

namespace fs = std::filesystem;
using namespace elements_run;

// What a student writes after an empty label, by label; any other takes 2.
struct Sample {
    const char* label;
    const char* value;
};
const Sample kSamples[] = {
    {"NOME", "prova"},
    {"IMMAGINE", "prova"},
    {"ELEMENTO", "prova"},
    {"ELEMENTO 1", "prova"},
    {"ELEMENTO 2", "prova"},
    {"ESEMPLARE", "prova"},
    {"TESTO", "\"ciao\""},
    {"DISEGNO", "\"rosso|blu|\""},
    {"COLONNA 1", "\"1|2|\""},
    {"PERCORSO", "\"prova\""},
    {"COORDINATE", "\"100,100|200,200|\""},
    {"VARIABILE", "5"},
};

// The labels that name a picture by its index as well as by its name.
bool TakesAnIndex(const std::string& label) { return label == "IMMAGINE"; }

// `number` stands for every number a student may type, a picture's index
// among them when it is not "2".
std::string SampleFor(std::string label, const std::string& number = "2") {
    while (!label.empty() && label.back() == ' ') label.pop_back();
    if (number != "2" && TakesAnIndex(label)) return number;
    for (const Sample& s : kSamples)
        if (label == s.label) return s.value;
    return number;
}

// "(LABEL: )" and "(LABEL:)" take the label's sample; labels that hold a
// value already keep it, but for a number given in its place.
std::string Filled(const std::string& phrase, const std::string& number = "2") {
    std::string out;
    size_t at = 0;
    while (true) {
        const size_t open = phrase.find('(', at);
        if (open == std::string::npos) break;
        const size_t colon = phrase.find(':', open);
        const size_t close = phrase.find(')', open);
        if (colon == std::string::npos || close == std::string::npos || colon > close) {
            out += phrase.substr(at, open + 1 - at);
            at = open + 1;
            continue;
        }
        std::string value = phrase.substr(colon + 1, close - colon - 1);
        const bool empty = value.find_first_not_of(' ') == std::string::npos;
        const std::string label = phrase.substr(open + 1, colon - open - 1);
        double written = 0;
        const bool numeric = !empty && std::sscanf(value.c_str(), " %lf", &written) == 1;
        out += phrase.substr(at, colon + 1 - at) + " " +
               (empty || (numeric && number != "2") ? SampleFor(label, number) : value.substr(value.find_first_not_of(' '))) +
               ")";
        at = close + 1;
    }
    return out + phrase.substr(at);
}

// Names the palette inserts bare that need an argument a student adds at
// once: without it the effect commands stop the run with their error.
struct Completion {
    const char* name;
    const char* arguments;
};
const Completion kCompletions[] = {
    {"disegna effetto speciale animato predefinito", "--> (EFFETTO: \"esplosione\")"},
    {"disegna effetto speciale su un elemento quando viene creato", "--> (EFFETTO: \"esplosione\")"},
    {"disegna effetto speciale su un elemento", "--> (EFFETTO: \"esplosione\")"},
    {"disegna effetto speciale su un elemento quando viene distrutto", "--> (EFFETTO: \"esplosione\")"},
};

std::string Completed(const std::string& name, std::string phrase) {
    for (const Completion& c : kCompletions)
        if (name == c.name) phrase += c.arguments;
    return phrase;
}

// A value command the palette inserts without a target gets one, as the
// student must give it.
std::string AsStatement(const std::string& phrase) {
    if (phrase.rfind("ottieni", 0) == 0) return "v = " + phrase;
    return phrase;
}

// The commands that end or restart the run go in runs of their own.
bool EndsTheRun(const std::string& name) {
    return name == "esci dal programma" || name == "riavvia il programma";
}

std::string WithoutCarriageReturns(std::string text) {
    std::string out;
    for (char c : text)
        if (c != '\r') out += c;
    return out;
}

class PalettePhrasesRun : public ElementsRun {
protected:
    PalettePhrasesRun() : ElementsRun("palette_phrases_run") {}

    // What a run of the lines in the skeleton's start section leaves: the
    // statements no family took, and the program's variables of `names`
    // (with "arrivato", 1 once the section ran to its last line).
    struct Outcome {
        std::vector<std::string> untaken;
        std::vector<std::string> untakenBoxes;  // the boxes that told of them
        std::vector<std::string> messages;      // every box
        std::map<std::string, std::string> values;
        bool ranToTheEnd = false;
    };
    Outcome RunLines(const std::string& lines, std::vector<std::string> names = {}) {
        const std::string skeleton = WithoutCarriageReturns(palette::ConstructTemplate(0));
        const size_t start = skeleton.find('\n') + 1;
        const std::string program = skeleton.substr(0, start) + lines + "arrivato = 1\n" + skeleton.substr(start);
        // The file the reading commands read by default, so the run goes on.
        std::ofstream(RunDir() / "0") << "riga\n";
        names.push_back("arrivato");
        Outcome outcome;
        Stmt_ClearUntaken();
        const ProgramRunResult result = Run(program, 4, [&](int frame) {
            if (frame != 3) return;
            for (const std::string& name : names) outcome.values[name] = ProgramValue(name);
        });
        outcome.untaken = Stmt_Untaken();
        outcome.messages = result.messages;
        for (const std::string& box : result.messages)
            if (box.rfind("ATTENZIONE: l'istruzione", 0) == 0) outcome.untakenBoxes.push_back(box);
        outcome.ranToTheEnd = outcome.values["arrivato"] == "1";
        return outcome;
    }
};

TEST_F(PalettePhrasesRun, EveryConstructAndCallTemplateIsTakenBySomeCommand) {
    // The constructs, with the variables their samples name.
    std::string lines = "nome_della_variabile = 0\nx = 10\n";
    for (int k = 1; k < palette::kConstructCount; ++k)
        lines += WithoutCarriageReturns(palette::ConstructTemplate(k)) + "\n";
    std::set<std::string> names;
    std::vector<std::string> last;
    for (int category = 0; category < palette::kFunctionCategoryCount; ++category)
        for (const char* name : palette::Category(category).names) {
            if (!names.insert(name).second) continue;
            const std::string statement = AsStatement(Filled(Completed(name, palette::CallTemplate(name) + " ")));
            if (EndsTheRun(name))
                last.push_back(statement);
            else
                lines += statement + "\n";
        }
    const Outcome all = RunLines(lines);
    EXPECT_EQ(all.untaken, std::vector<std::string>{});
    EXPECT_EQ(all.untakenBoxes, std::vector<std::string>{});
    EXPECT_TRUE(all.ranToTheEnd);
    for (const std::string& statement : last) {
        SCOPED_TRACE(statement);
        const Outcome alone = RunLines(statement + "\n");
        EXPECT_EQ(alone.untaken, std::vector<std::string>{});
        EXPECT_EQ(alone.untakenBoxes, std::vector<std::string>{});
    }
}

// Each label of a text is written "(LABEL:" and closed by a ")" before the
// next label opens (no template's value holds a bracket); what is wrong with
// each that is not.
std::vector<std::string> MalformedLabels(const std::string& text) {
    std::vector<std::string> wrong;
    size_t open = std::string::npos;
    for (size_t k = 0; k < text.size(); ++k) {
        const char c = text[k];
        if (c == '(') {
            if (open != std::string::npos) wrong.push_back("unclosed: " + text.substr(open, k - open));
            open = k;
        } else if (c == ')' && open != std::string::npos) {
            const std::string label = text.substr(open, k + 1 - open);
            if (label.find(':') == std::string::npos) wrong.push_back("no colon: " + label);
            open = std::string::npos;
        }
    }
    if (open != std::string::npos) wrong.push_back("unclosed: " + text.substr(open));
    // A target and an arrow make a value command, whose phrase starts with
    // "ottieni": anything else would be assigned as an expression.
    const size_t equals = text.find(" = "), arrow = text.find("-->");
    if (equals != std::string::npos && arrow != std::string::npos && equals < arrow &&
        text.compare(equals + 3, 7, "ottieni") != 0)
        wrong.push_back("no value command: " + text.substr(equals + 3, arrow - equals - 3));
    return wrong;
}

// The labels read are kept while the check runs, and forgotten after it.
struct LabelsReadKept {
    LabelsReadKept() { Stmt_KeepLabelsRead(true); }
    ~LabelsReadKept() { Stmt_KeepLabelsRead(false); }
};

// What a hint writes for a student to replace, replaced as the student
// would: a file that is there, and the first of the values it offers
// ("nuvola"|"esplosione"|...).
std::string Replaced(std::string usage) {
    for (size_t at; (at = usage.find("percorso e nome del file")) != std::string::npos;)
        usage.replace(at, 24, "0");
    for (size_t colon = usage.find(':'); colon != std::string::npos; colon = usage.find(':', colon + 1)) {
        const size_t close = usage.find(')', colon);
        const size_t bar = usage.find('|', colon);
        if (close == std::string::npos || bar == std::string::npos || bar > close) continue;
        usage.erase(bar, close - bar);
    }
    return usage;
}

// A value a hint writes as choices in quotes ("a","b") or as a pattern to
// fill in (x,y / …,…), written as a student writes one: the first choice,
// or the label's sample.
std::string Chosen(const std::string& usage) {
    std::string out;
    size_t at = 0;
    for (size_t open; (open = usage.find('(', at)) != std::string::npos;) {
        const size_t colon = usage.find(':', open), close = usage.find(')', open);
        if (colon == std::string::npos || close == std::string::npos || colon > close) {
            out += usage.substr(at, open + 1 - at);
            at = open + 1;
            continue;
        }
        std::string value = usage.substr(colon + 1, close - colon - 1);
        if (value.find("…") != std::string::npos) {
            value = " " + SampleFor(usage.substr(open + 1, colon - open - 1));
        } else if (const size_t list = value.find("\",\""); list != std::string::npos) {
            value = value.substr(0, list + 1);
        }
        out += usage.substr(at, colon + 1 - at) + value + ")";
        at = close + 1;
    }
    return out + usage.substr(at);
}

// A box the checks before a run show: a line that is no statement, a label
// its command never reads, a name no statement gives a value.
bool ToldBeforeTheRun(const std::string& box) {
    for (const char* start : {"ATTENZIONE: l'istruzione", "ATTENZIONE: alla riga", "ATTENZIONE: il comando",
                              "ATTENZIONE: il nome", "ATTENZIONE: i nomi"})
        if (box.rfind(start, 0) == 0) return true;
    return false;
}

// The hints and the templates run apart: a command may read its labels only
// the first time it runs (the Arduino connection, once made, is kept). What
// ends the run or holds it (a pause) runs alone, after the rest.
TEST_F(PalettePhrasesRun, EveryHintAndTemplateWritesTheLabelsItsCommandReads) {
    struct Set {
        const char* what;
        std::vector<std::string> together, alone;
    } hints{"the hints", {}, {}}, templates{"the templates", {}, {}};
    std::vector<std::string> wrong;
    const auto holdsTheRun = [](const std::string& name) { return EndsTheRun(name) || name == "imposta pausa"; };
    for (const HintRow& row : Hint_Rows()) {
        for (const std::string& w : MalformedLabels(row.usage)) wrong.push_back(std::string(row.phrase) + ": " + w);
        (holdsTheRun(row.phrase) ? hints.alone : hints.together)
            .push_back(AsStatement(Filled(Completed(row.phrase, Chosen(Replaced(row.usage))))));
    }
    std::set<std::string> names;
    for (int category = 0; category < palette::kFunctionCategoryCount; ++category)
        for (const char* name : palette::Category(category).names) {
            if (!names.insert(name).second) continue;
            const std::string call = palette::CallTemplate(name);
            for (const std::string& w : MalformedLabels(call)) wrong.push_back(std::string(name) + ": " + w);
            (holdsTheRun(name) ? templates.alone : templates.together)
                .push_back(AsStatement(Filled(Completed(name, call + " "))));
        }
    EXPECT_EQ(wrong, std::vector<std::string>{});
    // The file the hints' reading commands name, once replaced.
    std::ofstream(RunDir() / "0.txt") << "riga\n";
    for (const Set* set : {&hints, &templates}) {
        SCOPED_TRACE(set->what);
        std::vector<std::string> runs(1, "nome_della_variabile = 0\nx = 10\n");
        for (const std::string& statement : set->together) runs[0] += statement + "\n";
        for (const std::string& statement : set->alone) runs.push_back(statement + "\n");
        for (size_t k = 0; k < runs.size(); ++k) {
            std::vector<std::string> unread;
            Outcome outcome;
            {
                LabelsReadKept kept;
                outcome = RunLines(runs[k]);
                unread = Stmt_UnreadLabels();
            }
            EXPECT_EQ(outcome.untaken, std::vector<std::string>{}) << "a command that none takes";
            EXPECT_EQ(unread, std::vector<std::string>{});
            if (k == 0) {
                EXPECT_TRUE(outcome.ranToTheEnd) << testing::PrintToString(outcome.messages);
            }
        }
    }
}

// A number past what the runtime takes, given to any label of any command,
// never ends the run with the runtime's own English box: the command draws
// or does nothing, or tells the student in Italian. The statements run in
// groups; a group that stops before its end runs again a statement at a
// time, so that one refusal hides no other.
TEST_F(PalettePhrasesRun, EveryCommandGivenANumberPastAnyRangeAnswersInItalian) {
    std::vector<std::string> phrases;
    std::set<std::string> names;
    for (int category = 0; category < palette::kFunctionCategoryCount; ++category)
        for (const char* name : palette::Category(category).names)
            if (names.insert(name).second && !EndsTheRun(name))
                phrases.push_back(Completed(name, palette::CallTemplate(name) + " "));
    for (const HintRow& row : Hint_Rows())
        if (!EndsTheRun(row.phrase) && std::string(row.phrase) != "imposta pausa")
            phrases.push_back(Completed(row.phrase, Replaced(row.usage)));
    std::ofstream(RunDir() / "0.txt") << "riga\n";
    std::vector<std::string> english;
    const auto run = [&](const std::vector<std::string>& statements) {
        std::string lines = "nome_della_variabile = 0\nx = 10\n";
        for (const std::string& statement : statements) lines += statement + "\n";
        const Outcome outcome = RunLines(lines);
        for (const std::string& box : outcome.messages)
            if (box.find("ERROR in") != std::string::npos || box.find("###") != std::string::npos)
                english.push_back(lines + "\n    " + box.substr(0, 300));
        return outcome.ranToTheEnd;
    };
    constexpr size_t kGroup = 40;
    for (const char* number : {"1e300", "-1e300", "99999999999"}) {
        std::vector<std::string> statements;
        for (const std::string& phrase : phrases) statements.push_back(AsStatement(Filled(phrase, number)));
        for (size_t from = 0; from < statements.size(); from += kGroup) {
            const std::vector<std::string> group(statements.begin() + from,
                                                 statements.begin() + std::min(statements.size(), from + kGroup));
            const size_t before = english.size();
            if (run(group)) continue;
            english.resize(before);
            for (const std::string& statement : group) run({statement});
        }
    }
    EXPECT_EQ(english, std::vector<std::string>{});
}

// The other spellings of commands the hints and tables give recognise the
// same commands; a phrase no command has is listed.
TEST_F(PalettePhrasesRun, TheOtherSpellingsOfACommandAreTheSameCommand) {
    std::string lines =
        "q = ottieni il quadrato di --> (VALORE: 7)\n"
        "q2 = ottieni il quadratro di --> (VALORE: 7)\n"
        "l = ottieni l'interpolazione linerare tra --> (VALORE 1: 10) (VALORE 2: 20) (VALORE 3: 0.5)\n"
        "l2 = ottieni l'interpolazione lineare tra --> (VALORE 1: 10) (VALORE 2: 20) (VALORE 3: 0.5)\n"
        "g = ottieni valore volume di --> (SUONO: 3)\n"
        "g2 = ottieni_valore_volume_di --> (SUONO: 3)\n"
        "p = ottieni valore intonazione di --> (SUONO: 3)\n"
        "p2 = ottieni_valore_intonazione_di --> (SUONO: 3)\n"
        "crea un esemplare --> (NOME: vicino) (X: 110) (Y: 100)\n"
        "crea un esemplare --> (NOME: lontano) (X: 700) (Y: 500)\n"
        "a = ottieni nome esemplare più vicino a --> (X: 100) (Y: 100)\n"
        "a2 = ottieni nome dell'esemplare più vicino a --> (X: 100) (Y: 100)\n"
        "b = ottieni nome esemplare più lontano da --> (X: 100) (Y: 100)\n"
        "b2 = ottieni nome dell'esemplare più lontano da --> (X: 100) (Y: 100)\n"
        // Phrases no command has: the list names them.
        "disegna cerchiolino --> (X: 1)\n"
        "n = ottieni il nulla di --> (VALORE: 1)\n";
    const Outcome o = RunLines(lines, {"q", "q2", "l", "l2", "g", "g2", "p", "p2", "a", "a2", "b", "b2"});
    EXPECT_TRUE(o.ranToTheEnd);
    EXPECT_EQ(o.untaken, (std::vector<std::string>{"disegna_cerchiolino --> (X: 1", "n f= ottieni il"}));
    EXPECT_EQ(o.untakenBoxes.size(), 2u) << "each told";
    std::map<std::string, std::string> values = o.values;
    EXPECT_EQ(values["q"], "49");
    EXPECT_EQ(values["l"], "15");
    for (const char* name : {"q", "l", "g", "p", "a", "b"}) EXPECT_EQ(values[name], values[std::string(name) + "2"]) << name;
    EXPECT_NE(values["a"], values["b"]);
    EXPECT_NE(values["a"], "(none)");
}

// Nothing a student is given to start from is told before its run: every
// kit, every construct and call template of the palette, every hint, and
// every example program the tests run is a line the language has, with the
// labels its command reads and the names some statement gives a value.
TEST_F(PalettePhrasesRun, NoKitPhraseHintOrExampleIsToldBeforeTheRun) {
    std::vector<std::pair<std::string, std::string>> programs;  // what, the program
    const auto file = [](const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    for (int k = 0; k < palette::kKitCount; ++k)
        programs.emplace_back(palette::KitAt(k).file,
                              WithoutCarriageReturns(file(fs::path(ORVENA_GAMEDATA_DIR) / "kit pronti" /
                                                          palette::KitAt(k).file)));
    for (const fs::directory_entry& entry : fs::directory_iterator(ORVENA_RUN_PROGRAMS_DIR))
        programs.emplace_back(entry.path().filename().string(), file(entry.path()));
    const std::string skeleton = WithoutCarriageReturns(palette::ConstructTemplate(0));
    const size_t start = skeleton.find('\n') + 1;
    const auto inSkeleton = [&](const std::string& lines) {
        return skeleton.substr(0, start) + "nome_della_variabile = 0\nx = 10\n" + lines + skeleton.substr(start);
    };
    std::string constructs, templates, hints;
    for (int k = 1; k < palette::kConstructCount; ++k) constructs += WithoutCarriageReturns(palette::ConstructTemplate(k)) + "\n";
    std::set<std::string> names;
    for (int category = 0; category < palette::kFunctionCategoryCount; ++category)
        for (const char* name : palette::Category(category).names)
            if (names.insert(name).second)
                templates += AsStatement(Filled(Completed(name, palette::CallTemplate(name) + " "))) + "\n";
    for (const HintRow& row : Hint_Rows())
        hints += AsStatement(Filled(Completed(row.phrase, Chosen(Replaced(row.usage))))) + "\n";
    programs.emplace_back("the constructs", inSkeleton(constructs));
    programs.emplace_back("the call templates", inSkeleton(templates));
    programs.emplace_back("the hints", inSkeleton(hints));
    ASSERT_GT(programs.size(), size_t(palette::kKitCount) + 3);
    for (const auto& [what, program] : programs) {
        SCOPED_TRACE(what);
        // The checks tell before the first frame; the run's own faults
        // (a file the hints' commands do not find) are not theirs.
        const ProgramRunResult result = Run(program, 1);
        std::vector<std::string> told;
        for (const std::string& box : result.messages)
            if (ToldBeforeTheRun(box)) told.push_back(box);
        EXPECT_EQ(told, std::vector<std::string>{});
    }
}

}  // namespace

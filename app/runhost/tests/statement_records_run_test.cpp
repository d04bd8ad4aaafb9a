// The compiled program's block records and held marks, seen from a run: the
// reference walk must stay the text walk (no fast form runs on it, and its
// block statements mark the tokens), while the compiled walk leaves the
// tokens as they were tokenized wherever its records stand for the marks,
// and marks them in the text where they cannot. Both show the same.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "app/interpreter/expressions_compiled.h"
#include "app/interpreter/program_table.h"
#include "app/interpreter/statement_records.h"
#include "app/interpreter/statements_state.h"
#include "app/interpreter/tests/token_rewrite.h"
#include "app/interpreter/walk_form.h"
#include "app/runhost/tests/app_run_support.h"
#include "gamedata/asset_indices.h"
#include "runtime/core/chash.h"
#include "runtime/core/instance.h"
#include "runtime/core/member_cells.h"
#include "runtime/script/instance_select.h"

namespace {

// What a kept compiled form is checked against besides its tokens: a table's
// names written, or any member cell given back. The collector's thread gives
// cells back whenever it runs, and every kept form then compiles again at its
// next run, so a count of compilations is exact only over frames where this
// mark stood.
uint64_t FactsMark() { return (uint64_t(Stmt_TablesGeneration()) << 32) | MemberCells_FreedCount(); }

// The index of the last of the instance's tokens that reads `text`; -1
// where none does.
int LastTokenReading(CInstance* self, std::string_view text) {
    int at = -1;
    for (int k = 0; k < Stmt_ArrayLength(self, g_var_tok); ++k)
        if (Stmt_TextAt(self, g_var_tok, k) == text) at = k;
    return at;
}

// The elements there are, by their place from left to right.
std::vector<CInstance*> ElementsByX() {
    std::vector<CInstance*> found;
    CInstance* controller = Stmt_Controller();
    const RValue count = Stmt_Builtin(g_fn_instance_number, controller, {RValue(kObjectEsemplare)});
    for (int n = 0; n < int(RValue_ToReal(&count)); ++n) {
        const RValue id = Stmt_Builtin(g_fn_instance_find, controller, {RValue(kObjectEsemplare), RValue(n)});
        if (CInstance* element = Instance_FindById(RValue_ToInt32(&id))) found.push_back(element);
    }
    std::sort(found.begin(), found.end(), [](CInstance* a, CInstance* b) { return a->m_x < b->m_x; });
    return found;
}

class StatementRecordsRun : public AppRunTest {
protected:
    StatementRecordsRun() : AppRunTest("statement_records_run") {}
    void TearDown() override {
        Stmt_SetWalkForm(m_form);
        AppRunTest::TearDown();
    }

    struct Seen {
        std::vector<std::string> messages;
        int markedTokens = -1;  // tokens of the program carrying a block mark as its last frame ends
        uint64_t fastForms = 0;  // fast-form steps the run took
    };

    Seen RunOn(StmtWalkForm form, const std::string& program, int frames = 3) {
        Stmt_SetWalkForm(form);
        Seen seen;
        const uint64_t before = g_stmtFastForms;
        const ProgramRunResult result = Run(program, frames + 1, [&](int frame) {
            if (frame != frames) return;
            CInstance* controller = Stmt_Controller();
            if (!controller) return;
            seen.markedTokens = 0;
            for (int k = 0; k <= int(Stmt_Number(controller, g_var_totale_tok)); ++k) {
                const std::string_view token = Stmt_TextAt(controller, g_var_tok, k);
                if (Stmt_Contains(token, kIfSkipMark) || Stmt_Contains(token, kWhileMark)) ++seen.markedTokens;
            }
        });
        seen.messages = result.messages;
        seen.fastForms = g_stmtFastForms - before;
        return seen;
    }

    // A run of `program` for six frames in which, as the fifth starts, the
    // token `offset` after the last that reads `reading` is written `text`;
    // `held` tells whether the code had its program then.
    ProgramRunResult RunWritingAToken(const std::string& program, std::string_view reading, int offset,
                                      const char* text, bool* held) {
        return Run(program, 7, [&](int frame) {
            CInstance* controller = Stmt_Controller();
            if (frame != 5 || !controller) return;
            *held = Stmt_ProgramOf(controller) != nullptr;
            const int at = LastTokenReading(controller, reading);
            ASSERT_GT(at, 0);
            Test_RewriteToken(controller, at + offset, Stmt_Text(text));
        });
    }

private:
    StmtWalkForm m_form = g_stmtWalkForm;
};

struct RecordsCase {
    const char* name;
    const char* program;
    std::vector<std::string> messages;
    // Tokens the text walk leaves marked; and whether the compiled walk's
    // records hold the marks instead (false: it marks the text the same).
    int marked;
    bool held;
};

const RecordsCase kCases[] = {
    // A false `se` hides its five tokens, braces included; the true one none.
    {"IfFalseAndTrue", "INIZIA\nx = 3\nse x > 5 {\ny = 1\n}\nse x < 5 {\ndebug x\n}\nCICLO CONTINUO\n", {"3"}, 5, true},
    // The loop's body from j + 4, its closing brace left out, rests marked
    // once the loop is done: the outer walk passes over it.
    {"WhileBodyRests", "INIZIA\nw = 0\nripeti finche w < 3 {\nw = w + 1\n}\ndebug w\nCICLO CONTINUO\n", {"3"}, 4, true},
    // Blocks nested in the loop section, turned true pass after pass: as
    // the last frame starts the outer block shows and the inner one, false
    // in the pass before, hides its four tokens.
    {"NestedChainTurnsPassByPass",
     "INIZIA\nn = 0\nCICLO CONTINUO\nn = n + 1\nse n > 1 {\nse n > 2 {\ndebug n * 10\n}\ndebug n\n}\n",
     {"2", "30", "3"}, 4, true},
    // A counted loop whose condition inside turns every pass.
    {"RepeatWithTurningIf",
     "INIZIA\nripeti per 4 volte {\nse ripetizione = 2 {\ndebug ripetizione\n}\n}\nCICLO CONTINUO\n", {"2"}, 4, true},
    // No block at all: assignments, a drawing and steps in the loop
    // section, each with a fast form of its own on the compiled walk.
    {"NoBlocks",
     "INIZIA\nx = 1\nCICLO CONTINUO\nx = (x + 3) / 2\naumenta x di 1\n"
     "disegna cerchio --> (X: 100 + x) (Y: 100) (RAGGIO: 10) (COLORE: 255)\n",
     {}, 0, true},
    // A closing brace no block opened: the braces do not pair off, and the
    // text walk runs the code on the compiled walk too.
    {"UnpairedBraceFallsBack", "INIZIA\nx = 1\nse x > 5 {\ny = 1\n}\n}\ndebug 7\nCICLO CONTINUO\n", {"7"}, 5,
     false},
};

TEST_F(StatementRecordsRun, BothWalksShowTheSameAndOnlyTheTextWalkMarksTheTokens) {
    for (const RecordsCase& c : kCases) {
        SCOPED_TRACE(c.name);
        const Seen reference = RunOn(StmtWalkForm::Reference, c.program);
        const Seen compiled = RunOn(StmtWalkForm::Compiled, c.program);
        EXPECT_EQ(reference.messages, c.messages);
        EXPECT_EQ(compiled.messages, c.messages);
        EXPECT_EQ(reference.markedTokens, c.marked);
        EXPECT_EQ(compiled.markedTokens, c.held ? 0 : c.marked);
        // The reference walk never takes a fast form; the compiled one does.
        EXPECT_EQ(reference.fastForms, 0u);
        EXPECT_GT(compiled.fastForms, 0u);
    }
}

TEST_F(StatementRecordsRun, AProgramRunAgainEditedIsCompiledAgain) {
    // The second program puts a statement first: every token moves, and
    // records kept from the first run would hide the wrong tokens.
    const char* first = "INIZIA\nx = 9\nse x > 5 {\ndebug 1\n}\nse x < 5 {\ndebug 2\n}\nCICLO CONTINUO\n";
    const char* second = "INIZIA\nx = 1\nz = 0\nse x > 5 {\ndebug 1\n}\nse x < 5 {\ndebug 2\n}\nCICLO CONTINUO\n";
    for (StmtWalkForm form : {StmtWalkForm::Reference, StmtWalkForm::Compiled}) {
        SCOPED_TRACE(form == StmtWalkForm::Reference ? "reference" : "compiled");
        EXPECT_EQ(RunOn(form, first).messages, std::vector<std::string>{"1"});
        EXPECT_EQ(RunOn(form, second).messages, std::vector<std::string>{"2"});
    }
}

// A move queued and a text style's size brought down, each in the loop: the
// move is queued once and the size told once, on both walks, and no token
// of the code is written for either: the token array holds, cell by cell,
// the very texts it was tokenized with.
TEST_F(StatementRecordsRun, AQueuedMoveAndASizeBroughtDownLeaveTheTokensAsTokenized) {
    const char* program =
        "INIZIA\nusa gioco delle direzioni\nCICLO CONTINUO\nmuovi in basso --> (CASELLE: 1)\n"
        "s = ottieni stile testo --> (DIMENSIONE: 150)\n";
    const auto tokens = [](CInstance* controller) {
        std::vector<const void*> records;
        for (int k = 0; k < Stmt_ArrayLength(controller, g_var_tok); ++k) {
            const RValue* cell = Stmt_ElementAt(controller, g_var_tok, k);
            records.push_back(cell && cell->Kind() == VALUE_STRING ? cell->pRefString : nullptr);
        }
        return records;
    };
    for (StmtWalkForm form : {StmtWalkForm::Reference, StmtWalkForm::Compiled}) {
        SCOPED_TRACE(form == StmtWalkForm::Reference ? "reference" : "compiled");
        Stmt_SetWalkForm(form);
        bool compiled = false;
        double queued = -1;
        std::vector<const void*> first, last;
        std::vector<std::string> texts;
        const ProgramRunResult result = Run(program, 7, [&](int frame) {
            CInstance* controller = Stmt_Controller();
            if (!controller) return;
            if (first.empty()) first = tokens(controller);
            if (frame != 6) return;
            compiled = Stmt_ProgramOf(controller) != nullptr;
            last = tokens(controller);
            for (int k = 0; k < Stmt_ArrayLength(controller, g_var_tok); ++k)
                texts.emplace_back(Stmt_TextAt(controller, g_var_tok, k));
            if (CInstance* character = Instance_FirstOfObject(game_object::player_mov))
                queued = Stmt_Number(character, g_var_tot_ordini);
        });
        EXPECT_EQ(compiled, form == StmtWalkForm::Compiled);
        EXPECT_EQ(result.messages,
                  std::vector<std::string>{"Stile testo troppo grande (150): è stato ridimensionato automaticamente "
                                           "a 100 per evitare l'interruzione forzata del programma."});
        EXPECT_EQ(queued, 1);
        ASSERT_FALSE(last.empty());
        EXPECT_EQ(last, first);
        EXPECT_NE(std::find(texts.begin(), texts.end(), "muovi_in_basso"), texts.end());
        EXPECT_NE(std::find(texts.begin(), texts.end(), "150"), texts.end());
        EXPECT_EQ(std::find(texts.begin(), texts.end(), "100"), texts.end());
    }
}

// The compiled assignments of a compiled code live in its program, by
// statement: many of them in one loop body, or one code run by many
// elements (one compiled code shared by all of them), are kept from the
// statement's third run on and taken pass after pass with nothing compiled;
// a table of a few hundred slots shared by all would have them take each
// other's place and compile again every pass. The elements compile each
// statement a few times in all, not once each.
TEST_F(StatementRecordsRun, ManyAssignmentsAndManyElementsCompileNothingOnceKept) {
    constexpr int kNames = 300;
    const auto loop = [](int passes) {
        std::string code = "INIZIA\n";
        for (int k = 0; k < kNames; ++k) code += "a" + std::to_string(k) + " = 0\n";
        code += "ripeti per " + std::to_string(passes) + " volte {\n";
        for (int k = 0; k < kNames; ++k) code += "a" + std::to_string(k) + " = a" + std::to_string(k) + " + 1\n";
        return code + "}\ndebug a0\ndebug a299\nCICLO CONTINUO\n";
    };
    const std::string elements =
        "INIZIA\nripeti per 300 volte {\ncrea un esemplare --> (OGGETTO: palla) (X: 100) (Y: 100)\n}\n"
        "palla esegue al suo interno questo codice {\nv = v + 1\nw = v * 2\n}\nCICLO CONTINUO\n";
    for (StmtWalkForm form : {StmtWalkForm::Reference, StmtWalkForm::Compiled}) {
        SCOPED_TRACE(form == StmtWalkForm::Reference ? "reference" : "compiled");
        const bool compiledWalk = form == StmtWalkForm::Compiled;
        // The loop: twenty passes compile what three compile.
        // A run's start and end give cells back whatever its loop does; the
        // two runs give back as many unless the collector ran within one.
        uint64_t compiled[2] = {};
        uint32_t freed[2] = {};
        for (int passes : {3, 20}) {
            const uint64_t before = Stmt_AssignmentsCompiled();
            const uint32_t freedBefore = MemberCells_FreedCount();
            const std::string count = std::to_string(passes);
            EXPECT_EQ(RunOn(form, loop(passes), 1).messages, (std::vector<std::string>{count, count}));
            compiled[passes == 20] = Stmt_AssignmentsCompiled() - before;
            freed[passes == 20] = MemberCells_FreedCount() - freedBefore;
        }
        if (freed[0] == freed[1]) {
            EXPECT_EQ(compiled[1], compiled[0]) << "assignments compiled again in seventeen passes";
        } else {
            EXPECT_GE(compiled[1], compiled[0]);
        }
        EXPECT_GE(compiled[0], compiledWalk ? uint64_t(2 * kNames) : 0u);
        if (!compiledWalk) {
            EXPECT_EQ(compiled[0], 0u);
        }

        // The elements: the count of compilations as each frame starts,
        // and, as the last one starts, each element's own `v` and how many
        // elements have a compiled program.
        Stmt_SetWalkForm(form);
        std::vector<uint64_t> counts;
        std::vector<uint64_t> marks;
        std::vector<std::string> last;
        int programs = 0;
        std::vector<const StmtCode*> codes;
        const ProgramRunResult result = Run(elements, 8, [&](int frame) {
            counts.push_back(Stmt_AssignmentsCompiled());
            marks.push_back(FactsMark());
            if (frame != 7) return;
            CInstance* controller = Stmt_Controller();
            const RValue count = Stmt_Builtin(g_fn_instance_number, controller, {RValue(kObjectEsemplare)});
            for (int n = 0; n < int(RValue_ToReal(&count)); ++n) {
                const RValue id = Stmt_Builtin(g_fn_instance_find, controller, {RValue(kObjectEsemplare), RValue(n)});
                CInstance* element = Instance_FindById(RValue_ToInt32(&id));
                if (!element) continue;
                const int k = Stmt_FindVariable(element, "v", 0, int(Stmt_Number(element, g_var_vari_size)));
                last.push_back(k < 0 ? "(none)" : std::string(Stmt_TextAt(element, g_var_val, k)));
                if (const StmtProgram* program = Stmt_ProgramOf(element)) {
                    ++programs;
                    codes.push_back(program->Code());
                }
            }
        });
        EXPECT_EQ(result.messages, std::vector<std::string>{});
        ASSERT_EQ(last.size(), 300u);
        ASSERT_EQ(counts.size(), 8u);
        // Every element ran its code in each frame but the last.
        EXPECT_EQ(std::count(last.begin(), last.end(), last.front()), 300) << last.front();
        EXPECT_EQ(programs, compiledWalk ? 300 : 0);
        // Three frames of 300 elements once each has run its code three times.
        // (From frame 3's start: a cell given back after the third frame's
        // compile makes the fourth compile again.)
        if (marks[3] == marks[7]) {
            EXPECT_EQ(counts[7] - counts[4], 0u) << ::testing::PrintToString(counts);
        }
        if (!compiledWalk) {
            EXPECT_EQ(counts[7] - counts[0], 0u);
            continue;
        }
        ASSERT_FALSE(codes.empty());
        EXPECT_EQ(std::count(codes.begin(), codes.end(), codes.front()), 300) << "elements of one code apart";
        // Each element's start section is its own (its values), compiled as
        // it runs; the code after it is shared: the same run with one
        // statement fewer compiles a few fewer, not one fewer an element.
        uint64_t fewer = 0;
        const std::string one = std::string(elements).replace(elements.find("w = v * 2\n"), 10, "");
        ASSERT_EQ(Run(one, 8, [&](int frame) {
                      if (frame == 0) fewer = Stmt_AssignmentsCompiled();
                      if (frame == 7) fewer = Stmt_AssignmentsCompiled() - fewer;
                  }).messages,
                  std::vector<std::string>{});
        EXPECT_GT(counts[7] - counts[0], fewer);
        EXPECT_LT(counts[7] - counts[0] - fewer, 100u) << "an assignment compiled for each element";
    }
}

// A token of a compiled assignment rewritten between two passes, the code
// compiled again as an edit tokenized again would be: the next pass
// assigns what the tokens now say, its target or its value, on both walks.
TEST_F(StatementRecordsRun, AnAssignmentsTokenWrittenBetweenPassesChangesWhatItAssigns) {
    struct Case {
        const char* what;
        int offset;  // from the "=" token
        const char* text;
        std::vector<std::string> messages;  // x and y at each frame
    } cases[] = {
        {"the value", 1, "7", {"1", "0", "2", "0", "3", "0", "4", "0", "7", "0", "7", "0"}},
        {"the target", -1, "y", {"1", "0", "2", "0", "3", "0", "4", "0", "4", "5", "4", "5"}},
    };
    for (const Case& c : cases) {
        for (StmtWalkForm form : {StmtWalkForm::Reference, StmtWalkForm::Compiled}) {
            SCOPED_TRACE(std::string(c.what) + (form == StmtWalkForm::Reference ? ", reference" : ", compiled"));
            Stmt_SetWalkForm(form);
            bool held = false;
            // The count of compilations as frames 4 to 6 start, and the
            // facts' mark as frames 3 and 5 start.
            uint64_t counts[3] = {};
            uint64_t marks[2] = {};
            const ProgramRunResult result =
                Run("INIZIA\nx = 0\ny = 0\nCICLO CONTINUO\nx = x + 1\ndebug x\ndebug y\n", 7, [&](int frame) {
                    if (frame >= 4 && frame <= 6) counts[frame - 4] = Stmt_AssignmentsCompiled();
                    if (frame == 3 || frame == 5) marks[frame / 4] = FactsMark();
                    // Four passes first: the program keeps the assignment
                    // from the third.
                    CInstance* controller = Stmt_Controller();
                    if (frame != 5 || !controller) return;
                    held = Stmt_ProgramOf(controller) != nullptr;
                    // The last "=": the loop section's assignment.
                    const int at = LastTokenReading(controller, "=");
                    ASSERT_GT(at, 0);
                    Test_RewriteToken(controller, at + c.offset, Stmt_Text(c.text));
                });
            EXPECT_EQ(held, form == StmtWalkForm::Compiled);
            // Kept in the fourth pass, compiled again after the write.
            if (marks[0] == marks[1]) {
                EXPECT_EQ(counts[1] - counts[0], 0u);
            }
            EXPECT_EQ(counts[2] - counts[1], held ? 1u : 0u);
            EXPECT_EQ(result.messages, c.messages);
        }
    }
}

// A text command's argument keeps its expression in the program, by the
// statement and the slot: a token of it written between two passes, or the
// code edited and tokenized again with the same statement at the same place,
// gives the slot another text, and the next pass reads what the tokens now
// say, on both walks. The position is written as a name, so only the kept
// expression, not the tokens, stands for its value.
TEST_F(StatementRecordsRun, ATextCommandsArgumentFollowsItsTokens) {
    const std::string symbol =
        "c = ottieni il simbolo di un testo a una determinata posizione --> (TESTO: \"abcdefghij\") (POSIZIONE: ";
    const auto program = [&](const char* position) {
        return "INIZIA\nn = 0\nk = 7\nm = 9\nCICLO CONTINUO\nn = n + 1\n" + symbol + position + ")\ndebug c\n";
    };
    for (StmtWalkForm form : {StmtWalkForm::Reference, StmtWalkForm::Compiled}) {
        SCOPED_TRACE(form == StmtWalkForm::Reference ? "reference" : "compiled");
        Stmt_SetWalkForm(form);
        bool held = false;
        // The position's token written as the fifth frame starts: four
        // passes read n first.
        const ProgramRunResult written = RunWritingAToken(program("n"), "(POSIZIONE:", 1, "k", &held);
        EXPECT_EQ(held, form == StmtWalkForm::Compiled);
        EXPECT_EQ(written.messages, (std::vector<std::string>{"a", "b", "c", "d", "g", "g"}));
        // The same code run again with another name in the position's token:
        // every token where it was, the statement's start and slot the same.
        EXPECT_EQ(RunOn(form, program("n")).messages, (std::vector<std::string>{"a", "b", "c"}));
        EXPECT_EQ(RunOn(form, program("m")).messages, (std::vector<std::string>{"i", "i", "i"}));
    }
}

// A drawing statement's plan is its record in the program: which triple
// feeds which argument, and the numbers written out in it. A token of it
// written between two passes, its label or its number, or the code edited
// and tokenized again with the statement at the same place, and the next
// pass reads what the tokens now say, on both walks.
TEST_F(StatementRecordsRun, ADrawingsPlanFollowsItsTokens) {
    const auto program = [](const char* red) {
        return std::string("INIZIA\nCICLO CONTINUO\nb = ottieni colore rgb --> (VERDE: 1) (ROSSO: ") + red +
               ")\ndebug b\n";
    };
    // A number command's value is stored with thirty decimals.
    const auto stored = [](const char* whole) { return std::string(whole) + "." + std::string(30, '0'); };
    struct Case {
        const char* what;
        const char* token;  // the token written as the fifth frame starts
        const char* text;
        const char* after;  // b from then on, 266 before
    } cases[] = {
        {"the number", "10", "20", "276"},
        {"the label", "(VERDE:", "(BLU:", "65546"},
    };
    for (StmtWalkForm form : {StmtWalkForm::Reference, StmtWalkForm::Compiled}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (form == StmtWalkForm::Reference ? ", reference" : ", compiled"));
            Stmt_SetWalkForm(form);
            bool held = false;
            const ProgramRunResult written = RunWritingAToken(program("10"), c.token, 0, c.text, &held);
            EXPECT_EQ(held, form == StmtWalkForm::Compiled);
            const std::string before = stored("266"), after = stored(c.after);
            EXPECT_EQ(written.messages, (std::vector<std::string>{before, before, before, before, after, after}));
        }
        SCOPED_TRACE(form == StmtWalkForm::Reference ? "run again, reference" : "run again, compiled");
        EXPECT_EQ(RunOn(form, program("10")).messages, std::vector<std::string>(3, stored("266")));
        EXPECT_EQ(RunOn(form, program("30")).messages, std::vector<std::string>(3, stored("286")));
    }
}

// A table cell read keeps its record in the program, by the statement's
// start, and the walk takes it whole from its second pass on. A token of it
// written between two passes (its target, a label), or the code edited and
// tokenized again with the statement at the same place, and the next pass
// reads what the tokens now say; so too where the table is written, grown, or
// destroyed and made again smaller between two reads. Both walks show the
// same.
TEST_F(StatementRecordsRun, ATableCellReadFollowsItsTokensAndItsTable) {
    const auto program = [](const char* change, const char* second, const char* rowOne = "1") {
        return std::string(
                   "INIZIA\nn = 0\nw = 0\ncrea tabella --> (NOME: t)\n"
                   "modifica tabella --> (NOME: t) (RIGA: 1) (COLONNA: 1) (NUOVO VALORE: 7)\n"
                   "modifica tabella --> (NOME: t) (RIGA: 2) (COLONNA: 1) (NUOVO VALORE: 9)\n"
                   "CICLO CONTINUO\nn = n + 1\nse n = 5 {\n") +
               change + "}\nv = ottieni dato da tabella --> (NOME: t) (RIGA: " + rowOne +
               ") (COLONNA: 1)\np = ottieni dato da tabella --> (NOME: t) " + second +
               "\ndebug v\ndebug p\ndebug w\n";
    };
    const char* rowTwo = "(RIGA: 2) (COLONNA: 1)";
    // v, p and w at each of six frames: four the same, then two after the
    // change, which the fifth frame's pass makes or which is written as the
    // fifth frame starts.
    const auto frames = [](const std::vector<std::string>& before, const std::vector<std::string>& after) {
        std::vector<std::string> all;
        for (int k = 0; k < 6; ++k)
            all.insert(all.end(), (k < 4 ? before : after).begin(), (k < 4 ? before : after).end());
        return all;
    };
    struct Case {
        const char* what;
        std::string program;
        // The first read's token written as the fifth frame starts: `offset`
        // from the first `token` at or after its command word (null: none).
        const char* token;
        int offset;
        const char* text;
        std::vector<std::string> messages;
    } cases[] = {
        {"the target written", program("", rowTwo), "ottieni_dato_da_tabella", -2, "w",
         frames({"7", "9", "0"}, {"7", "9", "7"})},
        {"a label written", program("", rowTwo), "(COLONNA:", 0,
         "(RIGA:", frames({"7", "9", "0"}, {"", "9", "0"})},
        {"the cell written",
         program("modifica tabella --> (NOME: t) (RIGA: 1) (COLONNA: 1) (NUOVO VALORE: 3)\n", rowTwo),
         nullptr, 0, nullptr, frames({"7", "9", "0"}, {"3", "9", "0"})},
        {"the table grown",
         program("modifica tabella --> (NOME: t) (RIGA: 300) (COLONNA: 40) (NUOVO VALORE: 5)\n",
                 "(RIGA: 300) (COLONNA: 40)"),
         nullptr, 0, nullptr, frames({"7", "", "0"}, {"7", "5", "0"})},
        {"the table made again, smaller",
         program("distruggi tabella --> (NOME: t)\ncrea tabella --> (NOME: t) (RIGHE: 1) (COLONNE: 1)\n"
                 "modifica tabella --> (NOME: t) (RIGA: 1) (COLONNA: 1) (NUOVO VALORE: 3)\n",
                 rowTwo),
         nullptr, 0, nullptr, frames({"7", "9", "0"}, {"3", "", "0"})},
    };
    for (StmtWalkForm form : {StmtWalkForm::Reference, StmtWalkForm::Compiled}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) +
                         (form == StmtWalkForm::Reference ? ", reference" : ", compiled"));
            Stmt_SetWalkForm(form);
            bool held = false;
            int at = -1;
            const ProgramRunResult result = Run(c.program, 7, [&](int frame) {
                CInstance* controller = Stmt_Controller();
                if (frame != 5 || !controller) return;
                held = Stmt_ProgramOf(controller) != nullptr;
                if (!c.token) return;
                bool read = false;
                for (int k = 0; k < Stmt_ArrayLength(controller, g_var_tok) && at < 0; ++k) {
                    const std::string_view token = Stmt_TextAt(controller, g_var_tok, k);
                    read = read || token == "ottieni_dato_da_tabella";
                    if (read && token == c.token) at = k + c.offset;
                }
                ASSERT_GE(at, 0);
                Test_RewriteToken(controller, at, Stmt_Text(c.text));
            });
            EXPECT_EQ(held, form == StmtWalkForm::Compiled);
            EXPECT_EQ(result.messages, c.messages);
        }
        // The same code run again with another row in the first read: every
        // token where it was, the statement's start the same.
        SCOPED_TRACE(form == StmtWalkForm::Reference ? "run again, reference" : "run again, compiled");
        EXPECT_EQ(RunOn(form, program("", rowTwo, "1"), 3).messages,
                  (std::vector<std::string>{"7", "9", "0", "7", "9", "0", "7", "9", "0"}));
        EXPECT_EQ(RunOn(form, program("", rowTwo, "2"), 3).messages,
                  (std::vector<std::string>{"9", "9", "0", "9", "9", "0", "9", "9", "0"}));
    }
}

// The same read in the code of two elements of one object, each reading the
// row its own X names into its own table, frame after frame: what one
// element's walk kept of the read (its row's compiled value, its target's
// entry) serves no other.
TEST_F(StatementRecordsRun, ATableCellReadInTheCodeOfManyElementsReadsForEach) {
    const std::string program =
        "INIZIA\ncrea tabella --> (NOME: t)\n"
        "modifica tabella --> (NOME: t) (RIGA: 1) (COLONNA: 1) (NUOVO VALORE: 7)\n"
        "modifica tabella --> (NOME: t) (RIGA: 2) (COLONNA: 1) (NUOVO VALORE: 9)\n"
        "crea un esemplare --> (OGGETTO: palla) (X: 100) (Y: 100)\n"
        "crea un esemplare --> (OGGETTO: palla) (X: 200) (Y: 100)\n"
        "palla esegue al suo interno questo codice {\n"
        "v = ottieni dato da tabella --> (NOME: t) (RIGA: X / 100) (COLONNA: 1)\nw = v + X\n}\nCICLO "
        "CONTINUO\n";
    for (StmtWalkForm form : {StmtWalkForm::Reference, StmtWalkForm::Compiled}) {
        SCOPED_TRACE(form == StmtWalkForm::Reference ? "reference" : "compiled");
        Stmt_SetWalkForm(form);
        std::vector<std::string> seen;
        int programs = 0;
        const ProgramRunResult result = Run(program, 7, [&](int frame) {
            if (frame != 6) return;
            CInstance* controller = Stmt_Controller();
            const RValue count = Stmt_Builtin(g_fn_instance_number, controller, {RValue(kObjectEsemplare)});
            for (int n = 0; n < int(RValue_ToReal(&count)); ++n) {
                const RValue id =
                    Stmt_Builtin(g_fn_instance_find, controller, {RValue(kObjectEsemplare), RValue(n)});
                CInstance* element = Instance_FindById(RValue_ToInt32(&id));
                if (!element) continue;
                const int size = int(Stmt_Number(element, g_var_vari_size));
                std::string values;
                for (const char* name : {"v", "w"}) {
                    const int k = Stmt_FindVariable(element, name, 0, size);
                    values += std::string(values.empty() ? "" : " ") +
                              (k < 0 ? "(none)" : std::string(Stmt_TextAt(element, g_var_val, k)));
                }
                seen.push_back(values);
                if (Stmt_ProgramOf(element)) ++programs;
            }
        });
        EXPECT_EQ(result.messages, std::vector<std::string>{});
        EXPECT_EQ(programs, form == StmtWalkForm::Compiled ? 2 : 0);
        std::sort(seen.begin(), seen.end());
        EXPECT_EQ(seen, (std::vector<std::string>{"7 107", "9 209"}));
    }
}

// The elements of one code hold one copy of its texts, the first element
// (which tokenizes the code) and one made while the others run alike, while
// each keeps its own token cells: a token of one element rewritten (its
// code compiled again) changes what that element runs alone, not the
// others', not the one made after the write, on both walks.
TEST_F(StatementRecordsRun, TheElementsOfOneCodeShareItsTextsAndATokenWrittenIsOnlyOnesOwn) {
    const std::string program =
        "INIZIA\ncrea un esemplare --> (OGGETTO: palla) (X: 100) (Y: 100)\n"
        "crea un esemplare --> (OGGETTO: palla) (X: 200) (Y: 100)\n"
        "palla esegue al suo interno questo codice {\nv = v + 1\nw = v * 2\n}\n"
        "CICLO CONTINUO\nn = n + 1\nse n = 3 {\ncrea un esemplare --> (OGGETTO: palla) (X: 300) (Y: 100)\n}\n";
    // The text record of each element's code token "v+1" (the code's "v = v + 1").
    const auto record = [](CInstance* element) {
        const RValue* cell = Stmt_ElementAt(element, g_var_tok, LastTokenReading(element, "v+1"));
        return cell && cell->Kind() == VALUE_STRING ? static_cast<const void*>(cell->pRefString) : nullptr;
    };
    std::vector<std::string> seen[2];
    for (StmtWalkForm form : {StmtWalkForm::Reference, StmtWalkForm::Compiled}) {
        SCOPED_TRACE(form == StmtWalkForm::Reference ? "reference" : "compiled");
        Stmt_SetWalkForm(form);
        std::vector<const void*> records;
        const ProgramRunResult result = Run(program, 8, [&](int frame) {
            if (frame == 2) {
                const std::vector<CInstance*> found = ElementsByX();
                ASSERT_EQ(found.size(), 2u);
                for (CInstance* element : found) records.push_back(record(element));
                // The element at X 100 adds 5 from now on.
                Test_RewriteToken(found[0], LastTokenReading(found[0], "v+1"), Stmt_Text("v+5"));
            }
            if (frame != 7) return;
            for (CInstance* element : ElementsByX()) {
                if (element->m_x == 300) records.push_back(record(element));
                const int size = int(Stmt_Number(element, g_var_vari_size));
                std::string values = std::to_string(int(element->m_x));
                for (const char* name : {"v", "w"}) {
                    const int k = Stmt_FindVariable(element, name, 0, size);
                    values += " " + (k < 0 ? std::string("(none)") : std::string(Stmt_TextAt(element, g_var_val, k)));
                }
                seen[form == StmtWalkForm::Compiled].push_back(values);
            }
        });
        EXPECT_EQ(result.messages, std::vector<std::string>{});
        ASSERT_EQ(records.size(), 3u);
        EXPECT_NE(records[0], nullptr);
        EXPECT_EQ(records[1], records[0]);
        EXPECT_EQ(records[2], records[0]);
    }
    EXPECT_EQ(seen[0], seen[1]);
    ASSERT_EQ(seen[0].size(), 3u);
    EXPECT_EQ(seen[0], (std::vector<std::string>{"100 26 52", "200 6 12", "300 3 6"}));
}

// What a loop's step keeps between two passes run in one walk: the count it
// wrote last (read back only while the walk's own statements alone ran), a
// number written out in its condition, and the guard's call it makes whole
// where the clock is read. Another statement reads the count (an assignment,
// a condition) or writes it (a loop nested in the body) between two passes;
// each body runs long enough for the guard to read its clock within the
// loop. Both walks show the same and end with the same members.
TEST_F(StatementRecordsRun, ALoopsStepBetweenPassesAgreesWithTheTextWalk) {
    struct Case {
        const char* name;
        const char* program;
        std::vector<std::string> messages;
    } cases[] = {
        {"WhileCountRead",
         "INIZIA\nx = 0\ns = 0\nripeti finche x < 300 {\nx = x + 1\ns = s + ripetizione\n}\ndebug s\n"
         "debug ripetizione\nCICLO CONTINUO\n",
         {"45150", "300"}},
        {"WhileCountWrittenByANestedLoop",
         "INIZIA\nx = 0\ns = 0\nripeti finche x < 40 {\nx = x + 1\ns = s + ripetizione\n"
         "ripeti per 3 volte {\ny = y + 1\n}\n}\ndebug s\ndebug y\nCICLO CONTINUO\n",
         {"157", "120"}},
        {"RepeatCountWrittenByANestedLoop",
         "INIZIA\ns = 0\nripeti per 40 volte {\ns = s + ripetizione\nripeti per 3 volte {\ny = y + 1\n}\n}\n"
         "debug s\nCICLO CONTINUO\n",
         {"157"}},
        {"RepeatCountReadByACondition",
         "INIZIA\ns = 0\nripeti per 300 volte {\nse ripetizione > 290 {\ns = s + ripetizione\n}\n}\n"
         "debug s\nCICLO CONTINUO\n",
         {"2955"}},
        {"WhileNumbersWrittenOut",
         "INIZIA\nx = 0\nripeti finche 250.5 > x e x < 1000 {\nx = x + 1\n}\ndebug x\n"
         "ripeti finche x > -3 {\nx = x - 7\n}\ndebug x\nCICLO CONTINUO\n",
         {"251", "-8"}},
        {"WhileNameNotYetMade",
         "INIZIA\nx = 0\nripeti finche x < limite o x < 2 {\nx = x + 1\nse x = 1 {\nlimite = 100\n}\n}\n"
         "debug x\nCICLO CONTINUO\n",
         {"100"}},
        // A piece that is no number's text, though it starts as one.
        {"WhileWrittenNoNumber",
         "INIZIA\nx = -3\nripeti finche x < 3abc e x < 5000 {\nx = x + 1\n}\ndebug x\nCICLO CONTINUO\n", {"3"}},
    };
    struct Ended {
        std::vector<std::string> messages;
        std::vector<double> members;  // ripetizione, tenta, iff, pre_maxx, j as the last frame ends
    };
    const auto run = [&](StmtWalkForm form, const char* program) {
        Stmt_SetWalkForm(form);
        Ended ended;
        ended.messages = Run(program, 3, [&](int frame) {
                             CInstance* controller = Stmt_Controller();
                             if (frame != 2 || !controller) return;
                             for (const NameIdRecord* member :
                                  {&g_var_ripetizione, &g_var_tenta, &g_var_iff, &g_var_pre_maxx, &g_var_j})
                                 ended.members.push_back(Stmt_Number(controller, *member));
                         }).messages;
        return ended;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Ended reference = run(StmtWalkForm::Reference, c.program);
        const Ended compiled = run(StmtWalkForm::Compiled, c.program);
        EXPECT_EQ(reference.messages, c.messages);
        EXPECT_EQ(compiled.messages, c.messages);
        EXPECT_EQ(compiled.members, reference.members);
        EXPECT_EQ(reference.members.size(), 5u);
    }
}

}  // namespace

// Many elements of one object run one code whose values differ element by
// element (each adds its own X, or counts from the frame it was made in) and
// whose last statement is a `se` that turns true in another frame for each;
// elements are destroyed and made while the others run. Every element ends
// with the values the reference walk gives it, and on the compiled walk
// every element runs from a compiled program with nothing left to the text
// walk once the first frames are over.
TEST_F(StatementRecordsRun, ManyElementsOfOneCodeEachEndAsOnTheReferenceWalk) {
    const std::string make =
        "INIZIA\nripeti per 12 volte {\ncrea un esemplare --> (OGGETTO: palla) (X: ripetizione * 50) (Y: 100)\n}\n"
        "palla esegue al suo interno questo codice {\n";
    const std::string frames =
        "}\nCICLO CONTINUO\nn = n + 1\nse n = 4 {\n"
        "distruggi elementi che si trovano in quest'area rettangolare --> (ELEMENTO: palla) (X: 0) (Y: 0) "
        "(BASE: 170) (ALTEZZA: 700)\n"
        "crea un esemplare --> (OGGETTO: palla) (X: 700) (Y: 100)\n"
        "crea un esemplare --> (OGGETTO: palla) (X: 750) (Y: 100)\n}\n";
    struct Case {
        const char* name;
        std::string code;
    };
    const Case cases[] = {
        // Reads a property of its own: the draw makes the refresh first.
        {"ReadsItsX", "v = v + X / 50\nse v > 100 {\nw = w + 1\n}\n"},
        // Plain names alone: the draw leaves the refresh owed.
        {"PlainNames", "v = v + 1\nse v > 9 {\nw = w + v\n}\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> seen[2];
        for (StmtWalkForm form : {StmtWalkForm::Reference, StmtWalkForm::Compiled}) {
            SCOPED_TRACE(form == StmtWalkForm::Reference ? "reference" : "compiled");
            Stmt_SetWalkForm(form);
            int programs = 0, elements = 0;
            uint64_t textFrom = 0, textTo = 0;
            const ProgramRunResult result = Run(make + c.code + frames, 14, [&](int frame) {
                if (frame == 8) textFrom = g_stmtWalkCounts.text;
                if (frame != 13) return;
                textTo = g_stmtWalkCounts.text;
                CInstance* controller = Stmt_Controller();
                const RValue count = Stmt_Builtin(g_fn_instance_number, controller, {RValue(kObjectEsemplare)});
                for (int n = 0; n < int(RValue_ToReal(&count)); ++n) {
                    const RValue id =
                        Stmt_Builtin(g_fn_instance_find, controller, {RValue(kObjectEsemplare), RValue(n)});
                    CInstance* element = Instance_FindById(RValue_ToInt32(&id));
                    if (!element) continue;
                    ++elements;
                    const int size = int(Stmt_Number(element, g_var_vari_size));
                    std::string values = std::to_string(int(element->m_x));
                    for (const char* name : {"v", "w"}) {
                        const int k = Stmt_FindVariable(element, name, 0, size);
                        values += " " + (k < 0 ? std::string("(none)") : std::string(Stmt_TextAt(element, g_var_val, k)));
                    }
                    seen[form == StmtWalkForm::Compiled].push_back(values);
                    if (Stmt_ProgramOf(element)) ++programs;
                }
            });
            EXPECT_EQ(result.messages, std::vector<std::string>{});
            // Three of the twelve destroyed, two made.
            EXPECT_EQ(elements, 11);
            EXPECT_EQ(programs, form == StmtWalkForm::Compiled ? elements : 0);
            if (form == StmtWalkForm::Compiled) {
                EXPECT_EQ(textTo - textFrom, 0u) << "evaluations left to the text walk";
            }
            std::sort(seen[form == StmtWalkForm::Compiled].begin(), seen[form == StmtWalkForm::Compiled].end());
        }
        EXPECT_EQ(seen[1], seen[0]);
        // The `se` turned in another frame for elements of other values:
        // some have counted `w` and some not.
        const auto counted = std::count_if(seen[0].begin(), seen[0].end(),
                                           [](const std::string& s) { return !s.ends_with(" 0") && !s.ends_with("(none)"); });
        EXPECT_GT(counted, 0) << ::testing::PrintToString(seen[0]);
        EXPECT_LT(counted, std::ptrdiff_t(seen[0].size())) << ::testing::PrintToString(seen[0]);
    }
}

// The elements of one code share its compiled program while their tables
// hold the same names; one whose table holds other names reads and writes
// its own. In the fourth frame one element is given an entry of its own
// for the program's `q`, and another has two of its entries' places
// swapped: each must go on reading and writing its own entries by name, as
// on the reference walk, while the others go on sharing what was compiled.
TEST_F(StatementRecordsRun, AnElementWhoseTableHoldsOtherNamesReadsItsOwnEntries) {
    const std::string program =
        "INIZIA\nq = 10\nripeti per 6 volte {\ncrea un esemplare --> (OGGETTO: palla) (X: ripetizione * 50) (Y: 100)\n}\n"
        "palla esegue al suo interno questo codice {\nv = v + 1\nw = q + v\n}\nCICLO CONTINUO\n";
    const auto entry = [](CInstance* element, const char* name) {
        return Stmt_FindVariable(element, name, 0, int(Stmt_Number(element, g_var_vari_size)));
    };
    std::vector<std::string> seen[2];
    for (StmtWalkForm form : {StmtWalkForm::Reference, StmtWalkForm::Compiled}) {
        SCOPED_TRACE(form == StmtWalkForm::Reference ? "reference" : "compiled");
        Stmt_SetWalkForm(form);
        std::vector<std::string>& values = seen[form == StmtWalkForm::Compiled];
        int shared = 0;
        const ProgramRunResult result = Run(program, 10, [&](int frame) {
            const std::vector<CInstance*> all = ElementsByX();
            if (frame == 4 && all.size() == 6) {
                // The second element: an entry `q` of its own, after its others.
                CInstance* own = all[1];
                const int size = int(Stmt_Number(own, g_var_vari_size));
                Stmt_SetElement(own, g_var_vari, size, Stmt_Text("q"));
                Stmt_SetElement(own, g_var_val, size, Stmt_Text("100"));
                Stmt_Set(own, g_var_vari_size, RValue(size + 1));
                // The fifth: `v` and `w` change places, each with its value.
                CInstance* swapped = all[4];
                const int v = entry(swapped, "v"), w = entry(swapped, "w");
                ASSERT_GE(v, 0);
                ASSERT_GE(w, 0);
                const RValue vName = *Stmt_ElementAt(swapped, g_var_vari, v), vValue = *Stmt_ElementAt(swapped, g_var_val, v);
                Stmt_SetElement(swapped, g_var_vari, v, *Stmt_ElementAt(swapped, g_var_vari, w));
                Stmt_SetElement(swapped, g_var_val, v, *Stmt_ElementAt(swapped, g_var_val, w));
                Stmt_SetElement(swapped, g_var_vari, w, vName);
                Stmt_SetElement(swapped, g_var_val, w, vValue);
            }
            if (frame != 9) return;
            const StmtCode* code = nullptr;
            for (CInstance* element : all) {
                std::string line = std::to_string(int(element->m_x));
                for (const char* name : {"v", "w"}) {
                    const int k = entry(element, name);
                    line += " " + (k < 0 ? std::string("(none)") : std::string(Stmt_TextAt(element, g_var_val, k)));
                }
                values.push_back(line);
                if (const StmtProgram* compiled = Stmt_ProgramOf(element)) {
                    if (!code) code = compiled->Code();
                    shared += compiled->Code() == code;
                }
            }
        });
        EXPECT_EQ(result.messages, std::vector<std::string>{});
        ASSERT_EQ(values.size(), 6u);
        EXPECT_EQ(shared, form == StmtWalkForm::Compiled ? 6 : 0);
        // Each adds its own `v` and the `q` it reads: its own, or the program's.
        for (size_t k = 0; k < values.size(); ++k) {
            int x = 0, v = 0, w = 0;
            ASSERT_EQ(std::sscanf(values[k].c_str(), "%d %d %d", &x, &v, &w), 3) << values[k];
            EXPECT_EQ(w - v, k == 1 ? 100 : 10) << values[k];
            EXPECT_GT(v, 5) << values[k];
        }
    }
    EXPECT_EQ(seen[1], seen[0]);
}

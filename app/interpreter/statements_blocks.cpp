// The block statements. The interpreter has no jumps: `se` only marks or
// unmarks its block's tokens with the skip mark, which the dispatcher's same
// walk then passes over or runs; a loop runs its body through nested calls
// of the dispatcher while it is being offered, and the outer walk then walks
// into the body too: `ripeti finche` hides it behind the rest mark,
// `ripeti per` lets that walk be its last iteration.
#include <cmath>
#include <string>
#include <string_view>

#include "app/interpreter/conditions.h"
#include "app/interpreter/family_guards.h"
#include "app/interpreter/statement_records.h"
#include "app/interpreter/statements_state.h"
#include "app/interpreter/walk_form.h"
#include "runtime/core/stack_trace.h"
#include "runtime/script/script.h"

namespace {

// A ripeti finche whose condition holds this many times more stops.
constexpr int kWhileLimit = 250000;

int IntArg(int argc, RValue** args, int k) {
    if (k >= argc || !args[k] || args[k]->Kind() == VALUE_UNDEFINED || args[k]->Kind() == VALUE_UNSET) return 0;
    return RValue_ToInt32(args[k]);
}

// A text compared with a number as the runtime's equality does it.
bool EqualsNumber(const RValue& value, double number) {
    double read = 0;
    if (value.Kind() == VALUE_STRING && Stmt_TextOf(&value).empty()) return false;
    return Stmt_TryReal(value, &read) && std::fabs(read - number) <= 1e-5;
}

// The condition's text as the condition evaluator gives it ("1", "0" or
// "error"), the one road by which the compiled walk's block statements
// evaluate a condition: by the compiled condition their record keeps.
std::string ConditionOf(CInstance* self, CInstance* other, int j, StmtProgram* program,
                        const StmtBlockRecord* block) {
    StackTraceFrame frame("kxl_Script_tokenizza_boolean", 0);
    ArrayOwnerScope owner;
    if (!block) return Cond_Evaluate(self, other, j);
    return Cond_EvaluateKept(self, other, j, program->Condition(block));
}

// The condition's text as a value, its commonest texts without a copy.
RValue ConditionValue(const std::string& text) {
    if (text == "1") return Stmt_Literal("1");
    if (text == "0") return Stmt_Literal("0");
    return Stmt_Text(text);
}

std::string WithoutAll(std::string_view text, std::string_view mark) { return Stmt_ReplaceAll(text, mark, ""); }

// Once the program's run has asked to leave its room, after an error
// report, a loop stops repeating: the room changes only after this event,
// and each further iteration would report the same fault again. A walk that
// must stop (held too long, or a quit signal) ends every loop too.
bool RunLeaving() { return g_NewRoom != -1 || !Stmt_WalkGoesOn(); }

// The closing brace of the block opened at b: the first index where the
// closings, at least one, balance the openings; -1 when none.
int ClosingOf(CInstance* self, int b, std::string_view opening, std::string_view closing) {
    const int length = Stmt_ArrayLength(self, g_var_tok);
    int open = 0, close = 0;
    for (int iz = b; iz < length; ++iz) {
        const std::string text = WithoutAll(Stmt_Tok(self, iz), kWhileMark);
        if (text == opening) ++open;
        else if (text == closing) ++close;
        if (close >= 1 && close == open) return iz;
    }
    return -1;
}

// The closing brace of a loop body from j + 4: braces anywhere in a token
// count, but a token with a digit is no closing one. 0 when none.
// Where a loop's scans for its closing brace stop: before the final token
// where it is the program's end token, which stands outside every block;
// an element's code has none, and its final token may be the closing brace
// of a loop that ends the code.
int ScanEnd(CInstance* self) {
    const int total = int(Stmt_Number(self, g_var_totale_tok));
    return Stmt_Tok(self, total) == "FINE" ? total : total + 1;
}

int BodyEnd(CInstance* self, int j, int total) {
    int open = 0, close = 0;
    for (int p = j + 4; p < total; ++p) {
        const std::string_view text = Stmt_Tok(self, p);
        if (Stmt_IsText(text)) continue;
        if (Stmt_Contains(text, "{")) ++open;
        if (Stmt_Contains(text, "}") && text.find_first_of("0123456789") == std::string_view::npos) ++close;
        if (close != 0 && close == open) return p;
    }
    return 0;
}

// The report of a loop whose body has no closing brace: the statement's
// first tokens, at most ten, up to where the search ended.
RValue ReportMissingBrace(CInstance* self, int j, int searchEnd, const char* cause) {
    std::string line;
    const int limit = searchEnd < j + 10 ? searchEnd : j + 10;
    for (int e = j; e < limit; ++e) {
        line += Stmt_Tok(self, e);
        line += ' ';
    }
    Stmt_Set(self, g_var_error_line, Stmt_Text(line));
    Stmt_Set(self, g_var_limit, RValue(limit));
    const std::string message = "Errore nell'istruzione iterativa:\r\n\t" + Stmt_Rule() + "\r\n\r\n\t" + line +
                                "\r\n\t" + Stmt_Rule() +
                                "\r\n\r\n\tEsecuzione fallita: impossibile interpretare correttamente il codice!"
                                "\r\n\r\n\tEcco le possibili cause:\r\n\t" +
                                cause;
    Stmt_ReportRunError(self, message, kRoomEditor);
    return Stmt_Text("error");
}

void RunWhile(CInstance* self, CInstance* other, int j, int c, StmtProgram* program);

}  // namespace

bool If_Takes(const StmtHead& head) { return head.first == "se"; }
bool While_Takes(const StmtHead& head) { return head.first == "finche"; }
bool Repeat_Takes(const StmtHead& head) { return head.first == "ripeti" && head.second == "per"; }

// The `se` statement at j: a true condition unmarks its block, a false one
// marks it; a block already in the wanted state is not scanned.
RValue& kxl_Script_execute_if_ext(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args) {
    StackTraceFrame frame("kxl_Script_execute_if_ext", 0);
    ArrayOwnerScope owner;
    result.SetUndefined();
    const int j = IntArg(argc, args, 0);
    if (!If_Takes(Stmt_Head(self, j))) return result;
    Stmt_NoteTaken();
    Stmt_Set(self, g_var_iff, RValue(j));
    if (StmtProgram* program = Stmt_ProgramOf(self)) {
        // The block's braces are those of its record, its marks held apart.
        Stmt_NoteFastForm();
        const StmtBlockRecord* block = program->At(j);
        const RValue res = ConditionValue(ConditionOf(self, other, j, program, block));
        Stmt_Set(self, g_var_RES, res);
        if ((res.Kind() == VALUE_STRING && Stmt_TextOf(&res) == "error") || !block || block->open < 0) return result;
        const bool marked = program->Marked(block->open, StmtProgram::kSkipMark);
        Stmt_Set(self, g_var_attiva, RValue(marked ? 1 : 0));
        if (EqualsNumber(res, 1)) {
            if (marked) program->Unmark(block->open, block->close, StmtProgram::kSkipMark);
        } else if (!marked) {
            program->Mark(block->open, block->close, StmtProgram::kSkipMark);
        }
        return result;
    }
    RValue res = Stmt_Call(kxl_Script_tokenizza_boolean, self, other, {RValue(j)});
    Stmt_Set(self, g_var_RES, res);
    if (res.Kind() == VALUE_STRING && Stmt_TextOf(&res) == "error") return result;

    const int length = Stmt_ArrayLength(self, g_var_tok);
    const int total = int(Stmt_Number(self, g_var_totale_tok));
    int b = j + 1;
    for (;; ++b) {
        if (b >= length || b >= total) return result;
        const std::string_view token = Stmt_Tok(self, b);
        if (!Stmt_IsText(token) && Stmt_Contains(WithoutAll(token, kWhileMark), "{")) break;
    }
    const bool marked = Stmt_Contains(WithoutAll(Stmt_Tok(self, b), kWhileMark), "<--d-->{");
    Stmt_Set(self, g_var_attiva, RValue(marked ? 1 : 0));

    if (EqualsNumber(res, 1)) {
        if (!marked) return result;
        const int c = ClosingOf(self, b, "<--d-->{", "<--d-->}");
        if (c < 0) return result;
        for (int iz = b; iz <= c; ++iz)
            Stmt_SetElement(self, g_var_tok, iz, Stmt_Text(Stmt_ReplaceFirst(Stmt_Tok(self, iz), kIfSkipMark, "")));
    } else {
        if (marked) return result;
        const int c = ClosingOf(self, b, "{", "}");
        if (c < 0) return result;
        for (int iz = b; iz <= c; ++iz) {
            const std::string_view text = Stmt_Tok(self, iz);
            if (!Stmt_Contains(text, kIfSkipMark))
                Stmt_SetElement(self, g_var_tok, iz, Stmt_Text(std::string(kIfSkipMark) + std::string(text)));
        }
    }
    return result;
}

bool Stmt_IfQuickDecide(CInstance* self, CInstance* other, CInstance* controller, StmtProgram* program,
                        const StmtBlockRecord* block, bool* holds, int* entries) {
    return Cond_DecideKept(self, other, controller, block->at, program->Condition(block), holds, entries);
}

// What the statement's whole path writes for a condition decided at once,
// in its order: `iff`, then the condition's own members, `RES`, and where
// the block has its braces `attiva` and the block's marks.
void Stmt_IfQuickWrite(CInstance* self, StmtProgram* program, const StmtBlockRecord* block, bool holds, int entries) {
    Cond_NoteDecided(self, block->at, entries);
    // A result that reads the same already is left as it is.
    const char* const truth = holds ? "1" : "0";
    if (const RValue* res = Stmt_Member(self, g_var_RES); !res || Stmt_TextOf(res) != truth || res->flags != 0)
        Stmt_Set(self, g_var_RES, Stmt_Literal(truth));
    Stmt_NoteTaken();
    if (block->open < 0) return;
    const bool marked = program->Marked(block->open, StmtProgram::kSkipMark);
    Stmt_SetNumber(self, g_var_attiva, marked ? 1 : 0);
    if (holds) {
        if (marked) program->Unmark(block->open, block->close, StmtProgram::kSkipMark);
    } else if (!marked) {
        program->Mark(block->open, block->close, StmtProgram::kSkipMark);
    }
}

// `ripeti finche` at j: the body runs, then the condition is tested; at most
// 250,001 passes.
RValue& kxl_Script_execute_while_ext(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args) {
    StackTraceFrame frame("kxl_Script_execute_while_ext", 0);
    ArrayOwnerScope owner;
    result.SetUndefined();
    const int j = IntArg(argc, args, 0);
    if (!While_Takes(Stmt_Head(self, j))) return result;
    Stmt_NoteTaken();
    if (StmtProgram* program = Stmt_ProgramOf(self)) {
        if (const StmtBlockRecord* block = program->At(j)) {
            RunWhile(self, other, j, block->close, program);
            return result;
        }
    }
    const int total = ScanEnd(self);
    int p = j + 4;
    while (p < total && WithoutAll(Stmt_Tok(self, p), kIfSkipMark) != "}") ++p;
    if (p >= total) {
        result = ReportMissingBrace(self, j, total,
                                    "1 - Manca una parentesi graffa chiusa '}' o il simbolo punto separato da spazi "
                                    "' . ' alla fine della sequenza d'istruzioni");
        return result;
    }
    const int c = BodyEnd(self, j, total);
    if (c != 0)
        for (int k = j + 4; k < c; ++k)
            Stmt_SetElement(self, g_var_tok, k, Stmt_Text(Stmt_ReplaceFirst(Stmt_Tok(self, k), kWhileMark, "")));

    RunWhile(self, other, j, c, nullptr);
    return result;
}

namespace {

// A compiled `ripeti finche` between two passes of its body's walk.
struct WhileLoop {
    CInstance* self;
    CInstance* other;
    int j;
    StmtProgram* program;
    const StmtBlockRecord* block;
    int* tenta;
    // The count this step last wrote into `ripetizione`, which only the
    // loops write: while the walk's own statements alone ran since, it holds it.
    double counted = 0;
    // The condition's count of entries where it held and the step answered
    // Reading; the walk asks again at once, having written only its own
    // members, which the condition reads none of. -1: none owed.
    int owedEntries = -1;
};

// The loop's step between two passes, where it runs the body again with
// nothing but its counts written: the condition decided at once and true,
// no room asked for, the instance standing, the passes within their limit
// and the guard's call counted off without a reading, or, with the walk's
// members written, made whole and letting the walk go on. Otherwise nothing
// is done, and RunWhile takes the step once the walk has ended (a stop the
// guard's reading met is met there again, with nothing more done).
StmtWalkCarry::Again WhileAgainAtOnce(void* context, CInstance* controller, bool stood, bool written) {
    using Again = StmtWalkCarry::Again;
    WhileLoop& loop = *static_cast<WhileLoop*>(context);
    bool holds = true;
    int entries = loop.owedEntries;
    loop.owedEntries = -1;
    CondKeptPtr& condition = loop.program->Condition(loop.block);
    // Where the facts stood since the last pass, the condition was decided
    // then and no token was written.
    if (!(written && entries >= 0) &&
        !(stood ? Cond_DecideKeptAgain : Cond_DecideKept)(loop.self, loop.other, controller, loop.j, condition,
                                                          &holds, &entries))
        return Again::No;
    if (!holds || g_NewRoom != -1 || Stmt_InstanceGone(loop.self) || *loop.tenta == kWhileLimit) return Again::No;
    if (!written && !Stmt_WalkGoesOnUnread()) {
        loop.owedEntries = entries;
        return Again::Reading;
    }
    Stmt_NoteFastForm();
    Cond_NoteDecided(loop.self, loop.j, entries);
    // RunWhile's own order: the condition noted, then the guard.
    if (written && !Stmt_WalkGoesOn()) return Again::No;
    loop.counted = (stood ? loop.counted : Stmt_Number(loop.self, g_var_ripetizione)) + 1;
    Stmt_SetNumber(loop.self, g_var_ripetizione, loop.counted);
    Stmt_SetNumber(loop.self, g_var_tenta, ++*loop.tenta);
    return Again::Yes;
}

// The passes of the `ripeti finche` at j whose body ends at c, its body
// unmarked: in the token array, or, with a compiled program, in its marks.
void RunWhile(CInstance* self, CInstance* other, int j, int c, StmtProgram* program) {
    if (program) {
        Stmt_NoteFastForm();
        program->Unmark(j + 4, c - 1, StmtProgram::kRestMark);
    }
    // Each execution keeps its own count: a loop nested in the body never
    // resets it.
    int tenta = 0;
    Stmt_Set(self, g_var_tenta, RValue(0));
    Stmt_Set(self, g_var_ripetizione, RValue(1));
    const StmtBlockRecord* block = program ? program->At(j) : nullptr;
    // A condition decided at once only reads, and the loop's own counts are
    // all that is written between two passes otherwise: the walk's facts are
    // carried from one pass to the next, as a counted loop carries them.
    StmtWalkCarry carry;
    WhileLoop loop{self, other, j, program, block, &tenta};
    if (block) {
        carry.again = WhileAgainAtOnce;
        carry.loop = &loop;
    }
    int entries = 0;
    for (;;) {
        Stmt_Walk(self, other, j + 4, c, program ? &carry : nullptr);
        bool goesOn = false;
        CInstance* controller = carry.held ? carry.facts.controller : Stmt_Controller();
        if (bool holds;
            block && Cond_DecideKept(self, other, controller, j, program->Condition(block), &holds, &entries)) {
            Cond_NoteDecided(self, j, entries);
            goesOn = holds;
        } else {
            carry.held = false;
            const RValue condition = program ? ConditionValue(ConditionOf(self, other, j, program, block))
                                             : Stmt_Call(kxl_Script_tokenizza_boolean, self, other, {RValue(j)});
            const bool failed = condition.Kind() == VALUE_STRING && Stmt_TextOf(&condition) == "error";
            goesOn = !EqualsNumber(condition, 0) && !failed;
        }
        if (!goesOn || RunLeaving() || Stmt_InstanceGone(self)) {
            if (program) program->Mark(j + 4, c - 1, StmtProgram::kRestMark);
            else Stmt_Call(kxl_Script_deactivate_while, self, other, {RValue(j), RValue(c)});
            return;
        }
        Stmt_SetNumber(self, g_var_ripetizione, Stmt_Number(self, g_var_ripetizione) + 1);
        if (tenta == kWhileLimit) {
            Stmt_Builtin(g_fn_show_message, self,
                         {Stmt_Text("Ciclo 'ripeti finche' fallito! Un ciclo 'finche' non è terminato dopo 250000 "
                                    "passaggi: molto probabilmente hai scritto un ciclo infinito. Controlla il tuo "
                                    "codice e riprova!")});
            Stmt_Builtin(g_fn_room_goto, self, {RValue(kRoomEditor)});
            return;
        }
        Stmt_Set(self, g_var_tenta, RValue(++tenta));
    }
}

// A `ripeti per` between two passes of its body's walk: the passes it runs
// of its own, and how many of them have run.
struct RepeatLoop {
    CInstance* self;
    long long passes;
    long long* ran;
    // As a `ripeti finche`'s: the count this step last wrote.
    double counted = 0;
    // The step was taken and the guard's reading then stopped the walk.
    bool stopped = false;
};

// The loop's step between two passes, where a pass of its own is left and
// nothing stops it: no room asked for, the instance standing and the guard's
// call counted off without a reading, or, with the walk's members written,
// made whole after the count, as the loop's own order has it (a stop it
// meets leaves the step taken). Otherwise nothing is done, and the loop
// takes the step once the walk has ended.
StmtWalkCarry::Again RepeatAgainAtOnce(void* context, CInstance*, bool stood, bool written) {
    using Again = StmtWalkCarry::Again;
    RepeatLoop& loop = *static_cast<RepeatLoop*>(context);
    if (*loop.ran + 1 >= loop.passes || g_NewRoom != -1 || Stmt_InstanceGone(loop.self)) return Again::No;
    if (!written && !Stmt_WalkGoesOnUnread()) return Again::Reading;
    Stmt_NoteFastForm();
    loop.counted = (stood ? loop.counted : Stmt_Number(loop.self, g_var_ripetizione)) + 1;
    Stmt_SetNumber(loop.self, g_var_ripetizione, loop.counted);
    ++*loop.ran;
    if (written && !Stmt_WalkGoesOn()) {
        loop.stopped = true;
        return Again::No;
    }
    return Again::Yes;
}

}  // namespace

// `ripeti per N volte` at j: the statement runs the body N - 1 times and the
// outer walk, which reaches the unmarked body next, the last time.
RValue& kxl_Script_execute_repeat_ext(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args) {
    StackTraceFrame frame("kxl_Script_execute_repeat_ext", 0);
    ArrayOwnerScope owner;
    result.SetUndefined();
    const int j = IntArg(argc, args, 0);
    if (!Repeat_Takes(Stmt_Head(self, j))) return result;
    Stmt_NoteTaken();
    // A compiled program's loop has its closing brace and its count: its record holds them.
    StmtProgram* program = Stmt_ProgramOf(self);
    const StmtBlockRecord* block = program ? program->At(j) : nullptr;
    RValue count = Stmt_Call(kxl_Script_string_is_real, self, other,
                             {block ? Cond_RepeatCountKept(self, other, j, program->Condition(block))
                                    : Stmt_Call(kxl_Script_calculate_string, self, other, {Stmt_Text(Stmt_Tok(self, j + 2))})});
    const int total = ScanEnd(self);
    int p = j + 4;
    if (!block)
        while (p < total && Stmt_Tok(self, p) != "}") ++p;
    if (p >= total) {
        result = ReportMissingBrace(
            self, j, total + 1,
            "1 - Manca una parentesi graffa chiusa '}' o il simbolo punto ' . ' alla fine della sequenza d'istruzioni");
        return result;
    }
    if (block) Stmt_NoteFastForm();
    const int c = block ? block->close : BodyEnd(self, j, total);
    Stmt_Set(self, g_var_ripetizione, RValue(1));
    // A count that is no number runs the body once, in the outer walk, as a
    // count below 1 does; a count past the integer range is cut to it.
    double n = 0;
    if (!Stmt_TryReal(count, &n) || std::isnan(n)) n = 1;
    const double own = std::trunc(n - 1);
    const long long passes = own <= 0 ? 0 : own >= 2147483647.0 ? 2147483647LL : (long long)own;
    // Between two passes only the count below is written.
    StmtWalkCarry carry;
    long long k = 0;
    RepeatLoop loop{self, passes, &k};
    carry.again = RepeatAgainAtOnce;
    carry.loop = &loop;
    for (; k < passes && !RunLeaving() && !Stmt_InstanceGone(self); ++k) {
        Stmt_Walk(self, other, j + 4, c, &carry);
        if (loop.stopped) break;
        Stmt_SetNumber(self, g_var_ripetizione, Stmt_Number(self, g_var_ripetizione) + 1);
    }
    return result;
}

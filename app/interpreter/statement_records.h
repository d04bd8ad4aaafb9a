// The program compiled once, as its code is tokenized: for every block
// statement (`se`, `ripeti finche`, `ripeti per`) the indices its brace
// scans would find, and the block marks those statements put on tokens,
// held apart from the tokens, one byte a token. On the compiled walk the
// block statements read their ranges here and set the marks here, so the
// token array stays as the tokenizer left it; the walk passes over a
// statement whose first token carries a mark, as it passes over a marked
// token, which no handler recognises. It also holds the families' guard
// answers by statement start, decided on the first offer, the compiled
// assignments of the statements that run on (variables.cpp), and what a
// family keeps for a statement it runs (StmtFamilyRecord), by statement start
// or, where the walk itself finds it every pass, by index. The elements that
// run one code share what is compiled of it (StmtCode) and each holds its own
// marks and cells (StmtProgram).
//
// A code is compiled only where the held marks mean what the marks in the
// text mean: every brace a non-text token holds is a token "{" or "}" of its
// own, and they pair off, a loop's before the final token (whose scans stop
// there; a `se` block may close on it); no token holds a mark's
// text; every loop's body begins at or before its opening brace; and no
// statement starting just before a range that gets marked reads a token of
// that range (see statement_records.cpp). Any other code keeps no record and
// runs as the text walk runs it, marks in its tokens.
//
// Invariant: a record serves the code it was made from while the instance's
// statement-start array (tok_ok) is the one made with it; the only thing
// that makes a record stale is the code tokenized again, which makes that
// array anew and compiles again. No token of a compiled code is written
// while it runs (the block marks are held here, and what a statement did
// once is kept beside the tokens, statement_once.h), so whatever stands for
// its tokens holds as long as the program does. Only the compiled walk
// makes records.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "app/interpreter/conditions.h"
#include "app/interpreter/program_table.h"

class CInstance;
struct RValue;
struct RValueArray;

// An assignment statement's compiled form as its code's program keeps it
// (variables.cpp). It holds texts of the runtime's memory manager: the
// program lets it go while the manager stands.
struct StmtAssignment;
struct StmtAssignmentFree {
    void operator()(StmtAssignment* record) const;
};
using StmtAssignmentPtr = std::unique_ptr<StmtAssignment, StmtAssignmentFree>;
// The record made to compile again at its next run: its program dropped
// while a walk may still run it.
void Stmt_AssignmentStale(StmtAssignment* record);
// Where a kept assignment's run reads beyond its record: its operands, and
// the entries of the own table it writes or reads (up to kMost), by
// index. For the walk's lines asked for ahead (Stmt_WalkEnds) alone: an
// entry that holds another name by then only asks for a line.
struct StmtAssignmentReads {
    static constexpr int kMost = 4;
    const void* operands = nullptr;
    size_t operandBytes = 0;
    int entryCount = 0;
    int entries[kMost] = {};
};
StmtAssignmentReads Stmt_AssignmentReadsOf(const StmtAssignment& record);

// What a command family keeps for one statement of a compiled code (a
// drawing's plan, a table read, a step's amount; the argument expressions
// every family evaluates, command_block.h), held by the program by the
// statement's start. A record stands for the statement's tokens as the
// family found them, which no run writes; a code tokenized again has a new
// program, with no record. Records hold texts of the runtime's memory
// manager: they go with the program, while the manager stands.
enum class StmtFamilyKind : uint8_t { Arguments, DrawPlan, TableRead, Step };
struct StmtFamilyRecord {
    explicit StmtFamilyRecord(StmtFamilyKind kind) : kind(kind) {}
    virtual ~StmtFamilyRecord() = default;
    const StmtFamilyKind kind;
};

// The family record of type T (which names its kind as T::kKind) that
// `cell` holds, made there first where the cell is empty or holds another
// family's.
template <class T>
T& Stmt_FamilyRecordIn(std::unique_ptr<StmtFamilyRecord>& cell) {
    if (!cell || cell->kind != T::kKind) cell = std::make_unique<T>();
    return static_cast<T&>(*cell);
}

// Whether a statement that starts with `word`, `next` after it, is a section
// word (INIZIA, CICLO_CONTINUO) that no `=` follows: a statement no family
// takes, which the loop section's walk meets every frame, an element's too.
inline bool Stmt_IsSectionWord(std::string_view word, std::string_view next) {
    return (word == "CICLO_CONTINUO" || word == "INIZIA") && next != "=";
}

enum class StmtBlockKind : uint8_t { If, While, Repeat };

struct StmtBlockRecord {
    int32_t at;      // the statement's first token: "se", "finche", "ripeti"
    StmtBlockKind kind;
    // `se`: the block's opening brace and its closing one, -1 for no opening
    // before the final token. A loop: -1, and the body's closing brace.
    int32_t open;
    int32_t close;
};

// The member cells one instance's walk found, kept for its next walk: many
// elements each run their code once a frame, every walk another instance's
// round of kept cells (statements_state.h), which would find the same cells
// again frame after frame. They hold by the round's own rule, while the
// count of member cells given back stands (a member removed, or the
// instance's members released, moves it), and are taken only where no write
// the instance put off is owed (QVInlineMembers::due), which the first
// lookup would make.
struct StmtKeptCells {
    static constexpr int kMost = 24;
    uint32_t freed = 0;
    int count = 0;
    uint16_t at[kMost] = {};
    RValue* cells[kMost] = {};
};

// ---------------------------------------------------------------------------
// What each statement of a code is, decided once as the code is compiled and
// before it runs, on both walks (statement_kinds.cpp). The classification
// reads the tokens and their statement starts alone: every token belongs to
// one statement of the shape but the braces and empty tokens, and a run of
// tokens the language has no statement for (a mistyped command the marking
// never starts, a command no family has) is one statement of kind Unknown,
// which the student is told of before the first frame, with its line
// (prerun_statements.cpp). A shape is never changed: a code tokenized again
// has a new one. Elements of one object share their code's shape.
struct CommandRow;

enum class StmtKind : uint8_t {
    Section,             // INIZIA, CICLO_CONTINUO
    Assignment,          // name = value, name = non value
    ValueCommand,        // name f= command --> triples
    Command,             // command --> triples, or a command that takes none
    Step,                // aumenta / diminuisci name di amount
    Debug,               // debug value
    If,                  // se condition {
    While,               // finche condition {, and the ripeti before it
    Repeat,              // ripeti per count volte {
    BlockOpen,           // a brace no block statement opened (an element's, a definition's)
    BlockClose,          // }
    ExternalCall,        // an imported external function, as a command or a value
    FunctionDefinition,  // what a user function's definition leaves: its name, its argomenti clause
    FunctionCall,        // a user function's name its expansion left
    Declaration,         // importa funzione esterna, includi, definisci costante
    ElementBlock,        // name esegue al suo interno questo codice
    // Values after a statement's own value ("q = 3 4"), which nothing reads:
    // the checks before the run tell them.
    ExtraValue,
    Unknown,
};

// What is most likely wrong with a statement: the words of no command, a
// known command's words followed by its labels with no arrow between, or a
// value command written with no name to take its value.
enum class StmtFault : uint8_t { None, UnknownWords, MissingArrow, MissingTarget };

struct StmtStatement {
    int32_t at;   // its first token, an index of the instance's token array
    int32_t end;  // one past its last
    StmtKind kind;
    StmtFault fault = StmtFault::None;
    // The row of its command, for a command or a value command that has one.
    const CommandRow* row = nullptr;
    // The line of the program's text its first words stand on (from 1): the
    // tokens' words and the lines' words walked side by side; 0 for none.
    int32_t line = 0;
};

struct StmtShape {
    std::vector<StmtStatement> statements;  // ascending `at`, none overlapping
    // The statement that holds token i, or null.
    const StmtStatement* Holding(int i) const;
};

// The tokens of one code as the classification reads them: its texts, its
// statement starts (1 where the marking starts one), the names of the
// external functions the marking starts and of the user functions the
// program defines, and the index the first token has in the instance's
// array (an element's code follows its start section).
struct StmtCodeTokens {
    std::vector<std::string_view> tok;
    std::vector<uint8_t> starts;
    std::vector<std::string> externals;
    std::vector<std::string> userFunctions;
    int offset = 0;
};
StmtShape Stmt_Classify(const StmtCodeTokens& code);
// The statement starts of `tok` as the marking finds them (statements_marking.cpp).
std::vector<uint8_t> Stmt_MarkStarts(const std::vector<std::string_view>& tok,
                                     const std::vector<std::string>& externals);

// Whether `token` names a command the language has: a row's token, a phrase
// of the keyword table, a word that is a statement of its own. Its row, where
// it has one, in *row.
bool Stmt_KnownCommand(std::string_view token, const CommandRow** row = nullptr);

// The shape of self's code (the program's for the run controller, its code's
// for an element), made as the code was compiled; null where none was made.
const StmtShape* Stmt_ShapeOf(CInstance* self);
// self's shape made from its tokens and starts as they stand, or for an
// element whose code's shape the checks before the run made, taken from
// there; kept for self until it is compiled again or forgotten.
std::shared_ptr<const StmtShape> Stmt_ShapeCode(CInstance* self);
// The shape of the code of a row of the run controller's block tables, for
// the elements that run it.
void Stmt_KeepCodeShape(int row, std::shared_ptr<const StmtShape> shape);
void Stmt_ForgetShape(CInstance* self);
void Stmt_ForgetShapes();
// The tokens an element's start section takes before its code: "INIZIA",
// a name, "=" and a value a property, "CICLO_CONTINUO".
int Stmt_ElementHeaderTokens();

class StmtProgram;

// What a compiled program keeps of its statements as they run: the compiled
// assignments, conditions and families' records, each compiled at its first
// use and again whenever the facts it holds by (ExprFacts) moved. The facts
// name the scope a record was resolved in: an instance, or for the elements
// of one code whose tables hold the same names, that code's scope
// (Stmt_FactsScope), so one set serves all of them.
class StmtRecords {
public:
    struct AssignmentSlot {
        int32_t at = -1;  // -1: empty
        StmtAssignmentPtr record;
    };
    static const AssignmentSlot kNoAssignments[1];

    // The compiled assignment kept for the statement at j; null where none
    // is. A small map open by statement start, which grows only with the
    // assignments kept: linear probing from j itself, at most half full and
    // grown where a statement's own slot is taken (Keep), so one slot read
    // finds most. Inline, as every quick assignment asks.
    StmtAssignment* AssignmentAt(int j) const {
        for (uint32_t k = uint32_t(j) & m_assignmentMask;; k = (k + 1) & m_assignmentMask) {
            const AssignmentSlot& slot = m_assignmentSlots[k];
            if (slot.at == j) return slot.record.get();
            if (slot.at < 0) return nullptr;
        }
    }
    StmtAssignment* KeepAssignment(int j, StmtAssignmentPtr record);
    // Every kept assignment made to compile again at its next run.
    void StaleAssignments();

    std::unique_ptr<StmtFamilyRecord>& FamilyRecord(int j) { return m_familyRecords[int32_t(j)]; }
    std::unique_ptr<StmtFamilyRecord>& ArgumentsRecord(int j) { return m_argumentRecords[int32_t(j)]; }
    StmtFamilyRecord* WalkRecordAt(int j) const {
        return size_t(j) < m_walkRecords.size() ? m_walkRecords[size_t(j)].get() : nullptr;
    }
    std::unique_ptr<StmtFamilyRecord>& WalkRecord(int j);
    // The compiled condition of the block record at `index`: a cell for each
    // of the code's block records.
    CondKeptPtr& Condition(size_t index) {
        if (index >= m_conditions.size()) m_conditions.resize(index + 1);
        return m_conditions[index];
    }

private:
    friend void Stmt_WalkEnds(CInstance* self, StmtProgram* program, int from, int to);
    uint32_t m_assignmentMask = 0;
    // The kept assignments' map: kNoAssignments until the first is kept.
    const AssignmentSlot* m_assignmentSlots = kNoAssignments;
    uint32_t m_assignmentsKept = 0;
    std::vector<AssignmentSlot> m_assignmentTable;
    std::vector<CondKeptPtr> m_conditions;
    std::unordered_map<int32_t, std::unique_ptr<StmtFamilyRecord>> m_familyRecords;    // by statement start
    std::unordered_map<int32_t, std::unique_ptr<StmtFamilyRecord>> m_argumentRecords;  // by statement start
    std::vector<std::unique_ptr<StmtFamilyRecord>> m_walkRecords;  // by statement start, as index
};

// One code as it was compiled, shared by every element that runs it (the
// elements of an object whose token arrays hold the same tokens from their
// start sections on, the very text records of the run controller's token
// cache), or the run controller's own: what each statement is, the block
// statements' records, the guard answers of the statements past the start
// section (a pure function of their tokens), and the records of its
// statements' runs. What an element holds apart is in its StmtProgram.
struct StmtCode;

class StmtProgram {
public:
    static constexpr uint8_t kSkipMark = 1;  // a skipped `se` block
    static constexpr uint8_t kRestMark = 2;  // a `ripeti finche` body outside its loop
    static constexpr uint8_t kStart = 4;     // tok_ok marks a statement start
    static constexpr uint8_t kIfRecord = 8;  // a `se` statement's record starts here
    // How many times the statement ran as an assignment while it kept no
    // compiled assignment here, up to kRunsToKeep - 1: two bits free of
    // every other mark.
    static constexpr uint8_t kRunsShift = 4;
    static constexpr uint8_t kRunsMask = 3 << kRunsShift;
    static constexpr int kRunsToKeep = 3;
    // A section word starts here (INIZIA, CICLO_CONTINUO) and no `=`
    // follows it: a statement no family takes. Made with the program from
    // the two tokens.
    static constexpr uint8_t kSectionWord = 64;
    // A token's byte under this mask is kStart where a statement starts that
    // no mark hides: the one kind of index the walk stops at.
    static constexpr uint8_t kShownStartMask = kStart | kSkipMark | kRestMark;

    // The record of the block statement at j; null where none starts there.
    const StmtBlockRecord* At(int j) const;
    // A byte a token, at least as many as tok_ok has cells.
    const uint8_t* Bytes() const { return m_marks.data(); }
    // How many cells tok_ok has: its length as the program was made, which
    // stands while the program serves the code (nothing writes its cells).
    int StartCells() const { return m_startCells; }
    bool Marked(int i, uint8_t mark) const { return size_t(i) < m_marks.size() && (m_marks[size_t(i)] & mark); }
    // The mark put on, or taken off, every token from `from` to `to`, both
    // included.
    void Mark(int from, int to, uint8_t mark);
    void Unmark(int from, int to, uint8_t mark);
    // The compiled condition the block statement's record keeps, empty until
    // its first evaluation.
    CondKeptPtr& Condition(const StmtBlockRecord* block);

    // The families' guard answers for the statement at j (which handlers the
    // dispatcher offers it to), kUnknownOffers until first asked; null past
    // the code's tokens. An answer is a pure function of tok[j], tok[j+1] and
    // tok[j+2], which no run writes, so it stands with the program: the
    // code's, shared, past an element's start section; the element's own
    // within it, whose values are its own.
    static constexpr uint32_t kUnknownOffers = ~uint32_t(0);
    uint32_t* OffersAt(int j) {
        if (size_t(j) < m_ownOffers.size()) return &m_ownOffers[size_t(j)];
        return size_t(j) < m_offersCount ? &m_offers[size_t(j)] : nullptr;
    }
    // A number no other program had, given as it is made: what was found of
    // the code's tokens under it stands while the program that has it
    // serves the code.
    uint64_t Serial() const { return m_serial; }

    // The compiled assignment kept for the statement at j; null where none
    // is (StmtRecords::AssignmentAt).
    StmtAssignment* AssignmentAt(int j) const { return RecordsFor(j).AssignmentAt(j); }
    // Whether the statement at j, keeping no compiled assignment, has run as
    // one often enough to keep it from now on, counting this run. A
    // statement that runs once or twice (most of a program's start, a loop
    // of two passes, an element's start section) keeps nothing, and takes
    // the side table's slot as a code without a program does.
    bool AssignmentRunsOn(int j);
    // `record` kept for the statement at j (j >= 0, keeping none yet).
    StmtAssignment* KeepAssignment(int j, StmtAssignmentPtr record) {
        return RecordsFor(j).KeepAssignment(j, std::move(record));
    }

    // What the family that runs the statement at j keeps for it: empty
    // until the family makes its record, which goes with the program.
    std::unique_ptr<StmtFamilyRecord>& FamilyRecord(int j) { return RecordsFor(j).FamilyRecord(j); }
    // The expressions kept for the arguments the statement at j evaluates
    // (Block_EvaluateArgument, command_block.h), beside the family's own
    // record: empty until the first is kept, and gone with the program.
    std::unique_ptr<StmtFamilyRecord>& ArgumentsRecord(int j) { return RecordsFor(j).ArgumentsRecord(j); }
    // The same for a statement the walk itself takes and finds its record
    // at every pass, twice for a table cell read (its start and its command
    // word: RunQuickValue, RunQuickWord), where two lookups in the map cost
    // a loop's read about a twentieth of its pass: reached by index, a cell a
    // token up to the last statement that keeps one. Null where none is.
    StmtFamilyRecord* WalkRecordAt(int j) const { return RecordsFor(j).WalkRecordAt(j); }
    // The cell of the statement at j (j >= 0), empty until the family makes
    // its record.
    std::unique_ptr<StmtFamilyRecord>& WalkRecord(int j) { return RecordsFor(j).WalkRecord(j); }

    // The member cells the instance's last walk found (statements_state.h),
    // which go with the program.
    StmtKeptCells& KeptCells() { return m_keptCells; }

    // What each statement of the code is (Stmt_Classify), the shape the
    // program was made on.
    const StmtShape* Shape() const;
    // The code this program runs, which other elements' programs may run too.
    const StmtCode* Code() const { return m_code.get(); }

    // The cache lines the walk that came after this program's last walk read
    // (another element's, as the elements of a frame walk one after the
    // other in the same order frame after frame), asked of the memory as this
    // program's walk ends, so they come while that element is drawn rather
    // than one by one as its walk reads them (Stmt_WalkEnds). Addresses
    // alone, never read through: one an element since destroyed left asks
    // for a line and changes nothing.
    struct FetchAhead {
        static constexpr int kMost = 64;
        int count = 0;
        const void* lines[kMost] = {};
        // What the lines were gathered from, told apart roughly: where it
        // is the same they are not gathered again. A line gone stale only
        // asks for a line.
        uint64_t from = 0;
    };

private:
    friend void Stmt_CompileProgram(CInstance* self);
    friend void Stmt_WalkEnds(CInstance* self, StmtProgram* program, int from, int to);
    friend StmtProgram* Stmt_ProgramOf(CInstance* self);
    friend const StmtKeptCells* Stmt_KeptCellsOf(CInstance* self);
    friend uint64_t Stmt_SerialServing(CInstance* self, const RValue* starts);
    friend void Stmt_ForgetProgram(CInstance* self);
    friend uintptr_t Stmt_FactsScope(CInstance* self, const StmtTableFacts& now);
    friend uintptr_t DecideScope(CInstance* self, StmtProgram& program, const StmtTableFacts& now);

    // The records the statement at j keeps: the element's own within its
    // start section, whose tokens are its own; past it, those of the scope
    // its table last resolved in (its code's, or its own where its table's
    // names are other than the code's elements').
    const StmtRecords& RecordsFor(int j) const { return j < m_ownFrom ? m_head : *m_records; }
    StmtRecords& RecordsFor(int j) { return j < m_ownFrom ? m_head : *m_records; }

    // What every walk of the code reads, first, on as few cache lines as
    // they fit: an element's walk waits on each of its lines at every frame,
    // the cache gone cold since its last, and its lines are asked for ahead
    // (Stmt_WalkEnds) from the program's start to the kept cells in use.
    const RValueArray* m_starts = nullptr;  // the tok_ok it was made with
    int32_t m_startCells = 0;               // its length
    int32_t m_ownFrom = 0;                  // RecordsFor: the first statement past the start section
    StmtRecords* m_records = nullptr;
    uint32_t* m_offers = nullptr;  // the code's answers, m_offersCount of them
    size_t m_offersCount = 0;
    std::vector<uint8_t> m_marks;        // the marks held, and kStart
    std::vector<uint32_t> m_ownOffers;   // the start section's answers
    StmtKeptCells m_keptCells;
    FetchAhead m_ahead;

    uint64_t m_serial = 0;
    std::shared_ptr<StmtCode> m_code;
    StmtRecords m_head;
    // The records of this element's own scope, made where its table's names
    // first differ from its code's elements' (Stmt_FactsScope).
    std::unique_ptr<StmtRecords> m_ownRecords;
    // The scope its facts last named, and the tables' facts it was decided for.
    uintptr_t m_scope = 0;
    StmtTableFacts m_scopeFacts;
    bool m_scopeKnown = false;
};

// The statement walk of self's code from `from` to before `to`, as the
// script execute_function_ext runs it for whole-number bounds (declared with
// the walk's state in statements_state.h).
struct StmtWalkCarry;
void Stmt_Walk(CInstance* self, CInstance* other, int from, int to, StmtWalkCarry* carry);

// A `se` statement with its record taken by the walk itself, as a quick
// assignment is, in two steps: its condition decided by the compiled form
// alone, which only reads (false, with nothing done, where the statement
// must take its whole path), then what the statement writes for that
// truth: its members and its block's marks. `controller` is
// Stmt_Controller() as it is now.
bool Stmt_IfQuickDecide(CInstance* self, CInstance* other, CInstance* controller, StmtProgram* program,
                        const StmtBlockRecord* block, bool* holds, int* entries);
void Stmt_IfQuickWrite(CInstance* self, StmtProgram* program, const StmtBlockRecord* block, bool holds, int entries);

// Compiles self's code as it stands, just tokenized and its statement starts
// marked; on the reference walk, or for a code the records cannot stand for,
// it only drops what self had.
void Stmt_CompileProgram(CInstance* self);
// The compiled program of self's code; null on the reference walk, for a code
// not compiled, and once the code was tokenized again without compiling.
StmtProgram* Stmt_ProgramOf(CInstance* self);
// The member cells kept in self's compiled program, whether or not the
// program still serves self's code: they are self's own cells, which hold
// by their own rule (StmtKeptCells), and finding them reads none of self's
// members, as the walk that takes them has none of its cells yet. Null
// where self has no program.
const StmtKeptCells* Stmt_KeptCellsOf(CInstance* self);
// The serial (StmtProgram::Serial) of self's compiled program where it
// serves the statement starts `starts` holds (self's tok_ok cell, as the
// caller found it), else 0, a serial no program has. Reads no member of
// self's: a caller that must not look one up (the element's draw) passes the
// cell. While the serial is the same and tok holds the same array, the
// code's tokens are those found under it: a code tokenized again makes
// tok_ok anew and is compiled again.
uint64_t Stmt_SerialServing(CInstance* self, const RValue* starts);
// The scope the facts of what is compiled for the element self are
// resolved in (ExprFacts::scope) under the tables' facts `now`: self's own,
// or where its code is one other elements run, that code's, while self's table
// holds the very names, in order, that the code's elements' tables held
// under the same facts (names alone decide what a text's names resolve to;
// the values are read anew at each run), so what one of them compiled
// serves the others.
uintptr_t Stmt_FactsScope(CInstance* self, const StmtTableFacts& now);
// Every record dropped: a new run tokenizes its program, and the instances
// of the one before are gone.
void Stmt_ForgetPrograms();
// The record of an instance being destroyed dropped.
void Stmt_ForgetProgram(CInstance* self);
// The walk of self's program from `from` to before `to` that opened its
// round of member cells ends: the lines the walk after it read last time
// are asked for, and the lines this one read are left with the program
// walked before it, for its next end. Reads no member but those its round
// holds; changes nothing a reader sees.
void Stmt_WalkEnds(CInstance* self, StmtProgram* program, int from, int to);

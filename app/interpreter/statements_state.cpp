// The interpreting instance's variables, read without copies (the run's
// error reports are in run_messages.cpp).
#include "app/interpreter/statements_state.h"
#include "app/interpreter/statement_records.h"
#include "app/interpreter/walk_form.h"

#include <algorithm>
#include <charconv>
#include <iterator>
#include <cstdio>
#include <vector>

#include "runtime/core/array.h"
#include "runtime/core/error_report.h"
#include "runtime/core/instance.h"
#include "runtime/core/member_cells.h"
#include "runtime/core/string_set.h"
#include "runtime/core/object.h"
#include "runtime/script/builtin_registry.h"
#include "runtime/script/code_variable.h"
#include "runtime/script/compiled_code.h"
#include "runtime/script/instance_select.h"
#include "runtime/script/script.h"
#include "runtime/script/script_world.h"
#include "runtime/script/variable_access.h"
#include "runtime/script/vm_exec.h"

// The member cells of the instance whose statements run, as its reads found
// them: a statement is offered to every family, each reads the same few
// members (tok, j, exx, the variable table) again, and a loop's body meets
// them again on every pass. A cell stays put while its member exists: it is
// given back only when the member is removed or the instance's members are
// released (an instance destroyed, or one made anew at a freed one's
// address, released them first), and each of those moves the count of cells
// given back. So a cell once found serves, statement after statement of the
// same instance, until that count moves or another instance's statement
// starts; a member not found is looked up again, since it may be written
// meanwhile. Members of the slot array are not kept: an instance's slot
// array is made with it and goes only with its members, but the array is
// cheap to index anyway. Cells are kept by slot (instance variables are
// numbered from VARIABLE_SLOT_BASE on), each stamped with the round that
// found it, so a new round starts with none without clearing the table.
StmtMemberMemo g_stmtMemberMemo;
static_assert(StmtMemberMemo::kFirstSlot == VARIABLE_SLOT_BASE);

namespace {

StmtMemberMemo& g_memo = g_stmtMemberMemo;
static_assert(StmtKeptCells::kMost == StmtMemberMemo::kFoundMost);

}  // namespace

void Stmt_StartMemberRound(CInstance* self) {
    // The reference walk keeps no cell: every read looks its member up.
    g_memo.self = Stmt_ReferenceWalk() ? nullptr : self;
    if (g_memo.self) Stmt_NoteFastForm();
    g_memo.freed = MemberCells_FreedCount();
    g_memo.foundCount = 0;
    if (++g_memo.round == 0) {
        // After four thousand million rounds the stamps start again.
        std::fill(std::begin(g_memo.stamps), std::end(g_memo.stamps), 0u);
        g_memo.round = 1;
    }
}

RValue* Stmt_MemberLookedUp(CInstance* self, const NameIdRecord& variable) {
    if (!self || variable.id < 0) return nullptr;
    const int slot = variable.id;
    const int at = slot - VARIABLE_SLOT_BASE;
    if (self != g_memo.self || at < 0 || at >= StmtMemberMemo::kSlots) return Variable_FindOwnMember(self, slot);
    if (MemberCells_FreedCount() != g_memo.freed) Stmt_StartMemberRound(self);
    if (g_memo.stamps[at] == g_memo.round) return g_memo.cells[at];
    RValue* cell = Variable_FindOwnMember(self, slot);
    const bool inSlotArray = self->m_pSlots && cell >= self->m_pSlots && cell < self->m_pSlots + self->m_slotCount;
    if (cell && !inSlotArray) {
        g_memo.stamps[at] = g_memo.round;
        g_memo.cells[at] = cell;
        if (g_memo.foundCount < StmtMemberMemo::kFoundMost) g_memo.found[g_memo.foundCount++] = uint16_t(at);
    }
    return cell;
}

void Stmt_KeepMemberCells(CInstance* self, StmtKeptCells& kept) {
    if (!self || self != g_memo.self || MemberCells_FreedCount() != g_memo.freed) {
        kept.count = 0;
        return;
    }
    // A round that took them all and found no other holds the very cells
    // kept: each slot is found once a round.
    if (kept.freed == g_memo.freed && kept.count == g_memo.foundCount && kept.count > 0) return;
    int count = 0;
    for (int k = 0; k < g_memo.foundCount; ++k) {
        const uint16_t at = g_memo.found[k];
        if (g_memo.stamps[at] != g_memo.round) continue;
        kept.at[count] = at;
        kept.cells[count] = g_memo.cells[at];
        ++count;
    }
    kept.count = count;
    kept.freed = g_memo.freed;
}

void Stmt_TakeMemberCells(CInstance* self, const StmtKeptCells& kept) {
    if (kept.count == 0 || !self || self != g_memo.self || kept.freed != g_memo.freed ||
        MemberCells_FreedCount() != g_memo.freed ||
        (self->m_pInline && self->m_pInline->due != 0 && self->m_pInline->due != kStmtDueBesideKeptCells))
        return;
    Stmt_NoteFastForm();
    for (int k = 0; k < kept.count; ++k) {
        const uint16_t at = kept.at[k];
        if (g_memo.stamps[at] == g_memo.round) continue;
        g_memo.stamps[at] = g_memo.round;
        g_memo.cells[at] = kept.cells[k];
        if (g_memo.foundCount < StmtMemberMemo::kFoundMost) g_memo.found[g_memo.foundCount++] = at;
    }
}

StmtMemberSlots Stmt_MemberSlots(const NameIdRecord* const* members, int count) {
    StmtMemberSlots slots;
    slots.members = members;
    slots.count = count;
    for (int m = 0; m < count; ++m)
        if (const uint32_t at = uint32_t(members[m]->id) - uint32_t(StmtMemberMemo::kFirstSlot);
            at < uint32_t(StmtMemberMemo::kSlots))
            slots.bits[at / 64] |= uint64_t(1) << (at % 64);
    return slots;
}

bool Stmt_KeptCellsHoldNone(CInstance* self, const StmtMemberSlots& slots) {
    const StmtKeptCells* kept = self ? Stmt_KeptCellsOf(self) : nullptr;
    if (!kept || kept->count == 0 || kept->freed != MemberCells_FreedCount()) return false;
    for (int k = 0; k < kept->count; ++k)
        if (const uint16_t at = kept->at[k]; slots.bits[at / 64] >> (at % 64) & 1) return false;
    // A round of self's still standing serves its next walk instead, with
    // whatever cells it found since.
    if (self != g_memo.self || g_memo.freed != MemberCells_FreedCount()) return true;
    for (int m = 0; m < slots.count; ++m)
        if (const uint32_t at = uint32_t(slots.members[m]->id) - uint32_t(StmtMemberMemo::kFirstSlot);
            at < uint32_t(StmtMemberMemo::kSlots) && g_memo.stamps[at] == g_memo.round)
            return false;
    return true;
}

int Stmt_ArrayLength(CInstance* self, const NameIdRecord& variable) {
    const RValue* member = Stmt_Member(self, variable);
    if (!member || member->Kind() != VALUE_ARRAY || !member->pArray) return 0;
    return Array_Length(member->pArray);
}

std::string_view Stmt_TextAt(CInstance* self, const NameIdRecord& variable, int index) {
    return Stmt_TextOf(Stmt_ElementAt(self, variable, index));
}

StmtHead Stmt_Head(CInstance* self, int j) {
    // The three reads find the token array once: nothing is written between them.
    const RValue* tok = Stmt_Member(self, g_var_tok);
    RValueArray* array = tok && tok->Kind() == VALUE_ARRAY ? tok->pArray : nullptr;
    const auto at = [&](int index) -> std::string_view {
        if (!array || index < 0 || index >= Array_Length(array)) return {};
        return Stmt_TextOf(Array_ElementAt(array, index));
    };
    const std::string_view second = at(j + 1);
    return {at(j), second == "f=", at(j + 2), second};
}

RValue Stmt_TokValue(CInstance* self, int index) {
    const RValue* token = Stmt_ElementAt(self, g_var_tok, index);
    if (token && token->Kind() == VALUE_STRING) return *token;
    return Stmt_Text("");
}

double Stmt_Number(CInstance* self, const NameIdRecord& variable) {
    const RValue* member = Stmt_Member(self, variable);
    if (!member) return 0;
    if (member->Kind() == VALUE_NUMBER) return member->val;
    return RValue_ToReal(member);
}

RValue Stmt_Text(std::string_view text) {
    RValue value;
    RValue_SetStringOfLength(&value, text.data(), text.size());
    return value;
}

RValue Stmt_Literal(const char* literal) {
    RValue value;
    RValue_InitConstString(&value, literal);
    return value;
}

namespace {

bool IsPlain(const RValue& value) {
    const uint32_t kind = value.Kind();
    return kind == VALUE_NUMBER || kind == VALUE_STRING;
}

// The statement walk writes its own members (j, tkk, exx...) on every
// statement. Where the member already holds a number or a text and takes one,
// the runtime's write comes down to copying the value into the member's cell:
// no setter, no array to own, no object for the collector to see. The cell is
// the one the reads found, so every reader by name sees the value at once.
// Anything else (a managed instance's checked write, a builtin, a missing
// member, an array or a property) takes the runtime's write.
bool SetInPlace(CInstance* self, const NameIdRecord& variable, const RValue& value) {
    if (g_ManagedWriteCheck.check || variable.id < VARIABLE_SLOT_BASE || !IsPlain(value)) return false;
    return Stmt_SetPlainCell(Stmt_Member(self, variable), value);
}

// The assignment's write into its table entry, and the walk's other element
// writes: where the member's array takes a number or a text at an element
// that holds one, with nothing to copy or grow, the runtime's element write
// is that copy (RValue_SetPlainElementInPlace), made here on the cell the
// reads found; anything else takes the runtime's full variable write.
// The member a write may be made on in place: none while managed instances'
// writes are checked, nor for a builtin variable.
RValue* InPlaceMember(CInstance* self, const NameIdRecord& variable) {
    return g_ManagedWriteCheck.check || variable.id < VARIABLE_SLOT_BASE ? nullptr : Stmt_Member(self, variable);
}

bool SetElementInPlace(CInstance* self, const NameIdRecord& variable, int index, const RValue& value) {
    return Stmt_SetPlainCellElement(InPlaceMember(self, variable), index, value);
}

}  // namespace

bool Stmt_SetPlainCellElement(RValue* member, int index, const RValue& value) {
    return !g_ManagedWriteCheck.check && member && RValue_SetPlainElementInPlace(member, &value, index);
}

bool Stmt_SetPlainCell(RValue* cell, const RValue& value) {
    if (g_ManagedWriteCheck.check || !cell || !IsPlain(*cell) || !IsPlain(value)) return false;
    if (cell->Kind() == VALUE_NUMBER && value.Kind() == VALUE_NUMBER) {
        // What the copy comes to where neither value holds a reference.
        cell->v64 = value.v64;
        cell->flags = value.flags;
        cell->kind = value.kind;
    } else if (cell->kind == value.kind && cell->flags == value.flags && cell->kind == VALUE_STRING &&
               cell->pRefString == value.pRefString) {
        // The same text again (tkk, statement after statement of a loop): the
        // copy would give the text back and take it again.
    } else {
        RValue_Copy(cell, &value);
    }
    return true;
}

void Stmt_Set(CInstance* self, const NameIdRecord& variable, const RValue& value) {
    if (!SetInPlace(self, variable, value)) {
        // The runtime's write takes a value of its own: the caller's may lie
        // in what the write replaces.
        RValue copy = value;
        Variable_SetValueDirect(self, variable.id, ARRAY_INDEX_NONE, &copy);
    }
    Stmt_NoteVariableWrite(self, variable, -1);
}

void Stmt_SetNumber(CInstance* self, const NameIdRecord& variable, double number) {
    // SetInPlace for a number over a number: the cell takes what RValue(number) holds.
    RValue* cell = g_ManagedWriteCheck.check || variable.id < VARIABLE_SLOT_BASE ? nullptr : Stmt_Member(self, variable);
    if (cell && cell->Kind() == VALUE_NUMBER) {
        cell->val = number;
        cell->flags = 0;
        cell->kind = VALUE_NUMBER;
        Stmt_NoteVariableWrite(self, variable, -1);
        return;
    }
    Stmt_Set(self, variable, RValue(number));
}

void Stmt_SetElement(CInstance* self, const NameIdRecord& variable, int index, RValue value) {
    if (!SetElementInPlace(self, variable, index, value)) Variable_SetValueDirect(self, variable.id, index, &value);
    Stmt_NoteVariableWrite(self, variable, index);
}

void Stmt_SetElementText(CInstance* self, const NameIdRecord& variable, int index, std::string_view text) {
    RValue* member = InPlaceMember(self, variable);
    if (member && RValue_SetPlainElementTextInPlace(member, text.data(), text.size(), index)) {
        Stmt_NoteVariableWrite(self, variable, index);
        return;
    }
    Stmt_SetElement(self, variable, index, Stmt_Text(text));
}

bool Stmt_GrowElementText(CInstance* self, const NameIdRecord& variable, int index, size_t at, std::string_view piece,
                          size_t capacity) {
    RValue* member = InPlaceMember(self, variable);
    return member && RValue_GrowPlainElementTextInPlace(member, index, at, piece.data(), piece.size(), capacity);
}

void Stmt_SetBuiltin(CInstance* self, const NameIdRecord& variable, double number) {
    RValue value(number);
    Variable_SetValueDirect(self, variable.id, ARRAY_INDEX_NONE, &value);
}

CInstance* Stmt_Controller() { return Instance_FirstOfObject(kObjectMainCodeCtrl); }

bool Stmt_IsElement(CInstance* self) { return self && self->m_objectIndex == kObjectEsemplare; }

bool Stmt_InstanceGone(const CInstance* self) {
    return self && (self->m_instanceFlags & (INSTANCE_DESTROYED | INSTANCE_AWAITING_MANAGED_DESTROY));
}

RValue Stmt_Call(StmtScript script, CInstance* self, CInstance* other, std::initializer_list<RValue> args) {
    RValue slots[4];
    RValue* pointers[4];
    int argc = 0;
    for (const RValue& arg : args) {
        slots[argc] = arg;
        pointers[argc] = &slots[argc];
        if (++argc == 4) break;
    }
    RValue result;
    result.SetUndefinedNoRelease();
    script(self, other, result, argc, pointers);
    return result;
}

RValue Stmt_CallReading(StmtScript script, CInstance* self, CInstance* other, std::initializer_list<const RValue*> args) {
    RValue* pointers[4];
    int argc = 0;
    for (const RValue* arg : args) {
        pointers[argc] = const_cast<RValue*>(arg);
        if (++argc == 4) break;
    }
    RValue result;
    result.SetUndefinedNoRelease();
    script(self, other, result, argc, pointers);
    return result;
}

RValue Stmt_Builtin(const NameIdRecord& function, CInstance* self, std::initializer_list<RValue> args) {
    std::vector<RValue> values(args);
    RValue result;
    Builtin_Call(function.id, result, self, self, int(values.size()), values.data());
    return result;
}

std::string Stmt_FixedText(double value) {
    // The text printf's "%.10f" gives, without its cost on every reduction.
    char buffer[400];
    const std::to_chars_result end = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 10);
    if (end.ec != std::errc()) return {};
    return std::string(buffer, end.ptr);
}

std::string Stmt_NumberText(double value) {
    std::string text = Stmt_FixedText(value);
    if (text.find('.') != std::string::npos) {
        while (!text.empty() && text.back() == '0') text.pop_back();
        if (!text.empty() && text.back() == '.') text.pop_back();
    }
    return text;
}

const std::string& Stmt_Rule() {
    static const std::string rule(71, '_');
    return rule;
}

bool Stmt_CallByName(CInstance* self, const char* name, std::initializer_list<RValue> args) {
    int32_t id = FUNCTION_ID_NONE;
    if (!Code_Function_Find(name, &id)) return false;
    std::vector<RValue> values(args);
    RValue ignored;
    if (id < FUNCTION_ID_SCRIPT_BASE) return Builtin_Call(id, ignored, self, self, int(values.size()), values.data());
    if (id >= FUNCTION_ID_EXTENSION_BASE) return false;
    CScript* script = Script_GetByIndex(id - FUNCTION_ID_SCRIPT_BASE);
    if (!script || !script->m_pEntry || !script->m_pEntry->function) return false;
    std::vector<RValue*> pointers;
    for (RValue& value : values) pointers.push_back(&value);
    script->m_pEntry->function(self, self, ignored, int(pointers.size()), pointers.data());
    return true;
}

RValue Stmt_CallExtension(CInstance* self, const char* name, std::initializer_list<RValue> args) {
    RValue result(0.0);
    int32_t id = FUNCTION_ID_NONE;
    if (!Code_Function_Find(name, &id) || id < FUNCTION_ID_EXTENSION_BASE) return result;
    std::vector<RValue> values(args);
    std::vector<RValue*> pointers;
    for (RValue& value : values) pointers.push_back(&value);
    VM_CallExtensionFunction(self, self, &result, int(pointers.size()), id, pointers.data());
    return result;
}

bool Stmt_TryReal(const RValue& value, double* number) {
    if (value.Kind() == VALUE_NUMBER) {
        *number = value.val;
        return true;
    }
    ErrorSuppressScope quiet;
    double read = RValue_ToReal(&value);
    if (quiet.Pending()) return false;
    *number = read;
    return true;
}

std::string Stmt_WebAddress(std::string_view text) {
    return Stmt_ReplaceAll(Stmt_ReplaceAll(Stmt_ReplaceAll(text, "\"", ""), " ", ""), "internet/", "http://");
}

std::string Stmt_ReplaceAll(std::string_view text, std::string_view what, std::string_view with) {
    if (what.empty()) return std::string(text);
    std::string out;
    out.reserve(text.size());
    size_t from = 0;
    for (size_t at = text.find(what); at != std::string_view::npos; at = text.find(what, from)) {
        out.append(text.substr(from, at - from));
        out.append(with);
        from = at + what.size();
    }
    out.append(text.substr(from));
    return out;
}

std::string Stmt_ReplaceFirst(std::string_view text, std::string_view what, std::string_view with) {
    size_t at = what.empty() ? std::string_view::npos : text.find(what);
    if (at == std::string_view::npos) return std::string(text);
    std::string out(text.substr(0, at));
    out.append(with);
    out.append(text.substr(at + what.size()));
    return out;
}

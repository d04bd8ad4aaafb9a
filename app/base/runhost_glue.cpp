/*
 * Gives the application's C++ code short, value-based access to the script runtime: calling
 * builtins, extension functions and scripts, and reading and writing variables. Arguments and
 * written values are copied on the way in, because the runtime takes them through pointers it may
 * write to. Results pass through Defined on the way out, so callers meet undefined rather than
 * unset. Variable access has separate paths for instance, global and built-in variables, and only
 * instance writes through Rh_Set are reported to the write note.
 */
#include "app/base/runhost_glue.h"

#include <vector>

#include "app/compiled_code.h"
#include "runtime/core/array.h"
#include "runtime/core/compare.h"
#include "runtime/core/instance.h"
#include "runtime/core/object.h"
#include "runtime/core/value_print.h"
#include "runtime/script/builtin_registry.h"
#include "runtime/script/builtin_variable.h"
#include "runtime/script/compiled_code.h"
#include "runtime/script/variable_access.h"
#include "runtime/script/vm_exec.h"

namespace {
// One listener at most; null means that writes go unreported.
Rh_WriteNote g_writeNote = nullptr;

// Any negative index means the whole variable rather than an array element.
int Slot(int index) { return index < 0 ? ARRAY_INDEX_NONE : index; }

// A variable never written reads as undefined, as a script sees it. In
// place: the value is then returned as it stands, with no copy made of it
// (every element's draw reads dozens of built-in variables a frame).
RValue& Defined(RValue& value) {
    if (value.Kind() == VALUE_UNSET) value.SetUndefined();
    return value;
}
}  // namespace

RValue Rh_Call(CInstance* self, CInstance* other, const NameIdRecord& builtin, std::initializer_list<RValue> args) {
    RValue result;
    // A builtin may change the arguments it is given, so it gets copies: on
    // the stack for the few that most calls pass, as every element's draw
    // makes dozens of calls a frame.
    constexpr size_t kOnStack = 8;
    // A call with nine or more arguments takes its copies from the heap; eight still fit on the
    // stack.
    if (args.size() > kOnStack) {
        std::vector<RValue> list(args);
        Builtin_Call(builtin.id, result, self, other, int(list.size()), list.data());
        Defined(result);
        return result;
    }
    RValue list[kOnStack];
    int count = 0;
    for (const RValue& value : args) list[count++] = value;
    Builtin_Call(builtin.id, result, self, other, count, list);
    Defined(result);
    return result;
}

RValue Rh_Call(CInstance* self, const NameIdRecord& builtin, std::initializer_list<RValue> args) {
    return Rh_Call(self, self, builtin, args);
}

// Looks the function up by name on each call. A name that is not found, or whose id lies below the
// extension range, gives undefined without calling anything.
RValue Rh_CallExtension(CInstance* self, CInstance* other, const char* name, std::initializer_list<RValue> args) {
    RValue result;
    int32_t id = FUNCTION_ID_NONE;
    if (!Code_Function_Find(name, &id) || id < FUNCTION_ID_EXTENSION_BASE) {
        Defined(result);
        return result;
    }
    std::vector<RValue> list(args);
    std::vector<RValue*> pointers;
    // Pointers are taken only once the list is complete, since a growing vector would move its
    // values and leave them dangling.
    for (RValue& value : list) pointers.push_back(&value);
    VM_CallExtensionFunction(self, other, &result, int(pointers.size()), id, pointers.data());
    Defined(result);
    return result;
}

// The script works on copies, so what it writes to its arguments does not reach the caller.
RValue Rh_Script(CInstance* self, CInstance* other, Rh_ScriptFunction script, std::initializer_list<RValue> args) {
    std::vector<RValue> values(args);
    std::vector<RValue*> pointers;
    for (RValue& value : values) pointers.push_back(&value);
    RValue result;
    script(self, other, result, int(pointers.size()), pointers.data());
    Defined(result);
    return result;
}

// Also true for extension functions, as Rh_CallExtension finds those through the same lookup.
bool Rh_HasBuiltin(const char* name) {
    int32_t id = FUNCTION_ID_NONE;
    return Code_Function_Find(name, &id);
}

RValue Rh_Argument(int argc, RValue** args, int index) {
    RValue value;
    if (index < argc && args[index]) value = *args[index];
    if (value.Kind() == VALUE_UNSET) value.SetUndefined();
    return value;
}

// The text passes as a C string, so it ends at the first zero character.
RValue Rh_Text(const std::string& text) {
    RValue value;
    RValue_SetString(&value, text.c_str());
    return value;
}

std::string Rh_String(const RValue& value) {
    // A text is its own string. Most values the run host reads are texts,
    // and every element reads dozens of them each frame.
    if (value.Kind() == VALUE_STRING) return value.CStrOrEmpty();
    // A number's text is the one `string` gives it, without the call.
    if (value.Kind() == VALUE_NUMBER) return RValue_ToText(&value);
    // Other kinds go through the `string` builtin, here with neither a self nor an other instance.
    RValue text = Rh_Call(nullptr, nullptr, g_fn_string, {value});
    return text.CStrOrEmpty();
}

RValue Rh_Get(CInstance* self, const NameIdRecord& variable, int index) {
    RValue value;
    Variable_GetValueDirect(self, variable.id, Slot(index), &value, false, false);
    Defined(value);
    return value;
}

void Rh_Set(CInstance* self, const NameIdRecord& variable, const RValue& value, int index) {
    RValue copy = value;
    Variable_SetValueDirect(self, variable.id, Slot(index), &copy);
    // Called after the write, so the listener can already read the new value. It receives the
    // caller's index, negative for the whole variable.
    if (g_writeNote) g_writeNote(self, variable, index);
}

// Points into the instance's own storage without copying, so the pointer should not be kept across
// a write to that variable. Null means no instance, no such member, or, with an index, no array or
// an index past its end. Unlike Rh_Get, it can show a value that is still unset.
const RValue* Rh_Own(CInstance* self, const NameIdRecord& variable, int index) {
    const RValue* held = self ? Variable_FindOwnMember(self, variable.id) : nullptr;
    if (!held || index < 0) return held;
    if (held->Kind() != VALUE_ARRAY || !held->pArray || index >= Array_Length(held->pArray)) return nullptr;
    return Array_ElementAt(held->pArray, index);
}

void Rh_SetWriteNote(Rh_WriteNote note) { g_writeNote = note; }

double Rh_Real(CInstance* self, const NameIdRecord& variable, int index) {
    return Rh_Number(Rh_Get(self, variable, index));
}

RValue Rh_GetGlobal(const NameIdRecord& variable, int index) {
    RValue value;
    Variable_GetValueDirect(g_GlobalObject, variable.id, Slot(index), &value, false, false);
    Defined(value);
    return value;
}

void Rh_SetGlobal(const NameIdRecord& variable, const RValue& value, int index) {
    RValue copy = value;
    Variable_SetValueDirect(g_GlobalObject, variable.id, Slot(index), &copy);
}

RValue Rh_GetBuiltin(CInstance* self, const NameIdRecord& variable, int index) {
    RValue value;
    Variable_BuiltIn_Get(self, variable.id, Slot(index), &value);
    Defined(value);
    return value;
}

// Writes into a value the caller already has, which spares a temporary in code that reads the same
// variable repeatedly.
void Rh_GetBuiltinInto(CInstance* self, const NameIdRecord& variable, RValue& into) {
    Variable_BuiltIn_Get(self, variable.id, ARRAY_INDEX_NONE, &into);
    Defined(into);
}

// `into` must have room for `count` values; they arrive in the order of `variables`.
void Rh_GetBuiltinsInto(CInstance* self, const NameIdRecord* const* variables, int count, RValue* into) {
    Variable_BuiltIn_GetEach(self, variables, count, into);
    for (int k = 0; k < count; ++k) Defined(into[k]);
}

void Rh_SetBuiltin(CInstance* self, const NameIdRecord& variable, const RValue& value, int index) {
    RValue copy = value;
    Variable_BuiltIn_Set(self, variable.id, Slot(index), &copy);
}

// Compares within g_MathEpsilon rather than exactly. The copy lets an unset value be compared as
// undefined without changing the caller's.
bool Rh_Equals(const RValue& value, double number) {
    RValue left = value, right(number);
    Defined(left);
    return RValue_Compare(&left, &right, g_MathEpsilon, false) == COMPARE_EQUAL;
}

// Undefined counts as false here and as 0 in Rh_Number, decided before the runtime's conversion is
// asked.
bool Rh_True(const RValue& value) {
    if (value.Kind() == VALUE_UNSET || value.Kind() == VALUE_UNDEFINED) return false;
    return RValue_ToBool(&value);
}

double Rh_Number(const RValue& value) {
    if (value.Kind() == VALUE_UNSET || value.Kind() == VALUE_UNDEFINED) return 0;
    return RValue_ToReal(&value);
}

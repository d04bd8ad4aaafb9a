// What the run host's scripts and events share: calls of the runtime's
// builtins by their bound records with the caller's self and other, and reads and writes of
// instance, global and builtin variables by the slots the compiled-code list
// gave them. The events read as the scripts they are through these; nothing
// here keeps state across calls.
#pragma once

#include <initializer_list>
#include <string>

#include "runtime/core/value.h"

class CInstance;
struct NameIdRecord;

// A builtin called as compiled code calls it: by its record in the
// compiled-code lists (g_fn_<name>), which the start binds once. A name no
// module registered stops the start with the loader's message, so a lost
// registration cannot leave a call that silently does nothing.
RValue Rh_Call(CInstance* self, CInstance* other, const NameIdRecord& builtin, std::initializer_list<RValue> args = {});
// The same with self as both instances, as an object's own code calls.
RValue Rh_Call(CInstance* self, const NameIdRecord& builtin, std::initializer_list<RValue> args = {});
// A function of a native extension the game data declares, found by its
// name when called (extensions load with the game, after the start binds the
// builtins); undefined where the game has none.
RValue Rh_CallExtension(CInstance* self, CInstance* other, const char* name, std::initializer_list<RValue> args = {});
// Whether the program has a function of this name (a builtin, a script or an
// extension's function).
bool Rh_HasBuiltin(const char* name);
// One of the application's scripts, called as compiled code calls a script
// it knows: directly, with the caller's self and other.
using Rh_ScriptFunction = RValue& (*)(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args);
RValue Rh_Script(CInstance* self, CInstance* other, Rh_ScriptFunction script, std::initializer_list<RValue> args = {});

// A script's argument; a missing one reads as undefined.
RValue Rh_Argument(int argc, RValue** args, int index);

RValue Rh_Text(const std::string& text);
std::string Rh_String(const RValue& value);  // the runtime's `string` of a value

// Instance variables (index -1: the whole variable).
RValue Rh_Get(CInstance* self, const NameIdRecord& variable, int index = -1);
void Rh_Set(CInstance* self, const NameIdRecord& variable, const RValue& value, int index = -1);
// Every Rh_Set is told to the note installed here: the interpreter's index
// of the program's variable table, which lies above these helpers, hands
// its note over when the app's layers are wired.
using Rh_WriteNote = void (*)(CInstance* self, const NameIdRecord& variable, int index);
void Rh_SetWriteNote(Rh_WriteNote note);
double Rh_Real(CInstance* self, const NameIdRecord& variable, int index = -1);
// The instance's own variable (or that entry of its own array) in place, for
// a read that needs no copy; null where it has none of its own, where Rh_Get
// would look further. Valid until the next write to the instance.
const RValue* Rh_Own(CInstance* self, const NameIdRecord& variable, int index = -1);
// Globals.
RValue Rh_GetGlobal(const NameIdRecord& variable, int index = -1);
void Rh_SetGlobal(const NameIdRecord& variable, const RValue& value, int index = -1);
// Builtin variables.
RValue Rh_GetBuiltin(CInstance* self, const NameIdRecord& variable, int index = -1);
// The same read into a value the caller holds, for one that reads many a frame.
void Rh_GetBuiltinInto(CInstance* self, const NameIdRecord& variable, RValue& into);
// The same read of `count` variables at once, each into its place of `into`.
void Rh_GetBuiltinsInto(CInstance* self, const NameIdRecord* const* variables, int count, RValue* into);
void Rh_SetBuiltin(CInstance* self, const NameIdRecord& variable, const RValue& value, int index = -1);

// The runtime's value comparison of a value with a number, in equality mode.
bool Rh_Equals(const RValue& value, double number);
// A truth value as scripts read one; undefined (a builtin not there yet, a
// variable never written) is false.
bool Rh_True(const RValue& value);
// A number as scripts read one; undefined reads as 0.
double Rh_Number(const RValue& value);

// The instance a reference names, or null.
CInstance* Rh_InstanceOf(const RValue& reference);

// The object model's questions that the script runtime answers: slot ids of
// variable names, builtin-variable indices, the builtin count and which
// scripts exist. Installed once at start-up, before any struct gets a member by name.
#pragma once

void ScriptObjects_InstallServices();

class CCode;
class QVObjectBase;

// The object of class "[[Method]]" kept by a code object: made on first
// request (prototype the root "Object" prototype, extensible, the ordinary get
// handler), a permanent collector root; later requests give the same object.
QVObjectBase* CCode_GetMethodPrototype(CCode* code);

// The value a runtime error is raised as: a struct of class "QVKXLException"
// whose own prototype ("[[QVKXLException]]") carries a toString that lists
// its members. Members, in this order: message, longMessage, script, line and
// stacktrace (an array of texts, innermost frame first).
#pragma once

#include <cstdint>

struct RValue;
class QVObjectBase;

// Builds the exception struct into result (which is first set to number 0).
// Null texts give string values without text. The stack texts are copied;
// the caller keeps them.
void QVKXLException_Create(RValue* result, const char* message, const char* longMessage, const char* script,
                           int32_t line, const char* const* stackTexts, int stackCount);

// True for a struct whose class name is "QVKXLException".
bool QVKXLException_Is(const RValue* value);

// The locals struct of one interpreted call: slotCount slots, class
// "Locals", no prototype.
QVObjectBase* Code_NewLocals(uint32_t slotCount);

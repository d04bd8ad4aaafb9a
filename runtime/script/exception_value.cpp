/*
 * Builds the struct that carries a runtime error, recognises such a struct later, and makes the
 * locals struct of a call. Creation makes a new object, gives it a prototype of its own, fills in
 * the members one after another and only then copies the finished value into the result.
 * Recognition goes by the text of the class name, so the name set at creation and the one tested
 * must stay the same.
 */
#include "runtime/script/exception_value.h"

#include <cstring>

#include "runtime/core/array.h"
#include "runtime/core/js_object.h"
#include "runtime/core/object.h"
#include "runtime/core/value.h"

namespace {

constexpr uint32_t kMemberAttributes = MEMBER_ENUMERABLE | MEMBER_CONFIGURABLE | MEMBER_WRITABLE;

// Each exception gets a prototype of its own, made like a builtin prototype.
QVObjectBase* NewExceptionPrototype() {
    QVObjectBase* prototype = QVObjectBase::Allocate(0, VALUE_UNSET, OBJECT_KIND_PROTOTYPE, false);
    prototype->m_flags |= OBJECT_FLAG_EXTENSIBLE;
    prototype->m_className = "[[QVKXLException]]";
    prototype->m_getOwnProperty = JS_DefaultGetOwnProperty;
    // Left out of enumeration, unlike the data members, which carry all three attributes.
    prototype->SetMemberObject("toString", JS_NewNativeFunction(Struct_ToString, 0, false),
                               MEMBER_CONFIGURABLE | MEMBER_WRITABLE);
    return prototype;
}

void SetText(QVObjectBase* object, const char* name, const char* text) {
    RValue value;
    RValue_SetString(&value, text);
    object->SetMemberValue(name, &value, kMemberAttributes);
}

}  // namespace

void QVKXLException_Create(RValue* result, const char* message, const char* longMessage, const char* script,
                           int32_t line, const char* const* stackTexts, int stackCount) {
    *result = 0.0;
    RValue exception;
    JS_NewObject(&exception);
    QVObjectBase* object = exception.pObj;
    object->m_className = "QVKXLException";
    object->SetPrototype(NewExceptionPrototype());

    SetText(object, "message", message);
    SetText(object, "longMessage", longMessage);
    SetText(object, "script", script);
    RValue lineValue{double(line)};
    object->SetMemberValue("line", &lineValue, kMemberAttributes);

    // Written from the last entry down, so the array takes its final length at once.
    RValue stack;
    // Starts as undefined, and the first element written below turns it into an array.
    stack.kind = VALUE_UNDEFINED;
    for (int i = stackCount - 1; i >= 0; --i) {
        RValue entry;
        RValue_SetString(&entry, stackTexts[i]);
        RValue_SetArrayElement(&stack, &entry, object, i);
    }
    // With no entries the loop writes nothing and the value would stay undefined, so an empty
    // array is put in by hand.
    if (stackCount <= 0) {
        stack.pArray = Array_New();
        stack.flags = 0;
        stack.kind = VALUE_ARRAY;
    }
    object->SetMemberValue("stacktrace", &stack, kMemberAttributes);
    *result = exception;
}

bool QVKXLException_Is(const RValue* value) {
    // The object and its class name are both checked for null first, as strcmp may not be given a
    // null pointer.
    return (value->kind & KIND_MASK) == VALUE_STRUCT && value->pObj && value->pObj->m_className &&
           std::strcmp(value->pObj->m_className, "QVKXLException") == 0;
}

QVObjectBase* Code_NewLocals(uint32_t slotCount) {
    QVObjectBase* locals = QVObjectBase::Allocate(slotCount, VALUE_UNSET, OBJECT_KIND_STRUCT, slotCount > 0);
    locals->m_className = "Locals";
    return locals;
}

// Property semantics of script objects: lookup along the prototype chain,
// put, define and delete with attribute flags, "Array" and "Arguments"
// objects, the shared root prototypes and the text of a struct.
#include "runtime/core/js_object.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "runtime/core/code_alloc.h"
#include "runtime/core/error_report.h"
#include "runtime/core/gc_hooks.h"
#include "runtime/core/js_convert.h"
#include "runtime/core/memory_manager.h"
#include "runtime/core/value_print.h"

JSExceptionState g_JSException;

namespace {

const char kSourceFile[] = "Files/Object/JS_Object.cpp";

QVObjectBase* g_objectPrototype = nullptr;
QVObjectBase* g_structPrototype = nullptr;
QVObjectBase* g_methodPrototype = nullptr;
// The root container that holds the shared prototypes. One made before the
// container existed (or before a new one replaced it) is added on its next use.
GCObjectContainer* g_prototypesRootedIn = nullptr;

void RootSharedPrototypes() {
    if (g_prototypesRootedIn == g_GCRootContainer) return;
    g_prototypesRootedIn = g_GCRootContainer;
    for (QVObjectBase* prototype : {g_objectPrototype, g_structPrototype, g_methodPrototype})
        if (prototype) GCRoots_AddPermanent(prototype);
}

int SlotOf(const char* name) {
    return g_QVObjectServices.findAllocSlot(name);
}

void SetUnset(RValue* value) {
    value->v64 = 0;
    value->flags = 0;
    value->kind = VALUE_UNSET;
}

// Bitwise view of a value: never released by its holder.
struct BorrowedValue {
    RValue value;
    BorrowedValue() { SetUnset(&value); }
    ~BorrowedValue() { SetUnset(&value); }
    BorrowedValue(const BorrowedValue&) = delete;
    BorrowedValue& operator=(const BorrowedValue&) = delete;
};

void BorrowInto(RValue* out, const RValue* source) {
    out->v64 = source->v64;
    out->flags = source->flags;
    out->kind = source->kind;
}

// Put and define see undefined and unset alike as no property.
bool IsMissing(const RValue* value) {
    uint32_t kind = value->kind & KIND_MASK;
    return kind == VALUE_UNSET || kind == VALUE_UNDEFINED;
}

bool HasClass(const QVObjectBase* object, const char* name) {
    return object->m_className && std::strcmp(object->m_className, name) == 0;
}

bool IsArrayLike(const QVObjectBase* object) {
    return HasClass(object, "Array") || HasClass(object, "Arguments");
}

// A name made only of digits is an index. Names beyond the int32 range are
// not indices: they stay ordinary names rather than wrapping round.
bool NameIndex(const char* name, int32_t* index) {
    if (!name || !*name) return false;
    for (const char* c = name; *c; ++c)
        if (*c < '0' || *c > '9') return false;
    errno = 0;
    long long value = std::strtoll(name, nullptr, 10);
    if (errno || value > INT32_MAX) return false;
    *index = (int32_t)value;
    return true;
}

// The element object in slot 1 of an "Array" or "Arguments" object.
QVObjectBase* ElementObject(const QVObjectBase* object) {
    if (!object->m_pSlots || object->m_slotCount < 2) return nullptr;
    const RValue& slot = object->m_pSlots[1];
    return (slot.kind & KIND_MASK) == VALUE_STRUCT ? slot.pObj : nullptr;
}

// Stores a counted copy of value into a cell of owner, with the write barrier.
void StoreCell(QVObjectBase* owner, RValue* cell, const RValue* value, uint32_t attributes) {
    GCRootsScope writer(owner);
    RValue_Copy(cell, value);
    if ((value->kind & KIND_MASK) == VALUE_ACCESSOR && value->pObj) GC_WriteBarrier(owner, value->pObj);
    cell->flags = attributes;
}

// Grows an object's slot array to hold at least count slots; new slots are unset.
void EnsureSlotCapacity(QVObjectBase* object, uint32_t count) {
    if (object->m_pSlots && object->m_slotCapacity >= count) return;
    uint32_t old = object->m_pSlots ? object->m_slotCapacity : 0;
    object->m_pSlots = static_cast<RValue*>(
        MemoryManager::Realloc(object->m_pSlots, sizeof(RValue) * count, kSourceFile, __LINE__));
    for (uint32_t i = old; i < count; ++i) SetUnset(&object->m_pSlots[i]);
    object->m_slotCapacity = count;
}

void EnsureSlotCount(QVObjectBase* object, uint32_t count) {
    EnsureSlotCapacity(object, count);
    if (object->m_slotCount < count) object->m_slotCount = count;
}

// Objects made before this layer's handlers were installed have none on
// their chain; they are read as ordinary objects.
QVGetOwnPropertyFn GetHandlerOf(const QVObjectBase* object) {
    for (const QVObjectBase* o = object; o; o = o->m_pPrototype)
        if (o->m_getOwnProperty) return o->m_getOwnProperty;
    return JS_DefaultGetOwnProperty;
}

QVDefineOwnPropertyFn DefineHandlerOf(const QVObjectBase* object) {
    for (const QVObjectBase* o = object; o; o = o->m_pPrototype)
        if (o->m_defineOwnProperty) return o->m_defineOwnProperty;
    return JS_DefineOwnProperty;
}

int DefineThroughChain(QVObjectBase* object, const char* name, const RValue* value, uint32_t attributes,
                       bool throwFlag) {
    RValue described;  // bitwise view with the attributes; never released
    described.v64 = value->v64;
    described.kind = value->kind;
    described.flags = attributes;
    int answer = DefineHandlerOf(object)(object, name, &described, throwFlag);
    SetUnset(&described);
    return answer;
}

// Index put of "Array" and "Arguments" objects: the element object grows to
// the larger of index + 1 and 1.5 times its capacity; unset slots between the
// old length and the index read as undefined from then on.
void ElementPut(QVObjectBase* elements, int32_t index, const RValue* value, uint32_t attributes) {
    uint32_t wanted = (uint32_t)index + 1;
    if (!elements->m_pSlots || wanted > elements->m_slotCapacity) {
        uint32_t grown = elements->m_pSlots ? elements->m_slotCapacity + elements->m_slotCapacity / 2 : 0;
        EnsureSlotCapacity(elements, grown > wanted ? grown : wanted);
    }
    if (wanted > elements->m_slotCount) {
        for (uint32_t i = elements->m_slotCount; i < (uint32_t)index; ++i)
            if ((elements->m_pSlots[i].kind & KIND_MASK) == VALUE_UNSET) elements->m_pSlots[i].SetUndefined();
        elements->m_slotCount = wanted;
    }
    StoreCell(elements, &elements->m_pSlots[index], value, attributes);
}

void ArgumentsGetOwnProperty(QVObjectBase* object, RValue* out, const char* name) {
    int32_t index;
    if (NameIndex(name, &index)) {
        SetUnset(out);
        QVObjectBase* elements = ElementObject(object);
        if (elements && (uint32_t)index < elements->m_slotCount) BorrowInto(out, &elements->m_pSlots[index]);
        return;
    }
    JS_DefaultGetOwnProperty(object, out, name);
}

void ConstructOrdinary(RValue& result, CInstance*, CInstance*, int, RValue*) {
    JS_NewObject(&result);
}

void InitOrdinary(QVObjectBase* object, const char* className) {
    object->m_flags |= OBJECT_FLAG_EXTENSIBLE;
    object->m_className = className;
    object->m_getOwnProperty = JS_DefaultGetOwnProperty;
    object->m_deleteProperty = JS_DefaultDeleteProperty;
    object->m_defineOwnProperty = JS_DefineOwnProperty;
}

QVObjectBase* NewSharedPrototype(const char* className) {
    QVObjectBase* prototype = QVObjectBase::Allocate(0, VALUE_UNSET, OBJECT_KIND_PROTOTYPE, false);
    prototype->m_flags |= OBJECT_FLAG_EXTENSIBLE;
    prototype->m_className = className;
    prototype->m_getOwnProperty = JS_DefaultGetOwnProperty;
    GCRoots_AddPermanent(prototype);
    return prototype;
}

void StructInitObject(QVObjectBase* object) {
    InitOrdinary(object, "Object");
    object->SetPrototype(JS_GetStructPrototype());
}

}  // namespace

// ---- Property access ----

void JS_DefaultGetOwnProperty(QVObjectBase* object, RValue* out, const char* name) {
    SetUnset(out);
    int slot = SlotOf(name);
    if (slot < 0) return;
    if (const RValue* member = object->FindMember(slot)) BorrowInto(out, member);
}

void JS_GetOwnProperty(QVObjectBase* object, RValue* out, const char* name) {
    SetUnset(out);
    GetHandlerOf(object)(object, out, name);
}

void JS_GetProperty(QVObjectBase* object, RValue* out, const char* name) {
    SetUnset(out);
    for (QVObjectBase* o = object; o; o = o->m_pPrototype) {
        JS_GetOwnProperty(o, out, name);
        if ((out->kind & KIND_MASK) != VALUE_UNSET) return;
    }
}

void JS_GetPropertyValue(QVObjectBase* object, RValue* out, const char* name) {
    BorrowedValue found;
    JS_GetProperty(object, &found.value, name);
    if (JS_IsAccessorProperty(&found.value)) {
        out->SetUndefined();
        JS_CallAccessorGetter(reinterpret_cast<CInstance*>(object), out, &found.value);
        return;
    }
    RValue_Copy(out, &found.value);
}

bool JS_HasProperty(QVObjectBase* object, const char* name) {
    BorrowedValue found;
    JS_GetProperty(object, &found.value, name);
    return (found.value.kind & KIND_MASK) != VALUE_UNSET;
}

bool JS_GetElement(const RValue* objectValue, const RValue* key, RValue* out) {
    SetUnset(out);
    if ((objectValue->kind & KIND_MASK) != VALUE_STRUCT || !objectValue->pObj) return false;
    QVObjectBase* object = objectValue->pObj;
    if (HasClass(object, "Array")) {
        double number;
        if ((key->kind & KIND_MASK) == VALUE_NUMBER) {
            number = key->val;
        } else {
            RValue converted;
            JS_ToNumber(&converted, key, false);
            number = (converted.kind & KIND_MASK) == VALUE_NUMBER ? converted.val : 0.0;
        }
        QVObjectBase* elements = ElementObject(object);
        if (elements && number >= 0.0 && number < (double)elements->m_slotCount)
            BorrowInto(out, &elements->m_pSlots[(uint32_t)number]);
        else
            out->SetUndefined();
        return true;
    }
    RValue nameText;
    if (JS_ToString(&nameText, key) != 0 || !nameText.CStrOrNull()) return false;
    JS_GetProperty(object, out, nameText.CStrOrNull());
    return (out->kind & KIND_MASK) != VALUE_UNSET;
}

bool JS_CanPut(QVObjectBase* object, const char* name) {
    BorrowedValue own;
    JS_GetOwnProperty(object, &own.value, name);
    if (JS_IsAccessorProperty(&own.value)) {
        const QVObjectBase* accessor = own.value.pObj;
        return accessor->m_pSlots && accessor->m_slotCount > 1 && !IsMissing(&accessor->m_pSlots[1]);
    }
    if (!IsMissing(&own.value)) return (own.value.flags & MEMBER_WRITABLE) != 0;
    if (object->m_pPrototype) {
        BorrowedValue inherited;
        JS_GetProperty(object->m_pPrototype, &inherited.value, name);
        if (!IsMissing(&inherited.value) && !JS_IsAccessorProperty(&inherited.value))
            return (inherited.value.flags & MEMBER_WRITABLE) != 0;
    }
    return (object->m_flags & OBJECT_FLAG_EXTENSIBLE) != 0;
}

void JS_Put(QVObjectBase* object, RValue* value, const char* name, bool throwFlag) {
    if (!JS_CanPut(object, name)) {
        if (throwFlag) Error_Report("NoMessage");
        return;
    }
    BorrowedValue own;
    JS_GetOwnProperty(object, &own.value, name);
    // Index names of "Array" and "Arguments" objects belong to their elements
    // (also past the end, where the element put grows them), never to members.
    int32_t index;
    if (IsArrayLike(object) && NameIndex(name, &index) && !JS_IsAccessorProperty(&own.value)) {
        if (QVObjectBase* elements = ElementObject(object)) {
            bool isArray = HasClass(object, "Array");
            ElementPut(elements, index, value,
                       isArray ? MEMBER_CONFIGURABLE | MEMBER_WRITABLE
                               : MEMBER_ENUMERABLE | MEMBER_CONFIGURABLE | MEMBER_WRITABLE);
            return;
        }
    }
    if (IsMissing(&own.value) || JS_IsAccessorProperty(&own.value)) {
        BorrowedValue found;
        JS_GetProperty(object, &found.value, name);
        if (JS_IsAccessorProperty(&found.value)) {
            JS_CallAccessorSetter(reinterpret_cast<CInstance*>(object), value, &found.value);
            return;
        }
        DefineThroughChain(object, name, value, MEMBER_ENUMERABLE | MEMBER_CONFIGURABLE | MEMBER_WRITABLE,
                           throwFlag);
        return;
    }
    DefineThroughChain(object, name, value, own.value.flags, throwFlag);
}

bool JS_SameValue(const RValue* a, const RValue* b) {
    uint32_t kind = a->kind & KIND_MASK;
    if (kind != (b->kind & KIND_MASK)) return false;
    if (kind == VALUE_STRING) {
        const char* left = a->CStrOrNull();
        const char* right = b->CStrOrNull();
        if (!left || !right) return left == right;
        return std::strcmp(left, right) == 0;
    }
    return a->v64 == b->v64;
}

int JS_DefineOwnProperty(QVObjectBase* object, const char* name, RValue* value, bool throwFlag) {
    const int refused = throwFlag ? 2 : 0;
    BorrowedValue current;
    JS_GetOwnProperty(object, &current.value, name);
    uint32_t attributes = value->flags;
    const RValue& cur = current.value;
    if (IsMissing(&cur)) {
        if (!(object->m_flags & OBJECT_FLAG_EXTENSIBLE)) return refused;
    } else {
        if ((value->kind & KIND_MASK) == VALUE_UNSET) return 1;
        if (JS_SameValue(&cur, value) && cur.flags == attributes) return 1;
        bool configurable = (cur.flags & MEMBER_CONFIGURABLE) != 0;
        if (!configurable && ((attributes & MEMBER_CONFIGURABLE) ||
                              ((attributes & MEMBER_ENUMERABLE) && !(cur.flags & MEMBER_ENUMERABLE))))
            return refused;
        bool currentAccessor = JS_IsAccessorProperty(&cur);
        bool givenAccessor = JS_IsAccessorProperty(value);
        if (currentAccessor != givenAccessor) {
            if (!configurable) return refused;
            attributes = (attributes & ~3u) | (attributes & cur.flags & 3u);
        } else if (currentAccessor) {
            Error_Report("these are both accessors i guess??");
            return refused;
        } else if (!configurable && !(cur.flags & MEMBER_WRITABLE) &&
                   ((attributes & MEMBER_WRITABLE) || !JS_SameValue(&cur, value))) {
            return refused;
        }
    }
    int slot = SlotOf(name);
    if (slot < 0) return refused;
    StoreCell(object, object->GetOwnVarRef(slot), value, attributes);
    return 1;
}

void JS_DefaultDeleteProperty(QVObjectBase* object, RValue* out, const char* name, bool strict) {
    out->ReleaseIfHeap();
    out->flags = 0;
    out->kind = VALUE_BOOL;
    out->val = 1.0;
    int32_t index;
    if (IsArrayLike(object) && NameIndex(name, &index)) {
        QVObjectBase* elements = ElementObject(object);
        if (elements && (uint32_t)index < elements->m_slotCount) {
            RValue* element = &elements->m_pSlots[index];
            element->SetUndefined();
        } else {
            out->val = 0.0;
        }
        return;
    }
    int slot = g_QVObjectServices.findSlot(name);
    RValue* member = slot < 0 ? nullptr : object->FindMember(slot);
    if (!member || (member->kind & KIND_MASK) == VALUE_UNSET) return;
    if (!(member->flags & MEMBER_CONFIGURABLE)) {
        out->val = 0.0;
        if (strict) Error_Report("Trying to delete a non-configurable variable in a strict mode script.");
        return;
    }
    member->ReleaseIfHeap();
    SetUnset(member);
}

// ---- Objects ----

QVObjectBase* JS_CreateObjectPrototype() {
    RootSharedPrototypes();
    if (g_objectPrototype) return g_objectPrototype;
    QVObjectBase* prototype = NewSharedPrototype("Object");
    prototype->m_deleteProperty = JS_DefaultDeleteProperty;
    prototype->m_defineOwnProperty = JS_DefineOwnProperty;
    g_objectPrototype = prototype;
    prototype->SetMemberObject("toString", JS_NewNativeFunction(Struct_ToString, 0, false),
                               MEMBER_CONFIGURABLE | MEMBER_WRITABLE);
    return prototype;
}

QVObjectBase* JS_GetStructPrototype() {
    RootSharedPrototypes();
    if (g_structPrototype) return g_structPrototype;
    g_structPrototype = NewSharedPrototype("[[Object]]");
    g_structPrototype->SetMemberObject("toString", JS_NewNativeFunction(Struct_ToString, 0, false),
                                       MEMBER_CONFIGURABLE | MEMBER_WRITABLE);
    return g_structPrototype;
}

QVObjectBase* JS_GetMethodPrototype() {
    RootSharedPrototypes();
    if (g_methodPrototype) return g_methodPrototype;
    // Set before its toString is made: that function object takes this prototype.
    g_methodPrototype = NewSharedPrototype("[[Method]]");
    g_methodPrototype->SetMemberObject("toString", JS_NewNativeFunction(Method_ToString, 0, false),
                                       MEMBER_CONFIGURABLE | MEMBER_WRITABLE);
    return g_methodPrototype;
}

void JS_ForgetFreedPrototype(const QVObjectBase* object) {
    for (QVObjectBase** cached : {&g_objectPrototype, &g_structPrototype, &g_methodPrototype})
        if (*cached == object) *cached = nullptr;
}

void JS_ResetSharedPrototypes() {
    g_objectPrototype = nullptr;
    g_structPrototype = nullptr;
    g_methodPrototype = nullptr;
    g_prototypesRootedIn = nullptr;
}

void JS_NewObject(RValue* value) {
    QVObjectBase* root = JS_CreateObjectPrototype();
    QVObjectBase* object = QVObjectBase::Allocate(0, VALUE_UNSET, OBJECT_KIND_STRUCT, false);
    InitOrdinary(object, "Object");
    object->SetPrototype(root);
    value->ReleaseIfHeap();
    value->pObj = object;
    value->flags = 0;
    value->kind = VALUE_STRUCT;
}

void Struct_InitAsObject(RValue* structValue) {
    if ((structValue->kind & KIND_MASK) == VALUE_STRUCT && structValue->pObj)
        StructInitObject(structValue->pObj);
}

void JS_InstallObjectServices() {
    QVObjectServices& s = g_QVObjectServices;
    s.getOwnProperty = JS_DefaultGetOwnProperty;
    s.deleteProperty = JS_DefaultDeleteProperty;
    s.defineOwnProperty = JS_DefineOwnProperty;
    s.structInitAsObject = StructInitObject;
    s.objectPrototype = JS_CreateObjectPrototype;
    s.methodPrototype = JS_GetMethodPrototype;
}

void JS_EnsureSlots(QVObjectBase* object, uint32_t count) {
    EnsureSlotCount(object, count);
}

// ---- Function objects ----

CScriptRef* JS_NewNativeFunction(NativeBuiltinFn function, int declaredArgCount, bool constructor) {
    auto* object = new CScriptRef(0, VALUE_UNSET);
    object->SetPrototype(JS_GetMethodPrototype());
    InitOrdinary(object, "Function");
    if (constructor) object->m_flags |= OBJECT_FLAG_CONSTRUCTOR;
    object->m_builtin = function;
    object->m_hasInstance = JS_OrdinaryHasInstance;
    object->m_construct = constructor ? ConstructOrdinary : nullptr;
    object->SetMemberReal("length", declaredArgCount, 0);
    return object;
}

int JS_FunctionLength(QVObjectBase* function) {
    if (!function) return 0;
    // Looked up by name on every call: slot ids are given afresh whenever the
    // variable tables are rebuilt, so a remembered id could name another variable.
    int lengthSlot = SlotOf("length");
    BorrowedValue length;
    if (const RValue* own = lengthSlot < 0 ? nullptr : function->FindMember(lengthSlot)) {
        BorrowInto(&length.value, own);
    } else {
        JS_GetProperty(function, &length.value, "length");
    }
    switch (length.value.kind & KIND_MASK) {
        case VALUE_NUMBER:
        case VALUE_INT32:
        case VALUE_INT64:
        case VALUE_BOOL: {
            int64_t count = RValue_ToInt64(&length.value);
            return count < 0 ? 0 : count > 0xffff ? 0xffff : (int)count;
        }
        default:
            return 0;
    }
}

void JS_NewArgumentsObject(RValue* out, CScriptRef* function, int argc, const RValue* args, bool noCallee) {
    JS_NewObject(out);
    QVObjectBase* arguments = out->pObj;
    arguments->m_flags |= OBJECT_FLAG_EXTENSIBLE;
    arguments->m_getOwnProperty = ArgumentsGetOwnProperty;
    arguments->m_className = "Arguments";
    arguments->SetMemberReal("length", argc, MEMBER_CONFIGURABLE | MEMBER_WRITABLE);
    int length = JS_FunctionLength(function);
    uint32_t count = (uint32_t)(length > argc ? length : argc);
    QVObjectBase* elements = QVObjectBase::Allocate(0, VALUE_UNDEFINED, OBJECT_KIND_STRUCT, false);
    EnsureSlotCount(elements, count);
    for (uint32_t i = 0; i < count; ++i) elements->m_pSlots[i].SetUndefined();
    for (int i = argc - 1; i >= 0; --i)
        StoreCell(elements, &elements->m_pSlots[i], &args[i],
                  MEMBER_ENUMERABLE | MEMBER_CONFIGURABLE | MEMBER_WRITABLE);
    EnsureSlotCount(arguments, 2);
    RValue* slot = &arguments->m_pSlots[1];
    slot->pObj = elements;
    slot->flags = 0;
    slot->kind = VALUE_STRUCT;
    GC_WriteBarrier(arguments, elements);
    if (!noCallee && function)
        arguments->SetMemberObject("callee", function, MEMBER_CONFIGURABLE | MEMBER_WRITABLE);
}

int JS_OrdinaryHasInstance(CScriptRef* function, const RValue* value) {
    if ((value->kind & KIND_MASK) != VALUE_STRUCT) return 0;
    if (!function->m_pSlots || function->m_slotCount < 1 ||
        (function->m_pSlots[0].kind & KIND_MASK) != VALUE_STRUCT)
        return 2;
    const QVObjectBase* target = function->m_pSlots[0].pObj;
    for (const QVObjectBase* o = value->pObj ? value->pObj->m_pPrototype : nullptr; o; o = o->m_pPrototype)
        if (o == target) return 1;
    return 0;
}

// ---- Texts ----

namespace {

struct TextBuilder {
    char* start = nullptr;
    char* position = nullptr;
    int capacity = 0;
    ~TextBuilder() { Code_Free(start); }
    void Add(const char* text) { RValue_AppendCText(&position, &start, &capacity, text); }
    void AddValue(const RValue* value) { RValue_AppendText(&position, &start, &capacity, value); }
};

void AppendMember(TextBuilder& text, bool& first, int slot, const RValue* value, QVObjectBase* self) {
    const char* name = g_QVObjectServices.slotName(slot);
    text.Add(first ? "" : ", ");
    first = false;
    text.Add(name ? name : "");
    text.Add(" : ");
    RValue read;
    if (NativeProperty_Is(value)) {
        NativeProperty_Get(value->pObj, &read, self, ARRAY_INDEX_NONE);
        value = &read;
    }
    uint32_t kind = value->kind & KIND_MASK;
    if (kind == VALUE_UNDEFINED)
        text.Add("undefined");
    else if (kind == VALUE_STRUCT && value->pObj && PrintGuard_Contains(value->pObj))
        text.Add("\"Warning: recursive struct found\"");
    else
        text.AddValue(value);
}

}  // namespace

void Struct_ToString(RValue& result, CInstance* self, CInstance*, int, RValue*) {
    auto* object = reinterpret_cast<QVObjectBase*>(self);
    TextBuilder text;
    text.Add("{ ");
    if (object) {
        PrintContainerScope guard(object);
        // Members are gathered first: printing a member may run script code.
        struct Entry {
            int slot;
            RValue value;
        };
        std::vector<Entry> members;
        object->ForEachMember([&](int slot, RValue* value) {
            if ((value->kind & KIND_MASK) != VALUE_UNSET) members.push_back({slot, *value});
        });
        for (QVObjectBase* p = object->m_pPrototype; p; p = p->m_pPrototype)
            p->ForEachMember([&](int slot, RValue* value) {
                if (NativeProperty_Is(value)) members.push_back({slot, *value});
            });
        bool first = true;
        for (const Entry& entry : members) AppendMember(text, first, entry.slot, &entry.value, object);
    }
    text.Add(" }");
    RValue_SetString(&result, text.start);
}

void Method_ToString(RValue& result, CInstance* self, CInstance*, int, RValue*) {
    auto* object = reinterpret_cast<QVObjectBase*>(self);
    const char* name = (object && object->m_kind == OBJECT_KIND_SCRIPTREF)
                           ? static_cast<CScriptRef*>(object)->m_name
                           : nullptr;
    if (!name || !*name) {
        RValue_SetString(&result, "function");
        return;
    }
    std::string text = std::string("function ") + name;
    RValue_SetString(&result, text.c_str());
}

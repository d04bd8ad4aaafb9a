/*
 * Finds a named option by walking from the struct itself up its prototypes, and converts it to a
 * number on request. Nothing is cached, so each call repeats the walk.
 */
#include "runtime/audio/audio_options.h"

#include "runtime/core/convert.h"
#include "runtime/core/object.h"
#include "runtime/core/value.h"
#include "runtime/script/variable_access.h"

const RValue* Audio_OptionMember(QVObjectBase* options, const char* name, RValue& scratch) {
    if (!options) return nullptr;
    // Names of builtin variables (x, y, ...) are members under the builtin's
    // index, as every struct files them.
    int slot = g_QVObjectServices.builtinVariableFind(name);
    // Only a name that is no builtin variable is looked up as an ordinary slot.
    if (slot < 0) slot = g_QVObjectServices.findSlot(name);
    if (slot < 0) return nullptr;
    for (QVObjectBase* object = options; object; object = object->m_pPrototype) {
        RValue* member = Variable_FindOwnMember(object, slot);
        if (!member || member->Kind() == VALUE_UNSET) continue;
        if (NativeProperty_Is(member)) {
            // The getter receives the struct the script passed, even when the property sits on a
            // prototype.
            NativeProperty_Get(member->pObj, &scratch, options, ARRAY_INDEX_NONE);
            member = &scratch;
        }
        // The first set member ends the walk, so an undefined one hides any value further up.
        return member->Kind() == VALUE_UNDEFINED || member->Kind() == VALUE_UNSET ? nullptr : member;
    }
    return nullptr;
}

bool Audio_OptionNumber(QVObjectBase* options, const char* name, double& into) {
    RValue scratch;
    const RValue* member = Audio_OptionMember(options, name, scratch);
    if (!member) return false;
    into = member->Kind() == VALUE_NUMBER ? member->val : RValue_ToReal(member);
    return true;
}

#include "runtime/script/script_world.h"

#include "runtime/core/chash.h"
#include "runtime/core/instance.h"

ScriptWorldServices g_ScriptWorld{};
ManagedWriteCheck g_ManagedWriteCheck;

bool ScriptWorld_HasRoom() {
    return g_ScriptWorld.hasRoom && g_ScriptWorld.hasRoom();
}

const char* Object_GetName(int32_t objectIndex) {
    const char* name = g_ScriptWorld.objectName ? g_ScriptWorld.objectName(objectIndex) : nullptr;
    return name ? name : "<undefined>";
}

bool ScriptWorld_InstanceIsA(CInstance* instance, int32_t objectIndex) {
    if (g_ScriptWorld.instanceIsA) return g_ScriptWorld.instanceIsA(instance, objectIndex);
    return instance->m_objectIndex == objectIndex;
}

CInstance* ScriptWorld_FrameSelf() {
    return g_ScriptWorld.frameSelf ? g_ScriptWorld.frameSelf() : nullptr;
}

bool Instance_IsEligible(const CInstance* instance) {
    return !(instance->m_instanceFlags &
             (INSTANCE_DESTROYED | INSTANCE_DEACTIVATED | INSTANCE_AWAITING_MANAGED_DESTROY));
}

bool Instance_IsAlive(const CInstance* instance) {
    return !(instance->m_instanceFlags & (INSTANCE_DESTROYED | INSTANCE_AWAITING_MANAGED_DESTROY));
}

CInstance* Instance_FindAlive(int32_t id) {
    CInstance* instance = Instance_FindById(id);
    return instance && Instance_IsAlive(instance) ? instance : nullptr;
}

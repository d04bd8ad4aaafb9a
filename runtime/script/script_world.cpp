/*
 * Defines the shared service table and the managed-write state, and answers world queries through
 * whatever functions the table holds at the time. The wrappers call their entries without a null
 * test, so a layer that replaces an entry must put a callable function there.
 */
#include "runtime/script/script_world.h"

#include "runtime/core/chash.h"
#include "runtime/core/instance.h"
#include "runtime/core/service_census.h"

ScriptWorldServices g_ScriptWorld;
// The comma expression makes the census call run during static initialisation; its value is just
// true.
const bool g_scriptWorldListed = (ServiceCensus_Add("ScriptWorldServices", g_ScriptWorld), true);
ManagedWriteCheck g_ManagedWriteCheck;

bool ScriptWorld_OwnObjectIs(CInstance* instance, int32_t objectIndex) {
    return instance->m_objectIndex == objectIndex;
}

bool ScriptWorld_HasRoom() {
    return g_ScriptWorld.hasRoom();
}

const char* Object_GetName(int32_t objectIndex) {
    const char* name = g_ScriptWorld.objectName(objectIndex);
    return name ? name : "<undefined>";
}

bool ScriptWorld_InstanceIsA(CInstance* instance, int32_t objectIndex) {
    return g_ScriptWorld.instanceIsA(instance, objectIndex);
}

CInstance* ScriptWorld_FrameSelf() {
    return g_ScriptWorld.frameSelf();
}

bool Instance_IsEligible(const CInstance* instance) {
    return !(instance->m_instanceFlags &
             (INSTANCE_DESTROYED | INSTANCE_DEACTIVATED | INSTANCE_AWAITING_MANAGED_DESTROY));
}

// An instance with only INSTANCE_DEACTIVATED set is alive here, yet not eligible above.
bool Instance_IsAlive(const CInstance* instance) {
    return !(instance->m_instanceFlags & (INSTANCE_DESTROYED | INSTANCE_AWAITING_MANAGED_DESTROY));
}

CInstance* Instance_FindAlive(int32_t id) {
    CInstance* instance = Instance_FindById(id);
    return instance && Instance_IsAlive(instance) ? instance : nullptr;
}

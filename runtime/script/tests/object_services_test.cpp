#include <gtest/gtest.h>

#include "runtime/core/object.h"
#include "runtime/script/builtin_variable.h"
#include "runtime/script/code.h"
#include "runtime/script/code_variable.h"
#include "runtime/script/object_services.h"

namespace {

TEST(ObjectServices, StructMembersByNameUseTheVariableSlots) {
    QVObjectServices saved = g_QVObjectServices;
    Variable_BuiltIn_Clear();
    Code_Variable_Init(2, 4, 0);
    ScriptObjects_InstallServices();

    QVObjectBase* object = QVObjectBase::Allocate(0, VALUE_UNSET, OBJECT_KIND_STRUCT, false);
    object->SetMemberReal("punteggio", 12, MEMBER_ENUMERABLE);
    int slot = Code_Variable_FindSlot("punteggio");
    ASSERT_GE(slot, VARIABLE_SLOT_BASE);
    ASSERT_NE(object->FindMember(slot), nullptr);
    EXPECT_EQ(object->FindMember(slot)->val, 12.0);
    EXPECT_TRUE(object->HasMember("punteggio"));
    EXPECT_FALSE(object->HasMember("mai_visto"));
    EXPECT_EQ(object->FindMemberByName("punteggio"), object->FindMember(slot));

    Code_Variable_Free();
    g_QVObjectServices = saved;
}

TEST(ObjectServices, MethodPrototypeOfACodeObjectIsMadeOnceAndKept) {
    GCObjectContainer* savedRoots = g_GCRootContainer;
    g_GCRootContainer = nullptr;
    GCRoots_CreateContainer();
    CCode code(-1, 0);
    QVObjectBase* method = CCode_GetMethodPrototype(&code);
    EXPECT_STREQ(method->m_className, "[[Method]]");
    EXPECT_TRUE(method->m_flags & OBJECT_FLAG_EXTENSIBLE);
    EXPECT_TRUE(g_GCRootContainer->Contains(method));
    EXPECT_EQ(CCode_GetMethodPrototype(&code), method);
    g_GCRootContainer = savedRoots;
}

}  // namespace

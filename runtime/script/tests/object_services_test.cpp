#include <functional>
#include <vector>

#include <gtest/gtest.h>

#include "runtime/core/gc.h"
#include "runtime/core/instance.h"
#include "runtime/core/js_object.h"
#include "runtime/core/object.h"
#include "runtime/data/code_references.h"
#include "runtime/script/builtin_variable.h"
#include "runtime/script/code.h"
#include "runtime/script/code_variable.h"
#include "runtime/script/builtin_registry.h"
#include "runtime/script/compiled_code.h"
#include "runtime/script/object_services.h"
#include "runtime/script/script.h"
#include "runtime/script/vm_exec.h"

namespace {

int g_disposeCalls = 0;
CInstance* g_disposedSelf = nullptr;
void CountDispose(RValue&, CInstance* self, CInstance*, int, RValue*) {
    ++g_disposeCalls;
    g_disposedSelf = self;
}

// The script layer's services over a fresh variable table.
class ScriptObjectServices : public ::testing::Test {
protected:
    void SetUp() override {
        saved_ = g_QVObjectServices;
        // A running game always has a root container: the shared prototypes
        // live in it, so the collections below cannot free them.
        savedRoots_ = g_GCRootContainer;
        g_GCRootContainer = nullptr;
        GCRoots_CreateContainer();
        g_disposeCalls = 0;
        g_disposedSelf = nullptr;
        Variable_BuiltIn_Clear();
        Code_Variable_Init(2, 4, 0);
        ScriptObjects_InstallServices();
    }
    void TearDown() override {
        Code_Variable_Free();
        g_QVObjectServices = saved_;
        // The prototypes made here belong to this container: no later test
        // may find them cached once it is gone.
        JS_ResetSharedPrototypes();
        g_GCRootContainer = savedRoots_;
    }
    QVObjectServices saved_;
    GCObjectContainer* savedRoots_ = nullptr;
};

TEST_F(ScriptObjectServices, CollectorCallsADisposeMethodWithTheStructAsSelf) {
    g_QVObjectServices.gameRunning = [] { return true; };
    const int slot = Code_Variable_FindAllocSlot("@@Dispose@@");
    ASSERT_GE(slot, 0);

    QVObjectBase* object = QVObjectBase::Allocate(0, VALUE_UNSET, OBJECT_KIND_STRUCT, false);
    auto* method = new CScriptRef(0, VALUE_UNSET);
    method->m_builtin = CountDispose;
    RValue* member = object->GetMemberRef(slot);
    member->pObj = method;
    member->kind = VALUE_STRUCT;
    GC_WriteBarrier(object, method);
    const int32_t liveBefore = GCObjectTable::LiveCount();
    // Nothing refers to the struct: the first collection disposes of it and
    // frees nothing, the next one frees it and its method.
    for (int pass = 0; pass < 2; ++pass) {
        GC_Collect(4);
        GC_WaitForThread();
        GC_FlushDeferredReleases();
        EXPECT_EQ(g_disposeCalls, 1);
    }
    EXPECT_EQ(g_disposedSelf, reinterpret_cast<CInstance*>(object));
    EXPECT_LE(GCObjectTable::LiveCount(), liveBefore - 2);
}

TEST_F(ScriptObjectServices, AStructReclaimedOnTheMainThreadCallsItsDisposeMemberOnce) {
    g_disposeCalls = 0;
    g_disposedSelf = nullptr;
    QVObjectBase* object = QVObjectBase::Allocate(0, VALUE_UNSET, OBJECT_KIND_STRUCT, false);
    auto* method = new CScriptRef(0, VALUE_UNSET);
    method->m_builtin = CountDispose;
    object->SetMemberObject("dispose", method, 0);
    QVObjectBase::Reclaim(object, false);
    EXPECT_EQ(g_disposeCalls, 1);
    EXPECT_EQ(g_disposedSelf, reinterpret_cast<CInstance*>(object));

    QVObjectBase* plain = QVObjectBase::Allocate(0, VALUE_UNSET, OBJECT_KIND_STRUCT, false);
    plain->SetMemberObject("dispose", QVObjectBase::Allocate(0, VALUE_UNSET, OBJECT_KIND_STRUCT, false), 0);
    QVObjectBase::Reclaim(plain, false);  // a member that cannot be called is left alone
    EXPECT_EQ(g_disposeCalls, 1);
}

TEST_F(ScriptObjectServices, InstancesShareOneInstancePrototype) {
    CInstance a(0, 0, 1, 0, false), b(0, 0, 2, 0, false);
    ASSERT_NE(a.m_pPrototype, nullptr);
    EXPECT_EQ(a.m_pPrototype, b.m_pPrototype);
    EXPECT_STREQ(a.m_pPrototype->m_className, "[[Instance]]");
}

// A world started with no root container (no game data walked) makes an
// instance whose prototype nothing roots; the next game, with roots of its
// own, must not take that prototype, which goes with its instances.
TEST_F(ScriptObjectServices, AnInstancePrototypeIsReusedOnlyWhileTheCurrentRootsHoldIt) {
    GCObjectContainer* roots = g_GCRootContainer;
    g_GCRootContainer = nullptr;
    CInstance unrooted(0, 0, 1, 0, false);
    ASSERT_NE(unrooted.m_pPrototype, nullptr);
    g_GCRootContainer = roots;
    CInstance first(0, 0, 2, 0, false);
    EXPECT_NE(first.m_pPrototype, unrooted.m_pPrototype);
    EXPECT_TRUE(roots->Contains(first.m_pPrototype));

    // The next game's container replaces this one.
    g_GCRootContainer = nullptr;
    GCRoots_CreateContainer();
    CInstance next(0, 0, 3, 0, false), again(0, 0, 4, 0, false);
    EXPECT_NE(next.m_pPrototype, first.m_pPrototype);
    EXPECT_TRUE(g_GCRootContainer->Contains(next.m_pPrototype));
    EXPECT_EQ(again.m_pPrototype, next.m_pPrototype);
    EXPECT_STREQ(next.m_pPrototype->m_className, "[[Instance]]");
}

RValue& NoWork(CInstance*, CInstance*, RValue& result, int, RValue**) { return result; }
const CompiledScriptEntry kHeldEntries[] = {{"kxl_Script_kept", NoWork, nullptr}};
const CompiledCodeInfo kHeldProgram{nullptr, 0, 0, 0, 1, nullptr, nullptr, kHeldEntries, nullptr};

// A code object's method prototype and the static structs of a script and of
// a code object are held where the collector never marks. Made while no root
// container exists, each is held by nothing but its users and goes with them;
// given back by the collector, the next request makes one that lives (and is
// kept) instead of handing out the freed one.
TEST_F(ScriptObjectServices, HeldObjectsTheCollectorGaveBackAreMadeAgain) {
    Code_SetCompiledCode(&kHeldProgram);
    Code_CreateCompiledCodeInfo();
    Script_Init();
    std::vector<ScriptSource> records{ScriptSource{true, "kxl_Script_kept", 0}};
    ASSERT_TRUE(Script_Load(records));
    ASSERT_TRUE(Script_Prepare());
    CCode code(5, 0);
    const struct Row {
        const char* what;
        std::function<QVObjectBase*()> get;
    } rows[] = {
        {"a code object's method prototype", [&] { return CCode_GetMethodPrototype(&code); }},
        {"a script's static struct", [] { return VM_GetStaticStruct(FUNCTION_ID_SCRIPT_BASE); }},
        {"a code object's static struct", [] { return VM_GetStaticStruct(FUNCTION_ID_SCRIPT_BASE + 5); }},
    };
    GCObjectContainer* roots = g_GCRootContainer;
    for (const Row& row : rows) {
        g_GCRootContainer = nullptr;
        QVObjectBase* gone = row.get();
        ASSERT_NE(gone, nullptr) << row.what;
        QVObjectBase::Reclaim(gone, false);
        g_GCRootContainer = roots;
        const int32_t before = GCObjectTable::LiveCount();
        QVObjectBase* made = row.get();
        ASSERT_NE(made, nullptr) << row.what;
        EXPECT_GT(GCObjectTable::LiveCount(), before) << row.what << ": not made again";
        EXPECT_EQ(GCObjectTable::At(made->m_tableIndex), made) << row.what;
        EXPECT_TRUE(roots->Contains(made)) << row.what;
        EXPECT_EQ(row.get(), made) << row.what;
    }
    VM_ResetCaches();
    Code_FreeArray();
    Script_Free();
    Script_Init();
    Code_SetCompiledCode(nullptr);
}

TEST_F(ScriptObjectServices, StructMembersByNameUseTheVariableSlots) {
    QVObjectBase* object = QVObjectBase::Allocate(0, VALUE_UNSET, OBJECT_KIND_STRUCT, false);
    object->SetMemberReal("punteggio", 12, MEMBER_ENUMERABLE);
    int slot = Code_Variable_FindSlot("punteggio");
    ASSERT_GE(slot, VARIABLE_SLOT_BASE);
    ASSERT_NE(object->FindMember(slot), nullptr);
    EXPECT_EQ(object->FindMember(slot)->val, 12.0);
    EXPECT_TRUE(object->HasMember("punteggio"));
    EXPECT_FALSE(object->HasMember("mai_visto"));
    EXPECT_EQ(object->FindMemberByName("punteggio"), object->FindMember(slot));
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

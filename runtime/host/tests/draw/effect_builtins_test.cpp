// Effect definitions read from a packed game's filter chunk, the effect
// instances made from them, and the effect builtins as the registry holds
// them: every name with its declared argument count, the texts of calls with
// a wrong count or something that is not an effect, and the parameter
// values a script reads and sets.
#include <string>
#include <vector>

#include "runtime/core/array.h"
#include "runtime/draw/effects.h"
#include "runtime/gfx/shader.h"
#include "runtime/host/runtime_install.h"
#include "runtime/host/tests/program_run_test_support.h"

namespace {

double Number(const RValue& value) {
    return RValue_ToReal(&value);
}

// One parameter of each type, so that the typing of defaults can be checked. The bare string among
// them is malformed on purpose: it must be logged and skipped without losing the parameters after
// it. The sampler names a sprite that the packed game does not contain.
const char kTint[] = R"({"name": "fx_tint", "displayname": "Tint", "type": "filter", "parameters": [
    {"name": "colour", "type": "float", "elements": 4, "defaults": [1, 0.5, 0.25, 1]},
    {"name": "amount", "type": "float", "elements": 1, "default": 0.5},
    {"name": "steps", "type": "int", "elements": 1, "default": 3},
    "not a parameter",
    {"name": "on", "type": "bool", "elements": 1, "default": true},
    {"name": "pattern", "type": "sampler", "elements": 1, "default": "spr_missing", "options": "repeat|filter"}]})";

class EffectBuiltinsTest : public HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        // Definitions and the function table live as long as the process, so both are emptied
        // before the test as well as after it.
        EffectsManager_ForgetDefinitions();
        Code_Function_Free();
        // Registers into the table just emptied; names left from an earlier registration would
        // upset the check that each is there once.
        InitKXLFunctions(Runtime_BuiltinOrder());
    }
    void TearDown() override {
        Shader_FreeAll();
        EffectsManager_ForgetDefinitions();
        Code_Function_Free();
        HostTest::TearDown();
    }

    // A game with the tint's definition and a shader of its name (the
    // shader is not compiled: making an instance needs only its record).
    void LoadTint() {
        // The shader must be called "fx_tint_shader", the definition's name with "_shader" added,
        // since that is the target looked up when an instance is made.
        FormWriter writer;
        GameHeader header = SmallHeader();
        Pack_GEN8(writer, header);
        ShaderRecordSource shader;
        shader.name = "fx_tint_shader";
        shader.vertex = "void main() {}";
        shader.pixel = "void main() {}";
        std::vector<ShaderRecordSource> shaders{shader};
        Pack_SHDR(writer, shaders);
        std::vector<EffectDefinitionSource> definitions{{"fx_tint", kTint}};
        Pack_FEDS(writer, definitions);
        // A failed ASSERT here leaves only this helper, not the test that called it, so the tests
        // check their instance again before using it.
        ASSERT_TRUE(Load(writer.Finish()));
    }

    // Reads the member from the effect's host object directly, past the builtins, so a test can
    // see how a value is stored. Gives null when there is no such member.
    static RValue* HostMember(const RValue& fx, const char* name) {
        QVObjectBase* host = EffectsManager_GetHost(fx);
        return EffectsManager_FindMember(host, name);
    }
    // A null or a single number gives an empty list, so neither can be taken for an array with the
    // expected values.
    static std::vector<double> Numbers(const RValue* value) {
        std::vector<double> numbers;
        if (!value || value->Kind() != VALUE_ARRAY) return numbers;
        for (int i = 0; i < Array_Length(value->pArray); ++i)
            numbers.push_back(RValue_ToReal(Array_ElementAt(value->pArray, i)));
        return numbers;
    }
};

TEST_F(EffectBuiltinsTest, EveryNameIsRegisteredOnceWithItsArgumentCount) {
    // Listed in the order of registration, which the loop checks through rising indices. The count
    // -1 marks the one builtin here that takes a varying number of arguments.
    const std::pair<const char*, int32_t> kNames[] = {
        {"fx_create", 1},          {"fx_get_name", 1},          {"fx_get_parameter_names", 1},
        {"fx_get_parameter", 2},   {"fx_get_parameters", 1},    {"fx_get_single_layer", 1},
        {"fx_set_parameter", -1},  {"fx_set_parameters", 2},    {"fx_set_single_layer", 2},
        {"layer_set_fx", 2},       {"layer_get_fx", 1},         {"layer_clear_fx", 1},
        {"layer_enable_fx", 2},    {"layer_fx_is_enabled", 1},
    };
    int previous = -1;
    for (const auto& [name, argc] : kNames) {
        int index = Code_Function_FindBuiltin(name);
        ASSERT_GE(index, 0) << name;
        EXPECT_EQ(Code_Function_Entry(index)->m_argc, argc) << name;
        EXPECT_GT(index, previous) << name << " out of its order";
        previous = index;
        int count = 0;
        // A lookup by name gives one index and would hide a second entry, so the whole table is
        // walked. An entry can be null and is tested before its name is read.
        for (int i = 0; i < Code_Function_Count(); ++i)
            if (const RFunction* entry = Code_Function_Entry(i); entry && std::string(entry->m_name) == name) ++count;
        EXPECT_EQ(count, 1) << name;
    }
}

TEST_F(EffectBuiltinsTest, ABadHandleOrCountRaisesTheBuiltinsOwnTextAndAnswersMinusOne) {
    struct Case {
        const char* name;
        std::vector<RValue> args;
        const char* error;  // null: none
    };
    // A plain number stands for anything that is not an effect.
    const RValue notFx(7.0);
    // Two rules show in the texts. The count is checked before the handle: fx_get_parameter with
    // only a bad handle reports the count alone. And fx_set_parameter, though registered with -1,
    // still refuses a call without a value.
    const Case kCases[] = {
        {"fx_get_name", {notFx}, "fx_get_name() - parameter should be an FX object"},
        {"fx_get_parameter_names", {notFx}, "fx_get_parameter_names() - parameter should be an FX object"},
        {"fx_get_parameters", {notFx}, "fx_get_parameters() - parameter should be an FX object"},
        {"fx_get_single_layer", {notFx}, "fx_get_single_layer() - parameter should be an FX object"},
        {"fx_get_parameter", {notFx, Text("p")}, "fx_get_parameter() - first parameter should be an FX object"},
        {"fx_set_parameter", {notFx, Text("p"), RValue(1.0)}, "fx_set_parameter() - first parameter should be an FX object"},
        {"fx_set_parameters", {notFx, notFx}, "fx_set_parameters() - first parameter should be an FX object"},
        {"fx_set_single_layer", {notFx, RValue(true)}, "fx_set_single_layer() - first parameter should be an FX object"},
        {"layer_set_fx", {Text("Layer"), notFx}, "layer_set_fx() - second parameter should be an FX object"},
        {"fx_create", {}, "fx_create() - wrong number of arguments"},
        {"fx_get_parameter", {notFx}, "fx_get_parameter() - wrong number of arguments"},
        {"fx_set_parameter", {notFx, Text("p")}, "fx_set_parameter() - wrong number of arguments"},
        {"layer_clear_fx", {}, "layer_clear_fx() - wrong number of arguments"},
        {"layer_enable_fx", {Text("Layer")}, "layer_enable_fx() - wrong number of arguments"},
        {"layer_fx_is_enabled", {}, "layer_fx_is_enabled() - wrong number of arguments"},
        // No layer of that name: nothing happens.
        {"layer_get_fx", {Text("Nowhere")}, nullptr},
        {"layer_clear_fx", {Text("Nowhere")}, nullptr},
        {"fx_create", {Text("no_such_effect")}, nullptr},
    };
    for (const Case& c : kCases) {
        // Errors pile up across calls, so each case starts from an empty list and can be compared
        // with exactly one text.
        g_capturedErrors.clear();
        RValue result = Call(nullptr, c.name, c.args);
        if (c.error) EXPECT_EQ(g_capturedErrors, std::vector<std::string>{c.error}) << c.name;
        else EXPECT_TRUE(g_capturedErrors.empty()) << c.name;
        // The answer is -1 in every case of the table, with or without an error, so a script
        // cannot tell the two apart by the result.
        EXPECT_EQ(Number(result), -1.0) << c.name;
    }
    // A layer that is not there counts as enabled.
    EXPECT_EQ(Number(Call(nullptr, "layer_fx_is_enabled", {Text("Nowhere")})), 1.0);
}

TEST_F(EffectBuiltinsTest, AnInstanceHoldsTheDefaultsOfItsDefinitionAsTyped) {
    LoadTint();
    EXPECT_TRUE(Logged(HostConsole::Debug, "Malformed parameter in filter/effect fx_tint\n"));
    RValue fx = Call(nullptr, "fx_create", {Text("fx_tint")});
    ASSERT_TRUE(Value_IsEffectInstance(fx));
    EXPECT_STREQ(Call(nullptr, "fx_get_name", {fx}).CStrOrEmpty(), "fx_tint");

    RValue names = Call(nullptr, "fx_get_parameter_names", {fx});
    ASSERT_EQ(names.Kind(), uint32_t(VALUE_ARRAY));
    std::vector<std::string> seen;
    for (int i = 0; i < Array_Length(names.pArray); ++i) seen.push_back(Array_ElementAt(names.pArray, i)->CStrOrEmpty());
    // The names keep the order of the definition. The malformed entry left no gap, and the host's
    // own kxAffectsSingleLayerOnly is not listed although it is a member.
    EXPECT_EQ(seen, (std::vector<std::string>{"colour", "amount", "steps", "on", "pattern"}));

    EXPECT_EQ(Numbers(HostMember(fx, "colour")), (std::vector<double>{1, 0.5, 0.25, 1}));
    struct Single {
        const char* name;
        uint32_t kind;
        double value;
    };
    // The declared type decides how a default is stored: a float as a number, an int or bool as a
    // 32-bit integer, so true becomes 1. A sampler holds a sprite's index, which is -1 when the
    // name is not found.
    const Single kSingles[] = {
        {"amount", VALUE_NUMBER, 0.5},
        {"steps", VALUE_INT32, 3},
        {"on", VALUE_INT32, 1},
        {"pattern", VALUE_NUMBER, -1},  // names a sprite the game does not have
        {"kxAffectsSingleLayerOnly", VALUE_INT32, 0},
    };
    for (const Single& s : kSingles) {
        RValue* member = HostMember(fx, s.name);
        // Must stop the test here, as the next lines read through the pointer.
        ASSERT_NE(member, nullptr) << s.name;
        EXPECT_EQ(member->Kind(), s.kind) << s.name;
        EXPECT_EQ(RValue_ToReal(member), s.value) << s.name;
    }
}

TEST_F(EffectBuiltinsTest, ParametersAreSetByDeclaredNameAndReadAsCopies) {
    LoadTint();
    RValue fx = Call(nullptr, "fx_create", {Text("fx_tint")});
    ASSERT_TRUE(Value_IsEffectInstance(fx));

    // Several values after the name are stored together as one array, here of four numbers.
    Call(nullptr, "fx_set_parameter", {fx, Text("colour"), RValue(1.0), RValue(0.0), RValue(0.0), RValue(1.0)});
    EXPECT_EQ(Numbers(HostMember(fx, "colour")), (std::vector<double>{1, 0, 0, 1}));
    // A single value replaces the whole array with a plain number; it does not fill the first
    // element or all four.
    Call(nullptr, "fx_set_parameter", {fx, Text("colour"), RValue(0.5)});
    EXPECT_EQ(Number(Call(nullptr, "fx_get_parameter", {fx, Text("colour")})), 0.5);
    // Undeclared names are ignored by the setters and read as -1, without an error.
    Call(nullptr, "fx_set_parameter", {fx, Text("undeclared"), RValue(2.0)});
    EXPECT_EQ(HostMember(fx, "undeclared"), nullptr);
    EXPECT_EQ(Number(Call(nullptr, "fx_get_parameter", {fx, Text("undeclared")})), -1.0);
    EXPECT_TRUE(g_capturedErrors.empty());

    // Each call gives a new struct; changing it changes nothing until it is set.
    RValue first = Call(nullptr, "fx_get_parameters", {fx});
    RValue second = Call(nullptr, "fx_get_parameters", {fx});
    ASSERT_EQ(first.Kind(), uint32_t(VALUE_STRUCT));
    // The two structs are separate objects but share one prototype, checked below, so toString is
    // found there and not in each copy.
    EXPECT_NE(first.pObj, second.pObj);
    EXPECT_STREQ(first.pObj->m_className, "EffectParameterObject");
    ASSERT_NE(first.pObj->m_pPrototype, nullptr);
    EXPECT_EQ(first.pObj->m_pPrototype, second.pObj->m_pPrototype);
    EXPECT_EQ(first.pObj->m_pPrototype->m_kind, OBJECT_KIND_PROTOTYPE);
    EXPECT_STREQ(first.pObj->m_pPrototype->m_className, "[[EffectParameterObject]]");
    EXPECT_NE(EffectsManager_FindMember(first.pObj->m_pPrototype, "toString"), nullptr);
    RValue quarter(0.25);
    first.pObj->SetMemberValue("amount", &quarter, MEMBER_ENUMERABLE | MEMBER_WRITABLE);
    // Added to the struct to show that setting the whole struct drops undeclared names just as the
    // single setter does.
    first.pObj->SetMemberValue("undeclared", &quarter, MEMBER_ENUMERABLE | MEMBER_WRITABLE);
    // Still the default: the struct was a copy, and the effect takes 0.25 only when it is handed
    // back below.
    EXPECT_EQ(Number(Call(nullptr, "fx_get_parameter", {fx, Text("amount")})), 0.5);
    Call(nullptr, "fx_set_parameters", {fx, first});
    EXPECT_EQ(Number(Call(nullptr, "fx_get_parameter", {fx, Text("amount")})), 0.25);
    EXPECT_EQ(HostMember(fx, "undeclared"), nullptr);
    g_capturedErrors.clear();
    // The first argument is a real effect this time, so the check of the second one is reached.
    Call(nullptr, "fx_set_parameters", {fx, RValue(3.0)});
    EXPECT_EQ(g_capturedErrors,
              std::vector<std::string>{"fx_set_parameters() - second parameter should be a parameter struct"});

    EXPECT_EQ(Number(Call(nullptr, "fx_get_single_layer", {fx})), 0.0);
    Call(nullptr, "fx_set_single_layer", {fx, RValue(true)});
    EXPECT_EQ(Number(Call(nullptr, "fx_get_single_layer", {fx})), 1.0);
    // Set from a bool but kept as a 32-bit integer, the same kind the default had.
    EXPECT_EQ(HostMember(fx, "kxAffectsSingleLayerOnly")->Kind(), uint32_t(VALUE_INT32));
}

TEST_F(EffectBuiltinsTest, DefinitionsComeFromTheChunkTheirNameOrABrokenTextRaises) {
    LoadTint();
    struct Case {
        const char* name;
        EffectKind kind;
        const char* target;
    };
    // Only fx_tint is in the game data. The others get their definition from the name alone:
    // "filter_" makes a filter whose target is the name with "_shader" added, while "effect_" and
    // "_effect_" make a script effect whose target is the name itself.
    const Case kCases[] = {
        {"fx_tint", EffectKind::Filter, "fx_tint_shader"},
        {"filter_glow", EffectKind::Filter, "filter_glow_shader"},
        {"effect_wobble", EffectKind::Script, "effect_wobble"},
        {"_effect_wobble", EffectKind::Script, "_effect_wobble"},
    };
    for (const Case& c : kCases) {
        const EffectDefinition* definition = EffectsManager_GetDefinition(c.name);
        ASSERT_NE(definition, nullptr) << c.name;
        EXPECT_EQ(definition->kind, c.kind) << c.name;
        EXPECT_EQ(definition->target, c.target) << c.name;
    }
    // A missing shader or constructor script makes no instance.
    EXPECT_EQ(EffectInstance_Create("filter_glow"), nullptr);
    // Having a definition is therefore not enough: it exists for both names, yet the shader or
    // script it points to does not, and the result is null.
    EXPECT_EQ(EffectInstance_Create("effect_wobble"), nullptr);

    // A global "<name>_info" text describes an effect the game data lacks.
    ASSERT_NE(g_GlobalObject, nullptr);
    RValue info = Text(R"({"name": "fx_glow", "type": "filter", "parameters": [{"name": "radius", "type": "float",
        "elements": 1, "default": 2}]})");
    // The member must be in place before the lookup below, which asks for "fx_glow" and finds the
    // text under "fx_glow_info".
    g_GlobalObject->SetMemberValue("fx_glow_info", &info, MEMBER_ENUMERABLE | MEMBER_WRITABLE);
    const EffectDefinition* glow = EffectsManager_GetDefinition("fx_glow");
    ASSERT_NE(glow, nullptr);
    EXPECT_EQ(glow->kind, EffectKind::Filter);
    // Stops the test before the first element of an empty list could be read.
    ASSERT_EQ(glow->parameters.size(), 1u);
    // A single "default" is kept as a list of one number, the same form as the four "defaults" of
    // a colour.
    EXPECT_EQ(glow->parameters[0].defaults.numbers, std::vector<double>{2});
    EXPECT_TRUE(Logged(HostConsole::Debug, std::string("Info string found for filter/effect \"fx_glow\":\n") +
                                               info.CStrOrEmpty() + "\n"));

    g_capturedErrors.clear();
    // The text breaks off after the name, so parsing gives null and raises exactly one error.
    EXPECT_EQ(EffectDefinition_Parse("{\"name\": "), nullptr);
    EXPECT_EQ(g_capturedErrors, std::vector<std::string>{"JSON parse error"});
    // Without a known type the definition is neither a filter nor an effect.
    std::unique_ptr<EffectDefinition> untyped(EffectDefinition_Parse(R"({"name": "plain"})"));
    // A missing type is no parse error: the caller gets an object, which it owns, with kind None.
    ASSERT_NE(untyped, nullptr);
    EXPECT_EQ(untyped->kind, EffectKind::None);
}

}  // namespace

/*
 * Turns JSON descriptions into effect definitions, makes garbage-collected instances from them and
 * runs the instances attached to room layers. A definition points to a script or a shader; an
 * instance joins it to a host object, and the parameter values live as members of that host, where
 * the getters and setters reach them. Room set-up attaches instances to layers, and the step
 * function then calls their hosts. One step counter is shared by the instances' stamps and the
 * pool of temporary surfaces, so stepping also ages the pool. Clean-up detaches the effects and
 * empties the pool, after which room set-up can run again.
 */
#include "runtime/draw/effects.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <unordered_map>

#include <json-c/json.h>

#include "runtime/core/array.h"
#include "runtime/core/error_report.h"
#include "runtime/core/gc_hooks.h"
#include "runtime/core/instance.h"
#include "runtime/core/js_object.h"
#include "runtime/core/value.h"
#include "runtime/data/chunk_layouts.h"
#include "runtime/draw/surfaces.h"
#include "runtime/gfx/native_texture.h"
#include "runtime/gfx/shader.h"
#include "runtime/script/builtin_registry.h"
#include "runtime/script/console_log.h"
#include "runtime/script/script.h"
#include "runtime/sprite/sprite_table.h"
#include "runtime/world/game_object.h"
#include "runtime/world/layer.h"
#include "runtime/world/room.h"
#include "runtime/world/run_state.h"

namespace {

// Host member holding 0 or 1. Creation sets it to 0; a room's own effect data or
// EffectInstance_SetSingleLayer may change it later.
constexpr const char* kSingleLayer = "kxAffectsSingleLayerOnly";

// Definitions by name. A name entered again replaces the old definition;
// instances made from the old one keep it alive through the retired list, so
// their pointers stay good until the program ends.
struct DefinitionMap {
    std::unordered_map<std::string, std::unique_ptr<EffectDefinition>> byName;
    std::vector<std::unique_ptr<EffectDefinition>> retired;

    EffectDefinition* Enter(const std::string& name, std::unique_ptr<EffectDefinition> definition) {
        std::unique_ptr<EffectDefinition>& slot = byName[name];
        if (slot) retired.push_back(std::move(slot));
        slot = std::move(definition);
        return slot.get();
    }
};
DefinitionMap& Definitions() {
    static DefinitionMap s_map;
    return s_map;
}

int32_t g_instanceCounter = 0;
// Passed as self and other when a script host is constructed. It is null until
// EffectsManager_InitRoomEffects makes it, and it is kept alive as a permanent root because the
// collector does not see this plain pointer.
CInstance* g_hiddenInstance = nullptr;
// Makes room set-up run once; EffectsManager_Cleanup and EffectsManager_ForgetGame open it again.
bool g_roomEffectsReady = false;

// ---- Parsing ----

EffectParamType TypeOf(const char* text) {
    if (!text) return EffectParamType::Unknown;
    if (!std::strcmp(text, "float")) return EffectParamType::Float;
    if (!std::strcmp(text, "int")) return EffectParamType::Int;
    if (!std::strcmp(text, "bool")) return EffectParamType::Bool;
    if (!std::strcmp(text, "sampler")) return EffectParamType::Sampler;
    return EffectParamType::Unknown;
}

// The returned text belongs to the JSON object and dies with it, so callers copy it before the
// tree is released. A member that is not a string counts as missing.
const char* TextOf(json_object* object, const char* key) {
    json_object* value = nullptr;
    if (!json_object_object_get_ex(object, key, &value) || !json_object_is_type(value, json_type_string))
        return nullptr;
    return json_object_get_string(value);
}

int32_t IntOf(json_object* object, const char* key) {
    json_object* value = nullptr;
    // A missing key reads as 0. A parameter without "elements" therefore never passes the
    // one-value test in ReadValues, and only an array can give it defaults.
    if (!json_object_object_get_ex(object, key, &value)) return 0;
    return int32_t(json_object_get_int(value));
}

// Floats pass through single precision before being stored as doubles, so 0.1 is kept as about
// 0.10000000149. A JSON null is a null pointer in json-c, whose number getters read it as 0. A
// sampler item that is not a string still adds an empty text, so later items keep their index.
void AddValue(EffectValues& values, EffectParamType type, json_object* item) {
    switch (type) {
        case EffectParamType::Float: values.numbers.push_back(double(float(json_object_get_double(item)))); break;
        case EffectParamType::Int: values.numbers.push_back(double(int32_t(json_object_get_int(item)))); break;
        case EffectParamType::Bool: values.numbers.push_back(json_object_get_boolean(item) ? 1.0 : 0.0); break;
        case EffectParamType::Sampler: {
            const char* text = json_object_is_type(item, json_type_string) ? json_object_get_string(item) : "";
            values.texts.emplace_back(text);
            break;
        }
        case EffectParamType::Unknown: break;
    }
}

// "defaults", "min" or "max": an array fills a zeroed run of n values from
// its first elements; a single value counts only for a plain one-value parameter.
void ReadValues(EffectValues& values, json_object* source, const EffectParameter& p) {
    if (!source || p.type == EffectParamType::Unknown) return;
    const int32_t n = p.ValueCount();
    if (json_object_is_type(source, json_type_array)) {
        if (n <= 0) return;
        // Even an empty array counts as present and yields all zeros or empty texts. With n = 4,
        // the array [1, 2] gives 1, 2, 0, 0, while a fifth element would be dropped.
        values.present = true;
        const int32_t length = int32_t(json_object_array_length(source));
        for (int32_t i = 0; i < std::min(n, length); ++i) AddValue(values, p.type, json_object_array_get_idx(source, i));
        if (p.type == EffectParamType::Sampler) values.texts.resize(size_t(n));
        else values.numbers.resize(size_t(n), 0.0);
        return;
    }
    if (p.elements == 1 && p.arraySize == 0) {
        values.present = true;
        AddValue(values, p.type, source);
    }
}

// A JSON null gives nullptr just as a missing key does, so "defaults": null falls through to
// "default" in ParseParameter.
json_object* Member(json_object* object, const char* key) {
    json_object* value = nullptr;
    return json_object_object_get_ex(object, key, &value) ? value : nullptr;
}

EffectParameter ParseParameter(json_object* item) {
    EffectParameter p;
    if (const char* text = TextOf(item, "name")) p.name = text;
    if (const char* text = TextOf(item, "displayname")) p.displayName = text;
    // Type, element count and array size must be filled in before the ReadValues calls below,
    // which use them to decide how many values to take and how to convert them.
    p.type = TypeOf(TextOf(item, "type"));
    p.elements = IntOf(item, "elements");
    p.arraySize = IntOf(item, "arraysize");
    json_object* defaults = Member(item, "defaults");
    ReadValues(p.defaults, defaults ? defaults : Member(item, "default"), p);
    ReadValues(p.minimum, Member(item, "min"), p);
    ReadValues(p.maximum, Member(item, "max"), p);
    if (p.type == EffectParamType::Sampler) {
        if (const char* options = TextOf(item, "options")) {
            std::string words(options);
            size_t start = 0;
            // Splits at each bar and compares whole words, ignoring unknown ones; spaces are not
            // trimmed. For "repeat|filter" the passes cover 0 to 6 and 7 to 13, then start becomes
            // 14, past the length of 13, and the loop ends.
            while (start <= words.size()) {
                size_t end = words.find('|', start);
                if (end == std::string::npos) end = words.size();
                std::string word = words.substr(start, end - start);
                if (word == "repeat") p.repeat = true;
                if (word == "filter") p.filter = true;
                start = end + 1;
            }
        }
    }
    return p;
}

bool StartsWith(const char* text, const char* prefix) {
    return text && std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

// ---- Host values ----

// A value of the parameter's type: float a real, int a 32-bit integer, bool
// a 32-bit 0 or 1, sampler the index of the sprite the text names (-1: none).
void TypedValue(RValue& out, EffectParamType type, const EffectValues& values, size_t i) {
    if (type == EffectParamType::Sampler) {
        // An index past the end reads as an empty text here, or as 0.0 below, so a short list
        // needs no padding by the caller. An empty name skips the sprite search and gives -1.
        const std::string& name = i < values.texts.size() ? values.texts[i] : std::string();
        out = double(name.empty() ? -1 : Sprite_Find(name.c_str()));
        return;
    }
    const double number = i < values.numbers.size() ? values.numbers[i] : 0.0;
    if (type == EffectParamType::Float) {
        out = number;
        return;
    }
    // The fields below are written directly, so whatever the value held before has to be released
    // first. Clearing v64 ahead of v32 leaves no old bits in the upper half. An int drops its
    // fraction: 2.7 becomes 2.
    out.ReleaseIfHeap();
    out.v64 = 0;
    out.v32 = type == EffectParamType::Bool ? (number != 0.0 ? 1 : 0) : int32_t(number);
    out.flags = 0;
    out.kind = VALUE_INT32;
}

// Fewer than two values give one value; more give an array of them.
void SetHostValues(QVObjectBase* host, const std::string& name, EffectParamType type, const EffectValues& values,
                   int32_t count) {
    RValue value;
    if (count < 2) {
        TypedValue(value, type, values, 0);
    } else {
        value.pArray = Array_New();
        value.flags = 0;
        value.kind = VALUE_ARRAY;
        // Storing from the last index down lets the array reach its full length with the first
        // store: a count of 3 stores 2, 1, 0.
        for (int32_t i = count - 1; i >= 0; --i) {
            RValue element;
            TypedValue(element, type, values, size_t(i));
            RValue_StoreArrayElement(&value, &element, nullptr, i);
        }
    }
    host->SetMemberValue(name.c_str(), &value, MEMBER_ENUMERABLE | MEMBER_CONFIGURABLE | MEMBER_WRITABLE);
}

void SetHostInt(QVObjectBase* host, const char* name, int32_t number) {
    RValue value;
    value.v64 = 0;
    value.v32 = number;
    value.kind = VALUE_INT32;
    host->SetMemberValue(name, &value, MEMBER_ENUMERABLE | MEMBER_CONFIGURABLE | MEMBER_WRITABLE);
}

void SetHostCopy(QVObjectBase* host, const char* name, const RValue& value) {
    host->SetMemberValue(name, &value, MEMBER_ENUMERABLE | MEMBER_CONFIGURABLE | MEMBER_WRITABLE);
}

// "@@Dispose@@" of a script effect's host calls its "cleanup" member.
void DisposeScriptHost(RValue&, CInstance* self, CInstance*, int, RValue*) {
    // The self slot carries the host struct here, the reverse of the cast in
    // EffectsManager_CallHostMethod. A host without a callable "cleanup" is left alone.
    EffectsManager_CallHostMethod(reinterpret_cast<QVObjectBase*>(self), "cleanup", 0, nullptr);
}

// Runs the definition's script as a constructor through the object-making builtin and takes the
// resulting struct as host. Gives null when the script or builtin is not found or no struct comes
// back. The local value holding the struct ends on return, so the caller must root the host before
// allocating anything.
QVObjectBase* CreateScriptHost(const EffectDefinition* definition) {
    // A script id: the script's index above the scripts' base.
    const int32_t script = Script_FindIdByName(definition->target.c_str());
    if (script < 0) return nullptr;
    const int builtin = Code_Function_FindBuiltin("@@NewKXLObject@@");
    if (builtin < 0) return nullptr;
    RValue made, constructor = RValue(double(script));
    Builtin_Call(builtin, made, g_hiddenInstance, g_hiddenInstance, 1, &constructor);
    if (made.Kind() != VALUE_STRUCT || !made.pObj) return nullptr;
    QVObjectBase* host = made.pObj;
    // Only the writable flag is set, so unlike the parameter members this one is not enumerable.
    host->SetMemberObject("@@Dispose@@", JS_NewNativeFunction(DisposeScriptHost, 0, false), MEMBER_WRITABLE);
    return host;
}

// ---- Surface pool ----

struct PoolEntry {
    int32_t width = 0, height = 0, surface = -1;
    // The step in which the surface was handed back; it has meaning only while inUse is false.
    int32_t releaseStep = 0;
    bool inUse = false;
};
std::vector<PoolEntry> g_pool;
// Counts calls of EffectsManager_Step. Instance stamps and release steps are compared with it.
int32_t g_stepCounter = 0;

// The prototype of fx_get_parameters' structs, one per set of roots (a new
// game's roots get a new one).
QVObjectBase** ParameterPrototype() {
    static QVObjectBase* s_prototype = nullptr;
    static GCObjectContainer* s_rootedIn = nullptr;
    // The static pointer can outlive the roots it was made under. It is dropped when the container
    // was replaced, is null or no longer holds the prototype, since reusing it then would reach a
    // dead object. The address is returned so that InitNativeClass can fill in a new one.
    if (s_rootedIn != g_GCRootContainer || !g_GCRootContainer || !g_GCRootContainer->Contains(s_prototype))
        s_prototype = nullptr;
    s_rootedIn = g_GCRootContainer;
    return &s_prototype;
}

// A null room means the current one; the result is still null when there is no current room.
CRoom* RoomOrCurrent(CRoom* room) {
    return room ? room : static_cast<CRoom*>(g_pCurrentRoom);
}

}  // namespace

// ---- Definitions ----

const EffectParameter* EffectDefinition::Find(const char* parameterName) const {
    // Names are compared exactly, and with duplicates the first declared parameter wins.
    if (!parameterName) return nullptr;
    for (const EffectParameter& p : parameters)
        if (p.name == parameterName) return &p;
    return nullptr;
}

// The caller owns the result. Null means the text did not parse, while a JSON array, for instance,
// parses and gives a definition with its fields left at their defaults.
EffectDefinition* EffectDefinition_Parse(const char* text) {
    json_tokener* tokener = json_tokener_new();
    json_object* root = json_tokener_parse_ex(tokener, text ? text : "", int(text ? std::strlen(text) : 0));
    // Text that stops midway reports json_tokener_continue, which is not success and so counts as
    // a failure. The state has to be read before the tokener is freed.
    const bool failed = json_tokener_get_error(tokener) != json_tokener_success;
    json_tokener_free(tokener);
    if (failed || !root) {
        if (root) json_object_put(root);
        Error_Report("JSON parse error");
        return nullptr;
    }
    auto* definition = new EffectDefinition();
    if (json_object_is_type(root, json_type_object)) {
        if (const char* name = TextOf(root, "name")) definition->name = name;
        if (const char* name = TextOf(root, "displayname")) definition->displayName = name;
        const char* type = TextOf(root, "type");
        if (type && !std::strcmp(type, "filter")) definition->kind = EffectKind::Filter;
        if (type && !std::strcmp(type, "effect")) definition->kind = EffectKind::Script;
        // Needs name and kind settled first. A filter named "blur" looks for the shader
        // "blur_shader"; a script effect uses its own name as the script's name. An unknown type
        // also takes the shader form.
        definition->target = definition->kind == EffectKind::Script ? definition->name : definition->name + "_shader";
        json_object* parameters = Member(root, "parameters");
        if (parameters && json_object_is_type(parameters, json_type_array)) {
            for (size_t i = 0; i < json_object_array_length(parameters); ++i) {
                json_object* item = json_object_array_get_idx(parameters, i);
                // A malformed entry is logged and skipped, and the remaining parameters are still
                // read.
                if (!item || !json_object_is_type(item, json_type_object)) {
                    Log_Debug("Malformed parameter in filter/effect %s\n", definition->name.c_str());
                    continue;
                }
                definition->parameters.push_back(ParseParameter(item));
            }
        }
    }
    // Releases the whole tree; by now every text kept from it has been copied into the
    // definition's strings.
    json_object_put(root);
    return definition;
}

void FEDS_Load(const std::vector<EffectDefinitionSource>& definitions) {
    for (const EffectDefinitionSource& source : definitions) {
        EffectDefinition* definition = EffectDefinition_Parse(source.text);
        // The key is the name supplied with the source, not the "name" inside the JSON. A source
        // that fails to parse leaves an earlier definition of that name in place.
        if (definition) Definitions().Enter(source.name ? source.name : "", std::unique_ptr<EffectDefinition>(definition));
    }
}

// Tries three sources in turn: the definitions already entered, a global string variable called
// name plus "_info" holding JSON, and lastly a definition derived from the name alone. Whatever
// the last two produce is entered, so the next request ends at the map. The map keeps ownership of
// the result.
const EffectDefinition* EffectsManager_GetDefinition(const char* name) {
    if (!name) return nullptr;
    DefinitionMap& map = Definitions();
    auto found = map.byName.find(name);
    if (found != map.byName.end()) return found->second.get();

    const std::string infoName = std::string(name) + "_info";
    const int slot = g_QVObjectServices.findSlot(infoName.c_str());
    RValue* info = slot >= 0 && g_GlobalObject ? g_GlobalObject->FindMember(slot) : nullptr;
    if (info && info->Kind() == VALUE_STRING) {
        const char* text = info->CStrOrEmpty();
        Log_Debug("Info string found for filter/effect \"%s\":\n%s\n", name, text);
        if (EffectDefinition* definition = EffectDefinition_Parse(text))
            return map.Enter(name, std::unique_ptr<EffectDefinition>(definition));
        // A string that does not parse enters nothing, so each later request for this name parses
        // it and reports the error again.
        return nullptr;
    }

    // A derived definition has no parameters, so the parameter getters and setters find nothing
    // declared. Once entered it also hides an "_info" string that is set later.
    auto definition = std::make_unique<EffectDefinition>();
    definition->name = definition->displayName = name;
    // The prefix decides the kind: "_effect_rain" runs the script "_effect_rain", while
    // "_filter_blur", or a name with neither prefix, becomes a filter using "_filter_blur_shader"
    // or the like.
    if (StartsWith(name, "effect_") || StartsWith(name, "_effect_")) {
        definition->kind = EffectKind::Script;
        definition->target = name;
    } else {
        definition->kind = EffectKind::Filter;
        definition->target = std::string(name) + "_shader";
    }
    return map.Enter(name, std::move(definition));
}

void EffectsManager_ForgetDefinitions() {
    // Destroys the definitions still entered by name but keeps the retired ones. Instances hold
    // plain pointers to their definitions, so none made from a cleared definition may be used for
    // parameters afterwards.
    Definitions().byName.clear();
}

// ---- Instances ----

EffectInstance::EffectInstance(QVObjectBase* host, const EffectDefinition* definition, int32_t number)
    : QVObjectBase(0, VALUE_UNSET), m_pHost(host), m_pDefinition(definition), m_number(number) {
    // Value_IsEffectInstance relies on this tag, and EffectInstance_Of casts on the strength of
    // it.
    m_kind = OBJECT_KIND_EFFECT_INSTANCE;
    m_className = "EffectInstance";
    Register();
    // Tells the collector about the new reference from this object to its host.
    GC_WriteBarrier(this, host);
}

bool EffectInstance::Mark(uint32_t* bitmap, int bitmapSize) {
    if (!QVObjectBase::Mark(bitmap, bitmapSize)) return false;
    // The instance is what keeps its host reachable, so the host is queued for marking whenever
    // the base class goes ahead with this object.
    if (m_pHost) PushGrey(m_pHost, false);
    return true;
}

void EffectInstance::ClearWeakRefs() {
    // The accessors test the host for null, so from here on they treat the instance as having no
    // parameters or members.
    m_pHost = nullptr;
    QVObjectBase::ClearWeakRefs();
}

// Gives null when no host can be made, that is when the script or shader named by the definition
// is not found. Otherwise the defaults are written onto the host, so a new instance is ready to
// use without further set-up.
EffectInstance* EffectInstance_Create(const char* name) {
    const EffectDefinition* definition = EffectsManager_GetDefinition(name);
    if (!definition) return nullptr;
    QVObjectBase* host = nullptr;
    if (definition->kind == EffectKind::Script) {
        host = CreateScriptHost(definition);
    } else if (definition->kind == EffectKind::Filter) {
        const int32_t shader = Shader_Find(definition->target.c_str());
        if (shader >= 0) host = FilterHost_Create(definition, shader);
    }
    if (!host) return nullptr;
    // Until the instance refers to it, the host is reachable from nowhere else, and the
    // allocations below could let the collector take it.
    GCRootsScope keepHost(host);
    const int32_t number = g_instanceCounter;
    // Wraps by hand, since adding 1 to INT32_MAX would overflow: after 2147483647 comes 0.
    g_instanceCounter = g_instanceCounter == INT32_MAX ? 0 : g_instanceCounter + 1;
    auto* fx = new EffectInstance(host, definition, number);
    // A parameter without defaults gets no member here, so reading it gives null until something
    // sets it.
    for (const EffectParameter& p : definition->parameters)
        if (!p.name.empty() && p.defaults.present) SetHostValues(host, p.name, p.type, p.defaults, p.ValueCount());
    SetHostInt(host, kSingleLayer, 0);
    return fx;
}

bool Value_IsEffectInstance(const RValue& value) {
    return value.Kind() == VALUE_STRUCT && value.pObj && value.pObj->m_kind == OBJECT_KIND_EFFECT_INSTANCE;
}

EffectInstance* EffectInstance_Of(const RValue& value) {
    return Value_IsEffectInstance(value) ? static_cast<EffectInstance*>(value.pObj) : nullptr;
}

QVObjectBase* EffectsManager_GetHost(const RValue& value) {
    EffectInstance* fx = EffectInstance_Of(value);
    return fx ? fx->m_pHost : nullptr;
}

// Treats an unset member like a missing one. The pointer leads into the object's own storage, so
// it should not be kept across calls that may change the object.
RValue* EffectsManager_FindMember(QVObjectBase* object, const char* name) {
    if (!object || !name) return nullptr;
    const int slot = g_QVObjectServices.findSlot(name);
    RValue* member = slot < 0 ? nullptr : object->FindMember(slot);
    return member && member->Kind() != VALUE_UNSET ? member : nullptr;
}

void EffectsManager_CallHostMethod(QVObjectBase* host, const char* name, int argc, RValue* args) {
    if (!host) return;
    RValue* member = EffectsManager_FindMember(host, name);
    // A missing or uncallable member is passed over silently, so a host needs to define only the
    // methods it cares about.
    if (!member || member->Kind() != VALUE_STRUCT || !QVObjectBase::IsMethod(member->pObj)) return;
    // Works on a copy of the member, because the method may replace or remove that very member
    // while it runs. Its return value is dropped.
    RValue callable = *member, result;
    JS_CallValue(reinterpret_cast<CInstance*>(host), &result, &callable, argc, args);
}

// ---- Parameters ----

void EffectInstance_GetParameterNames(const EffectInstance* fx, RValue& result) {
    // Without parameters the result is left untouched rather than set to an empty array.
    if (!fx || !fx->m_pHost || !fx->m_pDefinition || fx->m_pDefinition->parameters.empty()) return;
    const std::vector<EffectParameter>& parameters = fx->m_pDefinition->parameters;
    RValue array;
    array.pArray = Array_New();
    array.flags = 0;
    array.kind = VALUE_ARRAY;
    for (int32_t i = int32_t(parameters.size()) - 1; i >= 0; --i) {
        RValue name;
        RValue_SetString(&name, parameters[size_t(i)].name.c_str());
        RValue_StoreArrayElement(&array, &name, nullptr, i);
    }
    result = array;
}

RValue* EffectInstance_GetParameter(const EffectInstance* fx, const char* name) {
    // Only declared names are answered; EffectInstance_GetMember reads any member of the host.
    if (!fx || !fx->m_pHost || !fx->m_pDefinition || !fx->m_pDefinition->Find(name)) return nullptr;
    return EffectsManager_FindMember(fx->m_pHost, name);
}

// Builds a new struct with one member for each declared parameter the host currently has.
// Assigning to its members does not change the effect; EffectInstance_SetParameters carries them
// back. A null effect still yields a struct, just without parameter members.
void EffectInstance_GetParameters(const EffectInstance* fx, RValue& result) {
    RValue made;
    JS_NewObject(&made);
    QVObjectBase* values = made.pObj;
    if (!values) return;
    QVObjectBase** prototype = ParameterPrototype();
    // Has to be read before InitNativeClass, which fills the prototype in. It keeps toString from
    // being added again on every call.
    const bool fresh = *prototype == nullptr;
    QVObjectBase::InitNativeClass(values, prototype, "EffectParameterObject", "[[EffectParameterObject]]", nullptr, 0);
    if (fresh && *prototype)
        (*prototype)->SetMemberObject("toString", JS_NewNativeFunction(Struct_ToString, 0, false),
                                      MEMBER_WRITABLE | MEMBER_CONFIGURABLE);
    if (fx && fx->m_pHost && fx->m_pDefinition) {
        for (const EffectParameter& p : fx->m_pDefinition->parameters) {
            RValue* member = EffectsManager_FindMember(fx->m_pHost, p.name.c_str());
            if (member) SetHostCopy(values, p.name.c_str(), *member);
        }
    }
    result = made;
}

// Refuses names the definition does not declare. The value is stored as given: it is neither
// converted to the declared type nor held to the minimum and maximum.
bool EffectInstance_SetParameter(EffectInstance* fx, const char* name, const RValue& value) {
    if (!fx || !fx->m_pHost || !fx->m_pDefinition || !fx->m_pDefinition->Find(name)) return false;
    SetHostCopy(fx->m_pHost, name, value);
    return true;
}

// Walks the declared parameters rather than the struct, so extra members are ignored and
// parameters missing from the struct keep their values. True means at least one was set.
bool EffectInstance_SetParameters(EffectInstance* fx, QVObjectBase* values) {
    if (!fx || !fx->m_pHost || !fx->m_pDefinition || !values) return false;
    bool any = false;
    for (const EffectParameter& p : fx->m_pDefinition->parameters) {
        RValue* member = EffectsManager_FindMember(values, p.name.c_str());
        if (!member || member->Kind() == VALUE_UNSET) continue;
        SetHostCopy(fx->m_pHost, p.name.c_str(), *member);
        any = true;
    }
    return any;
}

RValue* EffectInstance_GetMember(const EffectInstance* fx, const char* name) {
    return fx && fx->m_pHost ? EffectsManager_FindMember(fx->m_pHost, name) : nullptr;
}

void EffectInstance_SetSingleLayer(EffectInstance* fx, bool single) {
    if (fx && fx->m_pHost) SetHostInt(fx->m_pHost, kSingleLayer, single ? 1 : 0);
}

// ---- Rooms and layers ----

void EffectsManager_SetLayerFx(CRoom* room, CLayer* layer, const RValue& value) {
    Layer_SetEffect(room, layer, value);
}

// A layer gets its effect in one of two ways: from effect data stored with it, or, lacking that,
// from a name starting with "effect_" or "filter_". If the instance cannot be created the layer
// stays as it was.
void EffectsManager_SetupLayer(CRoom* room, CLayer* layer) {
    if (!layer) return;
    if (const CLayerEffectInfo* info = layer->m_pEffectInfo.get()) {
        EffectInstance* fx = EffectInstance_Create(info->type.c_str());
        if (!fx) return;
        RValue value;
        value.pObj = fx;
        value.flags = 0;
        value.kind = VALUE_STRUCT;
        // Attached before the values are written, so the layer already refers to the instance
        // while the arrays below are allocated.
        EffectsManager_SetLayerFx(room, layer, value);
        const EffectDefinition* definition = fx->m_pDefinition;
        for (const LayerEffectParam& param : info->params) {
            const EffectParameter* declared = definition->Find(param.name.c_str());
            // An undeclared parameter is taken as float, and a list of texts is read as sprite
            // names whatever the declaration says.
            EffectParamType type = declared ? declared->type : EffectParamType::Float;
            if (param.kind == LayerEffectParam::TEXTS) type = EffectParamType::Sampler;
            EffectValues values;
            values.present = true;
            values.texts = param.texts;
            for (float f : param.floats) values.numbers.push_back(double(f));
            // The count comes from the stored data, not from the declared size: four floats make
            // an array of four, a single one a plain real. These values replace the defaults set
            // at creation.
            const int32_t count = int32_t(type == EffectParamType::Sampler ? values.texts.size() : values.numbers.size());
            SetHostValues(fx->m_pHost, param.name, type, values, count);
        }
        SetHostInt(fx->m_pHost, kSingleLayer, info->affectsSingleLayer ? 1 : 0);
        return;
    }
    const char* name = layer->Name();
    // A layer called "filter_blur" asks for the definition "_filter_blur". A layer already
    // carrying an effect struct keeps it.
    if (!(StartsWith(name, "effect_") || StartsWith(name, "filter_")) || layer->m_effect.Kind() == VALUE_STRUCT) return;
    EffectInstance* fx = EffectInstance_Create((std::string("_") + name).c_str());
    if (!fx) return;
    RValue value;
    value.pObj = fx;
    value.flags = 0;
    value.kind = VALUE_STRUCT;
    EffectsManager_SetLayerFx(room, layer, value);
    SetHostInt(fx->m_pHost, kSingleLayer, 0);
}

void EffectsManager_InitRoomEffects(CRoom* (*roomAt)(int32_t index), int32_t roomCount) {
    if (g_roomEffectsReady) return;
    g_roomEffectsReady = true;
    if (g_hiddenInstance) GCRoots_RemovePermanent(g_hiddenInstance);
    // Has to exist before the loop, since creating a script effect for a layer passes it to the
    // constructor.
    g_hiddenInstance = new CInstance(0, 0, 0, g_InternalObjectIndex, false);
    GCRoots_AddPermanent(g_hiddenInstance);
    for (int32_t i = 0; i < roomCount; ++i) {
        CRoom* room = roomAt(i);
        if (!room) continue;
        for (CLayer* layer = Layer_First(room); layer; layer = layer->m_pNext) {
            const char* name = layer->Name();
            // Looks the definition up even for a layer that already has an effect, which
            // EffectsManager_SetupLayer would skip before reaching the lookup.
            if (!layer->m_pEffectInfo && (StartsWith(name, "effect_") || StartsWith(name, "filter_")))
                EffectsManager_GetDefinition((std::string("_") + name).c_str());
            EffectsManager_SetupLayer(room, layer);
        }
    }
}

void EffectsManager_CallLayerMethod(CRoom* room, const char* name, bool visibleOnly) {
    room = RoomOrCurrent(room);
    const std::vector<int32_t>* ids = Layer_EffectLayers(room);
    if (!ids) return;
    // A callback may change the list: walk a copy.
    const std::vector<int32_t> list = *ids;
    for (int32_t id : list) {
        // Looked up afresh by id on each turn, because an earlier callback may have removed the
        // layer.
        CLayer* layer = Layer_Find(room, id);
        if (!layer || (visibleOnly && !layer->m_visible)) continue;
        EffectsManager_CallHostMethod(EffectsManager_GetHost(layer->m_effect), name, 0, nullptr);
    }
}

// Steps the effects of one room, then trims the surface pool, then advances the counter. The pool
// comes after the callbacks, so a surface returned by one of them is still new when its age is
// checked.
void EffectsManager_Step(CRoom* room) {
    room = RoomOrCurrent(room);
    if (const std::vector<int32_t>* ids = Layer_EffectLayers(room)) {
        const std::vector<int32_t> list = *ids;
        for (int32_t id : list) {
            CLayer* layer = Layer_Find(room, id);
            if (!layer) continue;
            // Requests to switch an effect on or off take hold here, on hidden layers too, before
            // the test that decides whether the effect steps.
            layer->m_effectEnabled = layer->m_effectEnabledRequested;
            if (!layer->m_visible || !layer->m_effectEnabled || layer->m_effect.Kind() != VALUE_STRUCT) continue;
            EffectInstance* fx = EffectInstance_Of(layer->m_effect);
            // One instance may sit on several layers; the stamp lets its "step" run once for each
            // value of the counter.
            if (!fx || fx->m_stepStamp == g_stepCounter) continue;
            EffectsManager_CallHostMethod(fx->m_pHost, "step", 0, nullptr);
            fx->m_stepStamp = g_stepCounter;
        }
    }
    for (size_t i = 0; i < g_pool.size();) {
        PoolEntry& e = g_pool[i];
        // A returned surface lives on for a short while so it can be taken again. Returned at
        // counter 10, it is kept at 10 and 11 and freed at 12. An entry whose surface no longer
        // exists is dropped even when in use.
        const bool keep = (e.inUse || g_stepCounter - e.releaseStep <= 1) && GR_Surface_Exists(e.surface);
        if (keep) {
            ++i;
            continue;
        }
        if (GR_Surface_Exists(e.surface)) GR_Surface_Free(e.surface, true);
        // Fills the gap with the last entry instead of shifting the rest. The index stays put,
        // because the entry moved here has not been checked yet.
        e = g_pool.back();
        g_pool.pop_back();
    }
    ++g_stepCounter;
}

// Frees pooled surfaces even when still in use, so no effect may hold a surface id across this
// call. The step counter and instance numbers run on.
void EffectsManager_Cleanup(CRoom* (*roomAt)(int32_t index), int32_t roomCount) {
    for (int32_t i = 0; i < roomCount; ++i) {
        CRoom* room = roomAt(i);
        if (!room) continue;
        for (CLayer* layer = Layer_First(room); layer; layer = layer->m_pNext)
            if (layer->m_effect.Kind() != VALUE_UNDEFINED) Layer_SetEffect(room, layer, RValue());
    }
    if (g_hiddenInstance) GCRoots_RemovePermanent(g_hiddenInstance);
    g_hiddenInstance = nullptr;
    for (const PoolEntry& e : g_pool)
        if (GR_Surface_Exists(e.surface)) GR_Surface_Free(e.surface, true);
    g_pool.clear();
    g_roomEffectsReady = false;
}

// Only drops the pointers and records. It neither removes the permanent root nor frees a surface,
// unlike EffectsManager_Cleanup, so it fits only when those are already gone with their owners.
void EffectsManager_ForgetGame() {
    g_hiddenInstance = nullptr;
    g_pool.clear();
    g_roomEffectsReady = false;
}

// ---- Temporary surfaces ----

int32_t EffectsManager_TakeSurface(int32_t width, int32_t height) {
    for (PoolEntry& e : g_pool) {
        // Only an idle surface of exactly the same size is reused, and nothing here clears its old
        // pixels.
        if (e.inUse || e.width != width || e.height != height || !GR_Surface_Exists(e.surface)) continue;
        e.inUse = true;
        return e.surface;
    }
    const int32_t id = GR_Surface_Create(width, height, -1, SURFACE_RGBA8UNORM);
    // A failed creation leaves no entry behind. After success the caller must hand the id back, as
    // an entry in use is never freed for its age.
    if (id < 0) return -1;
    PoolEntry e;
    e.width = width, e.height = height, e.surface = id, e.inUse = true;
    g_pool.push_back(e);
    return id;
}

// An id the pool does not know is ignored without a message.
void EffectsManager_ReturnSurface(int32_t id) {
    for (PoolEntry& e : g_pool) {
        if (e.surface != id) continue;
        // A second return is logged and leaves the release step alone, so it does not prolong the
        // surface's stay in the pool.
        if (!e.inUse) {
            Log_Debug("Effects: returning a temporary surface that is not in use\n");
            return;
        }
        e.inUse = false;
        e.releaseStep = g_stepCounter;
        return;
    }
}

int32_t EffectsManager_PoolSize() {
    // Counts idle surfaces as well as those in use.
    return int32_t(g_pool.size());
}

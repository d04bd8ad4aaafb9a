// Layer effects: the definitions of the game data's filters and effects, the
// effect instances that layers and scripts hold, and the filter host that
// draws a layer (or everything drawn so far) through a filter's shader.
//
// An effect instance (object kind 22) owns a host: for a filter a FilterHost
// (object kind 21) whose members "layer_begin", "layer_end", "step" and the
// rest are native functions; for a script effect the struct its constructor
// script made. Either way the current parameter values are the host's members
// under the parameters' names, and "kxAffectsSingleLayerOnly" says whether the
// host captures only its own layer (1) or everything drawn into the target up
// to and including its layer (0).
//
// Invariants: a definition, once entered, lives until the program ends (an
// instance keeps a plain pointer to it); a filter's temporary surface exists
// only between its layer_begin and layer_end; pool surfaces unused for more
// than one step are freed by the next step.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "runtime/core/object.h"

class CRoom;
struct CLayer;
struct EffectDefinitionSource;
struct RValue;
struct Shader;

enum class EffectKind : int32_t { None = 0, Filter = 1, Script = 2 };
enum class EffectParamType : int32_t { Unknown = 0, Float = 1, Int = 2, Bool = 3, Sampler = 4 };

// A run of values of a parameter's type (numbers for float, int and bool;
// texts for samplers); absent when the definition gave none.
struct EffectValues {
    bool present = false;
    std::vector<double> numbers;
    std::vector<std::string> texts;
};

struct EffectParameter {
    std::string name, displayName;
    EffectParamType type = EffectParamType::Unknown;
    int32_t elements = 0;
    int32_t arraySize = 0;  // 0: not an array
    EffectValues defaults, minimum, maximum;
    bool repeat = false, filter = false;  // samplers only

    // Values the parameter holds: elements × max(array size, 1).
    int32_t ValueCount() const { return elements * (arraySize > 1 ? arraySize : 1); }
};

struct EffectDefinition {
    std::string name, displayName;
    std::string target;  // filter: its shader's name; script effect: its constructor script's
    EffectKind kind = EffectKind::None;
    std::vector<EffectParameter> parameters;

    const EffectParameter* Find(const char* parameterName) const;
};

class EffectInstance : public QVObjectBase {
public:
    EffectInstance(QVObjectBase* host, const EffectDefinition* definition, int32_t number);
    bool Mark(uint32_t* bitmap, int bitmapSize) override;
    void ClearWeakRefs() override;

    QVObjectBase* m_pHost = nullptr;
    const EffectDefinition* m_pDefinition = nullptr;
    int32_t m_number = 0;
    int32_t m_stepStamp = -1;
};

// ---- Definitions ----
// Parses a definition text; raises "JSON parse error" and gives null when the
// text is not JSON. A top level that is not an object gives an empty definition.
EffectDefinition* EffectDefinition_Parse(const char* text);
void FEDS_Load(const std::vector<EffectDefinitionSource>& definitions);
// The definition of that name: entered, read from a global "<name>_info"
// text, or made by default from the name's prefix.
const EffectDefinition* EffectsManager_GetDefinition(const char* name);
// Forgets every definition (between test runs; the program keeps them).
void EffectsManager_ForgetDefinitions();

// ---- Instances ----
// A new instance of the named effect; null when its kind is neither filter
// nor script effect, or its shader or constructor script is missing.
EffectInstance* EffectInstance_Create(const char* name);
bool Value_IsEffectInstance(const RValue& value);
EffectInstance* EffectInstance_Of(const RValue& value);
// The host of a value that is an effect instance, else null.
QVObjectBase* EffectsManager_GetHost(const RValue& value);
// An object's own member of that name, without adding one (null: none or unset).
RValue* EffectsManager_FindMember(QVObjectBase* object, const char* name);
// Calls the host's member of that name when it is a function, with the host as self.
void EffectsManager_CallHostMethod(QVObjectBase* host, const char* name, int argc, RValue* args);

// Parameters: addressed by the definition's names; others are ignored.
void EffectInstance_GetParameterNames(const EffectInstance* fx, RValue& result);
RValue* EffectInstance_GetParameter(const EffectInstance* fx, const char* name);
void EffectInstance_GetParameters(const EffectInstance* fx, RValue& result);
bool EffectInstance_SetParameter(EffectInstance* fx, const char* name, const RValue& value);
bool EffectInstance_SetParameters(EffectInstance* fx, QVObjectBase* values);
RValue* EffectInstance_GetMember(const EffectInstance* fx, const char* name);
// "kxAffectsSingleLayerOnly" as a 32-bit integer 0 or 1.
void EffectInstance_SetSingleLayer(EffectInstance* fx, bool single);

// ---- Rooms and layers ----
// Once, before the first room: the layer effects of every room.
void EffectsManager_InitRoomEffects(CRoom* (*roomAt)(int32_t index), int32_t roomCount);
void EffectsManager_SetupLayer(CRoom* room, CLayer* layer);
void EffectsManager_SetLayerFx(CRoom* room, CLayer* layer, const RValue& value);
// Calls that member of every effect-layer's host in the room (null: the current room).
void EffectsManager_CallLayerMethod(CRoom* room, const char* name, bool visibleOnly);
// The per-step pass: pending enable flags, each instance's "step" once, pool upkeep.
void EffectsManager_Step(CRoom* room);
// Game end: every layer's effect cleared and the surface pool freed.
void EffectsManager_Cleanup(CRoom* (*roomAt)(int32_t index), int32_t roomCount);
// What a game left that ended without that cleanup (a missing shut-down
// function stops the game's end before it) is forgotten, never freed: the
// hidden instance went with that run's roots and the pool's surfaces with its
// device, so the next game sets up its rooms' effects afresh.
void EffectsManager_ForgetGame();

// ---- Temporary surfaces ----
int32_t EffectsManager_TakeSurface(int32_t width, int32_t height);
void EffectsManager_ReturnSurface(int32_t id);
int32_t EffectsManager_PoolSize();

// ---- The filter host (filter_host.cpp) ----
QVObjectBase* FilterHost_Create(const EffectDefinition* definition, int32_t shaderIndex);

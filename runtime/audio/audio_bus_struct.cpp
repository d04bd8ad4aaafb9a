/*
 * Presents mixer buses to scripts as garbage-collected structs with the properties bypass, gain
 * and effects. Property accessors recover the struct from `self` and pass its bus id through the
 * bridge, so bypass and gain live in the mixer and are not cached. Effects are held twice: the
 * struct's slots keep the script objects reachable, while the mixer's slots hold instances made
 * from them, and BindSlot changes both together. Created buses are found by id in a table until
 * the collector clears them; the main bus is kept apart as a permanent root.
 */
#include "runtime/audio/audio_bus_struct.h"

#include <unordered_map>

#include "runtime/audio/audio_bus_bridge.h"
#include "runtime/audio/audio_effect_struct.h"
#include "runtime/audio/audio_front.h"
#include "runtime/core/array.h"
#include "runtime/core/convert.h"
#include "runtime/core/error_report.h"
#include "runtime/core/gc_hooks.h"
#include "runtime/core/value.h"
#include "runtime/script/builtin_results.h"

namespace {

constexpr int32_t kSlots = 8;

// Created buses by id. The main bus, id 0, is not entered. The pointers do not keep a struct
// alive: ClearWeakRefs takes the entry out when the struct goes.
std::unordered_map<int32_t, AudioBusStruct*> s_table;
AudioBusStruct* s_mainBus = nullptr;
GCObjectContainer* s_mainBusRootedIn = nullptr;
QVObjectBase* s_prototype = nullptr;
GCObjectContainer* s_prototypeRootedIn = nullptr;

AudioBusStruct* Self(CInstance* self) {
    return static_cast<AudioBusStruct*>(reinterpret_cast<QVObjectBase*>(self));
}

// A null argument means the property was accessed as a whole.
int32_t IndexOf(RValue* value) {
    return value ? int32_t(value->v64) : ARRAY_INDEX_NONE;
}

// True when the access may go on. Otherwise the error is reported and the accessor returns its
// result as it was.
bool NoIndex(RValue* index) {
    if (IndexOf(index) == ARRAY_INDEX_NONE) return true;
    Error_Report("trying to index a property which is not an array");
    return false;
}

// The old contents are released first, because overwriting pObj would lose the only handle to a
// heap value.
void SetStruct(RValue& value, QVObjectBase* object) {
    value.ReleaseIfHeap();
    if (!object) {
        value.SetUndefined();
        return;
    }
    value.pObj = object;
    value.flags = 0;
    value.kind = VALUE_STRUCT;
}

RValue& GetBypass(CInstance* self, CInstance*, RValue& result, int, RValue** args) {
    if (NoIndex(args[0])) result = Audio_BusGetParam(Self(self), 0) != 0.0;
    return result;
}

RValue& SetBypass(CInstance* self, CInstance*, RValue& result, int, RValue** args) {
    // Setters receive the value in args[0] and the index in args[1]; getters receive the index in
    // args[0].
    if (NoIndex(args[1])) Audio_BusSetParam(Self(self), 0, RValue_ToBool(args[0]) ? 1.0 : 0.0);
    return result;
}

RValue& GetGain(CInstance* self, CInstance*, RValue& result, int, RValue** args) {
    if (NoIndex(args[0])) result = Audio_BusGetParam(Self(self), 1);
    return result;
}

RValue& SetGain(CInstance* self, CInstance*, RValue& result, int, RValue** args) {
    if (!NoIndex(args[1])) return result;
    const RValue* value = args[0];
    Audio_BusSetParam(Self(self), 1, value->Kind() == VALUE_NUMBER ? value->val : RValue_ToReal(value));
    return result;
}

// Whole: a new array of the eight slots; by index: one slot, undefined for a
// negative index, an error past the end.
RValue& GetEffects(CInstance* self, CInstance*, RValue& result, int, RValue** args) {
    AudioBusStruct* bus = Self(self);
    const int32_t index = IndexOf(args[0]);
    if (index == ARRAY_INDEX_NONE) {
        RValue list;
        list.pArray = Array_New();
        list.flags = 0;
        list.kind = VALUE_ARRAY;
        // Filling starts at index 7, so the first store already reaches the full length and the
        // later ones need no growth.
        for (int32_t i = kSlots - 1; i >= 0; --i) {
            RValue element;
            SetStruct(element, bus->m_slots[i]);
            RValue_SetArrayElement(&list, &element, nullptr, i);
        }
        result = list;
    } else if (index >= kSlots) {
        Error_Report("Invalid index %d for array of size %d.", int(index), int(kSlots));
    } else if (index < 0) {
        result.SetUndefined();
    } else {
        SetStruct(result, bus->m_slots[index]);
    }
    return result;
}

RValue& SetEffects(CInstance* self, CInstance*, RValue& result, int, RValue** args) {
    AudioBusStruct* bus = Self(self);
    const int32_t index = IndexOf(args[1]);
    const RValue* value = args[0];
    if (index == ARRAY_INDEX_NONE) {
        Error_Report("Cannot overwrite Struct.AudioBus.effects - access elements by index.");
        return result;
    }
    if (index >= kSlots) {
        Error_Report("Invalid index %d for array of size %d.", int(index), int(kSlots));
        return result;
    }
    if (index < 0) return result;
    // Undefined empties the slot; a value of any other type is reported and leaves the slot as it
    // was.
    if (AudioEffectStruct* effect = AudioEffectStruct_Of(*value)) bus->BindSlot(index, effect);
    else if (value->Kind() == VALUE_UNDEFINED) bus->BindSlot(index, nullptr);
    else Error_Report("Elements in AudioBus.effects must be either of type Struct.AudioEffect or undefined.");
    return result;
}

const QVObjectBase::NativeClassProperty kProperties[] = {
    {"bypass", GetBypass, SetBypass},
    {"gain", GetGain, SetGain},
    {"effects", GetEffects, SetEffects},
};

// The prototype belongs to the roots it was made in (a game's); the roots of
// a new game get a new one.
QVObjectBase** PrototypeHolder() {
    // Comparing container addresses is not enough, since a new container may reuse an old address;
    // Contains settles whether the prototype is still rooted.
    if (s_prototypeRootedIn != g_GCRootContainer || !g_GCRootContainer || !g_GCRootContainer->Contains(s_prototype))
        s_prototype = nullptr;
    s_prototypeRootedIn = g_GCRootContainer;
    return &s_prototype;
}

}  // namespace

// The kind set here is what AudioBusStruct_Of tests. The constructor does not enter the bus in
// s_table; Audio_BusCreate does that.
AudioBusStruct::AudioBusStruct(int32_t busId) : QVObjectBase(0, VALUE_UNSET), m_busId(busId) {
    m_kind = OBJECT_KIND_AUDIO_BUS;
    Register();
    InitNativeClass(this, PrototypeHolder(), "AudioBus", "AudioBusPrototype", kProperties,
                    int(sizeof kProperties / sizeof kProperties[0]));
}

AudioBusStruct::~AudioBusStruct() = default;

// Slots are pushed only when the base call returns true. Without the push, an effect referenced by
// nothing but this bus could be collected while still in its slot.
bool AudioBusStruct::Mark(uint32_t* bitmap, int bitmapSize) {
    if (!QVObjectBase::Mark(bitmap, bitmapSize)) return false;
    for (AudioEffectStruct* effect : m_slots)
        if (effect) PushGrey(effect, false);
    return true;
}

// The mixer bus is destroyed only if the table still maps the id to this struct. The main bus
// therefore never destroys the master, and a struct left from before Audio_BusTableReset cannot
// destroy a bus that now has the same id.
void AudioBusStruct::ClearWeakRefs() {
    QVObjectBase::ClearWeakRefs();
    auto it = s_table.find(m_busId);
    if (it == s_table.end() || it->second != this) return;
    s_table.erase(it);
    AudioBridge_DestroyBus(m_busId);
}

// Replaces a slot in both places. If slot 2 holds mixer instance 5, taking it empties the mixer
// slot and returns 5, the old effect struct drops 5, and then the new effect's instance goes in.
// The old struct must be told before m_slots is overwritten, as that is where it is found.
void AudioBusStruct::BindSlot(int32_t slot, AudioEffectStruct* effect) {
    if (slot < 0 || slot >= kSlots) return;
    const int32_t previous = AudioBridge_TakeBusEffect(m_busId, slot);
    if (previous != -1 && m_slots[slot]) m_slots[slot]->DropInstance(previous);
    m_slots[slot] = effect;
    if (!effect) return;
    // Tells the collector about the new reference, which it could miss if this bus was already
    // marked in the current cycle.
    GC_WriteBarrier(this, effect);
    AudioBridge_SetBusEffect(m_busId, slot, effect->CreateMixerInstance());
}

AudioBusStruct* Audio_BusCreate() {
    if (!Audio_IsOn()) return nullptr;
    const int32_t id = AudioBridge_CreateBus();
    if (id < 0) return nullptr;
    auto* bus = new AudioBusStruct(id);
    s_table[id] = bus;
    return bus;
}

AudioBusStruct* Audio_MainBus() {
    if (!Audio_IsOn() || !g_GCRootContainer) return nullptr;
    // The cached struct is reused only while the current root container still holds it; otherwise
    // a new one is made for id 0 and rooted permanently.
    if (s_mainBus && s_mainBusRootedIn == g_GCRootContainer && g_GCRootContainer->Contains(s_mainBus)) return s_mainBus;
    s_mainBus = new AudioBusStruct(0);
    s_mainBusRootedIn = g_GCRootContainer;
    GCRoots_AddPermanent(s_mainBus);
    return s_mainBus;
}

AudioBusStruct* Audio_FindBusStruct(int32_t busId) {
    if (busId == 0) return Audio_MainBus();
    auto it = s_table.find(busId);
    return it == s_table.end() ? nullptr : it->second;
}

double Audio_BusGetParam(const AudioBusStruct* bus, int32_t which) {
    // Zero is also the answer for an unknown `which`, since the bridge then leaves this value
    // alone.
    double value = 0.0;
    if (!Audio_IsOn() || !bus || AudioBridge_GetBusParam(bus->m_busId, which, &value) != 0) return 0.0;
    return value;
}

void Audio_BusSetParam(const AudioBusStruct* bus, int32_t which, double value) {
    if (Audio_IsOn() && bus) AudioBridge_SetBusParam(bus->m_busId, which, value);
}

std::vector<int32_t> Audio_BusGetEmitters(const AudioBusStruct* bus) {
    if (!Audio_IsOn() || !bus) return {};
    return AudioBridge_BusEmitters(bus->m_busId);
}

void Audio_BusClearEmitters(const AudioBusStruct* bus) {
    if (Audio_IsOn() && bus) AudioBridge_ClearBusEmitters(bus->m_busId);
}

// The kind check is what makes the static_cast valid; any other value gives null.
AudioBusStruct* AudioBusStruct_Of(const RValue& value) {
    if (value.Kind() != VALUE_STRUCT || !value.pObj || value.pObj->m_kind != OBJECT_KIND_AUDIO_BUS) return nullptr;
    return static_cast<AudioBusStruct*>(value.pObj);
}

// Only forgets the pointers: no struct or mixer bus is destroyed here, and structs collected later
// find no entry of their own.
void Audio_BusTableReset() {
    s_table.clear();
    s_mainBus = nullptr;
    s_mainBusRootedIn = nullptr;
}

bool Audio_GetMainBusVariable(CInstance*, int, RValue* result) {
    AudioBusStruct* bus = Audio_MainBus();
    if (!bus) return BuiltinResult_Undefined(result);
    return BuiltinResult_Struct(result, bus);
}

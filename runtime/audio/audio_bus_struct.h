// The script side of mixer buses: a collected "AudioBus" struct (object kind
// 26) per engine bus. It owns nothing of the mixing: it holds the engine's
// bus id and forwards "bypass", "gain" and "effects" to the bus graph, which
// runs the effects on the device thread. Its eight slots hold effect structs;
// each binding asks the effect struct for a DSP instance of its own.
//
// The bus table answers audio_emitter_get_bus. It holds its buses weakly, as
// a weak reference would: a bus the collector finds unreachable leaves the
// table when the collector clears its weak references (main thread), and its
// engine bus goes then, its emitters back to the main bus.
#pragma once

#include <cstdint>
#include <vector>

#include "runtime/core/object.h"

class AudioEffectStruct;

class AudioBusStruct : public QVObjectBase {
public:
    explicit AudioBusStruct(int32_t busId);
    ~AudioBusStruct() override;
    bool Mark(uint32_t* bitmap, int bitmapSize) override;
    void ClearWeakRefs() override;

    // Takes the engine slot's instance out (its struct drops it), then binds
    // `effect` (null: the slot stays empty).
    void BindSlot(int32_t slot, AudioEffectStruct* effect);

    int32_t m_busId;
    AudioEffectStruct* m_slots[8] = {};
};

// A new bus struct with a new engine bus; null when audio is off.
AudioBusStruct* Audio_BusCreate();
// The main bus's struct, made on first use for the running game (a permanent
// root); null when audio is off.
AudioBusStruct* Audio_MainBus();
// The bus struct of an engine bus id (the main bus for 0), or null.
AudioBusStruct* Audio_FindBusStruct(int32_t busId);
// which 0: bypass (1 or 0), 1: gain; 0 with audio off or an unknown bus.
double Audio_BusGetParam(const AudioBusStruct* bus, int32_t which);
void Audio_BusSetParam(const AudioBusStruct* bus, int32_t which, double value);
std::vector<int32_t> Audio_BusGetEmitters(const AudioBusStruct* bus);
void Audio_BusClearEmitters(const AudioBusStruct* bus);
// The bus struct a value holds, else null.
AudioBusStruct* AudioBusStruct_Of(const RValue& value);
// The engine went away (or comes up new): the table and the main bus forget
// what they held, so no stale struct names a new engine's bus.
void Audio_BusTableReset();
// The getter of the builtin variable audio_bus_main.
bool Audio_GetMainBusVariable(CInstance* self, int arrayIndex, RValue* result);

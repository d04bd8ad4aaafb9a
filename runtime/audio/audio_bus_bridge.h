// The thin calls through which the script side's buses and effects reach the
// bus graph. Buses and effects are named by the integer ids the graph hands
// out; every call looks its id up first and answers as written beside it when
// the id names nothing, printing nothing. Main thread only: the graph takes
// its own lock against the mixer.
#pragma once

#include <cstdint>
#include <vector>

int32_t AudioBridge_CreateBus();
// Nothing for bus 0 (the master) or an unknown bus; the bus's emitters go back
// to the master.
void AudioBridge_DestroyBus(int32_t bus);
// which 0: bypass as 0 or 1, which 1: gain. 1 when the bus is unknown, else 0.
int32_t AudioBridge_GetBusParam(int32_t bus, int32_t which, double* out);
// which 0: bypass = value is not 0 (NaN counts as not 0); which 1: the gain.
void AudioBridge_SetBusParam(int32_t bus, int32_t which, double value);
// 1 when the effect id names no effect; else 0 (the slot of a known bus takes it).
int32_t AudioBridge_SetBusEffect(int32_t bus, int32_t slot, int32_t effect);
// Empties the slot; the id of the effect that was there, -1 when the slot was
// empty or the bus is unknown.
int32_t AudioBridge_TakeBusEffect(int32_t bus, int32_t slot);
// A DSP effect of a type from a parameter array; its id, -1 for none.
int32_t AudioBridge_CreateEffect(int32_t type, const double* parameters);
// The graph lets go of the effect; a slot that holds it keeps it alive.
void AudioBridge_DestroyEffect(int32_t effect);
void AudioBridge_SetEffectParam(int32_t effect, int32_t index, float value);
// Band `index` of an EQ effect becomes the component effect.
void AudioBridge_SetEffectComponent(int32_t effect, int32_t index, int32_t component);
// The indices of the emitters routed to a bus, in routing order.
std::vector<int32_t> AudioBridge_BusEmitters(int32_t bus);
// Every emitter of a bus goes back to the master (nothing for the master).
void AudioBridge_ClearBusEmitters(int32_t bus);

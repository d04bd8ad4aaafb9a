// The script side of audio effects: a collected struct (object kind 27) per
// effect a script makes with audio_effect_create. Its members are the
// effect's parameters: a read gives the stored value, a write clamps it to the
// parameter's range, stores it and hands it to every mixer instance made from
// the struct. The struct does no audio work; each time a bus slot takes it, it
// asks the bus graph for a new DSP effect built from its current parameters
// and remembers that instance's id, so one struct may sit in several slots of
// several buses and every later change reaches all of them.
#pragma once

#include <cstdint>
#include <vector>

#include "runtime/core/object.h"

struct AudioEffectParamInfo {
    const char* name;
    float minimum;
    float maximum;
    float defaultValue;
    uint8_t integer;  // 1: the stored value is rounded down
};

class AudioEffectStruct : public QVObjectBase {
public:
    explicit AudioEffectStruct(int32_t type);
    ~AudioEffectStruct() override;
    // The collector lets go of the struct here, on the main thread, before it
    // is deleted (perhaps on its own thread): the instances leave the graph's
    // effect map now. A slot that holds one keeps it until the slot lets go.
    void ClearWeakRefs() override;

    // A new DSP effect from the current parameters; its id (kept), or -1.
    virtual int32_t CreateMixerInstance();
    // Clamps, stores and hands on parameter `index`.
    virtual void SetParam(int32_t index, float value);
    const AudioEffectParamInfo* GetParamTable(int32_t* count) const;
    // A bus slot let go of an instance made from this struct.
    virtual void DropInstance(int32_t id);

    int32_t m_type;
    std::vector<double> m_params;
    std::vector<int32_t> m_instances;
};

// The EQ: a bypass of its own and eight band structs, each an effect struct
// of its own class, whose instances the EQ's instance runs in series.
class EQEffectStruct : public AudioEffectStruct {
public:
    EQEffectStruct();
    bool Mark(uint32_t* bitmap, int bitmapSize) override;
    int32_t CreateMixerInstance() override;
    void DropInstance(int32_t id) override;

    AudioEffectStruct* m_bands[8] = {};
    // The band instances made for each EQ instance, so they go with it.
    std::vector<std::pair<int32_t, std::vector<int32_t>>> m_bandInstances;
};

// A new effect struct of a type (0-11) with options (may be null: none); null
// when audio is off or the type is unknown.
AudioEffectStruct* Audio_EffectCreate(int32_t type, QVObjectBase* options);
// The effect struct a value holds, else null.
AudioEffectStruct* AudioEffectStruct_Of(const RValue& value);
// The names of the EQ's bands in band order.
extern const char* const kAudioEqBandNames[8];

/*
 * Describes each effect type by a table of parameters and builds script structs from those tables.
 * Creation and script writes meet in SetParam, which limits a value, stores it in m_params and
 * passes the change over the audio bridge to the ids in m_instances. The script accessors are
 * bound from the same tables, so a row's position is also its index in m_params, in the accessor
 * arrays and in the bridge calls. The EQ differs: its table holds the bypass alone, and its other
 * settings live in eight band structs whose instances it creates and drops with its own.
 */
#include "runtime/audio/audio_effect_struct.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "runtime/audio/audio_bus_bridge.h"
#include "runtime/audio/audio_effect.h"
#include "runtime/audio/audio_effect_classes.h"
#include "runtime/audio/audio_front.h"
#include "runtime/audio/audio_options.h"
#include "runtime/core/convert.h"
#include "runtime/core/error_report.h"
#include "runtime/core/gc_hooks.h"
#include "runtime/core/value.h"

namespace {

constexpr float kMax = 3.4028235e38f;

// Index 0 of every table is the bypass flag.
#define BYPASS {"bypass", 0, 1, 0, 1}
const AudioEffectParamInfo kBitcrusher[] = {
    BYPASS, {"gain", 0, kMax, 1, 0}, {"factor", 1, 100, 20, 1}, {"resolution", 2, 16, 8, 1}, {"mix", 0, 1, 0.8f, 0}};
const AudioEffectParamInfo kDelay[] = {BYPASS, {"time", 0, 5, 0.2f, 0}, {"feedback", 0, 1, 0.5f, 0}, {"mix", 0, 1, 0.35f, 0}};
const AudioEffectParamInfo kGain[] = {BYPASS, {"gain", 0, kMax, 0.5f, 0}};
const AudioEffectParamInfo kHPF2[] = {BYPASS, {"cutoff", 10, 20000, 1500, 0}, {"q", 1, 100, 1.5f, 0}};
const AudioEffectParamInfo kLPF2[] = {BYPASS, {"cutoff", 10, 20000, 500, 0}, {"q", 1, 100, 1.5f, 0}};
const AudioEffectParamInfo kReverb1[] = {BYPASS, {"size", 0, 1, 0.7f, 0}, {"damp", 0, 1, 0.1f, 0}, {"mix", 0, 1, 0.35f, 0}};
const AudioEffectParamInfo kTremolo[] = {
    BYPASS, {"rate", 0, 20, 5, 0}, {"intensity", 0, 1, 1, 0}, {"offset", 0, 1, 0, 0}, {"shape", 0, 4, 0, 1}};
// Gain is linear: the default 0.01 is -40 dB and the minimum 0.000001 is -120 dB. The minimum
// stays above zero because the peak formulas divide by the root of the gain.
const AudioEffectParamInfo kPeakEQ[] = {
    BYPASS, {"freq", 10, 20000, 1500, 0}, {"q", 1, 100, 1, 0}, {"gain", 0.000001f, kMax, 0.01f, 0}};
const AudioEffectParamInfo kHiShelf[] = {
    BYPASS, {"freq", 10, 20000, 5000, 0}, {"q", 1, 100, 1, 0}, {"gain", 0.000001f, kMax, 0.01f, 0}};
const AudioEffectParamInfo kLoShelf[] = {
    BYPASS, {"freq", 10, 20000, 500, 0}, {"q", 1, 100, 1, 0}, {"gain", 0.000001f, kMax, 0.01f, 0}};
const AudioEffectParamInfo kEQ[] = {BYPASS};
const AudioEffectParamInfo kCompressor[] = {BYPASS,
                                            {"ingain", 0, kMax, 1, 0},
                                            {"threshold", 0.001f, 1, 0.125f, 0},
                                            {"ratio", 1, kMax, 4, 0},
                                            {"attack", 0.001f, 0.1f, 0.05f, 0},
                                            {"release", 0.01f, 1, 0.25f, 0},
                                            {"outgain", 0, kMax, 1, 0}};
#undef BYPASS

struct TypeInfo {
    const char* className;
    const char* prototypeName;
    const AudioEffectParamInfo* table;
    int32_t count;
};
#define TYPE(name, table) {name, name "Prototype", table, int32_t(sizeof table / sizeof table[0])}
// Indexed by the type number, so the rows must stay in the order of AudioEffectType. The counts
// come from the table sizes, so a new parameter row needs no count changed here.
const TypeInfo kTypes[AUDIO_EFFECT_TYPE_COUNT] = {
    TYPE("BitcrusherEffect", kBitcrusher), TYPE("DelayEffect", kDelay),     TYPE("GainEffect", kGain),
    TYPE("HPF2Effect", kHPF2),             TYPE("LPF2Effect", kLPF2),       TYPE("Reverb1Effect", kReverb1),
    TYPE("TremoloEffect", kTremolo),       TYPE("PeakEQEffect", kPeakEQ),   TYPE("HiShelfEffect", kHiShelf),
    TYPE("LoShelfEffect", kLoShelf),       TYPE("EQEffect", kEQ),           TYPE("CompressorEffect", kCompressor),
};
#undef TYPE

bool IsFilter(int32_t type) {
    switch (AudioEffectType(type)) {
        case AudioEffectType::HPF2:
        case AudioEffectType::LPF2:
        case AudioEffectType::PeakEQ:
        case AudioEffectType::HiShelf:
        case AudioEffectType::LoShelf: return true;
        default: return false;
    }
}

// There is no check of the object's kind: the accessors are bound through Properties to effect
// prototypes, and self is taken to be one of their structs.
AudioEffectStruct* Self(CInstance* self) {
    return static_cast<AudioEffectStruct*>(reinterpret_cast<QVObjectBase*>(self));
}

// Tells whether a property was used without an array index. With an index it reports an error, and
// the accessors leave the result or the parameter as it was. Getters pass args[0] and setters
// args[1], since a setter's args[0] is the new value.
bool NoIndex(RValue* index) {
    if (!index || int32_t(index->v64) == ARRAY_INDEX_NONE) return true;
    Error_Report("trying to index a property which is not an array");
    return false;
}

// Numbers as they are; any other kind through the real conversion.
double NumberOf(const RValue* value) {
    return value->Kind() == VALUE_NUMBER ? value->val : RValue_ToReal(value);
}

RValue& GetType(CInstance* self, CInstance*, RValue& result, int, RValue** args) {
    if (NoIndex(args[0])) {
        // The fields are written by hand, so a heap value held by the result has to be released
        // first or it would leak.
        result.ReleaseIfHeap();
        result.kind = VALUE_INT32;
        result.v32 = Self(self)->m_type;
    }
    return result;
}

RValue& GetBypass(CInstance* self, CInstance*, RValue& result, int, RValue** args) {
    if (NoIndex(args[0])) result = Self(self)->m_params[0] != 0.0;
    return result;
}

RValue& SetBypass(CInstance* self, CInstance*, RValue& result, int, RValue** args) {
    if (NoIndex(args[1])) Self(self)->SetParam(0, RValue_ToBool(args[0]) ? 1.0f : 0.0f);
    return result;
}

// The accessor signature has no room for a parameter index, so each index gets a function of its
// own through the template.
template <int32_t I>
RValue& GetParam(CInstance* self, CInstance*, RValue& result, int, RValue** args) {
    AudioEffectStruct* effect = Self(self);
    if (NoIndex(args[0]) && I < int32_t(effect->m_params.size())) result = effect->m_params[I];
    return result;
}

template <int32_t I>
RValue& SetParam(CInstance* self, CInstance*, RValue& result, int, RValue** args) {
    if (NoIndex(args[1])) Self(self)->SetParam(I, float(NumberOf(args[0])));
    return result;
}

template <int32_t I>
RValue& GetBand(CInstance* self, CInstance*, RValue& result, int, RValue** args) {
    // Properties binds these getters for the EQ type only, which is what makes this cast valid.
    auto* eq = static_cast<EQEffectStruct*>(Self(self));
    if (!NoIndex(args[0])) return result;
    if (QVObjectBase* band = eq->m_bands[I]) {
        result.ReleaseIfHeap();
        result.pObj = band;
        result.flags = 0;
        result.kind = VALUE_STRUCT;
    } else {
        result.SetUndefined();
    }
    return result;
}

// Indexed by table row; row 0 is null because bypass has accessors of its own. Seven entries fit
// the longest table, the compressor's with rows 0 to 6, so a table with an eighth row needs one
// more entry in both arrays.
constexpr NativeScriptFn kGetters[] = {nullptr, GetParam<1>, GetParam<2>, GetParam<3>, GetParam<4>, GetParam<5>, GetParam<6>};
constexpr NativeScriptFn kSetters[] = {nullptr, SetParam<1>, SetParam<2>, SetParam<3>, SetParam<4>, SetParam<5>, SetParam<6>};
constexpr NativeScriptFn kBandGetters[] = {GetBand<0>, GetBand<1>, GetBand<2>, GetBand<3>,
                                           GetBand<4>, GetBand<5>, GetBand<6>, GetBand<7>};

// The native properties of a type's prototype: "type", "bypass", then the
// parameters by name (the EQ: its bands, read only).
const std::vector<QVObjectBase::NativeClassProperty>& Properties(int32_t type) {
    static std::vector<QVObjectBase::NativeClassProperty> s_properties[AUDIO_EFFECT_TYPE_COUNT];
    std::vector<QVObjectBase::NativeClassProperty>& list = s_properties[type];
    // Each list is filled once and then left alone, so its data pointer stays good for
    // InitNativeClass. "type" is in every list, so an empty one means not built yet.
    if (!list.empty()) return list;
    list.push_back({"type", GetType, nullptr});
    list.push_back({"bypass", GetBypass, SetBypass});
    if (AudioEffectType(type) == AudioEffectType::EQ) {
        for (int32_t i = 0; i < 8; ++i) list.push_back({kAudioEqBandNames[i], kBandGetters[i], nullptr});
    } else {
        for (int32_t i = 1; i < kTypes[type].count; ++i)
            list.push_back({kTypes[type].table[i].name, kGetters[i], kSetters[i]});
    }
    return list;
}

// One prototype per type, belonging to the roots it was made in (a game's):
// the roots of a new game get new ones.
QVObjectBase** PrototypeHolder(int32_t type) {
    static QVObjectBase* s_prototypes[AUDIO_EFFECT_TYPE_COUNT] = {};
    static GCObjectContainer* s_rootedIn[AUDIO_EFFECT_TYPE_COUNT] = {};
    QVObjectBase*& prototype = s_prototypes[type];
    // A prototype is reused only while the root container it was noted with is the current one and
    // still contains it. Otherwise the entry is cleared, as the object may have been collected.
    if (s_rootedIn[type] != g_GCRootContainer || !g_GCRootContainer || !g_GCRootContainer->Contains(prototype))
        prototype = nullptr;
    s_rootedIn[type] = g_GCRootContainer;
    return &prototype;
}

AudioEffectStruct* NewStruct(int32_t type) {
    if (AudioEffectType(type) == AudioEffectType::EQ) return new EQEffectStruct();
    return new AudioEffectStruct(type);
}

// Each entry from its default or the option of its name, through SetParam so
// the clamps apply.
AudioEffectStruct* CreatePlain(int32_t type, QVObjectBase* options) {
    AudioEffectStruct* effect = NewStruct(type);
    const TypeInfo& info = kTypes[type];
    for (int32_t i = 0; i < info.count; ++i) {
        RValue scratch;
        double value = info.table[i].defaultValue;
        if (const RValue* option = Audio_OptionMember(options, info.table[i].name, scratch))
            value = i == 0 ? (RValue_ToBool(option) ? 1.0 : 0.0) : NumberOf(option);
        // A new struct has no instances yet, so this only stores. An LPF2 with the option cutoff
        // at 5 starts at 10, and one without that option starts at 500.
        effect->SetParam(i, float(value));
    }
    return effect;
}

// Amplitude decibels to a linear factor: 0 gives 1, 12 about 3.98 and -24 about 0.063.
double DbToLin(double db) {
    return std::pow(10.0, db / 20.0);
}

// A band gets its settings in one of three ways. For eq1, no options at all give the preset, 500
// at -24 dB; options without an eq1 member give 500 at 0 dB, a gain of 1; and an eq1 member gives
// the peak table's defaults with its own entries on top, so a gain missing there is 0.01 and a
// missing frequency 1500.
AudioEffectStruct* CreateEQ(QVObjectBase* options) {
    auto* eq = static_cast<EQEffectStruct*>(CreatePlain(int32_t(AudioEffectType::EQ), options));
    const bool none = options == nullptr;
    struct Band {
        AudioEffectType type;
        float freq, q;  // q 0: the table's default
        double gainDb, gainDbWithOptions;
    };
    // Band order, the same as in kAudioEqBandNames and m_bands. The end bands name a q of 1
    // because their tables default to 1.5.
    const Band kBands[8] = {
        {AudioEffectType::HPF2, 10, 1, 0, 0},        {AudioEffectType::LoShelf, 200, 0, 12, 0},
        {AudioEffectType::PeakEQ, 500, 0, -24, 0},   {AudioEffectType::PeakEQ, 1000, 0, 0, 0},
        {AudioEffectType::PeakEQ, 2000, 0, 0, 0},    {AudioEffectType::PeakEQ, 3000, 0, 0, 0},
        {AudioEffectType::HiShelf, 5000, 0, 18, 0},  {AudioEffectType::LPF2, 20000, 1, 0, 0},
    };
    for (int32_t i = 0; i < 8; ++i) {
        RValue scratch;
        const RValue* member = Audio_OptionMember(options, kAudioEqBandNames[i], scratch);
        QVObjectBase* bandOptions = member && member->Kind() == VALUE_STRUCT ? member->pObj : nullptr;
        const Band& preset = kBands[i];
        AudioEffectStruct* band = CreatePlain(int32_t(preset.type), bandOptions);
        if (!member) {
            band->SetParam(1, preset.freq);
            if (preset.q > 0) band->SetParam(2, preset.q);
            if (preset.type != AudioEffectType::HPF2 && preset.type != AudioEffectType::LPF2)
                band->SetParam(3, float(DbToLin(none ? preset.gainDb : preset.gainDbWithOptions)));
        }
        eq->m_bands[i] = band;
        // The EQ now refers to the band, and the collector has to hear of it in case it has
        // already visited the EQ.
        GC_WriteBarrier(eq, band);
    }
    return eq;
}

}  // namespace

const char* const kAudioEqBandNames[8] = {"locut", "loshelf", "eq1", "eq2", "eq3", "eq4", "hishelf", "hicut"};

AudioEffectStruct::AudioEffectStruct(int32_t type) : QVObjectBase(0, VALUE_UNSET), m_type(type) {
    m_kind = OBJECT_KIND_AUDIO_EFFECT;
    Register();
    const std::vector<NativeClassProperty>& properties = Properties(type);
    InitNativeClass(this, PrototypeHolder(type), kTypes[type].className, kTypes[type].prototypeName,
                    properties.data(), int(properties.size()));
    // One entry per table row, so an index that passes SetParam's check is in range here. The
    // zeros stand until CreatePlain puts in the defaults.
    m_params.assign(size_t(kTypes[type].count), 0.0);
}

AudioEffectStruct::~AudioEffectStruct() = default;

void AudioEffectStruct::ClearWeakRefs() {
    QVObjectBase::ClearWeakRefs();
    for (int32_t id : m_instances) AudioBridge_DestroyEffect(id);
    m_instances.clear();
}

const AudioEffectParamInfo* AudioEffectStruct::GetParamTable(int32_t* count) const {
    if (count) *count = kTypes[m_type].count;
    return kTypes[m_type].table;
}

int32_t AudioEffectStruct::CreateMixerInstance() {
    const int32_t id = AudioBridge_CreateEffect(m_type, m_params.data());
    // A negative id means failure and is not kept, so later changes go only to instances that were
    // made.
    if (id >= 0) m_instances.push_back(id);
    return id;
}

void AudioEffectStruct::SetParam(int32_t index, float value) {
    if (index < 0 || index >= kTypes[m_type].count) return;
    const AudioEffectParamInfo& info = kTypes[m_type].table[index];
    // BiquadEffect applies the same rule, so the stored frequency agrees with the one the filter
    // runs at: at an output rate of 32000 a write of 20000 is stored as 16000.
    float v = index == 1 && IsFilter(m_type) ? AudioEffect_FrequencyRule(value)
                                             : AudioEffect_Clamp(value, info.minimum, info.maximum);
    double stored = double(v);
    // A bitcrusher factor of 7.9 is stored as 7.
    if (info.integer) stored = std::floor(stored);
    m_params[size_t(index)] = stored;
    for (int32_t id : m_instances) AudioBridge_SetEffectParam(id, index, v);
}

void AudioEffectStruct::DropInstance(int32_t id) {
    auto it = std::find(m_instances.begin(), m_instances.end(), id);
    if (it == m_instances.end()) return;
    m_instances.erase(it);
    AudioBridge_DestroyEffect(id);
}

EQEffectStruct::EQEffectStruct() : AudioEffectStruct(int32_t(AudioEffectType::EQ)) {}

bool EQEffectStruct::Mark(uint32_t* bitmap, int bitmapSize) {
    if (!QVObjectBase::Mark(bitmap, bitmapSize)) return false;
    // The base class knows nothing of m_bands; without this step the bands could be collected
    // while the EQ still uses them. A false from the base returns before the bands are pushed.
    for (AudioEffectStruct* band : m_bands)
        if (band) PushGrey(band, false);
    return true;
}

// The EQ's own instance, then a new instance of each band put into the
// matching band of it: a change of a band struct reaches every EQ instance.
int32_t EQEffectStruct::CreateMixerInstance() {
    // The EQ's instance comes first because the bands are attached by its id; if it fails, no band
    // instance is made.
    const int32_t id = AudioEffectStruct::CreateMixerInstance();
    if (id < 0) return id;
    std::vector<int32_t> bands(8, -1);
    for (int32_t i = 0; i < 8; ++i) {
        if (!m_bands[i]) continue;
        bands[size_t(i)] = m_bands[i]->CreateMixerInstance();
        AudioBridge_SetEffectComponent(id, i, bands[size_t(i)]);
    }
    m_bandInstances.emplace_back(id, std::move(bands));
    return id;
}

// The band instances made for an EQ instance go with it, so they stop taking
// updates and leave the effect map.
void EQEffectStruct::DropInstance(int32_t id) {
    AudioEffectStruct::DropInstance(id);
    auto it = std::find_if(m_bandInstances.begin(), m_bandInstances.end(), [&](auto& entry) { return entry.first == id; });
    if (it == m_bandInstances.end()) return;
    for (int32_t i = 0; i < 8; ++i)
        if (m_bands[i] && it->second[size_t(i)] >= 0) m_bands[i]->DropInstance(it->second[size_t(i)]);
    m_bandInstances.erase(it);
}

AudioEffectStruct* Audio_EffectCreate(int32_t type, QVObjectBase* options) {
    if (!Audio_IsOn() || type < 0 || type >= AUDIO_EFFECT_TYPE_COUNT) return nullptr;
    if (AudioEffectType(type) == AudioEffectType::EQ) return CreateEQ(options);
    return CreatePlain(type, options);
}

AudioEffectStruct* AudioEffectStruct_Of(const RValue& value) {
    if (value.Kind() != VALUE_STRUCT || !value.pObj || value.pObj->m_kind != OBJECT_KIND_AUDIO_EFFECT) return nullptr;
    return static_cast<AudioEffectStruct*>(value.pObj);
}

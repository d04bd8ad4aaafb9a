// The real program on packed games whose scripts build audio buses and
// effects: what the user hears is the mixed output, read from the mixer as
// the (dummy) device plays it; what scripts read back is the effect structs'
// members; misuse ends in the runtime's messages.
#include <atomic>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "runtime/audio/audio_bus_struct.h"
#include "runtime/audio/audio_effect.h"
#include "runtime/audio/audio_effect_struct.h"
#include "runtime/audio/mixer.h"
#include "runtime/audio/mixer_bus.h"
#include "runtime/audio/tests/test_wave.h"
#include "runtime/core/array.h"
#include "runtime/core/convert.h"
#include "runtime/script/js_exception.h"
#include "runtime/core/value.h"
#include "runtime/host/room_change.h"
#include "runtime/host/tests/program_run_test_support.h"
#include "runtime/script/builtin_variable.h"
#include "runtime/script/compiled_code.h"
#include "runtime/script/script.h"
#include "runtime/script/variable_access.h"
#include "runtime/host/tests/one_sound_chunks.h"
#include "tools/packgame/chunk_writers.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// The loudest output sample since the last reset and the blocks mixed, on the
// device's thread.
std::atomic<float> g_loudest{0.0f};
std::atomic<int64_t> g_blocks{0};
void MeasureOutput(const float* samples, int32_t channels, int32_t frames) {
    float loudest = g_loudest.load();
    for (int32_t i = 0; i < channels * frames; ++i) loudest = std::max(loudest, std::fabs(samples[i]));
    g_loudest.store(loudest);
    ++g_blocks;
}

std::function<void(CInstance*)> g_onCreate;
std::function<bool(CInstance*)> g_onStep;  // true: done
int g_steps = 0;

void Create(CInstance* self, CInstance*, CCode*, RValue*) {
    if (g_onCreate) g_onCreate(self);
}

void Step(CInstance* self, CInstance*, CCode*, RValue*) {
    const bool done = g_onStep ? g_onStep(self) : true;
    // A run that never sees its condition still ends.
    if (done || ++g_steps >= 2000) g_NewRoom = ROOM_CHANGE_END_GAME;
}

const CompiledScriptEntry kEntries[] = {
    {"kxl_Object_obj_fx_Create_0", Code_EventAsEntry(Create), nullptr},
    {"kxl_Object_obj_fx_Step_0", Code_EventAsEntry(Step), nullptr},
    {nullptr, nullptr, nullptr},
};
NameIdRecord* kNoRecords[] = {nullptr};
// One global slot, as a real program has: its scripts can catch errors.
const CompiledCodeInfo kProgram{nullptr, 0, 1, 0, 2, kNoRecords, kNoRecords, kEntries, nullptr};

RValue N(double v) {
    return RValue(v);
}

// A struct member read and written as compiled code does: by slot, with an
// array index or none.
int Slot(const char* name) {
    return g_QVObjectServices.findAllocSlot(name);
}
RValue Get(const RValue& object, const char* name, int index = ARRAY_INDEX_NONE) {
    RValue value;
    Variable_GetValueDirect(object.pObj, Slot(name), index, &value, false, false);
    return value;
}
void Put(const RValue& object, const char* name, RValue value, int index = ARRAY_INDEX_NONE) {
    Variable_SetValueDirect(object.pObj, Slot(name), index, &value);
}

// Held by the instance, as a script's instance variable would hold it: the
// collector never sees a C++ local across frames.
void Keep(CInstance* self, const char* name, RValue value) {
    Variable_SetValueDirect(reinterpret_cast<QVObjectBase*>(self), g_QVObjectServices.findAllocSlot(name),
                            ARRAY_INDEX_NONE, &value);
}

RValue Undefined() {
    RValue value;
    value.SetUndefined();
    return value;
}

RValue Global(CInstance* self, const char* name) {
    RValue value;
    Variable_BuiltIn_Get(self, Variable_BuiltIn_Find(name), INT32_MIN, &value);
    return value;
}

// The DSP effect in slot `slot` of a script's bus.
std::shared_ptr<AudioEffect> EngineSlot(const RValue& bus, int32_t slot) {
    AudioBusStruct* structure = AudioBusStruct_Of(bus);
    return structure ? MixerBus_GetSlot(MixerBusGraph_FindBus(structure->m_busId), slot) : nullptr;
}

class AudioEffectsRunTest : public ProgramRunTest {
protected:
    AudioEffectsRunTest() : ProgramRunTest("audio_effects_run", &kProgram) {}

    void SetUp() override {
        ProgramRunTest::SetUp();
        g_loudest = 0.0f;
        g_blocks = 0;
        g_steps = 0;
        g_onCreate = nullptr;
        g_onStep = nullptr;
        Mixer_SetOutputObserver(MeasureOutput);
    }
    void TearDown() override {
        Mixer_SetOutputObserver(nullptr);
        g_onCreate = nullptr;
        g_onStep = nullptr;
        ProgramRunTest::TearDown();
    }

    // One object in one room; sound 0 a second of a 5 kHz tone at half scale.
    std::string PackFxGame(const char* name) {
        m_wave = TestWave(1, 48000, 48000, [](uint32_t i) { return int16_t(16384 * std::sin(2 * kPi * 5000 * i / 48000)); });
        GameSpec spec;
        spec.name = name;
        spec.room = "rm_fx";
        spec.objects = {{"obj_fx", {{0, 0, 0}, {3, 0, 1}}}};
        spec.extraChunks = [this](FormWriter& writer) { PackOneSound(writer, "snd_tone.wav", m_wave); };
        return PackOneRoomGame(spec);
    }

    std::vector<uint8_t> m_wave;
};

// Waits for the device to mix blocks under the current settings, then
// measures: two blocks are let by for the change to land, the next four are
// measured. Answers true once the level is known.
struct LevelProbe {
    int64_t settleFrom = -1, measureFrom = -1;
    float level = -1;
    void Start() {
        settleFrom = g_blocks.load();
        measureFrom = -1;
        level = -1;
    }
    bool Done() {
        if (level >= 0) return true;
        if (measureFrom < 0) {
            if (g_blocks.load() < settleFrom + 2) return false;
            g_loudest = 0.0f;
            measureFrom = g_blocks.load();
            return false;
        }
        if (g_blocks.load() < measureFrom + 4) return false;
        level = g_loudest.load();
        return true;
    }
};

}  // namespace

// A script builds a bus with a low-pass filter, routes an emitter to it and
// plays a 5 kHz tone there: almost nothing is heard. Bypassing the filter
// lets the tone through; a gain effect put into the same slot in its place
// plays it at a quarter.
TEST_F(AudioEffectsRunTest, AScriptsBusAndEffectsShapeWhatIsHeard) {
    RValue bus, lowPass, quarter;
    LevelProbe probe;
    int phase = 0;
    float filtered = -1, bypassed = -1, quartered = -1;
    g_onCreate = [&](CInstance* self) {
        bus = Call(self, "audio_bus_create");
        RValue options = Call(self, "json_parse", {Text(R"({"cutoff": 500, "q": 1.5})")});
        lowPass = Call(self, "audio_effect_create", {N(4), options});
        quarter = Call(self, "audio_effect_create", {N(2)});
        Keep(self, "bus", bus);
        Keep(self, "low_pass", lowPass);
        Keep(self, "quarter", quarter);
        Put(quarter, "gain", N(0.25));
        Put(bus, "effects", lowPass, 0);
        RValue emitter = Call(self, "audio_emitter_create");
        Call(self, "audio_emitter_bus", {emitter, bus});
        Call(self, "audio_play_sound_on", {emitter, N(0), RValue(true), N(10)});
        probe.Start();
    };
    g_onStep = [&](CInstance*) {
        if (!probe.Done()) return false;
        switch (phase++) {
            case 0:
                filtered = probe.level;
                Put(lowPass, "bypass", RValue(true));
                break;
            case 1:
                bypassed = probe.level;
                Put(bus, "effects", quarter, 0);
                break;
            default:
                quartered = probe.level;
                return true;
        }
        probe.Start();
        return false;
    };
    ASSERT_EQ(RunGame(PackFxGame("fx_game")), 0);
    ASSERT_EQ(phase, 3) << "after " << g_steps << " steps";
    EXPECT_GT(bypassed, 0.2f);
    EXPECT_LT(filtered, bypassed * 0.05f) << "a 5 kHz tone through a 500 Hz low-pass";
    EXPECT_NEAR(quartered, bypassed * 0.25f, bypassed * 0.03f);
}

// One effect struct in two buses has two mixer instances; a change of the
// struct reaches both, and taking it out of one slot leaves the other.
TEST_F(AudioEffectsRunTest, OneEffectInTwoBusesGetsEveryChange) {
    float gainA = -1, gainB = -1, afterRemoval = -1;
    bool distinct = false, firstEmptied = false;
    g_onCreate = [&](CInstance* self) {
        RValue a = Call(self, "audio_bus_create");
        RValue b = Call(self, "audio_bus_create");
        RValue fx = Call(self, "audio_effect_create", {N(2)});
        Put(a, "effects", fx, 0);
        Put(b, "effects", fx, 3);
        auto instanceA = std::static_pointer_cast<GainEffect>(EngineSlot(a, 0));
        auto instanceB = std::static_pointer_cast<GainEffect>(EngineSlot(b, 3));
        distinct = instanceA && instanceB && instanceA != instanceB;
        Put(fx, "gain", N(0.75));
        gainA = instanceA ? instanceA->TargetGain() : -1;
        gainB = instanceB ? instanceB->TargetGain() : -1;
        Put(a, "effects", Undefined(), 0);
        firstEmptied = EngineSlot(a, 0) == nullptr && Get(a, "effects", 0).Kind() == VALUE_UNDEFINED;
        Put(fx, "gain", N(0.125));
        afterRemoval = instanceB ? instanceB->TargetGain() : -1;
    };
    ASSERT_EQ(RunGame(PackFxGame("two_buses")), 0);
    EXPECT_TRUE(distinct);
    EXPECT_FLOAT_EQ(gainA, 0.75f);
    EXPECT_FLOAT_EQ(gainB, 0.75f);
    EXPECT_TRUE(firstEmptied);
    EXPECT_FLOAT_EQ(afterRemoval, 0.125f);
}

// A bus keeps the effects in its slots alive, and an EQ its bands, through
// full collections; nothing else holds them here.
TEST_F(AudioEffectsRunTest, BusesKeepTheirEffectsAndAnEqItsBandsThroughCollections) {
    RValue bus;
    int32_t steps = 0;
    double type = -1, eq1Gain = -1;
    bool instanceInSlot = false;
    g_onCreate = [&](CInstance* self) {
        bus = Call(self, "audio_bus_create");
        Keep(self, "bus", bus);
        Put(bus, "effects", Call(self, "audio_effect_create", {N(10)}), 0);
        Call(self, "gc_collect");
    };
    g_onStep = [&](CInstance* self) {
        if (++steps < 4) {
            Call(self, "gc_collect");
            return false;
        }
        RValue eq = Get(bus, "effects", 0);
        RValue typeValue = Get(eq, "type");
        type = RValue_ToReal(&typeValue);
        RValue band = Get(eq, "eq1");
        RValue gain = Get(band, "gain");
        eq1Gain = RValue_ToReal(&gain);
        AudioEffectStruct* effect = AudioEffectStruct_Of(eq);
        std::shared_ptr<AudioEffect> slot = EngineSlot(bus, 0);
        instanceInSlot = effect && slot && effect->m_instances.size() == 1 && effect->m_instances[0] == slot->id;
        return true;
    };
    ASSERT_EQ(RunGame(PackFxGame("kept")), 0);
    EXPECT_EQ(type, 10);
    EXPECT_NEAR(eq1Gain, std::pow(10.0, -24.0 / 20), 1e-6);
    EXPECT_TRUE(instanceInSlot);
}

// What scripts read back of effects they create: defaults, clamps, integer
// parameters, the EQ's presets and options given as structs.
TEST_F(AudioEffectsRunTest, EffectMembersReadBackAsSetAndClamped) {
    struct Read {
        std::string what;
        double got, want;
    };
    std::vector<Read> reads;
    int32_t rate = 0;
    g_onCreate = [&](CInstance* self) {
        rate = Audio_OutputSampleRate();
        auto read = [&](const std::string& what, const RValue& object, const char* name, double want) {
            RValue value = Get(object, name);
            reads.push_back({what, RValue_ToReal(&value), want});
        };
        auto json = [&](const char* text) { return Call(self, "json_parse", {Text(text)}); };
        RValue tremolo = Call(self, "audio_effect_create", {N(6)});
        read("tremolo type", tremolo, "type", 6);
        read("tremolo rate", tremolo, "rate", 5);
        read("tremolo intensity", tremolo, "intensity", 1);
        read("tremolo offset", tremolo, "offset", 0);
        read("tremolo shape", tremolo, "shape", 0);
        Put(tremolo, "shape", N(3.7));
        read("shape 3.7", tremolo, "shape", 3);
        Put(tremolo, "shape", N(9));
        read("shape 9", tremolo, "shape", 4);
        RValue crusher = Call(self, "audio_effect_create", {N(0), json(R"({"factor": 0, "mix": 2})")});
        read("factor 0", crusher, "factor", 1);
        read("mix 2", crusher, "mix", 1);
        read("crusher resolution default", crusher, "resolution", 8);
        RValue lpf = Call(self, "audio_effect_create", {N(4)});
        Put(lpf, "cutoff", N(30000));
        read("cutoff 30000", lpf, "cutoff", std::min(20000.0, Audio_OutputSampleRate() / 2.0));
        Put(lpf, "cutoff", N(5));
        read("cutoff 5", lpf, "cutoff", 10);
        read("peak gain", Call(self, "audio_effect_create", {N(7)}), "gain", 0.01f);
        read("gain from text", Call(self, "audio_effect_create", {N(2), json(R"({"gain": "2"})")}), "gain", 2);
        RValue bypassed = Call(self, "audio_effect_create", {N(1), json(R"({"bypass": true, "time": 9})")});
        read("bypass option", bypassed, "bypass", 1);
        read("time 9", bypassed, "time", 5);
        RValue eq = Call(self, "audio_effect_create", {N(10)});
        read("eq loshelf 12 dB", Get(eq, "loshelf"), "gain", std::pow(10.0, 12.0 / 20));
        read("eq eq1 -24 dB", Get(eq, "eq1"), "gain", std::pow(10.0, -24.0 / 20));
        read("eq hishelf 18 dB", Get(eq, "hishelf"), "gain", std::pow(10.0, 18.0 / 20));
        read("eq locut", Get(eq, "locut"), "cutoff", 10);
        read("eq hicut q", Get(eq, "hicut"), "q", 1);
        read("eq eq3 freq", Get(eq, "eq3"), "freq", 2000);
        RValue flat = Call(self, "audio_effect_create", {N(10), json(R"({"eq2": {"gain": 3}})")});
        for (const char* band : {"loshelf", "eq1", "eq3", "eq4", "hishelf"}) read(std::string("flat ") + band, Get(flat, band), "gain", 1);
        read("flat eq2 from its options", Get(flat, "eq2"), "gain", 3);
        read("flat eq2 keeps its table freq", Get(flat, "eq2"), "freq", 1500);
    };
    ASSERT_EQ(RunGame(PackFxGame("members")), 0);
    ASSERT_FALSE(reads.empty());
    EXPECT_GT(rate, 0);
    for (const Read& r : reads) EXPECT_NEAR(r.got, r.want, std::fabs(r.want) * 1e-5 + 1e-6) << r.what;
    EXPECT_TRUE(g_capturedErrors.empty()) << g_capturedErrors[0];
}

// The message of the runtime error a call raises, as a script's try and catch
// would see it; empty when it raises none.
std::string Raised(const std::function<void()>& call) {
    try {
        call();
    } catch (const QVKXLException& exception) {
        QVObjectBase* error = exception.m_value.Kind() == VALUE_STRUCT ? exception.m_value.pObj : nullptr;
        RValue* message = error ? error->FindMemberByName("message") : nullptr;
        return message ? message->CStrOrEmpty() : "(no message)";
    }
    return "";
}

// Misuse of buses and their builtins: wrong indexes, wrong kinds, freed and
// foreign handles, each with the runtime's message; the bus stays as it was.
TEST_F(AudioEffectsRunTest, MisusedBusesAndHandlesReportAndChangeNothing) {
    double effectsLength = -1;
    bool allUndefined = false, slotUntouched = false, unknownTypeUndefined = false;
    bool emitterOnMain = false, mainIsMain = false;
    std::vector<double> emitters, emittersAfterClear;
    std::vector<std::pair<std::string, std::string>> raised;  // what, message
    g_onCreate = [&](CInstance* self) {
        RValue bus = Call(self, "audio_bus_create");
        RValue fx = Call(self, "audio_effect_create", {N(2)});
        RValue effects = Get(bus, "effects");
        effectsLength = Call(self, "array_length", {effects}).val;
        allUndefined = true;
        for (int i = 0; i < 8; ++i) allUndefined &= Call(self, "array_get", {effects, N(i)}).Kind() == VALUE_UNDEFINED;
        RValue emitter = Call(self, "audio_emitter_create");
        Call(self, "audio_emitter_bus", {emitter, bus});
        RValue list = Call(self, "audio_bus_get_emitters", {bus});
        for (int i = 0; i < Call(self, "array_length", {list}).val; ++i) emitters.push_back(Call(self, "array_get", {list, N(i)}).val);
        Call(self, "audio_bus_clear_emitters", {bus});
        RValue after = Call(self, "audio_bus_get_emitters", {bus});
        for (int i = 0; i < Call(self, "array_length", {after}).val; ++i) emittersAfterClear.push_back(Call(self, "array_get", {after, N(i)}).val);
        RValue main = Global(self, "audio_bus_main");
        emitterOnMain = main.pObj != nullptr && Call(self, "audio_emitter_get_bus", {emitter}).pObj == main.pObj;
        mainIsMain = AudioBusStruct_Of(main) && AudioBusStruct_Of(main)->m_busId == 0;
        Call(self, "audio_bus_clear_emitters", {main});  // nothing for the main bus
        unknownTypeUndefined = Call(self, "audio_effect_create", {N(12)}).Kind() == VALUE_UNDEFINED;

        const std::pair<const char*, std::function<void()>> misuses[] = {
            {"slot 8", [&] { Put(bus, "effects", fx, 8); }},
            {"slot -1", [&] { Put(bus, "effects", fx, -1); }},
            {"whole array", [&] { Put(bus, "effects", Call(self, "array_create", {N(1), fx})); }},
            {"a number", [&] { Put(bus, "effects", N(5), 2); }},
            {"a plain struct", [&] { Put(bus, "effects", Call(self, "json_parse", {Text("{}")}), 2); }},
            {"read slot 9", [&] { Get(bus, "effects", 9); }},
            {"no type", [&] { Call(self, "audio_effect_create"); }},
            {"an effect for a bus", [&] { Call(self, "audio_emitter_bus", {emitter, fx}); }},
            {"emitters of an effect", [&] { Call(self, "audio_bus_get_emitters", {fx}); }},
            {"a number for a bus", [&] { Call(self, "audio_bus_clear_emitters", {N(0)}); }},
            {"a freed emitter", [&] {
                 Call(self, "audio_emitter_free", {emitter});
                 Call(self, "audio_emitter_bus", {emitter, bus});
             }},
            {"an unknown emitter", [&] { Call(self, "audio_emitter_get_bus", {N(77)}); }},
        };
        for (const auto& [what, call] : misuses) raised.emplace_back(what, Raised(call));
        slotUntouched = EngineSlot(bus, 2) == nullptr && Get(bus, "effects", -1).Kind() == VALUE_UNDEFINED &&
                        Get(bus, "effects", 2).Kind() == VALUE_UNDEFINED;
    };
    ASSERT_EQ(RunGame(PackFxGame("misuse")), 0);
    EXPECT_EQ(effectsLength, 8);
    EXPECT_TRUE(allUndefined);
    EXPECT_TRUE(slotUntouched);
    EXPECT_TRUE(unknownTypeUndefined);
    EXPECT_EQ(emitters, std::vector<double>{0});
    EXPECT_TRUE(emittersAfterClear.empty());
    EXPECT_TRUE(emitterOnMain);
    EXPECT_TRUE(mainIsMain);
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"slot 8", "Invalid index 8 for array of size 8."},
        {"slot -1", ""},
        {"whole array", "Cannot overwrite Struct.AudioBus.effects - access elements by index."},
        {"a number", "Elements in AudioBus.effects must be either of type Struct.AudioEffect or undefined."},
        {"a plain struct", "Elements in AudioBus.effects must be either of type Struct.AudioEffect or undefined."},
        {"read slot 9", "Invalid index 9 for array of size 8."},
        {"no type", "audio_effect_create requires at least 1 argument"},
        {"an effect for a bus", "audio_emitter_bus argument 2 is not an AudioBus"},
        {"emitters of an effect", "audio_bus_get_emitters argument 1 is not an AudioBus"},
        {"a number for a bus", "audio_bus_clear_emitters argument 1 incorrect type (number) needs to be a struct"},
        {"a freed emitter", "Audio emitter with index 0 does not exist!\n"},
        {"an unknown emitter", "Audio emitter with index 77 does not exist!\n"},
    };
    EXPECT_EQ(raised, expected);
}

// A bus nothing holds goes with the collector: its emitter returns to the
// main bus, where its sound goes on.
TEST_F(AudioEffectsRunTest, ABusNobodyHoldsIsCollectedAndItsEmittersReturnToTheMainBus) {
    RValue emitter;
    bool routedAtFirst = false, backOnMain = false;
    g_onCreate = [&](CInstance* self) {
        RValue bus = Call(self, "audio_bus_create");
        emitter = Call(self, "audio_emitter_create");
        Call(self, "audio_emitter_bus", {emitter, bus});
        routedAtFirst = Call(self, "audio_emitter_get_bus", {emitter}).pObj == bus.pObj;
        Call(self, "audio_play_sound_on", {emitter, N(0), RValue(true), N(10)});
    };
    g_onStep = [&](CInstance* self) {
        RValue main = Global(self, "audio_bus_main");
        backOnMain = Call(self, "audio_emitter_get_bus", {emitter}).pObj == main.pObj;
        return backOnMain && Call(self, "audio_is_playing", {N(0)}).val == 1;
    };
    ASSERT_EQ(RunGame(PackFxGame("collected")), 0);
    EXPECT_TRUE(routedAtFirst);
    EXPECT_TRUE(backOnMain) << "after " << g_steps << " steps";
}

TEST_F(AudioEffectsRunTest, WithoutAudioThereAreNoBusesOrEffects) {
    bool busUndefined = false, mainUndefined = false, effectUndefined = false;
    double emitterCount = -1;
    g_onCreate = [&](CInstance* self) {
        busUndefined = Call(self, "audio_bus_create").Kind() == VALUE_UNDEFINED;
        mainUndefined = Global(self, "audio_bus_main").Kind() == VALUE_UNDEFINED;
        effectUndefined = Call(self, "audio_effect_create", {N(5)}).Kind() == VALUE_UNDEFINED;
        emitterCount = Call(self, "array_length", {Call(self, "audio_bus_get_emitters", {RValue()})}).val;
    };
    ASSERT_EQ(RunArguments({"-game", PackFxGame("silent"), "-noaudio"}), 0);
    EXPECT_TRUE(busUndefined);
    EXPECT_TRUE(mainUndefined);
    EXPECT_TRUE(effectUndefined);
    EXPECT_EQ(emitterCount, 0);
    EXPECT_TRUE(g_capturedErrors.empty()) << g_capturedErrors[0];
}

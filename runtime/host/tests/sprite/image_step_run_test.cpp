// The advance walk steps the image of a sprite without a frame sequence
// itself, by a step worked out once for a row of instances of one sprite and
// image_speed. Over a table of sprites (none, one frame, three frames, timed
// per game frame or per second), speeds and first indices, in both game
// models, every image_index after every frame must have the same bits, and
// every animation end must reach the same instances, as when each instance
// goes through its own AdvanceAnimation. In a crowd (the table again and
// again, past the length from which the walk keeps the list's order), some
// ends deactivate and make instances, which changes the list in the middle of
// the walk.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "runtime/core/chash.h"
#include "runtime/core/instance.h"
#include "runtime/host/motion_pass.h"
#include "runtime/host/room_change.h"
#include "runtime/host/tests/program_run_test_support.h"
#include "runtime/script/script.h"
#include "runtime/world/room.h"

namespace {

enum Object : int32_t { kCtrl, kQuiet, kHearing };
enum : uint32_t { kCreate = 0, kStep = 3, kOther = 7, kEndStep = 2, kAnimationEnd = 7 };

constexpr int kFrames = 14;

int g_frame = 0;
bool g_crowd = false;
int g_made = 0, g_heard = 0;
std::vector<int32_t> g_units;
std::map<int32_t, int> g_ends;
// Per frame, each unit's image_index bits and the ends it has been told.
using Trace = std::vector<std::string>;
Trace g_trace;

void Set(CInstance* self, CInstance* unit, const char* name, double value) {
    Call(self, "variable_instance_set", {RValue(double(unit->m_id)), Text(name), RValue(value)});
}

double Number(const RValue& value) {
    return RValue_ToReal(const_cast<RValue*>(&value));
}

void CtrlCreate(CInstance* self, CInstance*, CCode*, RValue*) {
    RValue surface = Call(self, "surface_create", {RValue(4.0), RValue(4.0)});
    auto sprite = [&](int frames, double speed, double type) {
        RValue made = Call(self, "sprite_create_from_surface",
                           {surface, RValue(0.0), RValue(0.0), RValue(4.0), RValue(4.0), RValue(false), RValue(false),
                            RValue(0.0), RValue(0.0)});
        for (int k = 1; k < frames; ++k)
            Call(self, "sprite_add_from_surface",
                 {made, surface, RValue(0.0), RValue(0.0), RValue(4.0), RValue(4.0), RValue(false), RValue(false)});
        Call(self, "sprite_set_speed", {made, RValue(speed), RValue(type)});
        return Number(made);
    };
    const double sprites[] = {-1, sprite(1, 1, 1), sprite(3, 1, 1), sprite(3, 0.5, 1), sprite(3, 15, 0),
                              sprite(1, 40, 0)};
    // Each sprite's row of (image_speed, first image_index): runs of one
    // speed, and -0 beside 0 on an index of -0, which adding one or the
    // other tells apart.
    const double rows[][2] = {{1, 0},      {1, 0.5},       {1, 2.9},     {0.3, 0.25}, {-0.7, 0.75},
                              {-0.7, 0},   {2.5, 1.5},     {-0.0, -0.0}, {0.0, -0.0}, {-0.0, -0.0},
                              {0.0, 0.5},  {4.75, -0.25},  {-3.5, 0.5},  {-3.5, -0.0}};
    int row = 0;
    auto make = [&](double spriteIndex, double speed, double index) {
        const double object = row++ % 3 == 1 ? kQuiet : kHearing;
        RValue made =
            Call(self, "instance_create_depth", {RValue(10.0 * row), RValue(20.0), RValue(0.0), RValue(object)});
        CInstance* unit = Instance_FindById(int32_t(Number(made)));
        Set(self, unit, "sprite_index", spriteIndex);
        Set(self, unit, "image_speed", speed);
        Set(self, unit, "image_index", index);
        g_units.push_back(unit->m_id);
    };
    // The crowd's copies alternate the table's order, so that neighbours
    // share a sprite and differ in speed, or share a speed and differ in sprite.
    for (int copy = 0; copy < (g_crowd ? 13 : 1); ++copy) {
        if (copy % 2 == 0) {
            for (double spriteIndex : sprites)
                for (const auto& [speed, index] : rows) make(spriteIndex, speed, index);
        } else {
            for (const auto& [speed, index] : rows)
                for (double spriteIndex : sprites) make(spriteIndex, speed, index);
        }
    }
}

void CtrlStep(CInstance*, CInstance*, CCode*, RValue*) {
    ++g_frame;
    if (g_frame > kFrames) g_NewRoom = ROOM_CHANGE_END_GAME;
}

void CtrlEndStep(CInstance* self, CInstance*, CCode*, RValue*) {
    std::string frame;
    char field[48];
    for (int32_t id : g_units) {
        CInstance* unit = Instance_FindById(id);
        uint32_t bits = 0;
        float index = unit->m_imageIndex;
        std::memcpy(&bits, &index, sizeof bits);
        std::snprintf(field, sizeof field, "%08x/%d ", bits, g_ends[id]);
        frame += field;
    }
    g_trace.push_back(frame);
    // A speed changed between two walks: the next walk works out its step again.
    if (g_frame == 5) Set(self, Instance_FindById(g_units[3]), "image_speed", 0.6);
}

// The end of an animation, heard: counted, and every third one turns the
// image round, so the walk goes on with another speed in the same row.
// In a crowd, every 7th end heard in the middle of a row of one sprite and
// image_speed (up to 40) deactivates the instance after it, which the walk
// under way is not to step, and makes an instance of a sprite of three
// frames, which it is to step.
void HearingEnd(CInstance* self, CInstance*, CCode*, RValue*) {
    const CInstance* before = self->m_pPrevious;
    const bool inRow = before && before->m_spriteIndex == self->m_spriteIndex &&
                       std::memcmp(&before->m_imageSpeed, &self->m_imageSpeed, sizeof(float)) == 0;
    if (++g_ends[self->m_id] % 3 == 0) self->m_imageSpeed = -self->m_imageSpeed;
    if (!g_crowd || !inRow || ++g_heard % 7 != 0 || g_made >= 40) return;
    ++g_made;
    if (self->m_pNext) Call(self, "instance_deactivate_object", {RValue(double(self->m_pNext->m_id))});
    RValue made = Call(self, "instance_create_depth", {RValue(5.0), RValue(5.0), RValue(0.0), RValue(double(kQuiet))});
    CInstance* unit = Instance_FindById(int32_t(Number(made)));
    Set(self, unit, "sprite_index", double(Instance_FindById(g_units[14 * 2])->m_spriteIndex));
    Set(self, unit, "image_speed", 0.5);
    Set(self, unit, "image_index", 0.25);
    g_units.push_back(unit->m_id);
}

const CompiledScriptEntry kEntries[] = {
    {"kxl_Object_obj_ctrl_Create_0", Code_EventAsEntry(CtrlCreate), nullptr},
    {"kxl_Object_obj_ctrl_Step_0", Code_EventAsEntry(CtrlStep), nullptr},
    {"kxl_Object_obj_ctrl_Step_2", Code_EventAsEntry(CtrlEndStep), nullptr},
    {"kxl_Object_obj_hearing_Other_7", Code_EventAsEntry(HearingEnd), nullptr},
    {nullptr, nullptr, nullptr},
};
NameIdRecord* kNoRecords[] = {nullptr};
const CompiledCodeInfo kProgram{nullptr, 0, 0, 0, 4, kNoRecords, kNoRecords, kEntries, nullptr};

class ImageStepRunTest : public ProgramRunTest, public ::testing::WithParamInterface<uint32_t> {
protected:
    ImageStepRunTest() : ProgramRunTest("image_step_run", &kProgram) {}
    void TearDown() override {
        Run_SetInlineImageSteps(true);
        ProgramRunTest::TearDown();
    }

    Trace Run(bool inlineSteps, bool crowd, int32_t* exitCode) {
        g_frame = 0;
        g_crowd = crowd;
        g_made = g_heard = 0;
        g_units.clear();
        g_ends.clear();
        g_trace.clear();
        Run_SetInlineImageSteps(inlineSteps);
        GameSpec game;
        game.name = std::string("image_steps") + (inlineSteps ? "_inline" : "_own") + (crowd ? "_crowd" : "");
        game.room = "rm_images";
        game.instances = {InstanceOf(kCtrl, 100001)};
        game.objects = {{"obj_ctrl", {{kCreate, 0, 0}, {kStep, 0, 1}, {kStep, kEndStep, 2}}},
                        {"obj_quiet", {}},
                        {"obj_hearing", {{kOther, kAnimationEnd, 3}}}};
        const uint32_t model = GetParam();
        game.headerSetup = [model](GameHeader& header) { header.gameModel = model; };
        *exitCode = RunGame(PackOneRoomGame(game));
        return g_trace;
    }
};

TEST_P(ImageStepRunTest, EachImageStepsAndEndsAsItsOwnAdvanceDoes) {
    for (bool crowd : {false, true}) {
        int32_t ownCode = -1, inlineCode = -1;
        const Trace own = Run(false, crowd, &ownCode);
        const std::map<int32_t, int> ownEnds = g_ends;
        const int ownMade = g_made;
        const Trace inlined = Run(true, crowd, &inlineCode);
        ASSERT_EQ(ownCode, 0);
        ASSERT_EQ(inlineCode, 0);
        ASSERT_EQ(own.size(), size_t(kFrames));
        EXPECT_NE(own.front(), own.back()) << "the images move";
        int ends = 0;
        for (const auto& [id, count] : ownEnds) ends += count;
        EXPECT_GT(ends, 20) << "animations end, and are heard";
        if (crowd) {
            EXPECT_GT(ownMade, 10) << "ends change the list during the walk";
        }
        for (size_t frame = 0; frame < own.size() && frame < inlined.size(); ++frame)
            EXPECT_EQ(inlined[frame], own[frame]) << "frame " << frame + 1 << (crowd ? ", in a crowd" : "");
    }
}

// The old game model (1) adds image_speed alone; the new one (2) times it by
// the sprite's speed, per game frame or per second.
INSTANTIATE_TEST_SUITE_P(GameModels, ImageStepRunTest, ::testing::Values(1u, 2u));

}  // namespace

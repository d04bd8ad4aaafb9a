/*
 * Exercises the built-in variables of an instance: conversion on write, the value read back, and
 * the effects on flags, collision marks and related fields. The helpers find a variable's id by
 * name and go through the general variable access functions with one fresh instance per test.
 * Effects outside the instance are observed by replacing entries of the global instance services,
 * which the tests concerned save first and restore at their end. The last test compares the bulk
 * reader with the single getters, and checks which variables may be read straight from their
 * fields.
 */
#include <climits>
#include <iterator>
#include <vector>

#include <gtest/gtest.h>

#include "runtime/core/instance.h"
#include "runtime/core/instance_services.h"
#include "runtime/core/tests/raise_capture.h"
#include "runtime/core/value.h"
#include "runtime/script/builtin_variable.h"
#include "runtime/script/compiled_code.h"
#include "runtime/script/variable_access.h"

namespace {

class InstanceVariables : public ::testing::Test {
protected:
    void SetUp() override {
        Variable_BuiltIn_Init();
        // Later expectations rest on these arguments: x starts at 4, the id is 100007 and the
        // object index is 3.
        instance = new CInstance(4, 5, 100007, 3, false);
    }
    void TearDown() override {
        delete instance;
        Variable_BuiltIn_Clear();
    }

    RValue Read(const char* name, int index = INT_MIN) {
        RValue result;
        EXPECT_TRUE(Variable_GetValueDirect(instance, Variable_BuiltIn_Find(name), index, &result, false, false))
            << name;
        return result;
    }
    void Write(const char* name, double value, int index = INT_MIN) {
        // The setter takes a pointer to a value, so the number needs a named local to live in
        // during the call.
        RValue v(value);
        EXPECT_TRUE(Variable_SetValueDirect(instance, Variable_BuiltIn_Find(name), index, &v)) << name;
    }

    CInstance* instance = nullptr;
    RaiseCaptureScope raise;
};

TEST_F(InstanceVariables, AlarmsClampTheirIndexAndTruncate) {
    // Alarms truncate toward zero: 2.9 is stored as 2, and -0.5 as 0 and not -1.
    Write("alarm", 2.9, 3);
    EXPECT_EQ(instance->GetAlarm(3), 2);
    Write("alarm", -0.5, 3);
    EXPECT_EQ(instance->GetAlarm(3), 0);
    // These indices lie outside the alarms and fall back to alarm 0. The values written are 38, 45
    // and 39, all different, so a write that went astray could not be hidden by the previous
    // round.
    for (int index : {INT_MIN, 12, -1}) {
        Write("alarm", 40 + index % 7, index);
        EXPECT_EQ(instance->GetAlarm(0), 40 + index % 7) << index;
        EXPECT_EQ(Read("alarm", index).val, 40 + index % 7) << index;
    }
    // Alarm 3 still holds the 0 from before the loop, so none of the stray indices landed there.
    EXPECT_EQ(Read("alarm", 3).val, 0.0);
}

// The flags do not share one conversion: -1 turns visible on but leaves timeline_running off. At
// the boundary 0.5 counts as off for visible and for timeline_loop, while 0.6 is enough for
// timeline_loop.
TEST_F(InstanceVariables, FlagsFollowTheRoundingRules) {
    struct Row {
        const char* name;
        uint32_t flag;
        double value;
        bool on;
    } rows[] = {
        {"visible", INSTANCE_VISIBLE, 0.5, false},           {"visible", INSTANCE_VISIBLE, -1, true},
        {"visible", INSTANCE_VISIBLE, 1.5, true},            {"persistent", INSTANCE_PERSISTENT, 0.4, false},
        {"persistent", INSTANCE_PERSISTENT, 2, true},        {"timeline_running", INSTANCE_TIMELINE_RUNNING, -1, false},
        {"timeline_running", INSTANCE_TIMELINE_RUNNING, 1, true}, {"timeline_loop", INSTANCE_TIMELINE_LOOP, 0.5, false},
        {"timeline_loop", INSTANCE_TIMELINE_LOOP, 0.6, true}, {"drawn_by_sequence", INSTANCE_DRAWN_BY_SEQUENCE, 0, false},
    };
    for (const Row& row : rows) {
        // Start from the opposite state, so the write must change it.
        if (row.on)
            instance->m_instanceFlags &= ~row.flag;
        else
            instance->m_instanceFlags |= row.flag;
        Write(row.name, row.value);
        EXPECT_EQ((instance->m_instanceFlags & row.flag) != 0, row.on) << row.name << " " << row.value;
        EXPECT_EQ(Read(row.name).val, row.on ? 1.0 : 0.0) << row.name;
    }
}

TEST_F(InstanceVariables, FieldsAndReferences) {
    Write("xstart", 1.25);
    Write("gravity_direction", 90);
    Write("image_speed", 0.1);
    EXPECT_EQ(instance->m_xstart, 1.25f);
    EXPECT_EQ(Read("gravity_direction").val, 90.0);
    // The field is a float, so 0.1 comes back as the nearest float widened to double, which
    // differs from the double 0.1.
    EXPECT_EQ(Read("image_speed").val, (double)0.1f);
    EXPECT_EQ(Read("xprevious").val, 4.0);

    RValue id = Read("id");
    EXPECT_EQ(id.kind, (uint32_t)VALUE_REF);
    // The type sits in the upper 32 bits and the id in the lower 32.
    EXPECT_EQ(id.v64, ((int64_t)REFTYPE_INSTANCE << 32) | 100007);
    RValue object = Read("object_index");
    EXPECT_EQ(object.v64, ((int64_t)REFTYPE_OBJECT << 32) | 3);
    instance->m_className = "Object";
    // With the class name "Object" the same instance has no id to offer and gives a plain -1 in
    // place of a reference.
    EXPECT_EQ(Read("id").val, -1.0);

    instance->m_instanceFlags |= INSTANCE_MANAGED;
    EXPECT_EQ(Read("managed").val, 1.0);
    RValue one(1.0);
    // The variable can be read but not set; the attempt is reported with the variable's name in
    // the message.
    EXPECT_EQ(ReportedBy([&] { Variable_SetValueDirect(instance, Variable_BuiltIn_Find("managed"), INT_MIN, &one); }),
              "unable to set built in variable managed\n");
}

// The rows run in order, each starting from the state the previous one left, so they cannot be
// moved or removed singly. The y axis points down: hspeed 3 with vspeed 4 gives speed 5 and
// direction 360 - 53.13 = 306.87, and vspeed -2 alone gives 90. Directions wrap into one turn, so
// -90 becomes 270 and 725 becomes 5. Speed 0 clears both components but keeps the direction, which
// is why speed 3 after direction 180 gives hspeed -3.
TEST_F(InstanceVariables, SpeedAndDirectionStayCoupled) {
    struct Row {
        const char* name;
        double value;
        float hspeed, vspeed, speed, direction;
    } rows[] = {
        {"hspeed", 3, 3, 4, 5, 306.869904f},  // vspeed 4 from the row before
        {"hspeed", 0, 0, 4, 4, 270},
        {"vspeed", -2, 0, -2, 2, 90},
        {"direction", -90, 0, 2, 2, 270},
        {"direction", 725, 1.9923894f, -0.1743115f, 2, 5},
        {"speed", 0, 0, 0, 0, 5},
        {"direction", 180, 0, 0, 0, 180},
        {"speed", 3, -3, 0, 3, 180},
    };
    // Set directly on the field, so speed and direction are not yet in step; the first row's write
    // brings them together.
    instance->m_vspeed = 4;
    for (const Row& row : rows) {
        Write(row.name, row.value);
        // The components come from float trigonometry, so they are compared within a tolerance.
        EXPECT_NEAR(instance->m_hspeed, row.hspeed, 1e-4) << row.name << " " << row.value;
        EXPECT_NEAR(instance->m_vspeed, row.vspeed, 1e-4) << row.name << " " << row.value;
        EXPECT_NEAR(instance->m_speed, row.speed, 1e-4) << row.name << " " << row.value;
        EXPECT_NEAR(instance->m_direction, row.direction, 1e-4) << row.name << " " << row.value;
        // The first letter of the name is enough to tell the four variables apart.
        EXPECT_EQ(Read(row.name).val, row.name[0] == 'h'   ? instance->m_hspeed
                                      : row.name[0] == 'v' ? instance->m_vspeed
                                      : row.name[0] == 's' ? instance->m_speed
                                                           : instance->m_direction);
    }

    // The same speed again leaves the components alone; the same direction recomputes them.
    instance->m_hspeed = 9;
    // Speed is already 3, so the setter leaves early and the hspeed of 9 planted above survives.
    Write("speed", 3);
    EXPECT_EQ(instance->m_hspeed, 9.0f);
    // Direction has no such early exit: speed 3 at 180 degrees puts hspeed back to -3.
    Write("direction", 180);
    EXPECT_EQ(instance->m_hspeed, -3.0f);
}

// The service hooks are lambdas without captures, so they count in globals.
int g_dirtyMarks = 0;
int g_removals = 0;
// Knows sprite 2 alone: four frames, 16 by 8, with an x offset of 3. A false return stands for a
// sprite that does not exist.
bool SpriteOf(int32_t sprite, CInstanceSpriteInfo* info) {
    if (sprite != 2) return false;
    *info = {4, 16, 8, 3, 2};
    return true;
}

TEST_F(InstanceVariables, PositionSolidAndTransformsMarkTheCollisionTree) {
    CInstanceServices saved = g_InstanceServices;
    g_InstanceServices.collisionMarkDirty = [](CInstance*) { ++g_dirtyMarks; };
    g_InstanceServices.collisionRemove = [](CInstance*) { ++g_removals; };
    g_dirtyMarks = g_removals = 0;
    const bool marks = g_InstanceCollisionMarks;
    g_InstanceCollisionMarks = true;
    // Cleared first, so that finding the flag set later proves the write set it.
    instance->m_instanceFlags &= ~INSTANCE_BBOX_DIRTY;

    // The constructor placed the instance at x 4, so this write changes nothing and must not mark
    // anything.
    Write("x", 4);  // unchanged
    EXPECT_EQ(g_dirtyMarks, 0);
    EXPECT_FALSE(instance->m_instanceFlags & INSTANCE_BBOX_DIRTY);
    Write("y", 7.5);
    EXPECT_EQ(instance->m_y, 7.5f);
    EXPECT_EQ(g_dirtyMarks, 1);
    EXPECT_TRUE(instance->m_instanceFlags & INSTANCE_BBOX_DIRTY);

    Write("solid", 0.4);
    // Turning solid off asks for removal from the tree and adds no dirty mark; turning it on below
    // adds a mark and no removal is needed.
    EXPECT_EQ(g_removals, 1);
    EXPECT_EQ(Read("solid").val, 0.0);
    Write("solid", 0.6);
    EXPECT_EQ(Read("solid").val, 1.0);
    EXPECT_EQ(g_dirtyMarks, 2);

    Write("image_xscale", 2);
    EXPECT_FALSE(instance->m_instanceFlags & INSTANCE_SIMPLE_DRAW);
    EXPECT_EQ(g_dirtyMarks, 3);
    // Going back to scale 1 is a change too, so it brings the fourth mark as well as restoring the
    // simple-draw flag.
    Write("image_xscale", 1);
    EXPECT_TRUE(instance->m_instanceFlags & INSTANCE_SIMPLE_DRAW);
    Write("image_alpha", 0.5);  // no collision effect
    EXPECT_FALSE(instance->m_instanceFlags & INSTANCE_SIMPLE_DRAW);
    EXPECT_EQ(g_dirtyMarks, 4);
    // Alpha returns to 1 first, so the blend colour alone accounts for the flag being off below.
    Write("image_alpha", 1);
    Write("image_blend", 255);
    EXPECT_EQ(Read("image_blend").val, 255.0);
    EXPECT_FALSE(instance->m_instanceFlags & INSTANCE_SIMPLE_DRAW);

    // While nothing may be in the tree a move asks for no mark; making an
    // instance solid opens the way before its own mark.
    g_InstanceCollisionMarks = false;
    Write("solid", 0);
    Write("x", 40);
    EXPECT_EQ(g_dirtyMarks, 4);
    Write("solid", 1);
    // Making an instance solid must set this global before asking for its mark, or the mark would
    // be skipped and the tree would miss the instance. After that, moves ask for marks again.
    EXPECT_TRUE(g_InstanceCollisionMarks);
    EXPECT_EQ(g_dirtyMarks, 5);
    Write("x", 41);
    EXPECT_EQ(g_dirtyMarks, 6);
    // Restored in the body, not in TearDown. The checks above are EXPECT and not ASSERT, so a
    // failed one still lets control get here.
    g_InstanceCollisionMarks = marks;
    g_InstanceServices = saved;
}

TEST_F(InstanceVariables, SpritesAndImages) {
    CInstanceServices saved = g_InstanceServices;
    g_InstanceServices.spriteInfo = SpriteOf;
    // The frame is set before the sprite, so the sprite write has a frame number to keep or to
    // reset.
    Write("image_index", 3.5);
    Write("sprite_index", 2);
    EXPECT_EQ(instance->m_imageIndex, 3.5f);  // frame 3 exists in the four-frame sprite
    RValue sprite = Read("sprite_index");
    EXPECT_EQ(sprite.v64, ((int64_t)REFTYPE_SPRITE << 32) | 2);
    Write("image_xscale", 2);
    // Sizes are the sprite's own times the scale: 16 * 2 = 32 wide and 3 * 2 = 6 for the x offset.
    // The height stays 8, as the y scale was not touched.
    EXPECT_EQ(Read("sprite_width").val, 32.0);
    EXPECT_EQ(Read("sprite_height").val, 8.0);
    EXPECT_EQ(Read("sprite_xoffset").val, 6.0);
    EXPECT_EQ(Read("image_number").val, 4.0);

    Write("sprite_index", 99999);  // stored without validation
    EXPECT_EQ(instance->m_spriteIndex, 99999);
    // No sprite information is found for 99999, so the frame goes back to 0 and the size and frame
    // count read as 0.
    EXPECT_EQ(instance->m_imageIndex, 0.0f);
    EXPECT_EQ(Read("sprite_width").val, 0.0);
    EXPECT_EQ(Read("image_number").val, 0.0);

    // A sprite reference gives its index; a reference of another type gives -1.
    RValue reference;
    // The packed form holds the type from bit 24 up and the index below it. Type 1 is taken as a
    // sprite here and type 5 is not.
    reference.InitAssetRef((1u << 24) | 2);
    EXPECT_TRUE(Variable_SetValueDirect(instance, Variable_BuiltIn_Find("mask_index"), INT_MIN, &reference));
    EXPECT_EQ(instance->m_maskIndex, 2);
    reference.InitAssetRef((5u << 24) | 2);
    EXPECT_TRUE(Variable_SetValueDirect(instance, Variable_BuiltIn_Find("sprite_index"), INT_MIN, &reference));
    EXPECT_EQ(instance->m_spriteIndex, -1);

    // Writing a frame also stops the animation by setting the speed to 0. Writing -1 sets the
    // speed to 1, after which the variable reads -1 again.
    Write("image_single", 2);
    EXPECT_EQ(instance->m_imageSpeed, 0.0f);
    EXPECT_EQ(Read("image_single").val, 2.0);
    Write("image_single", -1);
    EXPECT_EQ(instance->m_imageSpeed, 1.0f);
    EXPECT_EQ(Read("image_single").val, -1.0);
    g_InstanceServices = saved;
}

TEST_F(InstanceVariables, PathAndTimelineRecordIsMadeOnFirstWrite) {
    struct Row {
        const char* name;
        double before;
    } rows[] = {{"path_position", 0},  {"path_positionprevious", 0}, {"path_speed", 0},
                {"path_scale", 1},     {"path_orientation", 0},      {"path_endaction", 0},
                {"timeline_index", -1}, {"timeline_position", -1},   {"timeline_speed", -1}};
    // Without a record the getters answer with fixed defaults, and reading must not create one.
    for (const Row& row : rows) EXPECT_EQ(Read(row.name).val, row.before) << row.name;
    EXPECT_EQ(Read("path_index").v64, ((int64_t)REFTYPE_PATH << 32) | 0xffffffffu);

    Write("path_speed", 2);
    // The first write makes the record, and the other variables now read its initial values:
    // path_scale goes from 1 to 0 and timeline_speed from -1 to 1, though neither was written.
    EXPECT_EQ(Read("path_scale").val, 0.0);
    EXPECT_EQ(Read("timeline_speed").val, 1.0);
    EXPECT_EQ(Read("timeline_index").val, -1.0);
    Write("path_position", 1.5);
    // Positions are held within 0 to 1, so 1.5 becomes 1 and -2 below becomes 0.
    EXPECT_EQ(Read("path_position").val, 1.0);
    Write("path_positionprevious", -2);
    EXPECT_EQ(Read("path_positionprevious").val, 0.0);
    Write("timeline_index", 2.5);
    // 2.5 gives 2 here and 3.5 gives 4 for path_endaction below, as rounding halves to the even
    // number does.
    EXPECT_EQ(Read("timeline_index").val, 2.0);
    Write("path_endaction", 3.5);
    EXPECT_EQ(Read("path_endaction").val, 4.0);
}

TEST_F(InstanceVariables, DepthLayerAndSequenceSeams) {
    CInstanceServices saved = g_InstanceServices;
    static int moves = 0;
    // The counter is static so that the lambda can use it without a capture; the reset keeps a
    // repeated run from starting at 1.
    moves = 0;
    g_InstanceServices.depthChanged = [](CInstance*) { ++moves; };
    Write("depth", -10);
    Write("depth", -10);
    // The second write carries the depth already held, so the service is told just once.
    EXPECT_EQ(moves, 1);
    EXPECT_EQ(Read("depth").val, -10.0);

    Write("layer", 7.9);
    EXPECT_EQ(instance->m_layer, 7);
    instance->m_instanceFlags |= INSTANCE_ON_LAYER;
    // Once the on-layer flag is set, the stored layer number is shown if the service confirms a
    // static layer of that id, and otherwise reads as -1.
    EXPECT_EQ(Read("layer").val, -1.0);  // no static layer of that id
    g_InstanceServices.layerIsStatic = [](int32_t id) { return id == 7; };
    EXPECT_EQ(Read("layer").val, 7.0);

    EXPECT_EQ(Read("sequence_instance").kind, (uint32_t)VALUE_UNDEFINED);
    g_InstanceServices = saved;
}

// Many variables read at once are, byte for byte, what each one's getter
// gives: the fields read as they are, the others through their getters
// (a reference, a flag, a global), an index that names none left unset,
// and a struct standing for the instance reads no instance variable.
TEST_F(InstanceVariables, ManyReadAtOnceAreWhatEachGetterGives) {
    // Same order as the first ten entries of names below; the checks pair the two lists by
    // position.
    float CInstance::*const fields[] = {&CInstance::m_x,          &CInstance::m_y,           &CInstance::m_speed,
                                        &CInstance::m_direction,  &CInstance::m_imageXScale, &CInstance::m_imageYScale,
                                        &CInstance::m_imageAngle, &CInstance::m_imageAlpha,  &CInstance::m_imageSpeed,
                                        &CInstance::m_imageIndex};
    // The values run from -0.25 to 0.65 in steps of 0.1 and are all different, so two swapped
    // fields would show up.
    for (size_t f = 0; f < std::size(fields); ++f) instance->*fields[f] = 0.1f * float(f + 1) - 0.35f;
    // The last five are the ones that cannot be read as plain fields. hspeed belongs to them
    // although it is a float member, and "nessuna" names no variable.
    const char* const names[] = {"x",           "y",           "speed",       "direction",   "image_xscale",
                                 "image_yscale", "image_angle", "image_alpha", "image_speed", "image_index",
                                 "sprite_index", "visible",     "hspeed",      "score",       "nessuna"};
    std::vector<NameIdRecord> records;
    for (const char* name : names) records.push_back({name, Variable_BuiltIn_Find(name)});
    // The pointers are taken after records is complete, because a push_back could move the
    // elements and leave earlier pointers dangling.
    std::vector<const NameIdRecord*> variables;
    for (const NameIdRecord& record : records) variables.push_back(&record);
    QVObjectBase* structure = QVObjectBase::Allocate(0, VALUE_UNSET, OBJECT_KIND_STRUCT, false);
    // The second round passes a struct where an instance is expected. It has no instance fields,
    // so the bulk reader must tell the two apart before touching one.
    for (CInstance* self : {instance, reinterpret_cast<CInstance*>(structure)}) {
        // The bulk results start as 9.0 and the single ones as default values, so an entry the
        // bulk reader failed to reset would differ.
        std::vector<RValue> each(variables.size(), RValue(9.0)), one(variables.size());
        Variable_BuiltIn_GetEach(self, variables.data(), int(variables.size()), each.data());
        for (size_t k = 0; k < variables.size(); ++k) {
            Variable_BuiltIn_Get(self, records[k].id, INT_MIN, &one[k]);
            EXPECT_EQ(each[k].kind, one[k].kind) << names[k];
            EXPECT_EQ(each[k].flags, one[k].flags) << names[k];
            // Comparing the 64-bit payload checks the exact bits, whatever the kind of the value.
            EXPECT_EQ(each[k].v64, one[k].v64) << names[k];
        }
        // The field comparison below would read instance members, which the struct does not have.
        if (self != instance) continue;
        for (size_t f = 0; f < std::size(fields); ++f) EXPECT_EQ(each[f].val, double(instance->*fields[f])) << names[f];
    }
    delete structure;
    // A reader that reads the fields itself is told those fields, in its
    // order, and nothing for a list that holds any other variable.
    float CInstance::*plain[std::size(names)] = {};
    const int count = int(std::size(fields));
    EXPECT_TRUE(Variable_BuiltIn_PlainFields(variables.data(), count, plain));
    for (size_t f = 0; f < std::size(fields); ++f) EXPECT_TRUE(plain[f] == fields[f]) << names[f];
    // Skips the last 15 - 10 = 5 names from the back, leaving the ten plain ones from image_index
    // to x.
    std::vector<const NameIdRecord*> reversed(variables.rbegin() + (variables.size() - std::size(fields)), variables.rend());
    EXPECT_TRUE(Variable_BuiltIn_PlainFields(reversed.data(), count, plain));
    for (size_t f = 0; f < std::size(fields); ++f) EXPECT_TRUE(plain[f] == fields[std::size(fields) - 1 - f]) << names[f];
    // Puts each of the other variables in turn among nine plain ones; a single such entry must
    // reject the whole list.
    for (size_t other = std::size(fields); other < variables.size(); ++other) {
        std::vector<const NameIdRecord*> with(variables.begin(), variables.begin() + count);
        with[1] = variables[other];
        EXPECT_FALSE(Variable_BuiltIn_PlainFields(with.data(), count, plain)) << names[other];
    }
}

}  // namespace

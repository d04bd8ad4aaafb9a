// The instance record and the member forms of the link's replies: locals,
// an instance's own variables, the globals, and the current room's
// instance list.
//
// Every built-in field of the record is read through the variable's own
// getter, so the tool sees what a script reading it would see; a getter
// that gives no number (undefined, a reference's missing target) sends 0.
#include <cmath>
#include <cstdint>
#include <cstring>

#include "runtime/core/instance.h"
#include "runtime/core/object.h"
#include "runtime/core/value.h"
#include "runtime/data/game_image.h"
#include "runtime/debug/debug_dumps.h"
#include "runtime/debug/debug_wire.h"
#include "runtime/script/builtin_variable.h"
#include "runtime/script/code_variable.h"
#include "runtime/world/room.h"
#include "runtime/world/run_state.h"

int32_t g_DebugFirstUnnamedVariable = 0;

namespace {

// A getter's value as a number: numbers, bools and integers as they are, a
// reference as the index it names, anything else 0.
double NumberOf(const RValue& value) {
    switch (value.kind & 0x00FFFFFFu) {
    case VALUE_NUMBER:
    case VALUE_BOOL: return value.val;
    case VALUE_INT32: return double(value.v32);
    case VALUE_INT64: return double(value.v64);
    case VALUE_REF: return double(int32_t(uint32_t(uint64_t(value.v64))));
    default: return 0.0;
    }
}

// A number on a u32 field: truncated, negative ones as their two's
// complement (-1 as 0xFFFFFFFF); what no integer holds goes as 0.
uint32_t WordOf(double number) {
    if (!std::isfinite(number) || number <= -9.2e18 || number >= 9.2e18) return 0;
    return uint32_t(uint64_t(int64_t(number)));
}

// Reads one built-in variable of the instance; 0 when it has no such
// variable or the getter raised.
class FieldReader {
public:
    explicit FieldReader(CInstance* instance) : m_instance(instance) {}

    double Number(const char* name, int arrayIndex = ARRAY_INDEX_NONE) {
        RValue value;
        Read(name, arrayIndex, &value);
        return NumberOf(value);
    }
    void Value(const char* name, RValue* out) { Read(name, ARRAY_INDEX_NONE, out); }

private:
    void Read(const char* name, int arrayIndex, RValue* out) {
        const int index = Variable_BuiltIn_Find(name);
        if (index < 0) return;
        try {
            Variable_BuiltIn_Get(m_instance, index, arrayIndex, out);
        } catch (...) {
            *out = RValue();
        }
    }
    CInstance* m_instance;
};

enum class Width { U32, F32 };
struct Field {
    const char* name;
    Width width;
};

// Fields 3 to 13 and 42 to 56 of the record, in wire order.
constexpr Field kMotion[] = {
    {"x", Width::F32},        {"y", Width::F32},        {"direction", Width::F32},
    {"friction", Width::F32}, {"gravity", Width::F32},  {"gravity_direction", Width::F32},
    {"hspeed", Width::F32},   {"vspeed", Width::F32},   {"speed", Width::F32},
    {"xprevious", Width::F32}, {"yprevious", Width::F32}, {"sprite_index", Width::U32},
    {"image_alpha", Width::F32}, {"image_angle", Width::F32}, {"image_blend", Width::U32},
    {"image_index", Width::F32}, {"image_number", Width::U32}, {"image_speed", Width::F32},
    {"image_xscale", Width::F32}, {"image_yscale", Width::F32},
};
constexpr Field kPath[] = {
    {"path_index", Width::U32},   {"path_position", Width::F32}, {"path_positionprevious", Width::F32},
    {"path_endaction", Width::U32}, {"path_scale", Width::F32},  {"path_speed", Width::F32},
    {"path_orientation", Width::F32}, {"xstart", Width::F32},    {"ystart", Width::F32},
    {"persistent", Width::U32},   {"depth", Width::F32},         {"visible", Width::U32},
    {"mask_index", Width::U32},   {"solid", Width::U32},         {"bbox_top", Width::F32},
    {"bbox_bottom", Width::F32},  {"bbox_left", Width::F32},     {"bbox_right", Width::F32},
    {"sprite_width", Width::F32}, {"sprite_height", Width::F32}, {"sprite_xoffset", Width::F32},
    {"sprite_yoffset", Width::F32},
};
// Fields 57 to 74: the physics body's, 4 zero bytes each without a body.
constexpr Field kPhysics[] = {
    {"phy_active", Width::U32},            {"phy_fixed_rotation", Width::U32},
    {"phy_angular_velocity", Width::F32},  {"phy_linear_velocity_x", Width::F32},
    {"phy_linear_velocity_y", Width::F32}, {"phy_speed_x", Width::F32},
    {"phy_speed_y", Width::F32},           {"phy_position_x", Width::F32},
    {"phy_position_y", Width::F32},        {"phy_rotation", Width::F32},
    {"phy_bullet", Width::U32},            {"phy_com_x", Width::F32},
    {"phy_com_y", Width::F32},             {"phy_dynamic", Width::U32},
    {"phy_kinematic", Width::U32},         {"phy_inertia", Width::F32},
    {"phy_mass", Width::F32},              {"phy_sleeping", Width::U32},
};
constexpr Field kTimeline[] = {
    {"timeline_index", Width::U32},    {"timeline_running", Width::U32}, {"timeline_speed", Width::F32},
    {"timeline_position", Width::F32}, {"timeline_loop", Width::U32},
};

template <size_t N>
void WriteFields(WireWriter& out, FieldReader& read, const Field (&fields)[N]) {
    for (const Field& field : fields) {
        const double number = read.Number(field.name);
        if (field.width == Width::U32)
            out.U32(WordOf(number));
        else
            out.F32(float(number));
    }
}

// The i-th used entry of a member map is the i-th member (a used entry has
// a positive stored hash).
template <typename Visit>
void ForEachUsedMember(const QVObjectBase* object, Visit&& visit) {
    if (!object) return;
    object->SettleMembersIfDue();
    if (!object->m_pMembers) return;
    object->m_pMembers->ForEach([&](QVMemberMap::Entry& entry) {
        if (entry.hash > 0) visit(entry.key, entry.value);
    });
}

bool IsSet(const RValue* value) {
    return value && value->kind != VALUE_UNSET;
}

}  // namespace

void Debug_WriteInstance(WireWriter& out, CInstance* instance) {
    if (instance->m_instanceFlags & INSTANCE_BBOX_DIRTY) instance->ComputeBoundingBox();
    FieldReader read(instance);
    out.U32(uint32_t(instance->m_id));
    out.U32(WordOf(read.Number("object_index")));
    WriteFields(out, read, kMotion);
    for (int alarm = 0; alarm < 12; ++alarm) out.U32(WordOf(read.Number("alarm", alarm)));
    WriteFields(out, read, kPath);
    if (instance->m_pPhysicsBody) {
        WriteFields(out, read, kPhysics);
    } else {
        for (size_t i = 0; i < sizeof kPhysics / sizeof kPhysics[0]; ++i) out.U32(0);
    }
    WriteFields(out, read, kTimeline);
    if (g_NewGameModel) out.F32(float(read.Number("layer")));
    RValue sequence;
    read.Value("sequence_instance", &sequence);
    Debug_WriteValue(out, sequence);
    Debug_WriteInstanceVariables(out, instance, true);
}

void Debug_WriteInstanceVariables(WireWriter& out, const QVObjectBase* object, bool asked) {
    const size_t countAt = out.Size();
    out.U32(0);
    if (!object || !asked) return;
    uint32_t count = 0;
    ForEachUsedMember(object, [&](int32_t slot, RValue* value) {
        if (!IsSet(value)) return;
        if (slot >= g_DebugFirstUnnamedVariable) {
            out.U32(0xFFFFFFFFu);
            out.String(Code_Variable_GetName(slot));
        } else {
            out.S32(slot);
        }
        Debug_WriteValue(out, *value);
        ++count;
    });
    out.PatchU32(countAt, count);
}

void Debug_WriteLocals(WireWriter& out, const QVObjectBase* locals, bool asked) {
    const size_t countAt = out.Size();
    out.U32(0);
    if (!locals || !asked) return;
    uint32_t count = 0;
    ForEachUsedMember(locals, [&](int32_t slot, RValue* value) {
        out.S32(slot);
        if (value)
            Debug_WriteValue(out, *value);
        else
            Debug_WriteValue(out, RValue());
        ++count;
    });
    out.PatchU32(countAt, count);
}

void Debug_WriteGlobals(WireWriter& out, bool asked) {
    const size_t countAt = out.Size();
    out.U32(0);
    if (!asked || !g_GlobalObject) return;
    uint32_t count = 0;
    g_GlobalObject->ForEachMember([&](int slot, RValue* value) {
        if (!IsSet(value) || slot < VARIABLE_SLOT_BASE) return;
        if ((value->kind & 0x00FFFFFFu) == VALUE_STRUCT) {
            const QVObjectBase* object = value->pObj;
            if (!object || object->m_kind == OBJECT_KIND_SCRIPTREF || object->m_kind == OBJECT_KIND_CONTAINER) return;
        }
        out.S32(slot - VARIABLE_SLOT_BASE);
        Debug_WriteValue(out, *value);
        ++count;
    });
    out.PatchU32(countAt, count);
}

void Debug_WriteInstanceList(WireWriter& out, bool asked) {
    const size_t countAt = out.Size();
    out.U32(0);
    if (!asked || !g_pCurrentRoom) return;
    uint32_t count = 0;
    for (CInstance* instance = g_pCurrentRoom->m_pFirstActive; instance; instance = instance->m_pNext, ++count) {
        out.U32(uint32_t(instance->m_id));
        out.U32(uint32_t(instance->m_objectIndex));
    }
    out.PatchU32(countAt, count);
}

void Debug_WriteDesignation(WireWriter& out, QVObjectBase* object) {
    if (object && object->m_kind == OBJECT_KIND_INSTANCE) {
        out.U32(uint32_t(static_cast<CInstance*>(object)->m_id));
        return;
    }
    out.U32(0xFFFFFFFFu);
    RValue value;
    if (object) {
        value.kind = VALUE_STRUCT;
        value.pObj = object;
    }
    Debug_WriteValue(out, value);
    // Not a counted copy: forget the object before the value goes.
    value.kind = VALUE_UNSET;
    value.pObj = nullptr;
}

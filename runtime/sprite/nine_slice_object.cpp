/*
 * Lets scripts read and write nine-slice settings as properties of a native object. The
 * constructor hands a table of getter and setter functions to InitNativeClass, and each function
 * reaches the shared CNineSliceData through the object's m_data, so a write is seen by every
 * holder of that data. Margin and tile mode writes also raise m_changed, which tells the drawing
 * side to rebuild its cached layout. The prototype is kept in two file-level variables and is tied
 * to the current root container.
 */
#include "runtime/sprite/nine_slice_object.h"

#include <cstdint>

#include "runtime/core/array.h"
#include "runtime/core/convert.h"
#include "runtime/core/error_report.h"
#include "runtime/core/value.h"
#include "runtime/script/console.h"
#include "runtime/sprite/nine_slice.h"

namespace {

QVObjectBase* g_prototype = nullptr;
// The root container seen by the latest constructor call; it is compared by address and not
// dereferenced.
GCObjectContainer* g_prototypeRootedIn = nullptr;

// Has to match the length of m_tileModes and the number of NineSliceSlot values.
constexpr int32_t kModes = 5;

// The cast is unchecked: self must be a CNineSliceObject whose m_data is set.
CNineSliceData& DataOf(CInstance* self) {
    return *reinterpret_cast<CNineSliceObject*>(self)->m_data;
}

// The property's array index: none, or the index given with the access.
int32_t IndexOf(RValue* value) {
    return value ? int32_t(value->v64) : ARRAY_INDEX_NONE;
}

// Guards the properties that hold a single value; on false the callers leave the result or the
// setting untouched.
bool NoIndex(int32_t index) {
    if (index == ARRAY_INDEX_NONE) return true;
    Error_Report("trying to index a property which is not an array");
    return false;
}

// One template serves all four margins. Getters find the index in args[0]; setters get the value
// in args[0] and the index in args[1].
template <int32_t CNineSliceData::*Margin>
RValue& GetMargin(CInstance* self, CInstance*, RValue& result, int, RValue** args) {
    if (NoIndex(IndexOf(args[0]))) result = double(DataOf(self).*Margin);
    return result;
}

template <int32_t CNineSliceData::*Margin>
RValue& SetMargin(CInstance* self, CInstance*, RValue& result, int, RValue** args) {
    if (!NoIndex(IndexOf(args[1]))) return result;
    CNineSliceData& data = DataOf(self);
    data.*Margin = RValue_ToInt32(args[0]);
    data.m_changed = true;
    return result;
}

RValue& GetEnabled(CInstance* self, CInstance*, RValue& result, int, RValue** args) {
    if (NoIndex(IndexOf(args[0]))) result = DataOf(self).m_enabled ? 1.0 : 0.0;
    return result;
}

// Switching the drawing on or off leaves the cached layout as it is.
RValue& SetEnabled(CInstance* self, CInstance*, RValue& result, int, RValue** args) {
    if (NoIndex(IndexOf(args[1]))) DataOf(self).m_enabled = RValue_ToBool(args[0]);
    return result;
}

bool ModeIndex(int32_t index) {
    if (index >= 0 && index < kModes) return true;
    Error_Report("trying to access index %d from an array with %d elements", index, kModes);
    return false;
}

// Without an index: a fresh array of the five modes each time.
RValue& GetTileMode(CInstance* self, CInstance*, RValue& result, int, RValue** args) {
    const int32_t index = IndexOf(args[0]);
    const CNineSliceData& data = DataOf(self);
    if (index == ARRAY_INDEX_NONE) {
        // The result may still hold a heap value, which has to be let go before its fields are
        // overwritten by hand.
        result.ReleaseIfHeap();
        result.pArray = Array_New();
        result.flags = 0;
        result.kind = VALUE_ARRAY;
        for (int32_t i = kModes - 1; i >= 0; --i) {
            RValue mode(double(data.m_tileModes[i]));
            RValue_StoreArrayElement(&result, &mode, nullptr, i);
        }
    } else if (ModeIndex(index)) {
        result = double(data.m_tileModes[index]);
    }
    return result;
}

RValue& SetTileMode(CInstance* self, CInstance*, RValue& result, int, RValue** args) {
    const int32_t index = IndexOf(args[1]);
    CNineSliceData& data = DataOf(self);
    RValue* value = args[0];
    if (index != ARRAY_INDEX_NONE) {
        if (!ModeIndex(index)) return result;
        data.m_tileModes[index] = RValue_ToInt32(value);
        data.m_changed = true;
        return result;
    }
    // Without an index only a whole array is accepted; other kinds are ignored without a message.
    if ((value->kind & KIND_MASK) != VALUE_ARRAY) return result;
    const RValueArray* array = value->pArray;
    const int32_t length = array ? array->m_length : 0;
    if (length > 0 && !array->m_elements) {
        Error_Report("Invalid array passed to tilemode property");
        return result;
    }
    // A null array counts as length 0 and ends here. Longer arrays pass, but only their first five
    // elements are read. Up to this point no mode has been written, so a refused array changes
    // nothing.
    if (length < kModes) {
        Error_Report("Array passed to tilemode property is too small - should have %d elements", kModes);
        return result;
    }
    for (int32_t i = 0; i < kModes; ++i) {
        int32_t mode = RValue_ToInt32(&array->m_elements[i]);
        // The unsigned comparison catches both ends at once: -1 becomes 4294967295, which is above
        // 4, just as 5 is.
        if (uint32_t(mode) > uint32_t(NINESLICE_HIDE)) {
            g_pDebugConsole->Output(
                "Invalid mode (%d) passed to tilemode property in nineslice, defaulting to stretch mode", mode);
            mode = NINESLICE_STRETCH;
        }
        data.m_tileModes[i] = mode;
    }
    data.m_changed = true;
    return result;
}

const QVObjectBase::NativeClassProperty kProperties[] = {
    {"left", GetMargin<&CNineSliceData::m_left>, SetMargin<&CNineSliceData::m_left>},
    {"top", GetMargin<&CNineSliceData::m_top>, SetMargin<&CNineSliceData::m_top>},
    {"right", GetMargin<&CNineSliceData::m_right>, SetMargin<&CNineSliceData::m_right>},
    {"bottom", GetMargin<&CNineSliceData::m_bottom>, SetMargin<&CNineSliceData::m_bottom>},
    {"enabled", GetEnabled, SetEnabled},
    {"tilemode", GetTileMode, SetTileMode},
};

}  // namespace

CNineSliceObject::CNineSliceObject(std::shared_ptr<CNineSliceData> data)
    : QVObjectBase(0, VALUE_UNSET), m_data(std::move(data)) {
    m_kind = OBJECT_KIND_NINESLICE;
    Register();
    // The prototype belongs to the roots it was made in (a game's); the
    // roots of a new game get a new one.
    if (g_prototypeRootedIn != g_GCRootContainer || !g_GCRootContainer || !g_GCRootContainer->Contains(g_prototype))
        g_prototype = nullptr;
    // Must be settled before InitNativeClass, which is given the address of g_prototype.
    g_prototypeRootedIn = g_GCRootContainer;
    InitNativeClass(this, &g_prototype, "NineSlice", "NineSlicePrototype", kProperties,
                    int(sizeof kProperties / sizeof kProperties[0]));
}

CNineSliceObject::~CNineSliceObject() = default;

// The object kind is what makes the downcast valid; a value that is no struct, holds a null
// pointer or has another kind gives null.
CNineSliceObject* NineSliceObject_Of(const RValue& value) {
    if ((value.kind & KIND_MASK) != VALUE_STRUCT || !value.pObj || value.pObj->m_kind != OBJECT_KIND_NINESLICE)
        return nullptr;
    return static_cast<CNineSliceObject*>(value.pObj);
}

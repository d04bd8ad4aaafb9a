// The debug-overlay builtins: ref_create and the dbg_ family. Each reads its
// arguments and hands them to the overlay's model; views and sections reach
// scripts as pointers that the model only ever compares with its own, so a
// stale or made-up pointer deletes nothing.
#include <cfloat>
#include <cstdio>
#include <string>
#include <vector>

#include "runtime/core/array.h"
#include "runtime/core/error_report.h"
#include "runtime/core/instance.h"
#include "runtime/core/object.h"
#include "runtime/draw/debug_overlay.h"
#include "runtime/draw/draw_builtins.h"
#include "runtime/script/arg_getters.h"
#include "runtime/script/code_variable.h"
#include "runtime/world/instance_iterator.h"

namespace {

// Numbers the hidden global variables that hold button functions. A number must not repeat while
// earlier buttons exist, or a new button would store its function over an older one's.
int32_t g_buttonFunctions = 0;

// A reference packs its type in the upper 32 bits and its index in the lower 32: type 3 with index
// 7 is 0x0000000300000007. Going through unsigned keeps the shift from dragging in a sign bit.
uint32_t RefType(const RValue& value) { return uint32_t(uint64_t(value.v64) >> 32); }
int32_t RefIndex(const RValue& value) { return int32_t(uint32_t(uint64_t(value.v64))); }

// A debug-reference argument's node; an index outside the table raises.
int32_t Node(RValue* args, int i) {
    return QVGetRefIndex(args, i, REFTYPE_DBGREF, DebugRef_Count(), nullptr, false);
}

// A null label means the script gave none, which stays distinct from an empty string.
const char* Label(int argc, RValue* args, int i) { return argc > i ? QVGetString(args, i) : nullptr; }

void SetDebugRef(RValue& result, int32_t node) {
    result.ReleaseIfHeap();
    // The node is narrowed to unsigned first. A negative node would otherwise sign-extend and
    // overwrite the type half with ones.
    result.v64 = int64_t(uint64_t(REFTYPE_DBGREF) << 32 | uint32_t(node));
    result.flags = 0;
    result.kind = VALUE_REF;
}

void SetPointer(RValue& result, void* pointer) {
    result.ReleaseIfHeap();
    result.ptr = pointer;
    result.flags = 0;
    result.kind = VALUE_PTR;
}

// Only the first instance the iterator yields is used, so a reference made from an object with
// several instances binds to one of them. The caller has to test for null.
QVObjectBase* FirstInstance(int32_t target, CInstance* self, CInstance* other) {
    CInstanceIterator it;
    CInstanceIterator::Init(&it, target, self, other, false);
    return CInstanceIterator::Next(&it);
}

// The first argument picks the form. A debug reference derives a new node from an existing one; an
// instance or object reference, a struct or a plain number gives a target whose variable the
// second argument names, with an optional index third.
BUILTIN_ROUTINE(F_RefCreate) {
    if (argc < 1) return Error_Report("Unable to create a ref");
    RValue& first = args[0];
    QVObjectBase* target = nullptr;
    if (first.Kind() == VALUE_REF) {
        const uint32_t type = RefType(first);
        if (type == REFTYPE_DBGREF) {
            const int32_t node = Node(args, 0);
            // A second debug reference supplies the key through its own node, while a plain value
            // is fixed as the index now.
            if (argc > 1 && args[1].Kind() == VALUE_REF) {
                if (RefType(args[1]) != REFTYPE_DBGREF)
                    return Error_Report("argument 1 invalid handle, expecting dbgref got %s",
                                        RValue_RefTypeName(int(RefType(args[1]))));
                return SetDebugRef(result, DebugRef_CreateKeyed(node, Node(args, 1)));
            }
            return SetDebugRef(result, DebugRef_CreateIndexed(node, argc > 1 ? QVGetInt32(args, 1) : kDebugRefNoIndex));
        }
        if (type != REFTYPE_INSTANCE && type != REFTYPE_OBJECT)
            return Error_Report("argument 0 invalid handle, expecting dbgref got %s", RValue_RefTypeName(int(type)));
        target = FirstInstance(RefIndex(first), self, other);
    } else if (first.Kind() == VALUE_STRUCT) {
        target = first.pObj;
    } else {
        target = FirstInstance(QVGetInt32(args, 0), self, other);
    }

    // Stays -1 when no variable is given, which the check below turns into an error.
    int32_t slot = -1;
    std::string name;
    if (argc > 1 && args[1].Kind() == VALUE_STRING) {
        name = args[1].CStrOrEmpty();
        slot = Code_Variable_FindAllocSlot(name.c_str());
    } else if (argc > 1) {
        // A number is taken as the variable's slot itself. The name is then looked up only to
        // label the node, and is empty when the slot has none.
        slot = QVGetInt32(args, 1);
        const char* known = Code_Variable_GetName(slot);
        name = known ? known : "";
    }
    if (!target || slot < 0) return Error_Report("Unable to create a ref");
    if (argc < 3) return SetDebugRef(result, DebugRef_Create(name.c_str(), target, slot, kDebugRefNoIndex));
    // An index given as a reference is tied to that node instead of being read here as a number.
    if (args[2].Kind() == VALUE_REF)
        return SetDebugRef(result, DebugRef_CreateNestedIndex(name.c_str(), target, slot, Node(args, 2)));
    SetDebugRef(result, DebugRef_Create(name.c_str(), target, slot, QVGetInt32(args, 2)));
}

BUILTIN_ROUTINE(F_DbgView) {
    const char* name = QVGetString(args, 0);
    // Without a second argument the view starts hidden, although DBGView's own default is visible.
    const bool visible = argc > 1 && QVGetBool(args, 1);
    const float x = argc > 2 ? QVGetFloat(args, 2) : -1.0f;
    const float y = argc > 3 ? QVGetFloat(args, 3) : -1.0f;
    float width = 500, height = 400;
    if (argc > 4) {
        width = QVGetFloat(args, 4);
        if (argc > 5) height = QVGetFloat(args, 5);
    }
    SetPointer(result, DbgOverlay_AddView(name, visible, x, y, width, height));
}

BUILTIN_ROUTINE(F_DbgViewDelete) {
    // The kind is checked before the union is read as a pointer, so any other value is ignored
    // without an error.
    if (argc > 0 && args[0].Kind() == VALUE_PTR) DbgOverlay_DeleteView(args[0].ptr);
}

BUILTIN_ROUTINE(F_DbgSection) { SetPointer(result, DbgOverlay_AddSection(QVGetString(args, 0))); }

BUILTIN_ROUTINE(F_DbgSectionDelete) {
    if (argc > 0 && args[0].Kind() == VALUE_PTR) DbgOverlay_DeleteSection(args[0].ptr);
}

BUILTIN_ROUTINE(F_DbgButton) {
    const char* label = QVGetString(args, 0);
    int32_t node = -1;
    // A function has no variable to refer to, so it is first stored in a hidden global. From there
    // on both forms reach the overlay as a node.
    if (argc > 1 && args[1].Kind() == VALUE_STRUCT) {
        if (!RValue_IsFunction(&args[1])) return Error_Report("argument 1 needs to be function");
        char hidden[32];
        // The first button gets @@DbgRef0@@, the next @@DbgRef1@@. Even the longest int needs 22
        // bytes with the terminator, so 32 are enough.
        std::snprintf(hidden, sizeof hidden, "@@DbgRef%d@@", g_buttonFunctions++);
        const int32_t slot = Code_Variable_FindAllocSlot(hidden);
        node = DebugRef_CreateGlobal(hidden, slot, &args[1]);
    } else if (argc > 1 && args[1].Kind() == VALUE_REF) {
        node = Node(args, 1);
    } else {
        // With neither a function nor a reference there is nothing to run, and no button is added.
        return;
    }
    const float width = argc > 2 ? QVGetFloat(args, 2) : 150.0f;
    const float height = argc > 3 ? QVGetFloat(args, 3) : 25.0f;
    DbgOverlay_AddButton(label, node, width, height);
}

BUILTIN_ROUTINE(F_DbgCheckbox) { DbgOverlay_AddCheckBox(Label(argc, args, 1), Node(args, 0)); }
BUILTIN_ROUTINE(F_DbgColour) { DbgOverlay_AddColour(Label(argc, args, 1), Node(args, 0)); }
BUILTIN_ROUTINE(F_DbgWatch) { DbgOverlay_AddWatch(Label(argc, args, 1), Node(args, 0)); }
BUILTIN_ROUTINE(F_DbgTextInput) { DbgOverlay_AddTextInput(Label(argc, args, 1), Node(args, 0)); }

BUILTIN_ROUTINE(F_DbgSlider) {
    const int32_t node = Node(args, 0);
    const double minimum = argc > 1 ? QVGetReal(args, 1) : DBL_MIN;
    const double maximum = argc > 2 ? QVGetReal(args, 2) : DBL_MAX;
    DbgOverlay_AddSlider(Label(argc, args, 3), node, minimum, maximum);
}

// Without bounds an integer slider offers 0 to 100: the real slider's
// whole-range defaults have no integer form.
BUILTIN_ROUTINE(F_DbgSliderInt) {
    const int32_t node = Node(args, 0);
    // Bounds are read as reals and truncated toward zero: 2.9 becomes 2 and -2.9 becomes -2.
    const int32_t minimum = argc > 1 ? int32_t(QVGetReal(args, 1)) : 0;
    const int32_t maximum = argc > 2 ? int32_t(QVGetReal(args, 2)) : 100;
    DbgOverlay_AddSliderInt(Label(argc, args, 3), node, minimum, maximum);
}

BUILTIN_ROUTINE(F_DbgSprite) {
    const int32_t sprite = Node(args, 0), frame = Node(args, 1);
    DbgOverlay_AddSprite(Label(argc, args, 2), sprite, frame);
}

BUILTIN_ROUTINE(F_DbgText) {
    // A reference passes no text, only its node; anything else becomes static text, marked by node
    // -1.
    if (argc > 0 && args[0].Kind() == VALUE_REF) return DbgOverlay_AddText(nullptr, Node(args, 0));
    DbgOverlay_AddText(QVGetString(args, 0), -1);
}

BUILTIN_ROUTINE(F_DbgSameLine) { DbgOverlay_AddSameLine(); }

BUILTIN_ROUTINE(F_DbgDropDown) {
    const int32_t node = Node(args, 0);
    if (argc > 1 && args[1].Kind() == VALUE_STRING) {
        const char* label = nullptr;
        // In the text form a names array has no use, so an array in third place is skipped and the
        // label is taken from the fourth.
        if (argc > 2 && args[2].Kind() != VALUE_ARRAY) label = QVGetString(args, 2);
        else if (argc > 3) label = QVGetString(args, 3);
        return DbgOverlay_AddDropDownSpec(label, node, args[1].CStrOrEmpty());
    }
    if (argc < 2 || args[1].Kind() != VALUE_ARRAY || !args[1].pArray) return;
    const RValueArray* valuesArray = args[1].pArray;
    // The control outlives this call, so it gets its own vector of values rather than a pointer
    // into the script's array.
    std::vector<RValue> values(valuesArray->m_elements, valuesArray->m_elements + valuesArray->m_length);
    std::vector<std::string> names;
    const char* label = nullptr;
    // Without a names array the values name themselves, and the label moves up one place.
    const RValueArray* namesArray = valuesArray;
    if (argc > 2 && args[2].Kind() == VALUE_ARRAY && args[2].pArray) {
        namesArray = args[2].pArray;
        label = Label(argc, args, 3);
    } else {
        label = Label(argc, args, 2);
    }
    // Names stop at the shorter of the two arrays, so no entry lacks a value: three names with two
    // values give two entries.
    for (int32_t i = 0; i < namesArray->m_length && size_t(i) < values.size(); ++i)
        names.emplace_back(QVGetString(namesArray->m_elements + i, 0));
    DbgOverlay_AddDropDown(label, node, std::move(names), std::move(values));
}

// The last field is the argument count, -1 for routines that take optional arguments and look at
// argc themselves. Both spellings of colour share one routine.
const GraphicsBuiltinRow kOverlayRows[] = {
    {"ref_create", F_RefCreate, -1},         {"dbg_view", F_DbgView, -1},
    {"dbg_section", F_DbgSection, 1},        {"dbg_slider", F_DbgSlider, -1},
    {"dbg_drop_down", F_DbgDropDown, -1},    {"dbg_watch", F_DbgWatch, -1},
    {"dbg_same_line", F_DbgSameLine, 0},     {"dbg_button", F_DbgButton, -1},
    {"dbg_text_input", F_DbgTextInput, -1},  {"dbg_checkbox", F_DbgCheckbox, -1},
    {"dbg_colour", F_DbgColour, -1},         {"dbg_color", F_DbgColour, -1},
    {"dbg_text", F_DbgText, 1},              {"dbg_sprite", F_DbgSprite, -1},
    {"dbg_view_delete", F_DbgViewDelete, 1}, {"dbg_section_delete", F_DbgSectionDelete, 1},
    {"dbg_slider_int", F_DbgSliderInt, -1},
};

}  // namespace

void DebugOverlayBuiltins_Register() {
    DrawBuiltins_RegisterRows(kOverlayRows, int32_t(sizeof kOverlayRows / sizeof kOverlayRows[0]));
}

void DebugOverlayBuiltins_Install() {
    // Hidden names start again from 0, so buttons of the new run reuse the variables of the last
    // one.
    g_buttonFunctions = 0;
}

// The script view of the sequence family: the native properties through
// which a script reads and writes sequences, tracks, keyframes, keys, stores
// and curves. A getter answers with a copy (a list property builds a new
// array on every read); a setter checks the whole value before it changes
// anything, so a refused write leaves the object as it was.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "runtime/core/array.h"
#include "runtime/core/convert.h"
#include "runtime/core/error_report.h"
#include "runtime/core/gc_hooks.h"
#include "runtime/core/value.h"
#include "runtime/script/arg_getters.h"
#include "runtime/script/console.h"
#include "runtime/script/game_variables.h"
#include "runtime/world/layer.h"
#include "runtime/world/layer_room.h"
#include "runtime/world/run_state.h"
#include "runtime/sequence/sequence_classes.h"
#include "runtime/sequence/sequence_eval.h"
#include "runtime/sequence/sequence_model.h"

namespace {

using Property = QVObjectBase::NativeClassProperty;

// Property callbacks share one calling shape: a getter finds the index in args[0], a setter finds
// the value in args[0] and the index in args[1]. A null pointer counts as no index. The integer is
// read raw from v64 and narrowed to 32 bits, with no conversion from a real or a string.
int32_t IndexOf(const RValue* value) {
    return value ? int32_t(value->v64) : ARRAY_INDEX_NONE;
}

// The gate for properties that are not arrays. With an index it reports the error itself and
// returns false, so a caller has only to return. In a getter that leaves the result as it came in,
// and in a setter it leaves the object unchanged.
bool NoIndex(int32_t index) {
    if (index == ARRAY_INDEX_NONE) return true;
    Error_Report("trying to index a property which is not an array");
    return false;
}

// An unchecked cast with no pointer adjustment. It holds only because the binding functions at the
// end pair each property table with the kind of object it was written for, so a callback placed in
// the wrong table would read another type's memory.
template <class C>
C& Self(CInstance* self) {
    return *reinterpret_cast<C*>(self);
}

// ---- scalar fields -------------------------------------------------------------------------

template <class C, float C::*F>
RValue& GetFloat(CInstance* self, CInstance*, RValue& result, int, RValue** args) {
    // The stored float is widened to double as it stands, so a script that wrote 0.1 reads back
    // about 0.100000001, the nearest float, and not the double 0.1.
    if (NoIndex(IndexOf(args[0]))) result = double(Self<C>(self).*F);
    return result;
}
template <class C, float C::*F>
RValue& SetFloat(CInstance* self, CInstance*, RValue& result, int, RValue** args) {
    if (NoIndex(IndexOf(args[1]))) Self<C>(self).*F = float(RValue_ToReal(args[0]));
    return result;
}
// A float field whose change invalidates what was computed from it.
template <class C, float C::*F>
RValue& SetFloatChanged(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args) {
    // The index is tested here as well as inside SetFloat. Without this first test a refused write
    // would still go on to MarkChanged and throw away computed data although nothing had changed.
    // The second test inside SetFloat passes silently, so the error is reported once.
    if (!NoIndex(IndexOf(args[1]))) return result;
    SetFloat<C, F>(self, other, result, argc, args);
    Self<C>(self).MarkChanged();
    return result;
}
template <class C, int32_t C::*F>
RValue& GetInt(CInstance* self, CInstance*, RValue& result, int, RValue** args) {
    if (NoIndex(IndexOf(args[0]))) result = double(Self<C>(self).*F);
    return result;
}
template <class C, int32_t C::*F>
RValue& SetInt(CInstance* self, CInstance*, RValue& result, int, RValue** args) {
    // The value goes straight into the field with no range check and no change mark. Fields that
    // need either have their own setter, such as SetEnumerated or KeySetIntChanged.
    if (NoIndex(IndexOf(args[1]))) Self<C>(self).*F = RValue_ToInt32(args[0]);
    return result;
}
template <class C, bool C::*F>
RValue& GetBool(CInstance* self, CInstance*, RValue& result, int, RValue** args) {
    if (NoIndex(IndexOf(args[0]))) result = (Self<C>(self).*F) ? 1.0 : 0.0;
    return result;
}
template <class C, bool C::*F>
RValue& SetBool(CInstance* self, CInstance*, RValue& result, int, RValue** args) {
    if (NoIndex(IndexOf(args[1]))) Self<C>(self).*F = RValue_ToBool(args[0]);
    return result;
}
template <class C>
RValue& GetName(CInstance* self, CInstance*, RValue& result, int, RValue** args) {
    // The name is handed over as a C string, so anything after an embedded zero character would
    // not be read.
    if (NoIndex(IndexOf(args[0]))) RValue_SetString(&result, Self<C>(self).m_name.c_str());
    return result;
}
template <class C>
RValue& SetName(CInstance* self, CInstance*, RValue& result, int, RValue** args) {
    if (!NoIndex(IndexOf(args[1]))) return result;
    // A null text is stored as an empty name. m_hasName becomes true in that case too, so a name
    // set to nothing still counts as a name that was set.
    const char* text = QVGetString(args[0], 0);
    C& object = Self<C>(self);
    object.m_name = text ? text : "";
    object.m_hasName = true;
    return result;
}

// An enumerated field: out-of-range values are only reported on the debug console.
template <class C, int32_t C::*F, uint32_t Largest>
RValue& SetEnumerated(CInstance* self, CInstance*, RValue& result, int, RValue** args, const char* message) {
    if (!NoIndex(IndexOf(args[1]))) return result;
    int32_t value = RValue_ToInt32(args[0]);
    // The cast to unsigned folds both range checks into one comparison. With Largest at 2, the
    // value 3 is refused, and so is -1, which turns into 4294967295.
    if (uint32_t(value) > Largest) {
        // The message is a format string that must hold exactly one %f, since the value is passed
        // as a real. It is read again from the argument so that the console shows the number as
        // the script gave it, not the converted integer.
        g_pDebugConsole->Output(message, RValue_ToReal(args[0]));
        return result;
    }
    Self<C>(self).*F = value;
    return result;
}

// ---- lists of objects -----------------------------------------------------------------------

template <class T>
void SetObjectArray(RValue& result, const std::vector<T*>& objects) {
    // The old value must be released before pArray is written over it, or its reference would be
    // lost. The kind is set before the loop because the element stores below work on the result as
    // an array.
    result.ReleaseIfHeap();
    result.pArray = Array_New();
    result.flags = 0;
    result.kind = VALUE_ARRAY;
    // The counter is signed so that it can reach -1 and end the loop. An empty list starts at -1,
    // stores nothing and leaves an empty array as the answer.
    for (int32_t i = int32_t(objects.size()) - 1; i >= 0; --i) {
        RValue element;
        Sequence_SetObjectResult(element, objects[size_t(i)]);
        RValue_StoreArrayElement(&result, &element, nullptr, i);
    }
}

// Curves' lists and a message key's events word an index out of range in their own way.
constexpr const char* kEntryIndexMessage = "Trying to access entry %d in an array with %d elements";

// Serves both forms of reading a list: with no index the whole list as a new array, with an index
// that one object. An index outside the list is reported and the result is left untouched. A
// custom outOfRange text must take two integers, the index first and then the length.
template <class T>
void GetObjectList(RValue& result, const std::vector<T*>& objects, int32_t index,
                   const char* outOfRange = "trying to access index %d from an array with %d elements") {
    if (index == ARRAY_INDEX_NONE) return SetObjectArray(result, objects);
    if (index < 0 || index >= int32_t(objects.size())) {
        Error_Report(outOfRange, index, int32_t(objects.size()));
        return;
    }
    Sequence_SetObjectResult(result, objects[size_t(index)]);
}

// The error texts for one list property, so that ReadObjectList can serve several properties that
// differ only in wording and in the expected object kind.
struct ListMessages {
    const char* element;   // written with an index
    const char* invalid;   // a length without storage (null: not checked)
    const char* entry;     // an entry of the wrong kind (may hold %d)
};

// The objects of the array when every entry is a struct of the kind; false
// (after the message, or silently for a value that is no array) otherwise.
template <class T>
bool ReadObjectList(const RValue* value, int32_t index, int32_t kind, const ListMessages& m, std::vector<T*>& out) {
    // The index is tested before the value is looked at, so a write to one element gets the
    // element message whatever is being assigned.
    if (index != ARRAY_INDEX_NONE) {
        Error_Report("%s", m.element);
        return false;
    }
    if ((value->kind & KIND_MASK) != VALUE_ARRAY || !value->pArray) return false;
    const RValueArray* array = value->pArray;
    // Only a length above zero needs storage. An empty array with no element block passes, the
    // loop does not run and the function returns true with an empty list, which is how a script
    // clears a list property.
    if (array->m_length > 0 && !array->m_elements) {
        if (m.invalid) Error_Report("%s", m.invalid);
        return false;
    }
    out.clear();
    for (int32_t i = 0; i < array->m_length; ++i) {
        const RValue& e = array->m_elements[i];
        // The kind comparison is what makes the static_cast below valid, so the kind passed in
        // must be the one that objects of type T carry. One wrong entry refuses the whole array.
        // By then out may hold the entries before it, so callers use out only after a true return.
        if ((e.kind & KIND_MASK) != VALUE_STRUCT || !e.pObj || e.pObj->m_kind != kind) {
            // The index is passed for every message. A text without %d, such as the keyframes one,
            // just leaves the extra argument unused, as printf formatting does.
            Error_Report(m.entry, i);
            return false;
        }
        out.push_back(static_cast<T*>(e.pObj));
    }
    return true;
}

// Takes the new list by value so that callers can move it in. The write barrier runs for every
// object once the owner's list holds it, which tells the garbage collector about each new
// reference from owner to object. A list assigned without this step could lose objects that only
// the owner refers to.
template <class T>
void StoreObjectList(QVObjectBase* owner, std::vector<T*>& list, std::vector<T*> objects) {
    list = std::move(objects);
    for (T* object : list) GC_WriteBarrier(owner, object);
}

const ListMessages kTracksMessages = {"Can't currently set an individual element of the tracks property",
                                      "Invalid array passed to tracks property",
                                      "Entry %d in array passed to tracks property is not a track"};
const ListMessages kKeyframesMessages = {"Can't currently set an individual element of the keyframes property",
                                         nullptr, "Invalid value found in keyframe array passed to keyframes property"};

// A missing store reads as -1 and not as an empty array, so a script can tell no store from a
// store without keyframes. An index makes no difference to that answer.
void GetKeyframes(RValue& result, CKeyFrameStore* store, int32_t index) {
    if (!store) {
        result = -1.0;
        return;
    }
    GetObjectList(result, store->m_keyframes, index);
}

void SetKeyframes(CKeyFrameStore* store, const RValue* value, int32_t index, const char* corrupted) {
    std::vector<Keyframe*> keyframes;
    // Together with ReadObjectList this keeps a null store from being used below. A null store
    // with a whole array stops here. A null store with an index, or with a value that is no array,
    // is refused inside ReadObjectList, so the lines that touch the store run only when there is
    // one.
    if (index == ARRAY_INDEX_NONE && !store && (value->kind & KIND_MASK) == VALUE_ARRAY) {
        Error_Report("%s", corrupted);
        return;
    }
    if (!ReadObjectList(value, index, OBJECT_KIND_KEYFRAME, kKeyframesMessages, keyframes)) return;
    StoreObjectList(store, store->m_keyframes, std::move(keyframes));
    // Comes after the new list is in place, and only on success, so a refused array does not
    // invalidate anything.
    store->MarkChanged();
}

// ---- sequences ------------------------------------------------------------------------------

RValue& SequenceSetLoopmode(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args) {
    // The 2 is the largest value accepted, so loopmode can be 0, 1 or 2.
    return SetEnumerated<CSequence, &CSequence::m_loopmode, 2>(
        self, other, result, argc, args, "Trying to set loopmode property of sequence to out-of-bounds value %f\n");
}
RValue& SequenceSetSpeedType(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args) {
    // Only 0 and 1 are accepted here.
    return SetEnumerated<CSequence, &CSequence::m_playbackSpeedType, 1>(
        self, other, result, argc, args,
        "Trying to set playbackSpeedType property of sequence to out-of-bounds value %f\n");
}
RValue& SequenceSetLength(CInstance* self, CInstance*, RValue& result, int, RValue** args) {
    // A negative length becomes 0. The order of the arguments to std::max matters for a value that
    // is not a number: the comparison 0 < NaN is false, so the first argument, 0, is kept.
    if (NoIndex(IndexOf(args[1]))) Self<CSequence>(self).m_length = std::max(0.0f, float(RValue_ToReal(args[0])));
    return result;
}
RValue& SequenceSetVolume(CInstance* self, CInstance*, RValue& result, int, RValue** args) {
    if (!NoIndex(IndexOf(args[1]))) return result;
    float volume = float(RValue_ToReal(args[0]));
    // Written as a test for above zero so that negative numbers and NaN both end up as 0. There is
    // no upper limit, so a volume above 1 is stored as given.
    Self<CSequence>(self).m_volume = volume > 0 ? volume : 0;
    return result;
}
template <CKeyFrameStore* CSequence::*Store>
RValue& SequenceGetEventKeyframes(CInstance* self, CInstance*, RValue& result, int, RValue** args) {
    // These two lists can be read only as a whole. An index is refused by NoIndex before
    // GetKeyframes is reached, which is why that call passes a fixed ARRAY_INDEX_NONE. The tracks
    // property and a track's keyframes do accept an index when read.
    if (NoIndex(IndexOf(args[0]))) GetKeyframes(result, Self<CSequence>(self).*Store, ARRAY_INDEX_NONE);
    return result;
}
template <CKeyFrameStore* CSequence::*Store>
RValue& SequenceSetEventKeyframes(CInstance* self, CInstance*, RValue& result, int, RValue** args) {
    // The index is passed on without a NoIndex test, so that an indexed write is refused by
    // ReadObjectList with the text written for the keyframes property.
    SetKeyframes(Self<CSequence>(self).*Store, args[0], IndexOf(args[1]), "Sequence data is corrupted");
    return result;
}
RValue& SequenceGetTracks(CInstance* self, CInstance*, RValue& result, int, RValue** args) {
    GetObjectList(result, Self<CSequence>(self).m_tracks, IndexOf(args[0]));
    return result;
}
RValue& SequenceSetTracks(CInstance* self, CInstance*, RValue& result, int, RValue** args) {
    CSequence& sequence = Self<CSequence>(self);
    std::vector<CSequenceBaseTrack*> tracks;
    // The array is read into a local list first, and the sequence's own list is replaced only when
    // every entry has turned out to be a track.
    if (ReadObjectList(args[0], IndexOf(args[1]), OBJECT_KIND_SEQUENCE_TRACK, kTracksMessages, tracks))
        StoreObjectList(&sequence, sequence.m_tracks, std::move(tracks));
    return result;
}

// Each row gives the script name, the getter and the setter. Rows can name shared templates
// directly because the field is a template argument, so a plain field needs no function of its
// own.
const Property kSequenceProperties[] = {
    {"name", GetName<CSequence>, SetName<CSequence>},
    {"loopmode", GetInt<CSequence, &CSequence::m_loopmode>, SequenceSetLoopmode},
    {"playbackSpeed", GetFloat<CSequence, &CSequence::m_playbackSpeed>, SetFloat<CSequence, &CSequence::m_playbackSpeed>},
    {"playbackSpeedType", GetInt<CSequence, &CSequence::m_playbackSpeedType>, SequenceSetSpeedType},
    {"length", GetFloat<CSequence, &CSequence::m_length>, SequenceSetLength},
    {"xorigin", GetFloat<CSequence, &CSequence::m_xorigin>, SetFloat<CSequence, &CSequence::m_xorigin>},
    {"yorigin", GetFloat<CSequence, &CSequence::m_yorigin>, SetFloat<CSequence, &CSequence::m_yorigin>},
    {"volume", GetFloat<CSequence, &CSequence::m_volume>, SequenceSetVolume},
    {"messageEventKeyframes", SequenceGetEventKeyframes<&CSequence::m_messageEventKeyframes>,
     SequenceSetEventKeyframes<&CSequence::m_messageEventKeyframes>},
    {"momentKeyframes", SequenceGetEventKeyframes<&CSequence::m_momentKeyframes>,
     SequenceSetEventKeyframes<&CSequence::m_momentKeyframes>},
    {"tracks", SequenceGetTracks, SequenceSetTracks},
};

// ---- sequence instances -------------------------------------------------------------------

using Instance = CSequenceInstance;

RValue& InstanceGetSequence(CInstance* self, CInstance*, RValue& result, int, RValue** args) {
    if (!NoIndex(IndexOf(args[0]))) return result;
    const Instance& instance = Self<Instance>(self);
    // The instance stores an index, which is resolved again on every read. When it no longer names
    // a sequence the script gets the bare number, so callers can receive either an object or a
    // real.
    if (CSequence* sequence = Sequence_Get(instance.m_sequence))
        Sequence_SetObjectResult(result, sequence);
    else
        result = double(instance.m_sequence);
    return result;
}
// Only the index changes: the element update plays what it names from then on.
RValue& InstanceSetSequence(CInstance* self, CInstance*, RValue& result, int, RValue** args) {
    if (!NoIndex(IndexOf(args[1]))) return result;
    Instance& instance = Self<Instance>(self);
    const RValue* value = args[0];
    int32_t index = -1;
    // A sequence can be given as an object or as an index. Both forms are reduced to an index
    // before the instance is touched, so each early return leaves the old sequence in place.
    if ((value->kind & KIND_MASK) == VALUE_STRUCT) {
        if (!value->pObj) {
            g_pDebugConsole->Output("sequence property - invalid sequence specified\n");
            return result;
        }
        if (value->pObj->m_kind != OBJECT_KIND_SEQUENCE) {
            g_pDebugConsole->Output("sequence property - specified object is not a sequence\n");
            return result;
        }
        index = static_cast<CSequence*>(value->pObj)->m_index;
    } else {
        index = RValue_ToInt32(value);
        if (!Sequence_IndexExists(index)) {
            g_pDebugConsole->Output("sequence property - specified sequence does not exist\n");
            return result;
        }
    }
    instance.m_sequence = index;
    // The instance keeps only the number, but the collector is still told that the instance now
    // depends on the sequence object. The lookup is repeated because the numeric form never had
    // the object in hand.
    if (CSequence* sequence = Sequence_Get(index)) GC_WriteBarrier(&instance, sequence);
    g_pDebugConsole->Output("setting sequence ID %d!!!\n", index);
    return result;
}
// A moved head moves the previous head too, so no events fire for the jump.
RValue& InstanceSetHead(CInstance* self, CInstance*, RValue& result, int, RValue** args) {
    if (!NoIndex(IndexOf(args[1]))) return result;
    Instance& instance = Self<Instance>(self);
    float head = float(RValue_ToReal(args[0]));
    // The negated test also catches NaN, which a plain head < 0 would let through.
    if (!(head > 0)) head = 0;
    // The upper limit is known only while the index resolves to a sequence. With a length of 60, a
    // head of 75 is stored as 60 and one of -3 as 0. Without a sequence, 75 stays 75.
    if (const CSequence* sequence = Sequence_Get(instance.m_sequence))
        if (head >= sequence->m_length) head = sequence->m_length;
    instance.m_headPosition = instance.m_lastHeadPosition = head;
    return result;
}
RValue& InstanceSetDirection(CInstance* self, CInstance*, RValue& result, int, RValue** args) {
    if (!NoIndex(IndexOf(args[1]))) return result;
    double direction = RValue_ToReal(args[0]);
    // Only the sign counts: 0.25 is stored as 1 and -7 as -1. Zero and NaN fail both tests, so the
    // direction stays as it was.
    if (direction > 0) Self<Instance>(self).m_headDirection = 1;
    if (direction < 0) Self<Instance>(self).m_headDirection = -1;
    return result;
}
RValue& InstanceSetVolume(CInstance* self, CInstance*, RValue& result, int, RValue** args) {
    if (!NoIndex(IndexOf(args[1]))) return result;
    float volume = float(RValue_ToReal(args[0]));
    Self<Instance>(self).m_volume = volume > 0 ? volume : 0;
    return result;
}
// Flattens a chain of sibling nodes into a list so that GetObjectList can serve it. The order is
// that of the chain, and a null first node gives an empty list. Children are not visited: a script
// goes down one level at a time through each node's own activeTracks.
std::vector<TrackEvalNode*> NodeList(TrackEvalNode* first) {
    std::vector<TrackEvalNode*> nodes;
    for (TrackEvalNode* node = first; node; node = node->m_nextNode) nodes.push_back(node);
    return nodes;
}

RValue& InstanceGetActiveTracks(CInstance* self, CInstance*, RValue& result, int, RValue** args) {
    // The root pointer is the first node of the top level, so this answers with the top-level
    // siblings. The vector is a temporary that lives until the end of this call, which is long
    // enough because its objects are copied into the result.
    GetObjectList(result, NodeList(Self<Instance>(self).m_evalRoot), IndexOf(args[0]));
    return result;
}

// The element type is tested before the cast, since only a sequence element has an m_instance to
// compare. A null element is accepted and answers false, so a failed lookup can be passed straight
// in.
bool PlaysInstance(const CLayerElement* element, const Instance& instance) {
    return element && element->m_type == LayerElementKind::Sequence &&
           static_cast<const CLayerSequenceElement*>(element)->m_instance == instance.m_index;
}

RValue& InstanceGetElementId(CInstance* self, CInstance*, RValue& result, int, RValue** args) {
    if (!NoIndex(IndexOf(args[0]))) return result;
    Instance& instance = Self<Instance>(self);
    // The answer is -1 from here on unless an element is found, which covers the case of no
    // current room or no layers. In that case the remembered id is left alone.
    result = -1.0;
    CRoomLayers* layers = g_pCurrentRoom ? Layer_RoomState(g_pCurrentRoom) : nullptr;
    if (!layers) return result;
    // The remembered id saves a walk through all layers, but it is used only after checking that
    // the element still exists in the current room and still plays this instance. An id from
    // another room, or of an element since given another instance, fails that check and leads to
    // the full search.
    if (instance.m_elementId != -1 && PlaysInstance(Layer_FindElement(g_pCurrentRoom, instance.m_elementId), instance)) {
        result = double(instance.m_elementId);
        return result;
    }
    // Cleared before the search, so that a search without a match does not leave a stale id
    // behind. A match stores the new id for the next read.
    instance.m_elementId = -1;
    // Layers and their elements are walked in list order and the first match ends the search, so
    // if several elements play the same instance, the one met first is answered.
    for (CLayer* layer = layers->m_pFirst; layer; layer = layer->m_pNext)
        for (CLayerElement* element = layer->m_pFirstElement; element; element = element->m_pNext)
            if (PlaysInstance(element, instance)) {
                instance.m_elementId = element->m_id;
                result = double(element->m_id);
                return result;
            }
    return result;
}
// The instance is not used at all: the value comes from a global, so it reads the same through
// every sequence instance.
template <int32_t GameVariables::*Map>
RValue& InstanceGetMap(CInstance*, CInstance*, RValue& result, int, RValue** args) {
    if (NoIndex(IndexOf(args[0]))) result = double(g_GameVariables.*Map);
    return result;
}

// A row with a null third entry supplies no setter. Those values are worked out by the runtime,
// such as paused, finished and the active tracks.
const Property kInstanceProperties[] = {
    {"sequence", InstanceGetSequence, InstanceSetSequence},
    {"headPosition", GetFloat<Instance, &Instance::m_headPosition>, InstanceSetHead},
    {"headDirection", GetFloat<Instance, &Instance::m_headDirection>, InstanceSetDirection},
    {"speedScale", GetFloat<Instance, &Instance::m_speedScale>, SetFloat<Instance, &Instance::m_speedScale>},
    {"volume", GetFloat<Instance, &Instance::m_volume>, InstanceSetVolume},
    {"paused", GetBool<Instance, &Instance::m_paused>, nullptr},
    {"finished", GetBool<Instance, &Instance::m_finished>, nullptr},
    {"activeTracks", InstanceGetActiveTracks, nullptr},
    {"elementID", InstanceGetElementId, nullptr},
    {"async_load", InstanceGetMap<&GameVariables::asyncMap>, nullptr},
    {"event_data", InstanceGetMap<&GameVariables::eventDataMap>, nullptr},
};

// ---- evaluation nodes -----------------------------------------------------------------------

using Node = TrackEvalNode;

RValue& NodeGetTrack(CInstance* self, CInstance*, RValue& result, int, RValue** args) {
    if (NoIndex(IndexOf(args[0]))) Sequence_SetObjectResult(result, Self<Node>(self).m_track);
    return result;
}
RValue& NodeGetParent(CInstance* self, CInstance*, RValue& result, int, RValue** args) {
    if (NoIndex(IndexOf(args[0]))) Sequence_SetObjectResult(result, Self<Node>(self).m_parentNode);
    return result;
}
RValue& NodeGetChildren(CInstance* self, CInstance*, RValue& result, int, RValue** args) {
    GetObjectList(result, NodeList(Self<Node>(self).m_firstChild), IndexOf(args[0]));
    return result;
}
// A value the node's track type has, else its default.
template <int32_t Node::*F, int32_t Type, int32_t Default>
RValue& NodeGetTyped(CInstance* self, CInstance*, RValue& result, int, RValue** args) {
    if (!NoIndex(IndexOf(args[0]))) return result;
    const Node& node = Self<Node>(self);
    // The track type is checked first because each of these fields has a meaning for one type
    // only. A node on an audio track therefore reads spriteIndex as -1, and a node on any track
    // but an instance track reads instanceID as -4. A node without a track also gets the default.
    result = double(node.m_track && node.m_track->m_type == Type ? node.*F : Default);
    return result;
}
// Colours read as [alpha, red, green, blue].
template <float (Node::*F)[4]>
RValue& NodeGetColour(CInstance* self, CInstance*, RValue& result, int, RValue** args) {
    // The node stores red, green, blue, alpha, while scripts see alpha first. Stored values of {1,
    // 0.5, 0, 0.25} read as [0.25, 1, 0.5, 0], and index 0 gives 0.25. The index counts in the
    // script's order.
    const float* rgba = Self<Node>(self).*F;
    const double argb[4] = {rgba[3], rgba[0], rgba[1], rgba[2]};
    const int32_t index = IndexOf(args[0]);
    if (index == ARRAY_INDEX_NONE) {
        result.ReleaseIfHeap();
        result.pArray = Array_New();
        result.flags = 0;
        result.kind = VALUE_ARRAY;
        for (int32_t i = 3; i >= 0; --i) {
            RValue v(argb[i]);
            RValue_StoreArrayElement(&result, &v, nullptr, i);
        }
    } else if (index < 0 || index >= 4) {
        Error_Report("trying to access index %d from an array with 4 elements", index);
    } else {
        result = argb[index];
    }
    return result;
}
// The sixteen floats are read in the order they are stored, as a flat list from 0 to 15. The array
// is new on each read, so changing an element of it does not change the node.
RValue& NodeGetMatrix(CInstance* self, CInstance*, RValue& result, int, RValue** args) {
    const Matrix& m = Self<Node>(self).m_matrix;
    const int32_t index = IndexOf(args[0]);
    if (index == ARRAY_INDEX_NONE) {
        result.ReleaseIfHeap();
        result.pArray = Array_New();
        result.flags = 0;
        result.kind = VALUE_ARRAY;
        for (int32_t i = 15; i >= 0; --i) {
            RValue v(double(m.m[i]));
            RValue_StoreArrayElement(&result, &v, nullptr, i);
        }
    } else if (index < 0 || index >= 16) {
        Error_Report("trying to access index %d from an array with 16 elements", index);
    } else {
        result = double(m.m[index]);
    }
    return result;
}

// A placement write: the field, the value flags it sets, and the local matrix rebuilt.
template <float Node::*F, uint8_t Flags>
RValue& NodeSetPlacement(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args) {
    // Tested before anything else, because the lines after SetFloat would otherwise raise the
    // flags and rebuild the matrix for a write that was refused.
    if (!NoIndex(IndexOf(args[1]))) return result;
    SetFloat<Node, F>(self, other, result, argc, args);
    Node& node = Self<Node>(self);
    // Flags is 0 for position, rotation and scale, which leaves m_valueFlags as it is. The origins
    // pass 1 and 2, one bit each, so setting xorigin does not mark yorigin as set.
    node.m_valueFlags |= Flags;
    // Must follow both the field write and the flags, so that the rebuilt matrix takes in the new
    // placement.
    node.BuildLocalMatrix();
    return result;
}
template <float Node::*F, uint8_t Flags>
RValue& NodeSetValue(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args) {
    // The counterpart of NodeSetPlacement for values that do not move the node, so no matrix is
    // rebuilt. The early return keeps a refused write from raising a flag.
    if (!NoIndex(IndexOf(args[1]))) return result;
    SetFloat<Node, F>(self, other, result, argc, args);
    Self<Node>(self).m_valueFlags |= Flags;
    return result;
}

// Whole arrays of exactly n elements, each as a double; false (and the
// message) for anything else.
bool ReadNumbers(const RValue* value, int32_t n, double* out, const char* message) {
    // The length must match exactly, so neither a shorter nor a longer array is accepted. Numbers
    // go to the caller's buffer and not to the object, which lets a setter copy them over only
    // after a true return.
    const RValueArray* array = (value->kind & KIND_MASK) == VALUE_ARRAY ? value->pArray : nullptr;
    if (!array || array->m_length != n || !array->m_elements) {
        Error_Report("%s", message);
        return false;
    }
    for (int32_t i = 0; i < n; ++i) out[i] = RValue_ToReal(&array->m_elements[i]);
    return true;
}

RValue& NodeSetMatrix(CInstance* self, CInstance*, RValue& result, int, RValue** args) {
    Node& node = Self<Node>(self);
    const int32_t index = IndexOf(args[1]);
    if (index != ARRAY_INDEX_NONE) {
        // The unsigned cast refuses negative indices along with those above 15. ARRAY_INDEX_NONE
        // never gets here, since it selects the whole-array branch.
        if (uint32_t(index) > 15) {
            Error_Report("Trying to access index %d from an array with 16 elements", index);
            return result;
        }
        node.m_matrix.m[index] = float(RValue_ToReal(args[0]));
    } else {
        double values[16];
        if (!ReadNumbers(args[0], 16, values, "Invalid array passed to matrix property")) return result;
        for (int i = 0; i < 16; ++i) node.m_matrix.m[i] = float(values[i]);
    }
    // A matrix stands for rotation, position and scale at once, so all three parameters are marked
    // as set, whether one element or all sixteen were written. The shifts bind tighter than the
    // ors, so no brackets are needed.
    node.m_setMask |= 1u << PARAM_ROTATION | 1u << PARAM_POSITION | 1u << PARAM_SCALE;
    return result;
}

// Colours written as [alpha, red, green, blue], or a number read as alpha,
// red, green and blue from the top byte down.
template <float (Node::*F)[4], int32_t Bit>
RValue& NodeSetColour(CInstance* self, CInstance*, RValue& result, int, RValue** args) {
    Node& node = Self<Node>(self);
    float* rgba = node.*F;
    // Entry i says where the script's component i is stored. Script index 0, alpha, goes to slot
    // 3, and script index 1, red, goes to slot 0.
    static const int kSlot[4] = {3, 0, 1, 2};  // [alpha, red, green, blue] into red, green, blue, alpha
    const int32_t index = IndexOf(args[1]);
    if (index != ARRAY_INDEX_NONE) {
        if (uint32_t(index) > 3) {
            Error_Report("Trying to access index %d from an array with 4 elements", index);
            return result;
        }
        rgba[kSlot[index]] = float(RValue_ToReal(args[0]));
        return result;
    }
    if ((args[0]->kind & KIND_MASK) == VALUE_ARRAY) {
        double argb[4];
        if (!ReadNumbers(args[0], 4, argb,
                         Bit == PARAM_BLEND_MULTIPLY ? "Invalid array passed to colorMultiply property"
                                                     : "Invalid array passed to colorAdd property"))
            return result;
        for (int i = 0; i < 4; ++i) rgba[kSlot[i]] = float(argb[i]);
    } else {
        // For example 0x40FF8000 gives alpha 64/255, about 0.251, then red 1, green 128/255, about
        // 0.502, and blue 0. A colour key packs its word the other way round, with red in the low
        // byte, so the two kinds of word cannot be exchanged.
        const uint32_t word = uint32_t(RValue_ToInt32(args[0]));
        for (int i = 0; i < 4; ++i) rgba[kSlot[i]] = float((word >> (24 - 8 * i)) & 0xff) / 255.0f;
    }
    node.m_setMask |= 1u << Bit;
    return result;
}

// Text values: a text track's node only; writes set their parameter's bit.
template <float Node::*F>
RValue& NodeGetText(CInstance* self, CInstance*, RValue& result, int, RValue** args) {
    if (!NoIndex(IndexOf(args[0]))) return result;
    const Node& node = Self<Node>(self);
    // A node without a track, or on a track of another type, reads as -1.
    result = node.m_track && node.m_track->m_type == TRACK_TEXT ? double(node.*F) : -1.0;
    return result;
}
template <float Node::*F, int32_t Bit>
RValue& NodeSetText(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args) {
    if (!NoIndex(IndexOf(args[1]))) return result;
    Node& node = Self<Node>(self);
    // On a node that is not on a text track the write is dropped without a message, and the
    // parameter's bit stays clear.
    if (!node.m_track || node.m_track->m_type != TRACK_TEXT) return result;
    SetFloat<Node, F>(self, other, result, argc, args);
    // frameSizeX and frameSizeY share one parameter bit, so writing either of them marks the frame
    // size as a whole as set.
    node.m_setMask |= 1u << Bit;
    return result;
}

RValue& NodeGetSequence(CInstance* self, CInstance*, RValue& result, int, RValue** args) {
    if (!NoIndex(IndexOf(args[0]))) return result;
    const Node& node = Self<Node>(self);
    // The type test comes first, so nodes on other kinds of track answer -1 and the m_sequence
    // field is read only for a sequence track.
    if (!node.m_track || node.m_track->m_type != TRACK_SEQUENCE) {
        result = -1.0;
        return result;
    }
    result.ReleaseIfHeap();
    result.pObj = node.m_sequence;
    result.flags = 0;
    result.kind = VALUE_STRUCT;
    return result;
}

// The value flags given in these rows are separate bits: 1 for xorigin, 2 for yorigin, 4 for
// imagespeed and 8 for imageindex. A new flag has to use a free bit. The color and colour
// spellings point to the same functions and the same field, so a write through one is seen through
// the other.
const Property kNodeProperties[] = {
    {"posx", GetFloat<Node, &Node::m_posx>, NodeSetPlacement<&Node::m_posx, 0>},
    {"posy", GetFloat<Node, &Node::m_posy>, NodeSetPlacement<&Node::m_posy, 0>},
    {"rotation", GetFloat<Node, &Node::m_rotation>, NodeSetPlacement<&Node::m_rotation, 0>},
    {"scalex", GetFloat<Node, &Node::m_scalex>, NodeSetPlacement<&Node::m_scalex, 0>},
    {"scaley", GetFloat<Node, &Node::m_scaley>, NodeSetPlacement<&Node::m_scaley, 0>},
    {"xorigin", GetFloat<Node, &Node::m_xorigin>, NodeSetPlacement<&Node::m_xorigin, 1>},
    {"yorigin", GetFloat<Node, &Node::m_yorigin>, NodeSetPlacement<&Node::m_yorigin, 2>},
    {"gain", GetFloat<Node, &Node::m_gain>, NodeSetValue<&Node::m_gain, 0>},
    {"pitch", GetFloat<Node, &Node::m_pitch>, NodeSetValue<&Node::m_pitch, 0>},
    {"falloff", GetFloat<Node, &Node::m_falloff>, NodeSetValue<&Node::m_falloff, 0>},
    {"imageindex", GetFloat<Node, &Node::m_imageindex>, NodeSetValue<&Node::m_imageindex, 8>},
    {"imagespeed", GetFloat<Node, &Node::m_imagespeed>, NodeSetValue<&Node::m_imagespeed, 4>},
    {"matrix", NodeGetMatrix, NodeSetMatrix},
    {"colormultiply", NodeGetColour<&Node::m_colormultiply>, NodeSetColour<&Node::m_colormultiply, PARAM_BLEND_MULTIPLY>},
    {"colourmultiply", NodeGetColour<&Node::m_colormultiply>, NodeSetColour<&Node::m_colormultiply, PARAM_BLEND_MULTIPLY>},
    {"coloradd", NodeGetColour<&Node::m_coloradd>, NodeSetColour<&Node::m_coloradd, PARAM_BLEND_ADD>},
    {"colouradd", NodeGetColour<&Node::m_coloradd>, NodeSetColour<&Node::m_coloradd, PARAM_BLEND_ADD>},
    {"sequence", NodeGetSequence, nullptr},
    {"frameSizeX", NodeGetText<&Node::m_frameSizeX>, NodeSetText<&Node::m_frameSizeX, PARAM_FRAME_SIZE>},
    {"frameSizeY", NodeGetText<&Node::m_frameSizeY>, NodeSetText<&Node::m_frameSizeY, PARAM_FRAME_SIZE>},
    {"characterSpacing", NodeGetText<&Node::m_characterSpacing>,
     NodeSetText<&Node::m_characterSpacing, PARAM_CHARACTER_SPACING>},
    {"lineSpacing", NodeGetText<&Node::m_lineSpacing>, NodeSetText<&Node::m_lineSpacing, PARAM_LINE_SPACING>},
    {"paragraphSpacing", NodeGetText<&Node::m_paragraphSpacing>,
     NodeSetText<&Node::m_paragraphSpacing, PARAM_PARAGRAPH_SPACING>},
    {"spriteIndex", NodeGetTyped<&Node::m_spriteIndex, TRACK_GRAPHIC, -1>, nullptr},
    {"emitterIndex", NodeGetTyped<&Node::m_emitterIndex, TRACK_AUDIO, -1>, nullptr},
    {"soundIndex", NodeGetTyped<&Node::m_soundIndex, TRACK_AUDIO, -1>, nullptr},
    {"instanceID", NodeGetTyped<&Node::m_instanceID, TRACK_INSTANCE, -4>, nullptr},
    {"sequenceID", NodeGetTyped<&Node::m_sequenceID, TRACK_SEQUENCE, -1>, nullptr},
    {"track", NodeGetTrack, nullptr},
    {"parent", NodeGetParent, nullptr},
    {"activeTracks", NodeGetChildren, nullptr},
};

// ---- tracks ---------------------------------------------------------------------------------

using Track = CSequenceBaseTrack;

RValue& TrackSetName(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args) {
    if (!NoIndex(IndexOf(args[1]))) return result;
    SetName<Track>(self, other, result, argc, args);
    // The subtype is derived from the name, so it has to be worked out again after the new name is
    // stored. Calling it earlier would use the old name.
    Self<Track>(self).UpdateSubTypeFromName();
    return result;
}

RValue& TrackGetTracks(CInstance* self, CInstance*, RValue& result, int, RValue** args) {
    GetObjectList(result, Self<Track>(self).m_tracks, IndexOf(args[0]));
    return result;
}
RValue& TrackSetTracks(CInstance* self, CInstance*, RValue& result, int, RValue** args) {
    Track& track = Self<Track>(self);
    std::vector<Track*> tracks;
    if (ReadObjectList(args[0], IndexOf(args[1]), OBJECT_KIND_SEQUENCE_TRACK, kTracksMessages, tracks))
        StoreObjectList(&track, track.m_tracks, std::move(tracks));
    return result;
}
// The script property is the opposite of the stored tag: visible reads 1 when TAG_INVISIBLE is
// absent, and enabled reads 1 when TAG_DISABLE is absent. A track without tags is therefore
// visible and enabled.
template <int32_t Tag>
RValue& TrackGetWithoutTag(CInstance* self, CInstance*, RValue& result, int, RValue** args) {
    if (NoIndex(IndexOf(args[0]))) result = Self<Track>(self).HasTag(Tag) ? 0.0 : 1.0;
    return result;
}
template <int32_t Tag>
RValue& TrackSetWithoutTag(CInstance* self, CInstance*, RValue& result, int, RValue** args) {
    // The value is negated on the way in, to match the getter: visible = true passes false for
    // TAG_INVISIBLE, and visible = false passes true.
    if (NoIndex(IndexOf(args[1]))) Self<Track>(self).SetTag(Tag, !RValue_ToBool(args[0]));
    return result;
}
RValue& TrackGetLinked(CInstance* self, CInstance*, RValue& result, int, RValue** args) {
    if (NoIndex(IndexOf(args[0]))) result = Self<Track>(self).GetLinkedTrack() ? 1.0 : 0.0;
    return result;
}
RValue& TrackGetLinkedTrack(CInstance* self, CInstance*, RValue& result, int, RValue** args) {
    if (NoIndex(IndexOf(args[0]))) Sequence_SetObjectResult(result, Self<Track>(self).GetLinkedTrack());
    return result;
}
RValue& TrackGetKeyframes(CInstance* self, CInstance*, RValue& result, int, RValue** args) {
    // The store is asked for through KeyframeStore() and may be null, in which case GetKeyframes
    // answers -1. Reading one keyframe by index is allowed here.
    GetKeyframes(result, Self<Track>(self).KeyframeStore(), IndexOf(args[0]));
    return result;
}
RValue& TrackSetKeyframes(CInstance* self, CInstance*, RValue& result, int, RValue** args) {
    SetKeyframes(Self<Track>(self).KeyframeStore(), args[0], IndexOf(args[1]), "Track data is corrupted");
    return result;
}
RValue& TrackSetInterpolation(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args) {
    return SetEnumerated<Track, &Track::m_interpolation, 1>(
        self, other, result, argc, args, "Trying to set interpolation property of track to out-of-bounds value %f\n");
}

// The rows shared by every track class, kept as a macro because one array cannot be spliced into
// another's initializer. It ends without a comma, so a table that adds rows puts one after the
// macro name.
#define TRACK_COMMON_PROPERTIES                                                                      \
    {"type", GetInt<Track, &Track::m_type>, nullptr}, {"name", GetName<Track>, TrackSetName},          \
        {"subType", GetInt<Track, &Track::m_subType>, nullptr},                                       \
        {"traits", GetInt<Track, &Track::m_traits>, SetInt<Track, &Track::m_traits>},                 \
        {"tracks", TrackGetTracks, TrackSetTracks},                                                   \
        {"visible", TrackGetWithoutTag<TAG_INVISIBLE>, TrackSetWithoutTag<TAG_INVISIBLE>},            \
        {"enabled", TrackGetWithoutTag<TAG_DISABLE>, TrackSetWithoutTag<TAG_DISABLE>},                \
        {"linked", TrackGetLinked, nullptr}, {"linkedTrack", TrackGetLinkedTrack, nullptr},           \
        {"keyframes", TrackGetKeyframes, TrackSetKeyframes}

// A clip mask's mask (type 9) or subject (type 10): its first sub-track of
// that type; a new one takes the old one's place, or the head of the list.
template <int32_t Type>
RValue& ClipGetPart(CInstance* self, CInstance*, RValue& result, int, RValue** args) {
    if (!NoIndex(IndexOf(args[0]))) return result;
    Track* part = nullptr;
    // Null entries are skipped, and the first sub-track of the wanted type wins. No pointer to the
    // part is kept anywhere else, so the list is the only record of which sub-track is the mask
    // and which the subject.
    for (Track* sub : Self<Track>(self).m_tracks)
        if (sub && sub->m_type == Type) {
            part = sub;
            break;
        }
    Sequence_SetObjectResult(result, part);
    return result;
}
template <int32_t Type>
RValue& ClipSetPart(CInstance* self, CInstance*, RValue& result, int, RValue** args) {
    if (!NoIndex(IndexOf(args[1]))) return result;
    Track& track = Self<Track>(self);
    const RValue* value = args[0];
    // The value is cast only after the tests for a struct, a non-null object and the track kind.
    // Anything else becomes null and is refused below with the same message as a track of the
    // wrong type.
    Track* part = (value->kind & KIND_MASK) == VALUE_STRUCT && value->pObj &&
                          value->pObj->m_kind == OBJECT_KIND_SEQUENCE_TRACK
                      ? static_cast<Track*>(value->pObj)
                      : nullptr;
    if (!part || part->m_type != Type) {
        Error_Report(Type == TRACK_CLIPMASK_MASK ? "Attempting to set mask track to an invalid value"
                                                 : "Attempting to set subject track to an invalid value");
        return result;
    }
    auto found = std::find_if(track.m_tracks.begin(), track.m_tracks.end(),
                              [](const Track* sub) { return sub && sub->m_type == Type; });
    // Replacing in place keeps the order of the other sub-tracks. In a list of [subject, mask], a
    // new mask goes to position 1. In a list of [subject] alone, it is inserted in front and the
    // subject moves to position 1.
    if (found != track.m_tracks.end())
        *found = part;
    else
        track.m_tracks.insert(track.m_tracks.begin(), part);
    part->m_parentTrack = &track;
    // Two barriers, because two references were made: the clip track's list now holds the part,
    // and the part's m_parentTrack now points back at the clip track.
    GC_WriteBarrier(&track, part);
    GC_WriteBarrier(part, &track);
    track.MarkChanged();
    return result;
}

const Property kTrackProperties[] = {TRACK_COMMON_PROPERTIES};
const Property kClipMaskTrackProperties[] = {
    TRACK_COMMON_PROPERTIES,
    {"mask", ClipGetPart<TRACK_CLIPMASK_MASK>, ClipSetPart<TRACK_CLIPMASK_MASK>},
    {"subject", ClipGetPart<TRACK_CLIPMASK_SUBJECT>, ClipSetPart<TRACK_CLIPMASK_SUBJECT>},
};
// Used for both real and colour tracks, which add interpolation to the common rows.
const Property kParameterTrackProperties[] = {
    TRACK_COMMON_PROPERTIES,
    {"interpolation", GetInt<Track, &Track::m_interpolation>, TrackSetInterpolation},
};

// ---- keyframes, keys and stores -------------------------------------------------------------

RValue& KeyframeGetChannels(CInstance* self, CInstance*, RValue& result, int, RValue** args) {
    // Turns the channel map into a plain list and leaves out null keys. The script's index counts
    // positions in that list, not channel numbers: with keys only in channels 3 and 7, the valid
    // indices are 0 and 1.
    std::vector<CTrackKeyBase*> keys;
    for (auto& [channel, key] : Self<Keyframe>(self).m_channels)
        if (key) keys.push_back(key);
    GetObjectList(result, keys, IndexOf(args[0]));
    return result;
}
RValue& KeyframeSetChannels(CInstance* self, CInstance*, RValue& result, int, RValue** args) {
    Keyframe& keyframe = Self<Keyframe>(self);
    static const ListMessages messages = {"Can't currently set an individual element of the channels property",
                                          "Invalid array passed to channels property",
                                          "Entry %d in array passed to channels property is not keyframe data"};
    std::vector<CTrackKeyBase*> keys;
    if (!ReadObjectList(args[0], IndexOf(args[1]), OBJECT_KIND_TRACK_KEY, messages, keys)) return result;
    // The old channels are dropped only after the whole array has been accepted, so a refused
    // write keeps them. The keys are held in a local list by then.
    keyframe.m_channels.clear();
    for (CTrackKeyBase* key : keys) {
        // A key without a channel of its own takes the next free one.
        if (key->m_channel < 0) key->m_channel = int32_t(keyframe.m_channels.size());
        keyframe.m_channels[key->m_channel] = key;
        GC_WriteBarrier(&keyframe, key);
    }
    keyframe.MarkChanged();
    return result;
}

const Property kKeyframeProperties[] = {
    {"frame", GetFloat<Keyframe, &Keyframe::m_frame>, SetFloatChanged<Keyframe, &Keyframe::m_frame>},
    {"length", GetFloat<Keyframe, &Keyframe::m_length>, SetFloatChanged<Keyframe, &Keyframe::m_length>},
    {"stretch", GetBool<Keyframe, &Keyframe::m_stretch>, SetBool<Keyframe, &Keyframe::m_stretch>},
    {"disabled", GetBool<Keyframe, &Keyframe::m_disabled>, SetBool<Keyframe, &Keyframe::m_disabled>},
    {"channels", KeyframeGetChannels, KeyframeSetChannels},
};

using Key = CTrackKeyBase;

template <int32_t Key::*F>
RValue& KeySetIntChanged(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args) {
    // Stops a refused write before MarkChanged, as in SetFloatChanged.
    if (!NoIndex(IndexOf(args[1]))) return result;
    SetInt<Key, F>(self, other, result, argc, args);
    Self<Key>(self).MarkChanged();
    return result;
}
RValue& KeyGetText(CInstance* self, CInstance*, RValue& result, int, RValue** args) {
    if (NoIndex(IndexOf(args[0]))) RValue_SetString(&result, Self<Key>(self).m_text.c_str());
    return result;
}
RValue& KeySetText(CInstance* self, CInstance*, RValue& result, int, RValue** args) {
    if (!NoIndex(IndexOf(args[1]))) return result;
    // Both a string key's value and a text key's text are written here, as the two tables share
    // m_text. A null text is stored as empty, and m_hasText is set all the same.
    const char* text = QVGetString(args[0], 0);
    Key& key = Self<Key>(self);
    key.m_text = text ? text : "";
    key.m_hasText = true;
    key.MarkChanged();
    return result;
}
RValue& KeySetRealValue(CInstance* self, CInstance*, RValue& result, int, RValue** args) {
    if (!NoIndex(IndexOf(args[1]))) return result;
    Key& key = Self<Key>(self);
    key.m_value = float(RValue_ToReal(args[0]));
    // A value set by hand replaces the curve.
    key.m_curve = -1;
    key.m_curveEmbedded = 0;
    key.m_embeddedCurve = nullptr;
    key.MarkChanged();
    return result;
}
RValue& KeyGetSequence(CInstance* self, CInstance*, RValue& result, int, RValue** args) {
    // For a sequence key, m_index is a sequence index. It is resolved on each read, so the answer
    // is the sequence that the index names at that moment.
    if (NoIndex(IndexOf(args[0]))) Sequence_SetObjectResult(result, Sequence_Get(Self<Key>(self).m_index));
    return result;
}
RValue& KeySetSequence(CInstance* self, CInstance*, RValue& result, int, RValue** args) {
    if (!NoIndex(IndexOf(args[1]))) return result;
    Key& key = Self<Key>(self);
    const RValue* value = args[0];
    int32_t index = -1;
    if ((value->kind & KIND_MASK) == VALUE_STRUCT) {
        // A struct that is not a sequence leaves index at -1. There is no message here: the
        // existence test below handles both an unusable object and a number that names nothing.
        if (value->pObj && value->pObj->m_kind == OBJECT_KIND_SEQUENCE) index = static_cast<CSequence*>(value->pObj)->m_index;
    } else {
        index = RValue_ToInt32(value);
    }
    if (!Sequence_IndexExists(index)) {
        Error_Report("Invalid sequence passed to sequence property of keyframe channel");
        return result;
    }
    key.m_index = index;
    // Only the index is stored in the key, so the barrier needs the object looked up again. It is
    // what tells the collector that the key now depends on that sequence.
    GC_WriteBarrier(&key, Sequence_Get(index));
    key.MarkChanged();
    return result;
}
RValue& KeyGetEvents(CInstance* self, CInstance*, RValue& result, int, RValue** args) {
    const Key& key = Self<Key>(self);
    const int32_t index = IndexOf(args[0]);
    const int32_t count = int32_t(key.m_events.size());
    // Unlike most list writes, reading a single event by index is supported. An index outside the
    // list is reported and leaves the result as it was.
    if (index != ARRAY_INDEX_NONE) {
        if (index < 0 || index >= count)
            Error_Report(kEntryIndexMessage, index, count);
        else
            RValue_SetString(&result, key.m_events[size_t(index)].c_str());
        return result;
    }
    result.ReleaseIfHeap();
    result.pArray = Array_New();
    result.flags = 0;
    result.kind = VALUE_ARRAY;
    for (int32_t i = count - 1; i >= 0; --i) {
        RValue text;
        RValue_SetString(&text, key.m_events[size_t(i)].c_str());
        RValue_StoreArrayElement(&result, &text, nullptr, i);
    }
    return result;
}
RValue& KeySetEvents(CInstance* self, CInstance*, RValue& result, int, RValue** args) {
    if (IndexOf(args[1]) != ARRAY_INDEX_NONE) {
        Error_Report("Can't currently set an individual element of the events property");
        return result;
    }
    const RValue* value = args[0];
    // A value that is no array is ignored without a message, in line with ReadObjectList. Only a
    // damaged array or a wrong entry is reported.
    if ((value->kind & KIND_MASK) != VALUE_ARRAY || !value->pArray) return result;
    const RValueArray* array = value->pArray;
    if (array->m_length > 0 && !array->m_elements) {
        Error_Report("Invalid array passed to events property");
        return result;
    }
    std::vector<std::string> events;
    for (int32_t i = 0; i < array->m_length; ++i) {
        const RValue& e = array->m_elements[i];
        // Entries must already be strings. A number is refused and not turned into text, and one
        // bad entry refuses the whole array.
        const char* text = (e.kind & KIND_MASK) == VALUE_STRING ? e.CStrOrNull() : nullptr;
        if (!text) {
            Error_Report("Entry %d in array passed to events property is not a string", i);
            return result;
        }
        // The characters are copied into the list, so the key's events do not depend on the
        // script's array or its strings staying alive.
        events.emplace_back(text);
    }
    Self<Key>(self).m_events = std::move(events);
    Self<Key>(self).MarkChanged();
    return result;
}

// A key's colour reads as [alpha, red, green, blue] from its word (alpha in
// the top byte, red in the low one); an array of four writes those bytes
// (each times 255), a number the word itself. Either way the curve goes.
RValue& KeyGetColour(CInstance* self, CInstance*, RValue& result, int, RValue** args) {
    const uint32_t word = Self<Key>(self).m_colour;
    // Each byte becomes a fraction of 255 and is rounded to float before it is widened, so colours
    // have the same precision as other float properties. The word 0xFF0080FF reads as alpha 1, red
    // 1, green about 0.502 and blue 0.
    const double argb[4] = {double(float(double(word >> 24 & 0xff) / 255.0)), double(float(double(word & 0xff) / 255.0)),
                            double(float(double(word >> 8 & 0xff) / 255.0)),
                            double(float(double(word >> 16 & 0xff) / 255.0))};
    const int32_t index = IndexOf(args[0]);
    if (index == ARRAY_INDEX_NONE) {
        result.ReleaseIfHeap();
        result.pArray = Array_New();
        result.flags = 0;
        result.kind = VALUE_ARRAY;
        for (int32_t i = 3; i >= 0; --i) {
            RValue v(argb[i]);
            RValue_StoreArrayElement(&result, &v, nullptr, i);
        }
    } else if (uint32_t(index) > 3) {
        Error_Report("trying to access index %d from an array with 4 elements", index);
    } else {
        result = argb[index];
    }
    return result;
}
// A key can refer to a curve in two ways, by index in m_curve or directly in m_embeddedCurve. Both
// are cleared together, so that a key given a plain value or another curve does not keep half of
// the old reference.
void ForgetCurve(Key& key) {
    key.m_curve = -1;
    key.m_curveEmbedded = 0;
    key.m_embeddedCurve = nullptr;
}
RValue& KeySetColour(CInstance* self, CInstance*, RValue& result, int, RValue** args) {
    if (!NoIndex(IndexOf(args[1]))) return result;
    Key& key = Self<Key>(self);
    if ((args[0]->kind & KIND_MASK) == VALUE_ARRAY) {
        double argb[4];
        if (!ReadNumbers(args[0], 4, argb, "Invalid array passed to color property")) return result;
        // The product is cut off, not rounded: 0.5 times 255 is 127.5 and is stored as 127, so it
        // reads back as about 0.498. Only the low eight bits are kept, which means a component is
        // expected to lie between 0 and 1.
        auto byte = [&](int i) { return uint32_t(int64_t(argb[i] * 255)) & 0xff; };
        // Packs alpha, blue, green and red from the top byte down, the layout KeyGetColour takes
        // apart. The array [1, 1, 0.5, 0] becomes 0xFF007FFF.
        key.m_colour = byte(0) << 24 | byte(3) << 16 | byte(2) << 8 | byte(1);
    } else {
        key.m_colour = uint32_t(RValue_ToInt32(args[0]));
    }
    // Reached only once the new colour has been accepted. A bad array returns earlier, so both the
    // old colour and the old curve survive it.
    ForgetCurve(key);
    key.MarkChanged();
    return result;
}
RValue& KeyGetCurve(CInstance* self, CInstance*, RValue& result, int, RValue** args) {
    if (NoIndex(IndexOf(args[0]))) Sequence_SetObjectResult(result, Self<Key>(self).Curve());
    return result;
}
RValue& KeySetCurve(CInstance* self, CInstance*, RValue& result, int, RValue** args) {
    if (!NoIndex(IndexOf(args[1]))) return result;
    Key& key = Self<Key>(self);
    const RValue* value = args[0];
    CAnimCurve* curve = nullptr;
    if ((value->kind & KIND_MASK) == VALUE_STRUCT && value->pObj && value->pObj->m_kind == OBJECT_KIND_ANIMCURVE) {
        curve = static_cast<CAnimCurve*>(value->pObj);
        ForgetCurve(key);
        // A curve whose index is -1 cannot be found again by number, so the key has to hold the
        // object itself. Any other curve is kept by index alone, and m_embeddedCurve stays null.
        if (curve->m_index == -1) {
            key.m_curveEmbedded = 1;
            key.m_embeddedCurve = curve;
        } else {
            key.m_curve = curve->m_index;
        }
    } else {
        // The curve is looked up before ForgetCurve runs, so a number that names no curve leaves
        // the key's present curve alone.
        curve = AnimCurve_Get(RValue_ToInt32(value));
        if (!curve) {
            Error_Report("Invalid curve passed to curve property of keyframe channel");
            return result;
        }
        ForgetCurve(key);
        key.m_curve = curve->m_index;
    }
    // Both branches arrive here with a curve that is not null. The barrier covers the indexed form
    // as well as the embedded one.
    GC_WriteBarrier(&key, curve);
    key.MarkChanged();
    return result;
}
// A text key's alignment word: horizontal in the low byte, vertical above it.
RValue& KeyGetAlignmentH(CInstance* self, CInstance*, RValue& result, int, RValue** args) {
    if (NoIndex(IndexOf(args[0]))) result = double(Self<Key>(self).m_alignment & 0xff);
    return result;
}
RValue& KeySetAlignmentH(CInstance* self, CInstance*, RValue& result, int, RValue** args) {
    if (!NoIndex(IndexOf(args[1]))) return result;
    Key& key = Self<Key>(self);
    // Only the low byte is replaced and everything above it is kept. With the word at 0x0102, a
    // new horizontal value of 0 gives 0x0100. Just the low eight bits of the value are used.
    key.m_alignment = int32_t((uint32_t(key.m_alignment) & ~0xffu) | (uint32_t(RValue_ToInt32(args[0])) & 0xff));
    key.MarkChanged();
    return result;
}
RValue& KeyGetAlignmentV(CInstance* self, CInstance*, RValue& result, int, RValue** args) {
    // Everything above the low byte is taken, so the word 0x0102 reads as 1 here and as 2 for the
    // horizontal value.
    if (NoIndex(IndexOf(args[0]))) result = double(Self<Key>(self).m_alignment >> 8);
    return result;
}
RValue& KeySetAlignmentV(CInstance* self, CInstance*, RValue& result, int, RValue** args) {
    if (!NoIndex(IndexOf(args[1]))) return result;
    Key& key = Self<Key>(self);
    // Keeps the low byte and rebuilds the rest from the low eight bits of the value, so any bits
    // above the second byte are cleared. With the word at 0x0102, a vertical value of 2 gives
    // 0x0202.
    key.m_alignment = int32_t((uint32_t(key.m_alignment) & 0xffu) | (uint32_t(RValue_ToInt32(args[0])) & 0xff) << 8);
    key.MarkChanged();
    return result;
}

// The row every key class has. The number matters when the key is placed in a keyframe, as
// KeyframeSetChannels files each key under its own channel.
#define KEY_CHANNEL {"channel", GetInt<Key, &Key::m_channel>, SetInt<Key, &Key::m_channel>}
// One field, m_index, appears under a different script name in each key class: soundIndex,
// spriteIndex, objectIndex and so on. A key is bound to a single table, so it shows only the name
// that fits its type.
#define KEY_INDEX(name) {name, GetInt<Key, &Key::m_index>, KeySetIntChanged<&Key::m_index>}

const Property kKeyBaseProperties[] = {KEY_CHANNEL};
const Property kAudioKeyProperties[] = {
    KEY_CHANNEL, KEY_INDEX("soundIndex"),
    {"emitterIndex", GetInt<Key, &Key::m_emitterIndex>, KeySetIntChanged<&Key::m_emitterIndex>},
    {"playbackMode", GetInt<Key, &Key::m_playbackMode>, KeySetIntChanged<&Key::m_playbackMode>}};
const Property kBoolKeyProperties[] = {KEY_CHANNEL, {"value", GetBool<Key, &Key::m_bool>, SetBool<Key, &Key::m_bool>}};
const Property kColourKeyProperties[] = {KEY_CHANNEL,
                                         {"colour", KeyGetColour, KeySetColour},
                                         {"color", KeyGetColour, KeySetColour},
                                         {"curve", KeyGetCurve, KeySetCurve}};
const Property kGraphicKeyProperties[] = {KEY_CHANNEL, KEY_INDEX("spriteIndex")};
const Property kInstanceKeyProperties[] = {KEY_CHANNEL, KEY_INDEX("objectIndex")};
const Property kMessageKeyProperties[] = {KEY_CHANNEL, {"events", KeyGetEvents, KeySetEvents}};
const Property kParticleKeyProperties[] = {KEY_CHANNEL, KEY_INDEX("particleSystemIndex")};
const Property kRealKeyProperties[] = {KEY_CHANNEL,
                                       {"value", GetFloat<Key, &Key::m_value>, KeySetRealValue},
                                       {"curve", KeyGetCurve, KeySetCurve}};
const Property kSequenceKeyProperties[] = {KEY_CHANNEL, {"sequence", KeyGetSequence, KeySetSequence}};
const Property kSpriteFramesKeyProperties[] = {KEY_CHANNEL, KEY_INDEX("imageIndex")};
const Property kStringKeyProperties[] = {KEY_CHANNEL, {"value", KeyGetText, KeySetText}};
// A text key reuses fields that other key types use for their own purposes: wrap is kept in
// m_bool, the text in m_text and the font in m_index.
const Property kTextKeyProperties[] = {KEY_CHANNEL,
                                       {"text", KeyGetText, KeySetText},
                                       {"wrap", GetBool<Key, &Key::m_bool>, SetBool<Key, &Key::m_bool>},
                                       {"alignmentV", KeyGetAlignmentV, KeySetAlignmentV},
                                       {"alignmentH", KeyGetAlignmentH, KeySetAlignmentH},
                                       KEY_INDEX("fontIndex")};

RValue& StoreGetKeyframes(CInstance* self, CInstance*, RValue& result, int, RValue** args) {
    // The script object is itself the store here, so its own address is passed and the answer for
    // a missing store does not come up.
    GetKeyframes(result, &Self<CKeyFrameStore>(self), IndexOf(args[0]));
    return result;
}
RValue& StoreSetKeyframes(CInstance* self, CInstance*, RValue& result, int, RValue** args) {
    SetKeyframes(&Self<CKeyFrameStore>(self), args[0], IndexOf(args[1]), "Track data is corrupted");
    return result;
}

// ---- curves ---------------------------------------------------------------------------------

RValue& CurveSetName(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args) {
    if (!NoIndex(IndexOf(args[1]))) return result;
    SetName<CAnimCurve>(self, other, result, argc, args);
    // SetName only stores the text, so the curve has to be marked as changed separately, after the
    // name is in place.
    Self<CAnimCurve>(self).MarkChanged();
    return result;
}
RValue& CurveGetChannels(CInstance* self, CInstance*, RValue& result, int, RValue** args) {
    GetObjectList(result, Self<CAnimCurve>(self).m_channels, IndexOf(args[0]), kEntryIndexMessage);
    return result;
}
RValue& CurveSetChannels(CInstance* self, CInstance*, RValue& result, int, RValue** args) {
    static const ListMessages messages = {
        "Can't currently set an individual element of the channels property", "Invalid array passed to channels property",
        "Entry %d in array passed to channels property is not an animation curve channel"};
    CAnimCurve& curve = Self<CAnimCurve>(self);
    std::vector<CAnimCurveChannel*> channels;
    if (!ReadObjectList(args[0], IndexOf(args[1]), OBJECT_KIND_ANIMCURVE_CHANNEL, messages, channels)) return result;
    StoreObjectList(&curve, curve.m_channels, std::move(channels));
    // Runs after the channels are replaced and only when the array was accepted.
    curve.MarkChanged();
    return result;
}

RValue& ChannelSetName(CInstance* self, CInstance* other, RValue& result, int argc, RValue** args) {
    if (!NoIndex(IndexOf(args[1]))) return result;
    SetName<CAnimCurveChannel>(self, other, result, argc, args);
    Self<CAnimCurveChannel>(self).MarkChanged();
    return result;
}
template <int32_t CAnimCurveChannel::*F>
RValue& ChannelSetSampling(CInstance* self, CInstance*, RValue& result, int, RValue** args) {
    if (!NoIndex(IndexOf(args[1]))) return result;
    CAnimCurveChannel& channel = Self<CAnimCurveChannel>(self);
    channel.*F = RValue_ToInt32(args[0]);
    // Type, iterations and points go through Invalidate, while a change of name only calls
    // MarkChanged. A new property that affects the shape of the curve belongs with the first
    // group.
    channel.Invalidate();
    return result;
}
RValue& ChannelGetPoints(CInstance* self, CInstance*, RValue& result, int, RValue** args) {
    GetObjectList(result, Self<CAnimCurveChannel>(self).m_points, IndexOf(args[0]), kEntryIndexMessage);
    return result;
}
RValue& ChannelSetPoints(CInstance* self, CInstance*, RValue& result, int, RValue** args) {
    static const ListMessages messages = {"Can't currently set an individual element of the points property",
                                          "Invalid array passed to points property",
                                          "Entry %d in array passed to points property is not a point"};
    CAnimCurveChannel& channel = Self<CAnimCurveChannel>(self);
    std::vector<CCurvePoint*> points;
    if (!ReadObjectList(args[0], IndexOf(args[1]), OBJECT_KIND_CURVE_POINT, messages, points)) return result;
    // The channel, not the curve above it, is the owner named to the collector, since the
    // channel's list is what refers to the points.
    StoreObjectList(&channel, channel.m_points, std::move(points));
    channel.Invalidate();
    return result;
}

const Property kCurveProperties[] = {
    {"name", GetName<CAnimCurve>, CurveSetName},
    {"channels", CurveGetChannels, CurveSetChannels},
};
const Property kChannelProperties[] = {
    {"name", GetName<CAnimCurveChannel>, ChannelSetName},
    {"type", GetInt<CAnimCurveChannel, &CAnimCurveChannel::m_type>, ChannelSetSampling<&CAnimCurveChannel::m_type>},
    {"iterations", GetInt<CAnimCurveChannel, &CAnimCurveChannel::m_iterations>,
     ChannelSetSampling<&CAnimCurveChannel::m_iterations>},
    {"points", ChannelGetPoints, ChannelSetPoints},
};
const Property kPointProperties[] = {
    {"posx", GetFloat<CCurvePoint, &CCurvePoint::m_posx>, SetFloatChanged<CCurvePoint, &CCurvePoint::m_posx>},
    {"value", GetFloat<CCurvePoint, &CCurvePoint::m_value>, SetFloatChanged<CCurvePoint, &CCurvePoint::m_value>},
};

// ---- classes --------------------------------------------------------------------------------

struct ClassRow {
    // Strings and tables are held by pointer and not copied, so a row must be built from data that
    // lasts as long as the program, as the literals and tables here do.
    const char* className;
    const char* prototypeName;
    const Property* properties;
    int count;
};

// Takes the table by reference to an array so that the compiler supplies its length. The count
// follows when rows are added to a table, and a bare pointer would not compile.
template <size_t N>
constexpr ClassRow Row(const char* className, const char* prototypeName, const Property (&properties)[N]) {
    return {className, prototypeName, properties, int(N)};
}

// Prototypes live in a game's roots; a new game's roots get new ones.
struct PrototypeCell {
    // Shared by every object of one class: the first bind has it filled in, and later ones find it
    // set.
    QVObjectBase* prototype = nullptr;
    GCObjectContainer* rootedIn = nullptr;
};

void Bind(QVObjectBase* object, const ClassRow& row, PrototypeCell& cell) {
    // The cached prototype is kept only if the root container is the one from last time, is not
    // null and still contains it. The container test covers a container at the same address that
    // no longer holds the prototype. The null test has to come before Contains is called.
    if (cell.rootedIn != g_GCRootContainer || !g_GCRootContainer || !g_GCRootContainer->Contains(cell.prototype))
        cell.prototype = nullptr;
    cell.rootedIn = g_GCRootContainer;
    // The address of the cell is passed, not its value, so that a prototype made during this call
    // is remembered for the next object of the class.
    QVObjectBase::InitNativeClass(object, &cell.prototype, row.className, row.prototypeName, row.properties,
                                  row.count);
}

}  // namespace

// The id picks both the row and the cell, so the rows must stand in the order of the
// SequenceClassId values, and an id has to be lower than the number of rows. A new class needs its
// row at the matching place.
void SequenceClass_Bind(QVObjectBase* object, SequenceClassId id) {
    static const ClassRow rows[] = {
        Row("Sequence", "SequencePrototype", kSequenceProperties),
        Row("SequenceKeyframe", "SequenceKeyframePrototype", kKeyframeProperties),
        Row("AnimationCurve", "AnimationCurvePrototype", kCurveProperties),
        Row("AnimationCurveChannel", "AnimationCurveChannelPrototype", kChannelProperties),
        Row("CurvePoint", "CurvePointPrototype", kPointProperties),
        Row("SequenceInstance", "SequenceInstancePrototype", kInstanceProperties),
        Row("SequenceEvalNode", "SequenceEvalNodePrototype", kNodeProperties),
    };
    // Sized from the rows, so each row has a cell of its own. Being static, the cells keep their
    // prototypes between calls.
    static PrototypeCell cells[sizeof rows / sizeof rows[0]];
    Bind(object, rows[id], cells[id]);
}

void SequenceClass_BindTrack(CSequenceBaseTrack* track) {
    static const ClassRow rows[] = {
        Row("SequenceTrack", "SequenceTrackPrototype", kTrackProperties),
        Row("SequenceRealTrack", "SequenceRealTrackPrototype", kParameterTrackProperties),
        Row("SequenceColourTrack", "SequenceColourPrototype", kParameterTrackProperties),
        Row("SequenceClipMaskTrack", "SequenceClipMaskTrackPrototype", kClipMaskTrackProperties),
    };
    static PrototypeCell cells[4];
    // The numbers are positions in rows above, and cells must have as many entries. Any type other
    // than real, colour or clip mask gets the plain class in row 0. Real and colour tracks use the
    // same property table but have separate class names and prototypes.
    int which = track->m_type == TRACK_REAL ? 1 : track->m_type == TRACK_COLOUR ? 2 : track->m_type == TRACK_CLIPMASK ? 3 : 0;
    Bind(track, rows[which], cells[which]);
}

// Chooses the script class from m_keyType, so that field must be set before this is called.
// Binding fixes which names a script sees for the shared fields.
void SequenceClass_BindKey(CTrackKeyBase* key) {
    static const ClassRow rows[] = {
        Row("SequenceKeyframeData", "SequenceKeyframeDataPrototype", kKeyBaseProperties),
        Row("SequenceGraphicKeyframeData", "SequenceGraphicKeyframeDataPrototype", kGraphicKeyProperties),
        Row("SequenceAudioKeyframeData", "SequenceAudioKeyframeDataPrototype", kAudioKeyProperties),
        Row("SequenceRealKeyframeData", "SequenceRealKeyframeDataPrototype", kRealKeyProperties),
        Row("SequenceColourKeyframeData", "SequenceColourKeyframeDataPrototype", kColourKeyProperties),
        Row("SequenceBoolKeyframeData", "SequenceBoolKeyframeDataPrototype", kBoolKeyProperties),
        Row("SequenceStringKeyframeData", "SequenceStringKeyframeDataPrototype", kStringKeyProperties),
        Row("SequenceSequenceKeyframeData", "SequenceSequenceKeyframeDataPrototype", kSequenceKeyProperties),
        Row("SequenceSpriteFramesKeyframeData", "SequenceSpriteFramesKeyframeDataPrototype", kSpriteFramesKeyProperties),
        Row("SequenceInstanceKeyframeData", "SequenceInstanceKeyframeDataPrototype", kInstanceKeyProperties),
        Row("SequenceMessageEventKeyframeData", "SequenceMessageEventKeyframeDataPrototype", kMessageKeyProperties),
        Row("SequenceTextKeyframeData", "SequenceTextKeyframeDataPrototype", kTextKeyProperties),
        Row("SequenceParticleKeyframeData", "SequenceParticleKeyframeDataPrototype", kParticleKeyProperties),
    };
    static PrototypeCell cells[sizeof rows / sizeof rows[0]];
    int which = 0;
    // Key types are mostly track types, with separate constants for message and moment events. The
    // numbers assigned must match the order of the rows above, so a new row goes at the end or the
    // cases have to be renumbered.
    switch (key->m_keyType) {
    case TRACK_GRAPHIC: which = 1; break;
    case TRACK_AUDIO: which = 2; break;
    case TRACK_REAL: which = 3; break;
    case TRACK_COLOUR: which = 4; break;
    case TRACK_BOOL: which = 5; break;
    case TRACK_STRING: which = 6; break;
    case TRACK_SEQUENCE: which = 7; break;
    case TRACK_SPRITE_FRAMES: which = 8; break;
    case TRACK_INSTANCE: which = 9; break;
    case KEY_MESSAGE_EVENT: which = 10; break;
    case TRACK_TEXT: which = 11; break;
    case TRACK_PARTICLE: which = 12; break;
    default: which = 0; break;  // moment keys: the plain class and their "event" member
    }
    Bind(key, rows[which], cells[which]);
    // This is an ordinary member stored on the key object itself, unlike the native properties
    // that come with its class. It is added after the class is bound and starts at -1.
    if (key->m_keyType == KEY_MOMENT_EVENT) key->SetMemberReal("event", -1.0, MEMBER_ENUMERABLE | MEMBER_WRITABLE | MEMBER_CONFIGURABLE);
}

// A store does not go through Bind and has no shared prototype. Its one property is created anew
// for each store and attached to the object directly, so every store carries its own.
void SequenceClass_BindStore(CKeyFrameStore* store) {
    g_QVObjectServices.structInitAsObject(store);
    store->m_className = "SequenceKeyframeStore";
    QVObjectBase* property = NativeProperty_Create(store, StoreGetKeyframes, StoreSetKeyframes);
    store->SetMemberObject("keyframes", property, MEMBER_ENUMERABLE | MEMBER_WRITABLE);
}

// The sequence, track, keyframe and animation-curve builtins. Each reads its
// arguments, calls the model and writes its result; the argument-count and
// validity errors are the builtin's own texts, raised before anything changes.
#include "runtime/sequence/sequence_builtins.h"

#include "runtime/sequence/sequence_instances.h"

#include <vector>

#include "runtime/core/array.h"
#include "runtime/core/error_report.h"
#include "runtime/core/value.h"
#include "runtime/io/async_request.h"
#include "runtime/lib/ds_map.h"
#include "runtime/script/arg_getters.h"
#include "runtime/script/builtin_modules.h"
#include "runtime/sequence/sequence_model.h"

namespace {

// Three tests in a fixed order: the value's kind comes first, because pObj is read as an object
// only for a struct, then the pointer, then the object's own m_kind. The static_casts in this file
// rest on a true answer here.
bool IsStruct(const RValue& value, int32_t kind) {
    return value.Kind() == VALUE_STRUCT && value.pObj && value.pObj->m_kind == kind;
}

// A sequence struct, a sequence name, or a reference or index into the table
// (an index outside the table is an invalid-reference error).
CSequence* Sequence_FromArgument(RValue* args, int position) {
    const RValue& value = args[position];
    // A struct of another kind ends here with null and does not go on to the index path. The
    // callers decide what null means: the destroy and get builtins raise an error, while the plain
    // getters and setters do nothing more.
    if (value.Kind() == VALUE_STRUCT) return IsStruct(value, OBJECT_KIND_SEQUENCE) ? static_cast<CSequence*>(value.pObj) : nullptr;
    if (value.Kind() == VALUE_STRING) return Sequence_Get(Sequence_Find(value.CStrOrEmpty()));
    return Sequence_Get(QVGetRefIndex(args, position, REFTYPE_SEQUENCE, Sequence_Capacity(), nullptr, false));
}

// Takes a track struct or a numeric id. The ids are the m_id values that sequence_get_tracks and
// sequence_track_get_tracks hand out, so a script can pass an element of those arrays straight
// back in.
CSequenceBaseTrack* SequenceTrack_FromArgument(RValue* args, int position) {
    const RValue& value = args[position];
    if (value.Kind() == VALUE_STRUCT)
        return IsStruct(value, OBJECT_KIND_SEQUENCE_TRACK) ? static_cast<CSequenceBaseTrack*>(value.pObj) : nullptr;
    return SequenceTrack_FindById(QVGetInt32(args, position));
}

// Works like Sequence_FromArgument but has no lookup by name: a string gets no branch of its own
// and goes to the reference getter.
CAnimCurve* AnimCurve_FromArgument(RValue* args, int position) {
    const RValue& value = args[position];
    if (value.Kind() == VALUE_STRUCT) return IsStruct(value, OBJECT_KIND_ANIMCURVE) ? static_cast<CAnimCurve*>(value.pObj) : nullptr;
    return AnimCurve_Get(QVGetRefIndex(args, position, REFTYPE_ANIMCURVE, AnimCurve_Capacity(), nullptr, false));
}

// On a wrong count the error carries the script name passed in and the caller returns at once. The
// getters therefore store their default result before calling this, so that the result is defined
// on that path too.
bool CountIs(int argc, int wanted, const char* name) {
    if (argc == wanted) return true;
    Error_Report("%s() - wrong number of arguments", name);
    return false;
}

// Turns the result into a new array of plain numbers. The old value is released first, since
// overwriting pArray would lose whatever heap object the result still held.
void SetNumberArray(RValue& result, const std::vector<double>& numbers) {
    result.ReleaseIfHeap();
    result.pArray = Array_New();
    result.flags = 0;
    result.kind = VALUE_ARRAY;
    // The size is cast to a signed integer so that the countdown can end: an empty vector starts
    // at -1, skips the loop and leaves an empty array. With three numbers the stores go to 2, 1
    // and 0, so the highest index is written first.
    for (int32_t i = int32_t(numbers.size()) - 1; i >= 0; --i) {
        RValue number(numbers[size_t(i)]);
        RValue_StoreArrayElement(&result, &number, nullptr, i);
    }
}

void SetReference(RValue& value, uint32_t typeCode, int32_t index) {
    value.ReleaseIfHeap();
    // The type code fills the upper 32 bits and the index the lower 32, so type 3 with index 5
    // gives 0x0000000300000005. The cast to uint32_t matters for a negative index: -1 becomes
    // 0xFFFFFFFF in the lower half, where a sign-extended -1 would overwrite the type code.
    value.v64 = int64_t((uint64_t(typeCode) << 32) | uint32_t(index));
    value.flags = 0;
    value.kind = VALUE_REF;
}

// The counterpart of SetNumberArray for table resources: each element is a typed reference built
// by SetReference, not a bare number. An empty vector again gives an empty array.
void SetReferenceArray(RValue& result, uint32_t typeCode, const std::vector<int32_t>& indices) {
    result.ReleaseIfHeap();
    result.pArray = Array_New();
    result.flags = 0;
    result.kind = VALUE_ARRAY;
    for (int32_t i = int32_t(indices.size()) - 1; i >= 0; --i) {
        RValue reference;
        SetReference(reference, typeCode, indices[size_t(i)]);
        RValue_StoreArrayElement(&result, &reference, nullptr, i);
    }
}

// ---- sequences ------------------------------------------------------------------------------

BUILTIN_ROUTINE(F_SequenceCreate) {
    CSequence* sequence = Sequence_Create();
    // Error_Report is used as the operand of return in a void routine, so reporting and leaving
    // are one statement. Nothing has been written to the result at this point.
    if (!sequence) return Error_Report("sequence_create() - could not create new sequence");
    Sequence_SetObjectResult(result, sequence);
}

BUILTIN_ROUTINE(F_SequenceDestroy) {
    if (argc != 1) return Error_Report("sequence_destroy() - requires a sequence ID or object");
    CSequence* sequence = Sequence_FromArgument(args, 0);
    // A struct argument yields its pointer without any table lookup, so a non-null sequence may
    // still not be in the table. Registration is therefore tested separately from null, and before
    // the sequence is handed to Sequence_Destroy.
    if (!sequence || !Sequence_IsRegistered(sequence))
        return Error_Report("sequence_destroy() - specified sequence not valid");
    // Comes after the null test because it reads the sequence. Sequences flagged as game data are
    // refused, so only the others reach Sequence_Destroy.
    if (sequence->m_fromGameData) return Error_Report("sequence_destroy() - can't delete a sequence created in the IDE");
    Sequence_Destroy(sequence);
}

BUILTIN_ROUTINE(F_SequenceGet) {
    // Stored before any check, so an early return leaves -1 in the result; only a sequence that
    // was found replaces it with a struct.
    result = -1.0;
    if (argc != 1) return Error_Report("sequence_get() - requires a sequence ID");
    CSequence* sequence = Sequence_FromArgument(args, 0);
    if (!sequence) return Error_Report("sequence_get() - specified sequence not valid");
    Sequence_SetObjectResult(result, sequence);
}

BUILTIN_ROUTINE(F_SequenceExists) {
    result = 0.0;
    if (argc != 1) return Error_Report("sequence_exists() - requires a sequence ID or struct");
    if (args[0].Kind() == VALUE_STRUCT) {
        // The && binds tighter than the ?:, so both tests form the condition, and the cast is
        // reached only once IsStruct has confirmed the kind. A sequence struct that is no longer
        // registered gives 0.
        result = IsStruct(args[0], OBJECT_KIND_SEQUENCE) && Sequence_IsRegistered(static_cast<CSequence*>(args[0].pObj)) ? 1.0 : 0.0;
        return;
    }
    if (args[0].Kind() == VALUE_STRING) {
        // Index 0 is a real sequence, so the test is for zero or above, not for a non-zero index.
        result = Sequence_Find(args[0].CStrOrEmpty()) >= 0 ? 1.0 : 0.0;
        return;
    }
    // Uses QVGetRef and not the QVGetRefIndex of Sequence_FromArgument, which treats an index
    // outside the table as an error. Here such an index is a fair question, and
    // Sequence_IndexExists answers it with 0.
    result = Sequence_IndexExists(QVGetRef(args, 0, REFTYPE_SEQUENCE, true)) ? 1.0 : 0.0;
}

BUILTIN_ROUTINE(F_SequenceLength) {
    if (!CountIs(argc, 2, "sequence_length")) return;
    CSequence* sequence = Sequence_FromArgument(args, 0);
    int32_t length = QVGetInt32(args, 1);
    // The length was read as a whole number, so it has no fraction, and anything below zero is
    // stored as 0: 60 stores 60, -5 stores 0. If no sequence was found, nothing is changed.
    if (sequence) sequence->m_length = float(length > 0 ? length : 0);
}

BUILTIN_ROUTINE(F_SequenceFps) {
    if (!CountIs(argc, 2, "sequence_fps")) return;
    CSequence* sequence = Sequence_FromArgument(args, 0);
    float speed = QVGetFloat(args, 1);
    // Written as a test for greater than zero, so a NaN speed ends up as 0 just as a negative one
    // does.
    if (sequence) sequence->m_playbackSpeed = speed > 0 ? speed : 0;
}

BUILTIN_ROUTINE(F_SequenceLoopmode) {
    if (!CountIs(argc, 2, "sequence_loopmode")) return;
    CSequence* sequence = Sequence_FromArgument(args, 0);
    int32_t mode = QVGetInt32(args, 1);
    if (sequence) sequence->m_loopmode = mode;
}

BUILTIN_ROUTINE(F_SequenceName) {
    if (!CountIs(argc, 2, "sequence_name")) return;
    CSequence* sequence = Sequence_FromArgument(args, 0);
    const char* name = QVGetString(args, 1);
    if (!sequence) return;
    sequence->m_name = name ? name : "";
    // The flag is set even for empty text, which keeps a sequence named "" distinct from one that
    // was never named. F_SequenceGetName returns "" for both.
    sequence->m_hasName = true;
}

BUILTIN_ROUTINE(F_SequenceGetLength) {
    result = -1.0;
    if (!CountIs(argc, 1, "sequence_get_length")) return;
    // A sequence that was not found keeps the -1. It cannot be confused with a length set through
    // sequence_length, which stores nothing below 0.
    if (CSequence* sequence = Sequence_FromArgument(args, 0)) result = double(sequence->m_length);
}

BUILTIN_ROUTINE(F_SequenceGetFps) {
    result = -1.0;
    if (!CountIs(argc, 1, "sequence_get_fps")) return;
    if (CSequence* sequence = Sequence_FromArgument(args, 0)) result = double(sequence->m_playbackSpeed);
}

BUILTIN_ROUTINE(F_SequenceGetLoopmode) {
    result = -1.0;
    if (!CountIs(argc, 1, "sequence_get_loopmode")) return;
    if (CSequence* sequence = Sequence_FromArgument(args, 0)) result = double(sequence->m_loopmode);
}

BUILTIN_ROUTINE(F_SequenceGetName) {
    // The default is an empty string, so the result has the same type whether the sequence is
    // missing, has no name or has one.
    RValue_SetString(&result, "");
    if (!CountIs(argc, 1, "sequence_get_name")) return;
    CSequence* sequence = Sequence_FromArgument(args, 0);
    if (sequence && sequence->m_hasName) RValue_SetString(&result, sequence->m_name.c_str());
}

BUILTIN_ROUTINE(F_SequenceGetTracks) {
    result = -1.0;
    if (!CountIs(argc, 1, "sequence_get_tracks")) return;
    CSequence* sequence = Sequence_FromArgument(args, 0);
    if (!sequence) return;
    std::vector<double> ids;
    // Only the sequence's top-level tracks are listed, in m_tracks order. Those nested below them
    // come from sequence_track_get_tracks, called with one of these ids.
    for (CSequenceBaseTrack* track : sequence->m_tracks) ids.push_back(double(track->m_id));
    SetNumberArray(result, ids);
}

BUILTIN_ROUTINE(F_SequenceGetObjects) {
    result = -1.0;
    if (!CountIs(argc, 1, "sequence_get_objects")) return;
    CSequence* sequence = Sequence_FromArgument(args, 0);
    if (sequence) SetReferenceArray(result, REFTYPE_OBJECT, sequence->GetObjects());
}

BUILTIN_ROUTINE(F_SequenceInstanceOverrideObject) {
    if (argc != 3) return Error_Report("sequence_instance_override_object() - wrong number of arguments");
    // Only an instance struct is accepted; there is no form by index or name. The test also has to
    // pass before the cast below.
    if (!IsStruct(args[0], OBJECT_KIND_SEQUENCE_INSTANCE))
        return Error_Report("sequence_instance_override_object() - specified sequence instance is not valid");
    auto* instance = static_cast<CSequenceInstance*>(args[0].pObj);
    // The instance stores its sequence as a table index, not a pointer, so it is looked up again
    // on each call. If the lookup gives nothing, the builtin ends without an error and overrides
    // nothing.
    const CSequence* sequence = Sequence_Get(instance->m_sequence);
    if (!sequence) return;
    // The two arguments are read differently: the object is asked for as an object reference, the
    // replacement as a plain integer with no reference type required.
    const int32_t object = QVGetRef(args, 1, REFTYPE_OBJECT, false);
    const int32_t replacement = QVGetInt32(args, 2);
    SequenceInstance_OverrideObject(instance, *sequence, object, replacement);
}

// ---- tracks ---------------------------------------------------------------------------------

BUILTIN_ROUTINE(F_SequenceTrackGetName) {
    RValue_SetString(&result, "");
    if (!CountIs(argc, 1, "sequence_track_get_name")) return;
    CSequenceBaseTrack* track = SequenceTrack_FromArgument(args, 0);
    if (track && track->m_hasName) RValue_SetString(&result, track->m_name.c_str());
}

BUILTIN_ROUTINE(F_SequenceTrackGetType) {
    result = -1.0;
    if (!CountIs(argc, 1, "sequence_track_get_type")) return;
    if (CSequenceBaseTrack* track = SequenceTrack_FromArgument(args, 0)) result = double(track->m_type);
}

BUILTIN_ROUTINE(F_SequenceTrackGetNumKeyframes) {
    // A track that was not found gives 0, the same answer as a track with no keyframes.
    result = 0.0;
    if (!CountIs(argc, 1, "sequence_track_get_numkeyframes")) return;
    if (CSequenceBaseTrack* track = SequenceTrack_FromArgument(args, 0)) result = double(track->KeyframeCount());
}

BUILTIN_ROUTINE(F_SequenceTrackGetTracks) {
    // The failure value is the number 0, while success gives an array, even for a track with no
    // sub-tracks. A script can therefore tell the two apart by type.
    result = 0.0;
    if (!CountIs(argc, 1, "sequence_track_get_tracks")) return;
    CSequenceBaseTrack* track = SequenceTrack_FromArgument(args, 0);
    if (!track) return;
    std::vector<double> ids;
    // One level only; deeper tracks are reached by calling again with one of the returned ids.
    for (CSequenceBaseTrack* sub : track->m_tracks) ids.push_back(double(sub->m_id));
    SetNumberArray(result, ids);
}

BUILTIN_ROUTINE(F_SequenceTrackGetAnimcurves) {
    result = -1.0;
    if (!CountIs(argc, 1, "sequence_track_get_animcurves")) return;
    CSequenceBaseTrack* track = SequenceTrack_FromArgument(args, 0);
    if (!track) return;
    std::vector<int32_t> indices;
    // An empty slot is kept as index -1 and not skipped, so position i in the script's array
    // matches position i in m_ownedCurves.
    for (CAnimCurve* curve : track->m_ownedCurves) indices.push_back(curve ? curve->m_index : -1);
    SetReferenceArray(result, REFTYPE_ANIMCURVE, indices);
}

// ---- construction ---------------------------------------------------------------------------

BUILTIN_ROUTINE(F_SequenceTrackNew) {
    result = -1.0;
    if (argc != 1) return Error_Report("sequencetrack_new() - requires a type parameter");
    int32_t type = QVGetInt32(args, 0);
    // The type is checked before anything is created, so SequenceTrack_Create sees only numbers
    // that SequenceTrackType_IsTrack accepts.
    if (!SequenceTrackType_IsTrack(type)) return Error_Report("Unsupported track type");
    Sequence_SetObjectResult(result, SequenceTrack_Create(type));
}

BUILTIN_ROUTINE(F_SequenceKeyframeNew) {
    result = -1.0;
    if (argc != 1) return Error_Report("sequencekeyframe_new() - requires a type parameter");
    int32_t type = QVGetInt32(args, 0);
    // Keyframes use the key test, not the track test of F_SequenceTrackNew;
    // F_SequenceKeyframedataNew below applies the same one.
    if (!SequenceTrackType_IsKey(type)) return Error_Report("Unsupported keyframe type");
    // No pointer to the new object is kept here, so the script result is the only thing this
    // routine leaves holding it.
    Sequence_SetObjectResult(result, new Keyframe(type));
}

BUILTIN_ROUTINE(F_SequenceKeyframedataNew) {
    result = -1.0;
    if (argc != 1) return Error_Report("sequencekeyframedata_new() - requires a type parameter");
    int32_t type = QVGetInt32(args, 0);
    if (!SequenceTrackType_IsKey(type)) return Error_Report("Unsupported keyframe type");
    // Makes a single key, which carries the values. The Keyframe made by the builtin above carries
    // the timing and the channels in which such keys sit.
    Sequence_SetObjectResult(result, TrackKey_Create(type));
}

// The map of one keyframe: its timing, then the fields its type has.
int32_t KeyframeMap(CSequenceBaseTrack* track, const Keyframe& keyframe, const CTrackKeyBase& key) {
    // Each entry is a name, a number and a text pointer, and a null pointer marks a numeric entry.
    // The text entries added below point into the key's own m_text, so the key must stay alive and
    // unchanged until the map has been built at the end.
    std::vector<AsyncMapEntry> entries = {
        {"key", double(keyframe.m_frame), nullptr},
        {"length", double(keyframe.m_length), nullptr},
        {"stretch", keyframe.m_stretch ? 1.0 : 0.0, nullptr},
        {"disabled", keyframe.m_disabled ? 1.0 : 0.0, nullptr},
    };
    auto add = [&](const char* name, double number) { entries.push_back({name, number, nullptr}); };
    // All key types share one set of fields, so the track's type decides what a field means and
    // what it is called in the map: m_index is a sprite, a sound, a sequence, an object, a font or
    // a particle, and m_bool is either a value or the wrap flag.
    switch (track->m_type) {
    case TRACK_GRAPHIC: add("sprite_index", key.m_index); break;
    case TRACK_AUDIO:
        add("sound_index", key.m_index);
        add("emitter_index", key.m_emitterIndex);
        add("mode", key.m_playbackMode);
        break;
    case TRACK_REAL: {
        add("value", double(key.m_value));
        const CAnimCurve* curve = nullptr;
        // A key with neither a curve index nor an embedded curve skips the lookup and reports
        // curve_index -1.
        if (key.m_curve != -1 || key.m_embeddedCurve) {
            // For an embedded curve the track's own curves are searched by index first, and the
            // key's m_embeddedCurve is used only if none matches. With m_curve 4 and an owned
            // curve of index 4, that owned curve is taken without looking in the global table.
            // Other keys go straight to the table.
            if (key.m_curveEmbedded != 0) {
                for (const CAnimCurve* owned : track->m_ownedCurves)
                    if (owned && owned->m_index == key.m_curve) curve = owned;
                if (!curve) curve = key.m_embeddedCurve;
            } else {
                curve = AnimCurve_Get(key.m_curve);
            }
        }
        add("curve_index", curve ? curve->m_index : -1);
        break;
    }
    case TRACK_COLOUR: add("value", double(key.m_colour)); break;
    case TRACK_BOOL: add("value", key.m_bool ? 1.0 : 0.0); break;
    case TRACK_STRING: entries.push_back({"value", 0, key.m_text.c_str()}); break;
    case TRACK_SEQUENCE: add("sequence_index", key.m_index); break;
    case TRACK_INSTANCE: add("object_index", key.m_index); break;
    case TRACK_TEXT:
        entries.push_back({"text", 0, key.m_text.c_str()});
        add("wrap", key.m_bool ? 1.0 : 0.0);
        // Both alignments are packed into one integer, vertical in bits 8 to 15 and horizontal in
        // bits 0 to 7. An m_alignment of 258, which is 0x102, gives alignmentV 1 and alignmentH 2.
        add("alignmentV", (key.m_alignment >> 8) & 0xff);
        add("alignmentH", key.m_alignment & 0xff);
        add("font_index", key.m_index);
        break;
    case TRACK_PARTICLE: add("particle_index", key.m_index); break;
    // A type with no case of its own still gets a map, holding just the four timing entries.
    default: break;
    }
    // The map's handle is returned and not stored, so from here on the map belongs to whoever
    // receives the number.
    return DsMap_CreateFromEntries(entries.data(), int32_t(entries.size()));
}

BUILTIN_ROUTINE(F_SequenceTrackGetKeyframe) {
    result = -1.0;
    if (!CountIs(argc, 2, "sequence_track_get_keyframe")) return;
    CSequenceBaseTrack* track = SequenceTrack_FromArgument(args, 0);
    int32_t n = QVGetInt32(args, 1);
    // A negative position or an unknown track is not an error; the script just gets the -1 set
    // above.
    if (n < 0 || !track) return;
    const int32_t type = track->m_type;
    // Track types outside this list return -1 before their keyframe store is asked for.
    if (!((type >= 1 && type <= 7) || type == TRACK_INSTANCE || type == TRACK_TEXT || type == TRACK_PARTICLE)) return;
    CKeyFrameStore* store = track->KeyframeStore();
    // Here n is the keyframe's position in the store, not a time on the sequence. A position past
    // the last keyframe gives null, which passes through the next line and ends as -1.
    Keyframe* keyframe = store ? store->GetKeyframe(n) : nullptr;
    // Only the keyframe's first key is reported; keys in its other channels do not appear in the
    // map.
    CTrackKeyBase* key = keyframe ? keyframe->FirstKey() : nullptr;
    if (!key) return;
    result = double(KeyframeMap(track, *keyframe, *key));
}

// ---- animation curves -----------------------------------------------------------------------

BUILTIN_ROUTINE(F_AnimcurveCreate) {
    result = -1.0;
    CAnimCurve* curve = AnimCurve_Create();
    if (!curve) return Error_Report("animcurve_create() - could not create new curve");
    Sequence_SetObjectResult(result, curve);
}

BUILTIN_ROUTINE(F_AnimcurveDestroy) {
    if (argc != 1) return Error_Report("animcurve_destroy() - requires a curve ID or object");
    CAnimCurve* curve = AnimCurve_FromArgument(args, 0);
    // As with sequences, a curve struct can be passed in without being in the table, so
    // registration is tested as well as null.
    if (!curve || !AnimCurve_IsRegistered(curve)) return Error_Report("animcurve_destroy() - specified curve not valid");
    if (curve->m_fromGameData) return Error_Report("animcurve_destroy() - can't delete a curve created in the IDE");
    AnimCurve_Destroy(curve);
}

BUILTIN_ROUTINE(F_AnimcurveExists) {
    result = 0.0;
    if (argc != 1) return Error_Report("animcurve_exists() - requires an animcurve ID or struct");
    if (args[0].Kind() == VALUE_STRUCT) {
        result = IsStruct(args[0], OBJECT_KIND_ANIMCURVE) && AnimCurve_IsRegistered(static_cast<CAnimCurve*>(args[0].pObj)) ? 1.0 : 0.0;
        return;
    }
    // Uses QVGetRef for the same reason as sequence_exists: an index outside the table should give
    // 0, not an error.
    result = AnimCurve_IndexExists(QVGetRef(args, 0, REFTYPE_ANIMCURVE, true)) ? 1.0 : 0.0;
}

BUILTIN_ROUTINE(F_AnimcurveGet) {
    result = -1.0;
    if (argc != 1) return Error_Report("animcurve_get() - requires a curve ID");
    CAnimCurve* curve = AnimCurve_FromArgument(args, 0);
    if (!curve) return Error_Report("animcurve_get() - specified curve not valid");
    Sequence_SetObjectResult(result, curve);
}

BUILTIN_ROUTINE(F_AnimcurveGetChannel) {
    result = -1.0;
    if (!CountIs(argc, 2, "animcurve_get_channel")) return;
    CAnimCurve* curve = nullptr;
    if (args[0].Kind() == VALUE_STRUCT) {
        // The struct case is handled here and not by AnimCurve_FromArgument, which would return
        // null without a word. This way a struct of the wrong kind raises its own error, while an
        // index with no curve behind it quietly gives -1.
        if (!IsStruct(args[0], OBJECT_KIND_ANIMCURVE))
            return Error_Report("animcurve_get_channel() - invalid object specified as curve object (either null or wrong type)");
        curve = static_cast<CAnimCurve*>(args[0].pObj);
    } else {
        curve = AnimCurve_Get(QVGetRef(args, 0, REFTYPE_ANIMCURVE, true));
    }
    if (!curve) return;
    if (args[1].Kind() == VALUE_STRING) {
        const char* name = args[1].CStrOrEmpty();
        // The first channel with the name wins, and empty slots are skipped before their name is
        // read.
        for (CAnimCurveChannel* channel : curve->m_channels)
            if (channel && channel->m_name == name) return Sequence_SetObjectResult(result, channel);
        // An unknown name returns -1 without an error, unlike an index out of range below.
        return;
    }
    int32_t index = QVGetInt32(args, 1);
    // The bounds are checked before the subscript, with the size cast to a signed integer so that
    // both sides have the same type. A curve with three channels accepts 0 to 2; 3 and -1 raise
    // the error.
    if (index < 0 || index >= int32_t(curve->m_channels.size()))
        return Error_Report("animcurve_get_channel() - specified channel index out of range");
    CAnimCurveChannel* channel = curve->m_channels[size_t(index)];
    // An index within range can still point at an empty slot, so the pointer gets its own test.
    if (!channel) return Error_Report("animcurve_get_channel() - specified channel is invalid");
    Sequence_SetObjectResult(result, channel);
}

BUILTIN_ROUTINE(F_AnimcurveGetChannelIndex) {
    result = -1.0;
    if (!CountIs(argc, 2, "animcurve_get_channel_index")) return;
    CAnimCurve* curve = AnimCurve_FromArgument(args, 0);
    if (!curve) return Error_Report("animcurve_get() - specified curve not valid");
    // Only a name makes sense here, so a number is refused rather than converted.
    if (args[1].Kind() != VALUE_STRING) return Error_Report("animcurve_get_channel() - second parameter must be channel name");
    const char* name = args[1].CStrOrEmpty();
    // Empty slots are passed over but still counted, so the returned position can be used as the
    // index argument of animcurve_get_channel. When no name matches, the -1 stays.
    for (size_t i = 0; i < curve->m_channels.size(); ++i)
        if (curve->m_channels[i] && curve->m_channels[i]->m_name == name) {
            result = double(i);
            return;
        }
}

BUILTIN_ROUTINE(F_AnimcurveChannelEvaluate) {
    result = 0.0;
    if (argc != 2) return Error_Report("animcurvechannel_evaluate() - wrong number of arguments");
    if (!IsStruct(args[0], OBJECT_KIND_ANIMCURVE_CHANNEL))
        return Error_Report("animcurvechannel_evaluate() - first parameter is not valid animation curve channel");
    auto* channel = static_cast<CAnimCurveChannel*>(args[0].pObj);
    // The position is read as a float and the curve evaluated at that precision; only the answer
    // is widened to double. A script's 0.1 is thus evaluated at the nearest float.
    result = double(channel->Evaluate(QVGetFloat(args, 1)));
}

BUILTIN_ROUTINE(F_AnimcurveChannelNew) {
    // The new channel belongs to no curve and is not entered in any table here; the script holds
    // it through the result alone.
    Sequence_SetObjectResult(result, new CAnimCurveChannel);
}

BUILTIN_ROUTINE(F_AnimcurvePointNew) {
    Sequence_SetObjectResult(result, new CCurvePoint);
}

// Name, routine and declared argument count. The routines check the count
// again, with their own texts, for callers that pass another number.
const SequenceBuiltin kSequenceBuiltins[] = {
    {"sequence_create", F_SequenceCreate, 0},
    {"sequence_destroy", F_SequenceDestroy, 1},
    {"sequence_exists", F_SequenceExists, 1},
    {"sequence_get", F_SequenceGet, 1},
    {"sequence_length", F_SequenceLength, 2},
    {"sequence_fps", F_SequenceFps, 2},
    {"sequence_loopmode", F_SequenceLoopmode, 2},
    {"sequence_name", F_SequenceName, 2},
    {"sequence_get_length", F_SequenceGetLength, 1},
    {"sequence_get_fps", F_SequenceGetFps, 1},
    {"sequence_get_loopmode", F_SequenceGetLoopmode, 1},
    {"sequence_get_name", F_SequenceGetName, 1},
    {"sequence_get_tracks", F_SequenceGetTracks, 1},
    {"sequence_get_objects", F_SequenceGetObjects, 1},
    {"sequence_instance_override_object", F_SequenceInstanceOverrideObject, 3},
    {"sequence_track_get_name", F_SequenceTrackGetName, 1},
    {"sequence_track_get_type", F_SequenceTrackGetType, 1},
    {"sequence_track_get_numkeyframes", F_SequenceTrackGetNumKeyframes, 1},
    {"sequence_track_get_tracks", F_SequenceTrackGetTracks, 1},
    {"sequence_track_get_animcurves", F_SequenceTrackGetAnimcurves, 1},
    {"sequence_track_new", F_SequenceTrackNew, 1},
    {"sequence_keyframe_new", F_SequenceKeyframeNew, 1},
    {"sequence_keyframedata_new", F_SequenceKeyframedataNew, 1},
    {"sequence_track_get_keyframe", F_SequenceTrackGetKeyframe, 2},
    {"animcurve_create", F_AnimcurveCreate, 0},
    {"animcurve_destroy", F_AnimcurveDestroy, 1},
    {"animcurve_exists", F_AnimcurveExists, 1},
    {"animcurve_get", F_AnimcurveGet, 1},
    {"animcurve_get_channel", F_AnimcurveGetChannel, 2},
    {"animcurve_get_channel_index", F_AnimcurveGetChannelIndex, 2},
    {"animcurve_channel_evaluate", F_AnimcurveChannelEvaluate, 2},
    {"animcurve_channel_new", F_AnimcurveChannelNew, 0},
    {"animcurve_point_new", F_AnimcurvePointNew, 0},
};

}  // namespace

// The count is worked out from the array itself, so a row added to the table needs no change here.
// The pointer refers to static storage and stays valid for the whole run; count is written
// unconditionally and must not be null.
const SequenceBuiltin* SequenceBuiltins_Table(int* count) {
    *count = int(sizeof kSequenceBuiltins / sizeof kSequenceBuiltins[0]);
    return kSequenceBuiltins;
}

void SequenceBuiltins_Register() {
    // The name and declared count given here are what scripts call by, so a routine without a row
    // in the table cannot be reached through this registration.
    for (const SequenceBuiltin& b : kSequenceBuiltins) Code_Function_Add(b.name, b.routine, b.argc, 0);
}
